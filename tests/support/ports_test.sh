#!/usr/bin/env bash
# Build trees that test at once: each claims a port block of its own, a
# peer whose port is taken says which, and two trees' servers serve each
# tree its own files.
#   ports_test.sh SOURCE WORK
set -uo pipefail
src=$1
work=$2
peers=$src/tests/peers
pick=$src/scripts/port-base.sh
export PATH=/usr/sbin:/usr/bin:/sbin:/bin:$PATH
unset NEMBRA_PORT_BASE NEMBRA_PORT_RANGE NEMBRA_PORT_CLAIMS
listeners=()
cleanup() {
  local p
  for p in "${listeners[@]}"; do kill "$p" 2>/dev/null; done
  for t in a b; do [ -n "${base[$t]:-}" ] && "$peers/nginx.sh" stop "$work/$t" "${base[$t]}" >/dev/null 2>&1; done
  rm -rf "$work"
}
declare -A base
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work"
passed=0
failed=0

check() {
  if [ "$2" = "$3" ]; then
    passed=$((passed + 1))
    echo "ok   $1"
  else
    failed=$((failed + 1))
    printf 'FAIL %s\n     want: %s\n     got:  %s\n' "$1" "$3" "$2"
  fi
}

# listen PORT: a TCP listener on 127.0.0.1:PORT for at most 60 s.
listen() {
  python3 -c 'import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(); time.sleep(60)' "$1" &
  listeners+=($!)
  for _ in $(seq 1 100); do
    ss -Hltn | awk '{print $4}' | grep -q ":$1\$" && return 0
    sleep 0.05
  done
}

# Two trees at once (the machine's claims, so real trees are kept clear of).
"$pick" "$work/a" >"$work/a.base" 2>&1 &
"$pick" "$work/b" >"$work/b.base" 2>&1 &
wait
base[a]=$(cat "$work/a.base")
base[b]=$(cat "$work/b.base")
gap=$((base[a] - base[b]))
check "two trees get blocks 400 ports apart or more" "$((gap >= 400 || gap <= -400))" 1
check "a tree keeps its block" "$("$pick" "$work/a")" "${base[a]}"
check "NEMBRA_PORT_BASE is taken as given" "$(NEMBRA_PORT_BASE=24600 "$pick" "$work/c")" 24600
rm -rf "$work/c"

# A block where another program uses a port is passed over, and left by
# the tree that had it; a full list fails; a claim whose tree is gone is free
# again; the tree's own peers on its ports are no reason to move. The three
# blocks are found free now, below the kernel's ephemeral ports and below
# the blocks real trees claim (20000 and up): trees that test at once (their
# peers, this test's trees a and b) use no port of them.
read -r ephemeral _ </proc/sys/net/ipv4/ip_local_port_range
blocks=()
for ((b = 10000; b + 400 <= ephemeral && b + 400 <= 20000 && ${#blocks[@]} < 3; b += 400)); do
  used=$(ss -Htuan 2>/dev/null | awk -v lo=$b -v hi=$((b + 399)) '{ n = split($5, a, ":"); p = a[n] + 0; if (p >= lo && p <= hi) print p }')
  [ -z "$used" ] && blocks+=("$b")
done
[ ${#blocks[@]} -eq 3 ] || { echo "no three free blocks of 400 ports between 10000 and $ephemeral"; exit 1; }
b1=${blocks[0]} b2=${blocks[1]} b3=${blocks[2]}
private() { NEMBRA_PORT_CLAIMS=$work/claims NEMBRA_PORT_BLOCKS="$b1 $b2 $b3" "$pick" "$@"; }
listen $((b1 + 190))
l190=${listeners[-1]}
check "a block with a port in use is passed over" "$(private "$work/r1")" $b2
check "the next free block" "$(private "$work/r2")" $b3
# work TREE: a process at work in TREE for at most 60 s.
work() {
  (cd "$1" && exec sleep 60) &
  listeners+=($!)
}
work "$work/r1"
work "$work/r2"
out=$(private "$work/r3" 2>&1)
check "no free block: a failure" "$? ${out##*: }" "1 no free block of 400 ports among $b1 $b2 $b3 (claims in $work/claims)"
rm -rf "$work/r1"
check "the block of a removed tree is free again" "$(private "$work/r3")" $b2
kill "$l190"
wait "$l190" 2>/dev/null
check "a block free again is taken" "$(private "$work/r4")" $b1
rm -rf "$work/r2"
listen $((b1 + 10))
out=$(private "$work/r4" 2>"$work/r4.err")
check "a tree leaves its block when another program uses a port of it" "$out" $b3
check "and says why" "$(cat "$work/r4.err")" "port base $b1: port $((b1 + 10)) is used by another program; choosing another block"
mkdir -p "$work/r4/peers/fake"
listen $((b3 + 10))
echo "${listeners[-1]} 0" >"$work/r4/peers/fake/fake.pid"
check "the tree's own peers do not move it" "$(private "$work/r4")" $b3
kill "${listeners[@]: -2}"
wait "${listeners[@]: -2}" 2>/dev/null

# Every block claimed: a tree at work keeps its block, one at rest gives it.
listen $((b1 + 20))
work "$work/r3"
out=$(private "$work/r5" 2>"$work/r5.err")
check "a tree at rest gives its block when every block is claimed" "$out" $b3
check "and it is said" "$(cat "$work/r5.err")" "port base: every block is claimed; taking $b3 of $work/r4, which is at rest"

# A peer's start with its port taken names the port.
listen "${base[a]}"
out=$("$peers/nginx.sh" start "$work/a" "${base[a]}" 2>&1)
rc=$?
check "nginx does not start on a taken port" "$rc" 1
check "the message names the port" "$(echo "$out" | grep -c "nginx: tcp port ${base[a]} is already taken")" 1
kill "${listeners[-1]}"
wait "${listeners[-1]}" 2>/dev/null

# Both trees' nginx at once, each serving its own random large.bin.
"$peers/nginx.sh" start "$work/a" "${base[a]}" >"$work/a.log" 2>&1 &
"$peers/nginx.sh" start "$work/b" "${base[b]}" >"$work/b.log" 2>&1 &
wait
for t in a b; do
  got=$(curl -sS --max-time 10 "http://127.0.0.1:${base[$t]}/large.bin.sha256")
  check "tree $t's server serves tree $t's file" "$got" "$(cat "$work/$t/peers/nginx/www/large.bin.sha256" 2>&1)"
done
check "the trees' files differ" \
  "$(cmp -s "$work/a/peers/nginx/www/large.bin" "$work/b/peers/nginx/www/large.bin"; echo $?)" 1

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
