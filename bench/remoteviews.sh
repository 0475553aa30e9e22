#!/usr/bin/env bash
# The remote lists' views, run by hand: child_bench.exe lists a folder of
# 100,000 files and 200 folders on one vsftpd on loopback, then chooses
# each view of the View menu (Large Icon, Small Icon, List, Details) with
# the folder in the lists, and the same again with the bars' thread hooks
# removed (a trial). Given several programs (child_bench.exe built from
# different trees), it runs them in turn, ROUNDS rounds, so that their
# figures are taken back to back.
#   bash bench/remoteviews.sh [BUILD] [PORTBASE] [ROUNDS] [EXE...]
# BUILD is the build tree (default build/; its prefix and display are
# used); PORTBASE a port base no test run uses (default 29800); ROUNDS 1 by
# default; EXE the programs (default BUILD/bench/child_bench.exe). The
# server keeps its files in BUILD/bench-views/. Prints each run's view
# steps (seconds, worst delay of the main window, requests for rows), then
# a table of the medians. The display and wineserver it starts, it stops.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
base=${2:-29800}
rounds=${3:-1}
shift $(($# < 3 ? $# : 3))
exes=("$@")
[ ${#exes[@]} -gt 0 ] || exes=("$build/bench/child_bench.exe")
for e in "${exes[@]}"; do [ -f "$e" ] || { echo "no program $e (build first: bash scripts/build.sh)" >&2; exit 1; }; done
work=$build/bench-views
peers=$top/tests/peers
port=$((base + 20))
root=$work/peers/vsftpd/root

. "$top/bench/peers.sh"
bench_peers_start

echo "preparing files in $root/bench ..."
mkdir -p "$root/bench/folder" "$root/bench/big" "$work/local"
head -c 1048576 /dev/urandom >"$root/bench/big/big.bin"
python3 - "$root/bench/folder" <<'PY'
import os, sys
d = sys.argv[1]
for i in range(200):
    os.mkdir(os.path.join(d, "folder_%03d" % i))
for i in range(100000):
    os.close(os.open(os.path.join(d, "entry_%06d.txt" % i), os.O_CREAT | os.O_WRONLY, 0o644))
PY
. "$peers/ftplib.sh"
chown -R "$FTP_USER:$FTP_USER" "$root/bench"
sync

local_win="Z:${work//\//\\}\\local"
all=
for ((r = 1; r <= rounds; r++)); do
  for e in "${exes[@]}"; do
    echo "round $r: $e (load average $(cut -d' ' -f1-3 /proc/loadavg))"
    rc=0
    out=$("$top/scripts/wine-run" "$build" "$e" 127.0.0.1 "$port" "$FTP_USER" "$FTP_PASSWORD" \
      /bench/folder /bench/big big.bin "$local_win" 2>"$work/child_bench.err" | tr -d '\r') || rc=$?
    echo "$out" | grep -E '^(RESULT|  view|slow probe|FAILED)' | grep -v '^slow probe' || true
    if [ "$rc" != 0 ] || echo "$out" | grep -q '^FAILED'; then
      echo "$e failed ($rc); its errors:" >&2
      grep -v fixme "$work/child_bench.err" | tail -20 >&2
      exit 1
    fi
    all+=$(echo "$out" | sed -n "s|^RESULT \(view[^ ]*\) |$e \1 |p")$'\n'
  done
done

python3 - "$all" <<'PY'
import statistics, sys
rows = {}
for l in sys.argv[1].splitlines():
    if not l.strip():
        continue
    exe, step, secs, worst = l.split()[:4]
    rows.setdefault((exe, step), []).append((float(secs), float(worst)))
print()
print(f"{'program':50} {'step':22} {'runs':>4} {'s (median)':>11} {'worst ms (median)':>18} {'worst ms (range)':>18}")
for (exe, step), v in rows.items():
    s = statistics.median(x[0] for x in v)
    w = [x[1] for x in v]
    print(f"{exe[-50:]:50} {step:22} {len(v):4d} {s:11.3f} {statistics.median(w):18.1f} {min(w):8.1f}-{max(w):<9.1f}")
PY
