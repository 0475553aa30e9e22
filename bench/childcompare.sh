#!/usr/bin/env bash
# The connection window under load, run by hand: child_bench.exe (the main
# window and a connection window in process under Wine) beside curl against
# one vsftpd on loopback, in one run.
#   bash bench/childcompare.sh [BUILD] [PORTBASE]
# BUILD is the build tree (default build/, built with scripts/build.sh);
# PORTBASE a port base no test run uses (default 29600). The server keeps
# its files in BUILD/bench-child/, apart from the test peers. The window
# lists a folder of 100,000 entries twice (the second time after its rows
# of the first) and downloads a file of 1 GiB; a message posted to the main
# window every 10 ms meanwhile gives the worst delay before it is handled.
# The same listing by the FTP component alone (ftpcli_bench.exe) is set
# beside the window's and curl's. The display and wineserver it starts, it
# stops at the end.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
base=${2:-29600}
work=$build/bench-child
peers=$top/tests/peers
port=$((base + 20))

[ -x "$build/bench/child_bench.exe" ] || { echo "build first: bash scripts/build.sh" >&2; exit 1; }
root=$work/peers/vsftpd/root
. "$top/bench/peers.sh"
bench_peers_start

echo "preparing files in $root/bench ..."
mkdir -p "$root/bench/list100k" "$root/bench/big" "$work/local"
head -c 1073741824 /dev/urandom >"$root/bench/big/big.bin"
python3 - "$root/bench/list100k" <<'PY'
import os, sys
d = sys.argv[1]
for i in range(100000):
    os.close(os.open(os.path.join(d, "entry_%06d.txt" % i), os.O_CREAT | os.O_WRONLY, 0o644))
PY
. "$peers/ftplib.sh"
chown -R "$FTP_USER:$FTP_USER" "$root/bench"
# The prepared files go to the disk first: their write-back would compete
# with the download's.
sync

local_win="Z:${work//\//\\}\\local"
echo "measuring ..."
rc=0
out=$("$top/scripts/wine-run" "$build" "$build/bench/child_bench.exe" 127.0.0.1 "$port" "$FTP_USER" "$FTP_PASSWORD" \
  /bench/list100k /bench/big big.bin "$local_win" 2>"$work/child_bench.err" | tr -d '\r') || rc=$?
echo "$out"
if [ "$rc" != 0 ] || echo "$out" | grep -q '^FAILED'; then
  echo "child_bench.exe failed ($rc); its errors:" >&2
  grep -v fixme "$work/child_bench.err" | tail -20 >&2
  exit 1
fi

# The component alone, the same listing (as ftpcompare.sh measures it).
component=$("$top/scripts/wine-run" "$build" "$build/bench/ftpcli_bench.exe" list passive 127.0.0.1 "$port" \
  "$FTP_USER" "$FTP_PASSWORD" /bench/list100k "$local_win\\component-list.txt" 2>>"$work/child_bench.err" | tr -d '\r')
echo "$component"
echo "$component" | grep -q '^RESULT ' || { echo "ftpcli_bench.exe list failed" >&2; exit 1; }

url="ftp://$FTP_USER:$FTP_PASSWORD@127.0.0.1:$port"
t0=$(date +%s.%N)
curl -sS --disable-epsv -o "$work/local/curl-list.txt" "$url/bench/list100k/"
t1=$(date +%s.%N)
curl -sS --disable-epsv -o "$work/local/curl-big.bin" "$url/bench/big/big.bin"
t2=$(date +%s.%N)
[ "$(stat -c %s "$work/local/curl-big.bin")" = 1073741824 ] || { echo "curl: short download" >&2; exit 1; }
lines=$(wc -l <"$work/local/curl-list.txt")

python3 - "$out" "$t0" "$t1" "$t2" "$lines" "$component" <<'PY'
import sys
out, t0, t1, t2, lines = sys.argv[1], *map(float, sys.argv[2:5]), int(sys.argv[5])
component_list = float(sys.argv[6].split("RESULT ")[1].split()[0])
res = {}
for l in out.splitlines():
    if l.startswith("RESULT "):
        _, step, secs, worst, amount = l.split()[:5]
        res[step] = (float(secs), float(worst), int(amount))
GiB = 1 << 30
curl_list, curl_get = t1 - t0, t2 - t1
window_list = res['list'][0]
print()
print(f"{'LIST of 100,000 entries (s)':42} {'component':>10} {'window':>10} {'curl':>10}")
print(f"{'':42} {component_list:10.2f} {window_list:10.2f} {curl_list:10.2f}")
print(f"{'  window / component':42} {window_list / component_list:10.2f}")
print(f"{'  component / curl, window / curl':42} {component_list / curl_list:10.2f} {window_list / curl_list:10.2f}")
print()
print(f"{'figure':42} {'Nembra':>10} {'curl':>10}")
print(f"{'LIST of 100,000 entries, listed and shown (s)':42} {res['list'][0]:10.2f} {curl_list:10.2f}")
print(f"{'  again, after clearing the first (s)':42} {res['relist'][0]:10.2f} {'-':>10}")
print(f"{'  rows shown / lines listed':42} {res['list'][2]:10d} {lines:10d}")
print(f"{'download 1 GiB (MB/s)':42} {res['download'][2] / res['download'][0] / 1e6:10.1f} {GiB / curl_get / 1e6:10.1f}")
print(f"{'worst delay of the main window, listing (ms)':42} {max(res['list'][1], res['relist'][1]):10.1f} {'-':>10}")
print(f"{'worst delay of the main window, download (ms)':42} {res['download'][1]:10.1f} {'-':>10}")
ok = all(r[1] < 100 for r in res.values())
print("\nevery posted message was answered within 100 ms" if ok else "\nSOME MESSAGE WAITED 100 ms OR MORE")
PY
