#!/usr/bin/env python3
"""Every file or folder that ARCHITECTURE.md names in backticks exists.

usage: architecture_check.py SOURCE_DIR
A name is taken as a path when it starts with one of the tree's top folders (src/, tests/, tools/,
app/, bench/, data/, cmake/, packaging/, scripts/); "*" in it stands for any part of a name, as the
map writes a class's header and source together (src/core/backup.*)."""
import glob, os, re, sys

TOP = ('src/', 'tests/', 'tools/', 'app/', 'bench/', 'data/', 'cmake/', 'packaging/', 'scripts/')


def main():
    root = sys.argv[1]
    text = open(os.path.join(root, 'ARCHITECTURE.md'), encoding='utf-8').read()
    missing = []
    for name in sorted(set(re.findall(r'`([^`\s]+)`', text))):
        if not name.startswith(TOP):
            continue
        path = name.rstrip('/').split('::')[0]
        if not glob.glob(os.path.join(root, path)):
            missing.append(name)
    for m in missing:
        print('ARCHITECTURE.md names %s, which is not in the tree' % m)
    return 1 if missing else 0


if __name__ == '__main__':
    sys.exit(main())
