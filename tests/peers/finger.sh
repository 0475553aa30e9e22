#!/usr/bin/env bash
# Test peer: efingerd on port 79 (the finger port) of the tree's own loopback
# address HOST_FINGER (tests/peers/ports.sh), run per connection by
# tests/peers/inetd.py as user nobody.
#   finger.sh start|stop BUILD PORTBASE
# Its answer scripts are ours (BUILD/peers/finger/efingerd, bound over the
# package's /etc/efingerd in a mount namespace that only this server sees).
# Every line ends with CR LF, and every answer with one empty line more.
# Query line (then CR LF) and the whole answer:
#   ""              "Login         Name", "nembrafinger  Nembra Finger",
#                   "nembraftp     Nembra FTP test", ""
#   "nembrafinger"  (a throw-away system account; any account answers alike)
#                   "Nembra Finger" (efingerd's full-name line),
#                   "Login: nembrafinger", "Name: Nembra Finger",
#                   "Plan: Testing Nembra's finger client.", ""
#   "nosuchuser"    (any name that is no account)
#                   "finger: nosuchuser: no such user.", ""
# efingerd does not know "/W": it turns "/" and blanks of the query into "_"
# ("/W" answers "finger: _W: no such user.").
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ports.sh"
. "$here/lib.sh"
dir=$2/peers/finger
mkdir -p "$dir/efingerd"

case $1 in
start)
  alive "$dir/inetd.pid" && exit 0
  ensure_account nembrafinger '*' "Nembra Finger"
  # $1 remote user, $2 remote address, $3 the user asked for.
  cat >"$dir/efingerd/list" <<'SH'
#!/bin/sh
printf 'Login         Name\r\n'
printf 'nembrafinger  Nembra Finger\r\n'
printf 'nembraftp     Nembra FTP test\r\n'
SH
  cat >"$dir/efingerd/luser" <<'SH'
#!/bin/sh
printf 'Login: %s\r\n' "$3"
printf 'Name: %s\r\n' "$(getent passwd "$3" | cut -d: -f5 | cut -d, -f1)"
printf "Plan: Testing Nembra's finger client.\r\n"
SH
  cat >"$dir/efingerd/nouser" <<'SH'
#!/bin/sh
printf 'finger: %s: no such user.\r\n' "$3"
SH
  chmod 755 "$dir/efingerd" "$dir/efingerd/"*
  run_detached "$dir/inetd.pid" "$dir/stdout.log" "$here/mounted.sh" "$dir/efingerd" /etc/efingerd -- \
    /usr/bin/python3 "$here/inetd.py" "$HOST_FINGER" "$PORT_FINGER" nobody 20 efingerd -n -u -t 15
  # A finger server of the host on port 79 of every address takes ours too.
  wait_port "$PORT_FINGER" tcp "$HOST_FINGER" || { tail -n 5 "$dir/stdout.log" >&2; exit 1; }
  ;;
stop)
  stop_pid "$dir/inetd.pid"
  ;;
esac
