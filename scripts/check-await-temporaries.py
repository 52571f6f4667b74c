#!/usr/bin/env python3
"""GCC 12 destroys a braced aggregate temporary, or a lambda that captures by copy, twice when it
is built inside a full-expression that holds a co_await: the second destruction drops a reference
it never took (a QString or shared_ptr freed under a live copy). Build such a value in a statement
of its own and move it in. This finds lambdas capturing by copy (other than `this`) in awaiting
statements; name them in a statement before the await.
Usage: check-await-temporaries.py <folder>..."""
import os
import re
import sys


def strip(text):
    # Comments and literals out, keeping lines, so positions still count lines.
    out = re.sub(r'//[^\n]*', lambda m: ' ' * len(m.group(0)), text)
    out = re.sub(r'/\*.*?\*/', lambda m: re.sub(r'[^\n]', ' ', m.group(0)), out, flags=re.S)
    out = re.sub(r'R"(\w*)\((.*?)\)\1"', lambda m: re.sub(r'[^\n]', ' ', m.group(0)), out, flags=re.S)
    out = re.sub(r'"(?:\\.|[^"\\\n])*"', lambda m: '"' + ' ' * (len(m.group(0)) - 2) + '"', out)
    out = re.sub(r"'(?:\\.|[^'\\\n])'", "' '", out)
    return out


def statement_around(text, at):
    """The full-expression holding position `at`: from the opening bracket or `;` before it to
    the `;` or closing bracket after it, at its own depth."""
    start, depth = at, 0
    while start > 0:
        c = text[start - 1]
        if c in ')]}':
            depth += 1
        elif c in '([{':
            if depth == 0:
                break
            depth -= 1
        elif c == ';' and depth == 0:
            break
        start -= 1
    end, depth = at, 0
    while end < len(text):
        c = text[end]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
            if depth < 0:
                break
        elif c == ';' and depth == 0:
            break
        end += 1
    return start, end


LAMBDA = re.compile(r'\[([^\[\]]*)\]\s*(?:\(|\{|mutable\b|->)')


def copied_captures(capture_list):
    names = []
    for part in (p.strip() for p in capture_list.split(',')):
        if not part or part in ('this', '*this', '&') or part.startswith('&'):
            continue
        names.append(part)
    return names


def scan(path):
    raw = open(path, encoding='utf-8', errors='replace').read()
    text = strip(raw)
    found = set()
    for await_at in (m.start() for m in re.finditer(r'(?<!operator )\bco_await\b', text)):
        start, end = statement_around(text, await_at)
        for lam in LAMBDA.finditer(text, start, end):
            if lam.start() > 0 and re.match(r'[\w\)\]>]', text[lam.start() - 1]):
                continue  # a subscript or an attribute, not a lambda
            names = copied_captures(lam.group(1))
            line = text.count('\n', 0, lam.start()) + 1
            if names:
                found.add((line, ', '.join(names)))
    return [(path, line, names) for line, names in sorted(found)]


def main(folders):
    problems = []
    for folder in folders:
        for root, _, files in os.walk(folder):
            for name in sorted(files):
                if name.endswith(('.cpp', '.h')):
                    problems += scan(os.path.join(root, name))
    for path, line, names in problems:
        print(f'{path}:{line}: lambda capturing {names} by copy inside an awaiting statement')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:] or ['.']))
