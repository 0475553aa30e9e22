#!/usr/bin/env bash
# Quick checks of every test peer with real Linux clients (curl, Python),
# so that a broken peer shows before the tests that use it.
#   check.sh BUILD PORTBASE
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export NEMBRA_PORT_BASE=$2
. "$here/ports.sh"
. "$here/ftplib.sh"
build=$1
peers=$build/peers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# check NAME COMMAND...: runs COMMAND, counts and reports it.
check() {
  local name=$1
  shift
  if "$@" >"$work/out" 2>&1; then
    passed=$((passed + 1))
    echo "ok   $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name"
    sed 's/^/     /' "$work/out" | tail -n 20
  fi
}

c() { curl -sS --max-time 30 "$@"; }
# same TEXT COMMAND...: COMMAND prints exactly TEXT.
same() {
  local want=$1 got
  shift
  got=$("$@") || return 1
  [ "$got" = "$want" ] || { printf 'want: %s\ngot:  %s\n' "$want" "$got"; return 1; }
}
# has LINE COMMAND...: COMMAND prints LINE (CR LF read as LF) among others.
has() {
  local want=$1
  shift
  "$@" | tr -d '\r' | grep -qFx -- "$want"
}
# fails COMMAND...: COMMAND fails.
fails() { ! "$@"; }
# status CODE URL [CURL ARGS...]: the final HTTP status of URL is CODE.
status() { same "$1" c -o /dev/null -w '%{http_code}' "${@:2}"; }
# header NAME VALUE URL: the response to URL has the header NAME: VALUE.
header() { c -0 -o /dev/null -D - "$3" | tr -d '\r' | grep -qFx "$1: $2"; }
# sha FILE HASH: the SHA-256 of FILE is HASH.
sha() { same "$2" sh -c "sha256sum <'$1' | cut -d' ' -f1"; }
manifest_hash() { awk -v f="$2" '$2 == f { print $1 }' "$peers/$1/manifest.sha256"; }

# --- nginx
http=http://127.0.0.1:$PORT_HTTP
check "http GET" same "Hello from nginx" c -0 "$http/index.html"
check "http HEAD" has "Content-Length: 17" c -0 -I "$http/index.html"
check "http 404" status 404 "$http/missing.html"
check "http relative redirect" header Location /index.html "$http/redirect/relative"
check "http sibling redirect" header Location index.html "$http/redirect/sibling"
check "http absolute redirect" header Location "$http/index.html" "$http/redirect/absolute"
check "http redirect followed" same "Hello from nginx" c -L "$http/redirect/absolute"
check "http chain of 12 redirects" same "Hello from nginx" c -L --max-redirs 12 "$http/chain/12"
check "http redirect loop" fails c -L --max-redirs 10 "$http/loop/a"
check "http basic authentication" same "Private hello" c -u nembra:nembra-http "$http/private/index.html"
check "http Host with port" has "Host: 127.0.0.1:$PORT_HTTP" c "$http/echo"
c -o "$work/large.bin" "$http/large.bin" 2>/dev/null
check "http large body" sha "$work/large.bin" "$(cut -d' ' -f1 "$peers/nginx/www/large.bin.sha256")"

# --- tinyproxy
proxy=http://127.0.0.1:$PORT_HTTP_PROXY
check "proxy GET" same "Hello from nginx" c -0 --proxy "$proxy" "$http/index.html"
# talk PORT TEXT [ADDRESS]: sends TEXT to ADDRESS:PORT (default 127.0.0.1)
# and prints all it answers.
talk() {
  /usr/bin/python3 - "$@" <<'PY'
import socket, sys
s = socket.create_connection((sys.argv[3] if len(sys.argv) > 3 else "127.0.0.1", int(sys.argv[1])), timeout=10)
s.sendall(sys.argv[2].encode())
data = b""
while chunk := s.recv(4096):
    data += chunk
sys.stdout.write(data.decode())
PY
}
check "proxy absolute request line" has "Hello from nginx" \
  talk "$PORT_HTTP_PROXY" $'GET '"$http"$'/index.html HTTP/1.0\r\n\r\n'
check "proxy refuses other hosts" status 403 --proxy "$proxy" http://192.0.2.1/

# --- dante
for s in socks4 socks5 socks5h; do
  check "dante $s" same "Hello from nginx" c --proxy "$s://127.0.0.1:$PORT_SOCKS" "$http/index.html"
done
check "dante socks5 user" same "Hello from nginx" \
  c --proxy "socks5://nembrasocks:nembra-socks@127.0.0.1:$PORT_SOCKS_AUTH" "$http/index.html"
