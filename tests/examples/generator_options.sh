#!/bin/sh
# The example generator on the command line: --help prints its help and
# writes nothing; an option it does not know is refused and never becomes
# the name of a file (it once wrote a whole model set to a file "--help").
set -eu
gen="$1"
dir="$2"
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
python3 "$gen" --help > help.txt
grep -q -- "--layouts" help.txt || { echo "help text lacks --layouts"; exit 1; }
if python3 "$gen" --no-such-option 2> err.txt; then
    echo "an unknown option was taken"; exit 1
fi
grep -q "unknown option --no-such-option" err.txt || { echo "no reason given"; cat err.txt; exit 1; }
if python3 "$gen" one two 2> /dev/null; then
    echo "two output files were taken"; exit 1
fi
left=$(ls -A | grep -v -x -e help.txt -e err.txt || true)
[ -z "$left" ] || { echo "files written: $left"; exit 1; }
python3 "$gen" hmmdefs
[ -s hmmdefs ] || { echo "no hmmdefs written"; exit 1; }
