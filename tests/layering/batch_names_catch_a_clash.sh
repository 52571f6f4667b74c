#!/usr/bin/env bash
# The batch names check refuses two files of one folder that keep a function of the same name to
# themselves (static, or in an anonymous namespace), takes the pair once it is on the allowed
# list, and refuses the list once the pair is gone: run on a scratch tree.
set -euo pipefail
root="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/src/app/screens/pages" "$tree/tests/app/cash"
cp "$root/scripts/batch-reach.py" "$tree/scripts/"
check() { python3 "$root/scripts/check-batch-names.py" "$tree" "$tree/allowed.txt"; }
: >"$tree/allowed.txt"
printf 'namespace korvala {\nnamespace {\nQString money(int cents) { return {}; }\n}\n}\n' >"$tree/src/app/screens/pages/a.cpp"
printf 'namespace korvala {\nQString Page::money(long cents) const { return {}; }\n}\n' >"$tree/src/app/screens/pages/b.cpp"
check || { echo "a member function of the same name was refused"; exit 1; }
printf 'static QString money(long cents) {\n    return {};\n}\n' >"$tree/src/app/screens/pages/b.cpp"
if output="$(check)"; then
    echo "two file-local functions named alike passed"
    exit 1
fi
[[ "$output" == *'src/app/screens/pages: "money" is file-local in 2 files'* ]] || { echo "$output"; exit 1; }
printf 'namespace {\nvoid seed(int n) {}\n}\n' >"$tree/tests/app/cash/one_test.cpp"
mkdir -p "$tree/tests/app/cash/deep"
printf 'namespace {\nvoid seed(int n) {}\n}\n' >"$tree/tests/app/cash/deep/two_test.cpp"
output="$(check)" && { echo "a clash across a suite's folders passed"; exit 1; }
[[ "$output" == *'tests/app/cash: "seed"'* ]] || { echo "$output"; exit 1; }
printf 'src/app/screens/pages money\ntests/app/cash seed\n' >"$tree/allowed.txt"
check || { echo "the allowed pairs were refused"; exit 1; }
rm "$tree/src/app/screens/pages/b.cpp"
if output="$(check)"; then
    echo "an allowed pair that no longer clashes passed"
    exit 1
fi
[[ "$output" == *'"src/app/screens/pages money" no longer clashes'* ]] || { echo "$output"; exit 1; }
