#!/usr/bin/env python3
"""Every file, folder and identifier that ARCHITECTURE.md names in backticks exists.

usage: architecture_check.py SOURCE_DIR
A name is taken as a path when it starts with one of the tree's top folders (src/, tests/, tools/,
app/, bench/, data/, cmake/, packaging/, scripts/); "*" in it stands for any part of a name, as the
map writes a class's header and source together (src/core/backup.*). A name that reads as a C++
identifier (`SendRun`, `TForm1::afterLogin`, `Secim::dizeyiHazirla(list)`) must be a word of the
tree's sources, each part of a qualified one; other texts in backticks (options, SQL, file names
inside a program folder) are not checked."""
import glob, os, re, sys

TOP = ('src/', 'tests/', 'tools/', 'app/', 'bench/', 'data/', 'cmake/', 'packaging/', 'scripts/')
SOURCE_DIRS = ('src', 'app', 'tools', 'tests', 'bench', 'cmake', 'scripts', 'data', 'packaging')
SOURCE_EXT = ('.cpp', '.h', '.txt', '.cmake', '.sh', '.py', '.pl', '.sql', '.desktop', '.xml')
IDENTIFIER = re.compile(r'^(~?[A-Za-z_][A-Za-z0-9_]*(?:::~?[A-Za-z_][A-Za-z0-9_]*)*)(?:\(.*\))?$')


def source_words(root):
    words = set()
    for top in SOURCE_DIRS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for f in files:
                if f.endswith(SOURCE_EXT) or f == 'CMakeLists.txt':
                    with open(os.path.join(folder, f), encoding='utf-8', errors='replace') as text:
                        words.update(re.findall(r'[A-Za-z_][A-Za-z0-9_]*', text.read()))
    return words


def missing_identifiers(text, words):
    missing = []
    inline = re.sub(r'```.*?```', '', text, flags=re.S)  # code blocks show use, not names
    for name in sorted(set(re.findall(r'`([^`\n]+)`', inline))):
        m = IDENTIFIER.match(name)
        if not m:
            continue
        if any(part.lstrip('~') not in words for part in m.group(1).split('::')):
            missing.append(name)
    return missing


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
    unknown = missing_identifiers(text, source_words(root))
    for m in unknown:
        print('ARCHITECTURE.md names %s, which no source of the tree defines or uses' % m)
    return 1 if missing or unknown else 0


if __name__ == '__main__':
    sys.exit(main())
