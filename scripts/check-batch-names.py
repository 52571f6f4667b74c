#!/usr/bin/env python3
"""The build compiles a folder's files a few at a time, each batch one translation unit
(CMakeLists.txt, "Batches"): a library's files with the others of their folder, the product
record's readers with those of their layer, a suite's with the others of its suite. A function a
file keeps to itself (static, or in an anonymous namespace, which is no help inside a batch) then
meets a namesake of a neighbour as soon as the two share a batch: a redefinition, an ambiguous
call, or, worst, a call that quietly picks the other file's overload. Batches regroup whenever a
file is added, so this finds every such name shared by two files that may ever share a batch.
Names in <allowed> (a file of "group name" lines, # for comments) are known and waived.
Usage: check-batch-names.py <root> <allowed> [--list]"""
import collections
import os
import re
import subprocess
import sys

LAYERS = ['text', 'shared', 'legacy', 'core', 'printing', 'devices', 'sync', 'wiring', 'screens']
APART_HEADER = 'src/app/shared/domain/repositories/product_entity.h'
# Files that compile alone (a definition of their own or SKIP_UNITY_BUILD_INCLUSION in
# src/app/CMakeLists.txt): they meet no neighbour.
ALONE = re.compile(r'KORVALA_[A-Z_]+="|SKIP_UNITY_BUILD_INCLUSION')


def strip(text):
    # Comments, literals and preprocessor lines out, keeping lines.
    out = re.sub(r'//[^\n]*', lambda m: ' ' * len(m.group(0)), text)
    out = re.sub(r'/\*.*?\*/', lambda m: re.sub(r'[^\n]', ' ', m.group(0)), out, flags=re.S)
    out = re.sub(r'R"(\w*)\((.*?)\)\1"', lambda m: re.sub(r'[^\n]', ' ', m.group(0)), out, flags=re.S)
    out = re.sub(r'"(?:\\.|[^"\\\n])*"', lambda m: '"' + ' ' * (len(m.group(0)) - 2) + '"', out)
    out = re.sub(r"'(?:\\.|[^'\\\n])+'", "' '", out)
    out = re.sub(r'^[ \t]*#(?:[^\n]*\\\n)*[^\n]*', lambda m: re.sub(r'[^\n]', ' ', m.group(0)), out, flags=re.M)
    return out


FUNCTION = re.compile(r'(?:^|[\s*&>])(~?[A-Za-z_]\w*)\s*\((?:[^()]|\([^()]*\))*\)\s*'
                      r'(?:const\s*)?(?:noexcept(?:\s*\([^()]*\))?\s*)?(?:->[^{;=]+)?$', re.S)
TYPE_HEAD = re.compile(r'^(?:template\s*<.*>\s*)?(?:class|struct|union|enum)\b', re.S)
KEYWORDS = {'if', 'for', 'while', 'switch', 'catch', 'return', 'sizeof', 'decltype', 'alignof', 'noexcept',
            'static_assert', 'operator', 'Q_OBJECT', 'Q_GADGET', 'Q_NAMESPACE', 'Q_DECLARE_METATYPE'}


def local_functions(text):
    """Names of the functions `text` defines for itself: static at namespace scope, or in an
    anonymous namespace."""
    text = strip(text)
    names = set()
    scopes = []  # 'anon', 'ns' or 'other'
    start = 0
    for at, char in enumerate(text):
        if char == ';':
            if all(scope != 'other' for scope in scopes):
                start = at + 1
        elif char == '{':
            head = text[start:at].strip()
            if any(scope == 'other' for scope in scopes):
                scopes.append('other')
                continue
            if re.fullmatch(r'(?:inline\s+)?namespace', head):
                scopes.append('anon')
            elif re.fullmatch(r'(?:inline\s+)?namespace\s+[\w:]+|extern\s+"\s*"', head):
                scopes.append('ns')
            else:
                scopes.append('other')
                found = FUNCTION.search(head)
                # An all-capitals name is a macro's (TEST_F(...) { ... }), not a function.
                if (found and not TYPE_HEAD.match(head) and '=' not in head[:found.start(1)] and found.group(1) not in KEYWORDS
                        and not re.fullmatch(r'[A-Z][A-Z0-9_]*', found.group(1))):
                    before = head[:found.start(1)]
                    is_member = before.rstrip().endswith('::')
                    is_static = re.match(r'(?:(?:template\s*<[^{;]*>|inline|constexpr|\[\[\w+\]\])\s*)*static\b', head)
                    if not is_member and (is_static or 'anon' in scopes[:-1]):
                        names.add(found.group(1))
            start = at + 1
        elif char == '}':
            if scopes:
                scopes.pop()
            start = at + 1
    return names


