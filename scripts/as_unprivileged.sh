#!/usr/bin/env bash
# Runs a test program as the unprivileged user "nobody", so that tests about
# missing permissions, which root would pass straight through, really run.
# Exits 77 (skipped) when not root or when "nobody" cannot reach the program.
set -u
prog="$1"; shift
[ "$(id -u)" -eq 0 ] || { echo "not root: the tests already ran unprivileged"; exit 77; }
command -v setpriv >/dev/null || { echo "setpriv not found"; exit 77; }
run=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/tmp TMPDIR=/tmp)
"${run[@]}" test -x "$prog" || { echo "user nobody cannot run $prog (a folder on its path is closed)"; exit 77; }
exec "${run[@]}" "$prog" "$@"
