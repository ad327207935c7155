#!/usr/bin/env bash
# Installs what the page ships from npm (the clips' muxers) into web/node_modules from the
# committed lock file, when it is missing or older than the lock file.
set -euo pipefail
cd "$(dirname "$0")"
stamp=node_modules/.package-lock.json
if [[ ! -f $stamp || package-lock.json -nt $stamp ]]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
