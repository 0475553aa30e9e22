#!/usr/bin/env bash
# Test peer: pyftpdlib (Debian's python3-pyftpdlib) on 127.0.0.1:PORT_PYFTPDLIB
# with a throw-away server script.
#   pyftpdlib.sh start|stop BUILD PORTBASE
# Login FTP_USER/FTP_PASSWORD (ftplib.sh), run as the system account of that
# name and kept inside BUILD/peers/pyftpdlib/root, which start empties and
# seeds (see ftplib.sh; manifest.sha256 and manifest.txt beside it). No
# anonymous login. Passive ports PASV_PYFTPDLIB_MIN-MAX on 127.0.0.1; active
# mode (PORT) allowed, and a PORT or passive data connection of another host
# than the client's too (server-to-server copies between real hosts); uploads,
# APPE, REST, MKD, RMD, DELE, RNFR/RNTO allowed. PORT connects at once (its
# RETR then answers 125); a passive STOR answers 150 before the data
# connection is made, and a passive data connection on which bytes come
# before its STOR is dropped. Log: pyftpdlib.log (commands and replies).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/ports.sh"
. "$here/lib.sh"
. "$here/ftplib.sh"
dir=$2/peers/pyftpdlib
mkdir -p "$dir"

case $1 in
start)
  alive "$dir/pyftpdlib.pid" && exit 0
  ports_free pyftpdlib "$PORT_PYFTPDLIB" "$PASV_PYFTPDLIB_MIN-$PASV_PYFTPDLIB_MAX"
  /usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null ||
    { echo "python3-pyftpdlib missing: run scripts/setup.sh" >&2; exit 1; }
  ftp_account
  ftp_seed "$dir/root" "$dir"
  v=$PEER_VIEW
  cat >"$dir/server.py" <<PY
import logging
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

logging.basicConfig(filename="$v/pyftpdlib.log", level=logging.DEBUG,
                    format="%(asctime)s %(message)s")
authorizer = DummyAuthorizer()
authorizer.add_user("$FTP_USER", "$FTP_PASSWORD", "$v/root", perm="elradfmwMT")
FTPHandler.authorizer = authorizer
FTPHandler.banner = "pyftpdlib ready."
FTPHandler.passive_ports = range($PASV_PYFTPDLIB_MIN, $PASV_PYFTPDLIB_MAX + 1)
FTPHandler.permit_foreign_addresses = True
FTPHandler.use_sendfile = False
server = FTPServer(("127.0.0.1", $PORT_PYFTPDLIB), FTPHandler)
server.max_cons = 100
server.serve_forever()
PY
  # The root's files belong to FTP_USER; the server runs as that account.
  : >"$dir/pyftpdlib.log"
  chown "$FTP_USER:$FTP_USER" "$dir/pyftpdlib.log"
  run_detached "$dir/pyftpdlib.pid" "$dir/stdout.log" \
    "$here/mounted.sh" "$dir" "$v" -- setpriv --reuid="$FTP_USER" --regid="$FTP_USER" --clear-groups \
    /usr/bin/python3 "$v/server.py"
  wait_port "$PORT_PYFTPDLIB"
  ;;
stop)
  stop_pid "$dir/pyftpdlib.pid"
  ;;
esac