def files_below(root, folder, recursive=True):
    top = os.path.join(root, folder)
    for directory, subfolders, files in os.walk(top):
        subfolders.sort()
        for name in sorted(files):
            if name.endswith('.cpp'):
                yield os.path.relpath(os.path.join(directory, name), root)
        if not recursive:
            break


def groups_of(root):
    """Each group: the files that may share a batch."""
    alone = set()
    text = ''
    if os.path.isfile(os.path.join(root, 'src/app/CMakeLists.txt')):
        with open(os.path.join(root, 'src/app/CMakeLists.txt'), encoding='utf-8') as lists:
            text = lists.read()
    for statement in re.findall(r'set_property\((?:[^()]|\([^()]*\))*\)', text):
        if ALONE.search(statement):
            alone.update('src/app/' + path for path in re.findall(r'\$\{CMAKE_CURRENT_SOURCE_DIR\}/(\S+\.cpp)', statement))
    roots = ['src/app/' + layer for layer in LAYERS]
    reach = subprocess.run([sys.executable, os.path.join(root, 'scripts/batch-reach.py'), root, APART_HEADER, *roots,
                            'src', 'tests', '--', 'src', 'tests'], check=True, capture_output=True, text=True)
    apart = set(reach.stdout.split())
    groups = collections.defaultdict(list)
    for base in ['src/platform'] + roots:
        for path in files_below(root, base):
            if path in alone:
                continue
            groups[os.path.dirname(path)].append(path)
            if path in apart:
                groups[base + ' (product record readers)'].append(path)
    areas = os.path.join(root, 'tests/app')
    suites = ['tests/platform', 'tests/runner'] + sorted(
        'tests/app/' + name for name in (os.listdir(areas) if os.path.isdir(areas) else []) if os.path.isdir(os.path.join(areas, name)))
    for suite in suites:
        groups[suite].extend(files_below(root, suite))
    return groups


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    root, allowed_path = argv[0], argv[1]
    listing = '--list' in argv[2:]
    allowed = set()
    with open(allowed_path, encoding='utf-8') as allowed_file:
        for line in allowed_file:
            line = line.split('#', 1)[0].strip()
            if line:
                allowed.add(tuple(line.rsplit(None, 1)))
    clashes = []
    for group, paths in sorted(groups_of(root).items()):
        owners = collections.defaultdict(list)
        for path in paths:
            with open(os.path.join(root, path), encoding='utf-8', errors='replace') as source:
                for name in local_functions(source.read()):
                    owners[name].append(path)
        for name, where in sorted(owners.items()):
            if len(where) > 1:
                clashes.append((group, name, where))
    if listing:
        for group, name, _ in clashes:
            print(group, name)
        return 0
    found = {(group, name) for group, name, _ in clashes}
    fresh = [(group, name, where) for group, name, where in clashes if (group, name) not in allowed]
    for group, name, where in fresh:
        print(f'{group}: "{name}" is file-local in {len(where)} files that may share a batch: ' + ', '.join(where) +
              '; give it one home or a name of its own')
    stale = sorted(allowed - found)
    for group, name in stale:
        print(f'{allowed_path}: "{group} {name}" no longer clashes; take it off the list')
    return 1 if fresh or stale else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
