#!/usr/bin/env bash
# Runs localdir_bench.exe on a folder of FILES empty files (100,000 by
# default) made here, outside Wine (Wine takes minutes to make them), in
# the prefix's temp folder, and removed at the end. PROGRAM: another build
# of the bench to run (to set before and after side by side).
#   bench/localdir.sh BUILD [FILES [PROGRAM]]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
files=${2:-100000}
program=${3:-$build/bench/localdir_bench.exe}
temp=$build/wine/prefix/drive_c/users/$(id -un)/Temp
[ -d "$temp" ] || { echo "no temp folder in the prefix: $temp" >&2; exit 1; }
name=localdir-bench-$$
root=$temp/$name
. "$top/bench/peers.sh"
cleanup() {
  rm -rf "$root"
  bench_display_stop
}
trap cleanup EXIT
bench_display_start
mkdir -p "$root/big"
# Made in a shuffled order: Wine lists a folder in the order its file
# system keeps, seldom the names' order.
python3 - "$root/big" "$files" <<'PY'
import os, random, sys
d, n = sys.argv[1], int(sys.argv[2])
order = list(range(n))
random.Random(64).shuffle(order)
for i in order:
    os.close(os.open(os.path.join(d, "file_%06d.txt" % i), os.O_CREAT | os.O_WRONLY, 0o644))
PY
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$top/scripts/wine-run" "$build" "$program" "$files" "C:\\users\\$(id -un)\\Temp\\$name" 2>"$root.err" | tr -d '\r' || {
  grep -v fixme "$root.err" | tail -20 >&2
  rm -f "$root.err"
  exit 1
}
rm -f "$root.err"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
