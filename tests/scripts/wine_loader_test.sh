#!/usr/bin/env bash
# Wine programs of the run start with the program break right after Wine's
# loader, below the areas the loader reserves for Windows (from 0x7ff00000):
# a break the kernel placed at random could cover the shared user data page
# and end the start silently. A console program started through wine-run
# (cmd waiting for a key) is looked at while it waits.
#   wine_loader_test.sh SOURCE BUILD
set -uo pipefail
top=$1
build=$2
tmp=$(mktemp -d)
runner=
cleanup() {
  exec 3>&- 2>/dev/null
  [ -n "$runner" ] && { pkill -P "$runner" 2>/dev/null; kill "$runner" 2>/dev/null; }
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
mkfifo "$tmp/keys"
"$top/scripts/wine-run" "$build" cmd /c pause <"$tmp/keys" >/dev/null 2>"$tmp/err" &
runner=$!
exec 3>"$tmp/keys"
# The Windows program is the wrapper's child, once the loader has mapped
# the shared user data page (10 s at most).
pid=
for _ in $(seq 1 200); do
  for p in $(pgrep -P "$runner"); do
    [ "$(readlink "/proc/$p/exe")" = /usr/lib/wine/wine64 ] && grep -q '^7ffe0000-' "/proc/$p/maps" 2>/dev/null && pid=$p
  done
  [ -n "$pid" ] && break
  kill -0 "$runner" 2>/dev/null || fail "the program ended: $(cat "$tmp/err")"
  sleep 0.05
done
[ -n "$pid" ] || fail "no Wine program came up"
maps=$(cat "/proc/$pid/maps")
loader_end=$(awk '$6 == "/usr/lib/wine/wine64" { split($1, a, "-"); e = a[2] } END { print e }' <<<"$maps")
heap=$(awk '$6 == "[heap]" { split($1, a, "-"); print a[1]; exit }' <<<"$maps")
[ -n "$loader_end" ] || fail "the loader is not mapped"
[ -n "$heap" ] || fail "the program has no heap"
echo "loader ends at 0x$loader_end, heap starts at 0x$heap"
[ "$heap" = "$loader_end" ] || fail "the heap does not follow the loader (0x$heap, loader ends at 0x$loader_end)"
[ $((16#$heap)) -lt $((16#7ff00000)) ] || fail "the heap starts at or above 0x7ff00000"
# The key: the program ends by itself.
exec 3>&-
for _ in $(seq 1 200); do
  kill -0 "$runner" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$runner" 2>/dev/null && fail "cmd did not end after its key"
wait "$runner" || fail "cmd ended badly: $(cat "$tmp/err")"
runner=
echo "passed"
