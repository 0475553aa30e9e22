#!/usr/bin/env bash
# Many selected files downloaded by Files > Download File(s), run by hand:
# child_bench.exe opens a connection window in a folder of FILES small
# files (1 KiB each) on one vsftpd on loopback, selects them all in the
# file list and runs the menu's command, then downloads the same folder by
# a batch download; each step ends once the main window's local list shows
# every file. Given several programs (child_bench.exe built from different
# trees), it runs them in turn, ROUNDS rounds, so that their figures are
# taken back to back.
#   bash bench/selectdownload.sh [BUILD] [PORTBASE] [ROUNDS] [FILES] [EXE...]
# BUILD is the build tree (default build/; its prefix and display are
# used); PORTBASE a port base no test run uses (default 29900); ROUNDS 3 and
# FILES 1000 by default; EXE the programs (default
# BUILD/bench/child_bench.exe). The server keeps its files in
# BUILD/bench-select/. Prints each run's two steps (files per second, the
# worst delay of the main window, the probes answered after more than
# 100 ms), then a table of the medians. The display and wineserver it
# starts, it stops.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
base=${2:-29900}
rounds=${3:-3}
files=${4:-1000}
shift $(($# < 4 ? $# : 4))
exes=("$@")
[ ${#exes[@]} -gt 0 ] || exes=("$build/bench/child_bench.exe")
for e in "${exes[@]}"; do [ -f "$e" ] || { echo "no program $e (build first: bash scripts/build.sh)" >&2; exit 1; }; done
work=$build/bench-select
peers=$top/tests/peers
port=$((base + 20))
root=$work/peers/vsftpd/root

. "$top/bench/peers.sh"
bench_peers_start

echo "preparing files in $root/bench ..."
rm -rf "$root/bench"
mkdir -p "$root/bench/many" "$root/bench/big"
head -c 1048576 /dev/urandom >"$root/bench/big/big.bin"
python3 - "$root/bench/many" "$files" <<'PY'
import os, sys
d, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    with open(os.path.join(d, "f%05d.bin" % i), "wb") as f:
        f.write(os.urandom(1024))
PY
. "$peers/ftplib.sh"
chown -R "$FTP_USER:$FTP_USER" "$root/bench"
sync

local_win="Z:${work//\//\\}\\local"
all=
for ((r = 1; r <= rounds; r++)); do
  for e in "${exes[@]}"; do
    rm -rf "$work/local"
    mkdir -p "$work/local"
    echo "round $r: $e (load average $(cut -d' ' -f1-3 /proc/loadavg))"
    rc=0
    out=$("$top/scripts/wine-run" "$build" "$e" 127.0.0.1 "$port" "$FTP_USER" "$FTP_PASSWORD" \
      /bench/many /bench/big big.bin "$local_win" "$files" - /bench/many 2>"$work/child_bench.err" | tr -d '\r') ||
      rc=$?
    echo "$out" | grep -E '^(RESULT select|  select|FAILED|log:)' || true
    if [ "$rc" != 0 ] || echo "$out" | grep -q '^FAILED'; then
      echo "$e failed ($rc); its errors:" >&2
      grep -v fixme "$work/child_bench.err" | tail -20 >&2
      exit 1
    fi
    for copy in select selectbatch; do
      diff -r -q "$root/bench/many" "$work/local/$copy" >/dev/null || { echo "the copy in $copy differs" >&2; exit 1; }
    done
    all+=$(echo "$out" | sed -n -E "s#^RESULT (selectdownload|selectbatch) #$e \1 #p")$'\n'
  done
done

python3 - "$all" <<'PY'
import re, statistics, sys
rows = {}
for l in sys.argv[1].splitlines():
    if not l.strip():
        continue
    exe, step, secs, worst, amount = l.split()[:5]
    late = int(re.search(r"(\d+) over 100 ms", l).group(1))
    rows.setdefault((exe, step), []).append((int(amount) / float(secs), float(worst), late))
print()
print(f"{'program':40} {'step':15} {'runs':>4} {'files/s (median)':>17} {'(range)':>13} "
      f"{'worst ms (median)':>18} {'(range)':>15} {'> 100 ms':>9}")
for (exe, step), v in rows.items():
    fps = [x[0] for x in v]
    w = [x[1] for x in v]
    late = [x[2] for x in v]
    print(f"{exe[-40:]:40} {step:15} {len(v):4d} {statistics.median(fps):17.1f} {min(fps):6.1f}-{max(fps):<6.1f} "
          f"{statistics.median(w):18.1f} {min(w):7.1f}-{max(w):<7.1f} {statistics.median(late):9.0f}")
PY
