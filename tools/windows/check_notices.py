"""Every copyright holder named at the top of a source file compiled into SDL2 has a notice in
the zip's licenses folder: Debian's copyright file of SDL2 leaves out some of the parts with a
notice of their own, and a new SDL2 version may bring more.

    check_notices.py SDL_SOURCE BUILD_NINJA LICENSES_DIR
"""

import os
import re
import sys

# Compiled, but to nothing on Windows: no code of theirs is in the programs.
NO_CODE_ON_WINDOWS = {
    'src/events/imKStoUCS.c',  # X11's keysym table
}
COPYRIGHT = re.compile(r'Copyright\s*(?:\(c\)|©|\d)[^\n]*', re.I)


def holder(line):
    """The first words of a copyright line's holder: 'Copyright (C) 2016 Adrien Descamps' ->
    'adrien descamps'."""
    text = re.sub(r'Copyright|\(c\)|©|All rights reserved\.?|<[^>]*>|\bby\b', ' ', line,
                  flags=re.I)
    text = re.sub(r'[\d,\-*/.]+', ' ', text)
    words = text.split()
    return ' '.join(words[:2]).lower()


def compiled_sources(sdl, ninja):
    with open(ninja, encoding='utf-8') as f:
        found = re.findall(r'^build [^:]*\.obj: C_COMPILER\S* (\S+)', f.read(), re.M)
    return sorted({os.path.relpath(path.replace('$ ', ' '), sdl) for path in found})


def tops(sdl, source):
    """The first lines of a source and of the .c files it includes (the HID API's are)."""
    path = os.path.join(sdl, source)
    with open(path, encoding='utf-8', errors='replace') as f:
        lines = f.readlines()
    yield source, ''.join(lines[:40])
    for included in re.findall(r'^#include "([^"]+\.c)"', ''.join(lines), re.M):
        inner = os.path.normpath(os.path.join(os.path.dirname(path), included))
        if os.path.isfile(inner):
            with open(inner, encoding='utf-8', errors='replace') as f:
                yield os.path.relpath(inner, sdl), ''.join(f.readlines()[:40])


def main():
    sdl, ninja, licenses = sys.argv[1:4]
    notices = ''
    for name in sorted(os.listdir(licenses)):
        with open(os.path.join(licenses, name), encoding='utf-8', errors='replace') as f:
            notices += f.read().lower()
    notices = ' '.join(notices.split())
    missing = []
    sources = compiled_sources(sdl, ninja)
    if not sources:
        print('check_notices: no compiled source found in %s' % ninja, file=sys.stderr)
        return 1
    for source in sources:
        if source in NO_CODE_ON_WINDOWS:
            continue
        for path, top in tops(sdl, source):
            for line in COPYRIGHT.findall(top):
                who = holder(line)
                if who and who not in notices:
                    missing.append('%s: %s' % (path, line.strip()))
    for line in missing:
        print('check_notices: no notice in %s for %s' % (licenses, line), file=sys.stderr)
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
