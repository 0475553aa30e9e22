#!/usr/bin/env bash
# The start's local test server and its profile, in a build tree of its own
# on three ports of the build's block (BASE+40 to BASE+42, passive ports 20
# above each): the first start writes the profile; a later start whose port
# another program holds moves the server to the next free port and the
# profile with it, leaving the file's other profiles alone; a profile changed
# by hand stays as it is; with every port taken the server does not start,
# says so, and the profile is untouched.
set -uo pipefail
top=$1
base=${2:-${NEMBRA_PORT_BASE:-20000}}
p0=$((base + 40)) p1=$((base + 41)) p2=$((base + 42))
export NEMBRA_LOCALFTP_PORTS=$p0-$p2 NEMBRA_LOCALFTP_PASV=20
tmp=$(mktemp -d)
build=$tmp/build
accounts=$build/accounts.dat
localftp=$top/scripts/localftp.sh
listeners=()
cleanup() {
  "$localftp" stop "$build" >/dev/null 2>&1
  local p
  for p in "${listeners[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  [ -s "$build/localftp/stdout.log" ] && sed 's/^/vsftpd: /' "$build/localftp/stdout.log" >&2
  exit 1
}
mkdir -p "$build"
. "$top/tests/peers/lib.sh"
. "$top/tests/peers/ftplib.sh"
ports_free "localftp test" "$p0-$p2" "$((p0 + 20))-$((p2 + 39))" || fail "the test's ports are in use"

# listen PORT: another program takes PORT and answers "hello" to a
# connection; the connection's side closes first, so that no closed
# connection holds the port afterwards.
listen() {
  /usr/bin/python3 -c '
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(5)
while True:
    c, _ = s.accept()
    c.sendall(b"hello from another program\r\n")
    c.settimeout(10)
    try:
        while c.recv(100):
            pass
    except OSError:
        pass
    c.close()
' "$1" &
  listeners+=($!)
  wait_port "$1" || fail "the other program does not listen on $1"
}
# banner PORT: the first line a connection to PORT reads.
banner() {
  local line=
  exec 3<>"/dev/tcp/127.0.0.1/$1" || return 1
  IFS= read -r -t 10 line <&3
  exec 3<&- 3>&-
  echo "${line%$'\r'}"
}
# profile PORT: the profile the start writes for PORT.
profile() {
  printf '[Local test server]\r\nHostName=127.0.0.1\r\nUserName=%s\r\nPassWord=%s\r\nPort=%s\r\nProxy=0\r\nProxyName=\r\nPassive=1\r\nAnonymous=0\r\nServerType=0\r\nStartDir=\r\n' \
    "$FTP_USER" "$FTP_PASSWORD" "$1"
}
up() {
  out=$("$localftp" up "$build" "$accounts" 2>"$tmp/err")
  rc=$?
  err=$(cat "$tmp/err")
}

# The first start: the first port, and the profile for it.
up
[ $rc = 0 ] || fail "the first start failed: $err"
[ "$out" = "$p0" ] || fail "the first start took port '$out', not $p0"
profile "$p0" | cmp -s - "$accounts" || fail "first profile: $(cat -A "$accounts")"
[[ "$(banner "$p0")" == 220* ]] || fail "no FTP server on $p0"
"$localftp" stop "$build"

# The user adds a profile of their own; another program takes the port.
user_profile=$'[My server]\r\nHostName=ftp.example.com\r\nPort=2121\r\n'
printf '%s' "$user_profile" >>"$accounts"
listen "$p0"
up
[ $rc = 0 ] || fail "the start with its port taken failed: $err"
[ "$out" = "$p1" ] || fail "the server took port '$out', not $p1"
grep -q "Port $p0 of the local test server is in use by python3; the server moves to port $p1." <<<"$err" ||
  fail "the move was not told: $err"
{ profile "$p1"; printf '%s' "$user_profile"; } | cmp -s - "$accounts" ||
  fail "profile after the move: $(cat -A "$accounts")"
[[ "$(banner "$p1")" == 220* ]] || fail "no FTP server on $p1"
[ "$(banner "$p0")" = "hello from another program" ] || fail "the other program lost its port"
"$localftp" stop "$build"

# The port is kept: free again, the server stays on p1.
up
[ $rc = 0 ] && [ "$out" = "$p1" ] || fail "a start with the kept port free took '$out': $err"
[ -z "$err" ] || fail "said without a move: $err"
"$localftp" stop "$build"

# Changed by hand (not passive any more): moved server, profile left alone.
sed -i 's/^Passive=1/Passive=0/' "$accounts"
changed=$(cat "$accounts")
listen "$p1"
up
[ $rc = 0 ] && [ "$out" = "$p2" ] || fail "the server took '$out', not $p2: $err"
[ "$(cat "$accounts")" = "$changed" ] || fail "a changed profile was rewritten: $(cat -A "$accounts")"
grep -q "changed by hand, so the start leaves it as it is: it names port $p1, and the local test server listens on port $p2" \
  <<<"$err" || fail "the changed profile was not told: $err"
"$localftp" stop "$build"

# Every port taken: no server, a plain word, and the profile (the start's
# own again) untouched.
sed -i 's/^Passive=0/Passive=1/' "$accounts"
before=$(cat "$accounts")
listen "$p2"
up
[ $rc != 0 ] || fail "a start without a free port succeeded: $out"
grep -q "The local test server did not start: port $p2 is in use by python3, and every other port from $p0 to $p2" \
  <<<"$err" || fail "unclear refusal: $err"
[ "$(cat "$accounts")" = "$before" ] || fail "the profile changed without a server: $(cat -A "$accounts")"
alive "$build/localftp/vsftpd.pid" && fail "a server runs"
[ "$(banner "$p2")" = "hello from another program" ] || fail "the other program lost its port"
echo "ok"
