#!/usr/bin/env python3
"""Prints, one a line and relative to <root>, the .cpp files below <folder>... that include
<header> directly or through other headers. A quoted include is looked up beside the including
file, else below each <include-root> (every match counts, as the layers' roots overlap in
folder names): a file may be counted that does not read the header, never one missed that does.
The build batches such files apart (CMakeLists.txt, "Batches").
Usage: batch-reach.py <root> <header> <include-root>... -- <folder>..."""
import os
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)


def main(argv):
    if len(argv) < 4 or '--' not in argv:
        sys.exit(__doc__)
    root = os.path.abspath(argv[0])
    header = os.path.normpath(os.path.join(root, argv[1]))
    split = argv.index('--')
    include_roots = [os.path.join(root, path) for path in argv[2:split]]
    folders = [os.path.join(root, path) for path in argv[split + 1:]]
    reaches = {}

    def resolve(including, name):
        beside = os.path.normpath(os.path.join(os.path.dirname(including), name))
        if os.path.isfile(beside):
            return [beside]
        found = (os.path.normpath(os.path.join(base, name)) for base in include_roots)
        return [path for path in found if os.path.isfile(path)]

    def reach(path):
        if path == header:
            return True
        if path in reaches:
            return reaches[path]
        reaches[path] = False  # an include cycle ends here
        try:
            with open(path, encoding='utf-8', errors='replace') as source:
                names = INCLUDE.findall(source.read())
        except OSError:
            return False
        reaches[path] = any(reach(found) for name in names for found in resolve(path, name))
        return reaches[path]

    sources = []
    for folder in folders:
        for directory, subfolders, files in os.walk(folder):
            subfolders.sort()
            sources.extend(os.path.join(directory, name) for name in sorted(files) if name.endswith('.cpp'))
    for source in sources:
        if reach(os.path.normpath(source)):
            print(os.path.relpath(source, root))


if __name__ == '__main__':
    main(sys.argv[1:])
