#!/usr/bin/env bash
# Checks the README against the tree: every command it gives in code marks
# (`scripts/...`, `.ci/...`) is an executable file here, its first screen
# names the command that runs the program and the one that runs the tests,
# .ci/run runs that test command, and the README stays short.
set -u
top=${1:?source folder}
readme=$top/README.md
fail=0
problem() { echo "README: $*"; fail=1; }

[ -f "$readme" ] || { echo "no README.md in $top"; exit 1; }

# Every script the README names in code marks exists and can be run.
mapfile -t commands < <(grep -o -E '`(scripts|\.ci)/[A-Za-z0-9_.-]+' "$readme" | tr -d '`' | sort -u)
[ ${#commands[@]} -gt 0 ] || problem "names no command"
for c in "${commands[@]}"; do
  [ -f "$top/$c" ] || { problem "names $c, which is not in the tree"; continue; }
  [ -x "$top/$c" ] || problem "names $c, which is not executable"
done

# The first screen (its first 40 lines) gives both commands.
first=$(head -n 40 "$readme")
grep -q 'scripts/run --sim' <<<"$first" || problem "its first screen does not give scripts/run --sim"
test_command=$(grep -o -E '`scripts/test[^`]*`' <<<"$first" | head -n 1 | tr -d '`')
[ -n "$test_command" ] || problem "its first screen does not give the test command"

# .ci/run runs the README's test command.
if [ -n "$test_command" ]; then
  script=${test_command%% *}
  grep -v '^[[:space:]]*#' "$top/.ci/run" | grep -q -E "(^|[ /\"])$script([ \"]|$)" ||
    problem ".ci/run does not run $script"
fi

# Read in about two minutes.
words=$(wc -w < "$readme")
[ "$words" -le 560 ] || problem "has $words words; keep it to about 500"

[ $fail = 0 ] && echo "README: ${#commands[@]} commands checked, $words words"
exit $fail
