#!/usr/bin/env bash
# Installs puppeteer-core (it downloads no browser) into tests/web/node_modules from the committed
# lock file, when it is missing or older than the lock file.
set -euo pipefail
cd "$(dirname "$0")"
stamp=node_modules/.package-lock.json
if [[ ! -f $stamp || package-lock.json -nt $stamp ]]; then
  export PUPPETEER_SKIP_DOWNLOAD=1
  npm ci --no-audit --no-fund --loglevel=error
fi