check "dante socks5 wrong password" fails \
  c --proxy "socks5://nembrasocks:wrong@127.0.0.1:$PORT_SOCKS_AUTH" "$http/index.html"
check "dante socks5 without user" fails c --proxy "socks5://127.0.0.1:$PORT_SOCKS_AUTH" "$http/index.html"

# --- ssh -D
for s in socks4 socks4a socks5 socks5h; do
  check "ssh-socks $s" same "Hello from nginx" \
    c --proxy "$s://127.0.0.1:$PORT_SSH_SOCKS" "http://localhost:$PORT_HTTP/index.html"
done

# --- FTP servers
head -c 100000 /dev/urandom >"$work/up.bin"
for peer in vsftpd:$PORT_VSFTPD pureftpd:$PORT_PUREFTPD proftpd:$PORT_PROFTPD pyftpdlib:$PORT_PYFTPDLIB; do
  name=${peer%%:*}
  ftp=ftp://$FTP_USER:$FTP_PASSWORD@127.0.0.1:${peer#*:}
  up=upload/check-$$.bin
  check "$name LIST passive" has size10m.bin c -l "$ftp/"
  check "$name LIST active" has nested.txt c -l --ftp-port 127.0.0.1 "$ftp/sub/"
  for f in size0.bin size1461.bin size10m.bin; do
    c -o "$work/$name-$f" "$ftp/$f" 2>/dev/null
    check "$name RETR $f" sha "$work/$name-$f" "$(manifest_hash "$name" "$f")"
  done
  c --ftp-port 127.0.0.1 -o "$work/$name-active" "$ftp/size1460.bin" 2>/dev/null
  check "$name RETR active" sha "$work/$name-active" "$(manifest_hash "$name" size1460.bin)"
  check "$name sparse file tail" has "nembra sparse block $((SPARSE_SIZE - 65536))" \
    c -r "$((SPARSE_SIZE - 100))-" "$ftp/sparse4g.bin"
  head -c 60000 "$work/up.bin" | c -T - "$ftp/$up" 2>/dev/null
  c -C - -T "$work/up.bin" --ftp-port 127.0.0.1 "$ftp/$up" 2>/dev/null
  check "$name STOR and REST" cmp "$work/up.bin" "$peers/$name/root/$up"
  check "$name CWD quote\"dir" c -o /dev/null -Q 'CWD quote"dir' -Q 'CDUP' "$ftp/"
  check "$name MKD RNFR RNTO DELE RMD" c -o /dev/null -Q "MKD $up.d" -Q "RNFR $up" \
    -Q "RNTO $up.d/moved" -Q "DELE $up.d/moved" -Q "RMD $up.d" "$ftp/"
done
check "vsftpd anonymous" same "nested file" c "ftp://127.0.0.1:$PORT_VSFTPD/sub/nested.txt"
check "proftpd anonymous" same "nested file" c "ftp://127.0.0.1:$PORT_PROFTPD/sub/nested.txt"
check "vsftpd anonymous cannot write" fails c -T "$work/up.bin" "ftp://127.0.0.1:$PORT_VSFTPD/upload/anon.bin"

# --- dnsmasq
dns() { /usr/bin/python3 "$here/dnsq.py" "$PORT_DNS" "$@" | sed 's/ ttl=.*//'; }
check "dns A" same $'rcode 0 aa=1\nA 192.0.2.10' dns host.nembra.test A
check "dns MX" same $'rcode 0 aa=1\nMX 10 mx1.nembra.test\nMX 20 mx2.nembra.test' dns nembra.test MX
check "dns 11 PTR" same "$(printf 'rcode 0 aa=1'; printf '\nPTR ptr%02d.nembra.test' $(seq 1 11))" \
  dns 50.2.0.192.in-addr.arpa PTR
check "dns LOC" same $'rcode 0 aa=1\nLOC 0033255389172dd070be15f000988d20' dns loc.nembra.test LOC
check "dns NXDOMAIN" same 'rcode 3 aa=0' dns none.nembra.test A

# --- finger
check "finger all users" has "nembrafinger  Nembra Finger" talk "$PORT_FINGER" $'\r\n' "$HOST_FINGER"
check "finger one user" has "Login: nembrafinger" talk "$PORT_FINGER" $'nembrafinger\r\n' "$HOST_FINGER"
check "finger no such user" has "finger: nosuchuser: no such user." talk "$PORT_FINGER" $'nosuchuser\r\n' "$HOST_FINGER"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
