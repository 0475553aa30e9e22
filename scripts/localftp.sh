#!/usr/bin/env bash
# The local FTP server a start of Nembra connects to: vsftpd on 127.0.0.1
# with a few sample files and an empty upload folder.
#   localftp.sh up BUILD FILE
#   localftp.sh start|stop BUILD
#   localftp.sh profile BUILD FILE
# "up" is what the start runs: "start", then "profile"; it prints the port.
# "start" prints the server's port: the one kept in BUILD/localftp/port, or
# at the first start the first free one of 2121 to 2199. When another
# program holds the kept port (or the server's passive ports), the server
# takes the next free one of the range and keeps that.
# "profile" keeps the profile "Local test server" of the profile file FILE
# pointing at the server. Without FILE it writes FILE with that one profile.
# Later, when the server moved, it brings the profile's Port along, as long
# as the profile is still exactly as it wrote it (BUILD/localftp/profile-port
# holds the port it wrote); a profile changed by hand is left as it is, with
# a word on stderr when it names another port.
# BUILD/localftp holds the server's root (made once, so that uploads stay),
# configuration, log and pid. The login is the test servers' account
# (ftplib.sh). NEMBRA_LOCALFTP_PORTS (FIRST-LAST, default 2121-2199) and
# NEMBRA_LOCALFTP_PASV (the passive ports' distance from the port, default
# 7800; 20 ports) let the script's test keep to its build's own ports.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
peers=$top/tests/peers
. "$peers/lib.sh"
. "$peers/ftplib.sh"
dir=$2/localftp
mkdir -p "$dir"
range=${NEMBRA_LOCALFTP_PORTS:-2121-2199}
first=${range%-*}
last=${range#*-}
pasv_distance=${NEMBRA_LOCALFTP_PASV:-7800}
section_name='Local test server'

# usable PORT: nothing listens on the port nor on its passive ports, and no
# other socket holds the port (vsftpd cannot listen on a port that a
# connection closed a moment ago still holds).
usable() {
  local min=$(($1 + pasv_distance))
  ports_free "local FTP server" "$1" "$min-$((min + 19))" 2>/dev/null || return 1
  ! ss -Htan 2>/dev/null | awk -v p="$1" '{ n = split($4, a, ":"); if (a[n] == p) found = 1 } END { exit !found }'
}

# holder PORT: the program listening on PORT ("another program" when unknown).
holder() {
  local name
  name=$(ss -Hltnp "sport = :$1" 2>/dev/null | sed -n 's/.*users:(("\([^"]*\)".*/\1/p' | head -n 1)
  echo "${name:-another program}"
}

# profile_text PORT: the profile the start writes, CR LF lines.
profile_text() {
  printf '[%s]\r\nHostName=127.0.0.1\r\nUserName=%s\r\nPassWord=%s\r\nPort=%s\r\nProxy=0\r\nProxyName=\r\nPassive=1\r\nAnonymous=0\r\nServerType=0\r\nStartDir=\r\n' \
    "$section_name" "$FTP_USER" "$FTP_PASSWORD" "$1"
}

# section: the lines of the profile in the profile file on stdin, without
# CRs and blank lines.
section() {
  tr -d '\r' | awk -v want="[$section_name]" '/^\[/ { on = ($0 == want) } on && NF'
}

start() {
  if alive "$dir/vsftpd.pid"; then
    cat "$dir/port"
    return 0
  fi
  local kept port= p i n=$((last - first + 1))
  kept=$(cat "$dir/port" 2>/dev/null || true)
  if [ -n "$kept" ] && usable "$kept"; then
    port=$kept
  else
    # The next free port after the kept one, round the range.
    p=${kept:-$((first - 1))}
    for ((i = 1; i <= n; i++)); do
      if usable $(((p + i - first) % n + first)); then
        port=$(((p + i - first) % n + first))
        break
      fi
    done
  fi
  if [ -z "$port" ]; then
    echo "The local test server did not start: port ${kept:-$first} is in use by $(holder "${kept:-$first}")," \
      "and every other port from $first to $last (or its passive ports) too." >&2
    return 1
  fi
  if [ -n "$kept" ] && [ "$port" != "$kept" ]; then
    echo "Port $kept of the local test server is in use by $(holder "$kept"); the server moves to port $port." >&2
    # A build tree from before the port was noted with the profile wrote
    # its profile with the kept port.
    [ -f "$dir/profile-port" ] || echo "$kept" >"$dir/profile-port"
  fi
  echo "$port" >"$dir/port"
  local pasv_min=$((port + pasv_distance))
  local pasv_max=$((pasv_min + 19))
  ports_free "local FTP server" "$port" "$pasv_min-$pasv_max" || return 1
  ftp_account || return 1
  root=$dir/root
  if [ ! -d "$root" ]; then
    mkdir -p "$root/samples" "$root/upload"
    printf 'Welcome to the local test server of Nembra.\r\n\r\nDownload these files, or upload your own into the folder "upload".\r\n' \
      >"$root/readme.txt"
    printf 'A small text file.\r\n' >"$root/samples/hello.txt"
    seq 1 2000 | sed 's/^/line /; s/$/\r/' >"$root/samples/lines.txt"
    head -c 1048576 /dev/urandom >"$root/samples/random-1mb.bin"
    chown -R "$FTP_USER:$FTP_USER" "$root"
    chmod 755 "$root"
  fi
  mkdir -p "$dir/empty"
  chmod 755 "$dir/empty"
  cat >"$dir/pam" <<'PAM'
auth     required pam_unix.so
account  required pam_unix.so
session  required pam_permit.so
PAM
  v=$PEER_VIEW
  cat >"$dir/vsftpd.conf" <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$port
background=NO
seccomp_sandbox=NO
secure_chroot_dir=$v/empty
pam_service_name=vsftpd
local_enable=YES
write_enable=YES
local_umask=022
local_root=$v/root
chroot_local_user=YES
allow_writeable_chroot=YES
anonymous_enable=NO
pasv_enable=YES
pasv_address=127.0.0.1
pasv_min_port=$pasv_min
pasv_max_port=$pasv_max
port_enable=YES
connect_from_port_20=NO
xferlog_enable=YES
xferlog_std_format=NO
log_ftp_protocol=YES
vsftpd_log_file=$v/vsftpd.log
use_localtime=NO
idle_session_timeout=600
CONF
  run_detached "$dir/vsftpd.pid" "$dir/stdout.log" \
    "$peers/mounted.sh" "$dir" "$v" "$dir/pam" /etc/pam.d/vsftpd -- vsftpd "$v/vsftpd.conf" || return 1
  wait_port "$port" >&2 || return 1
  echo "$port"
}

profile() {
  local file=$1 port written now named
  port=$(cat "$dir/port")
  if [ ! -e "$file" ]; then
    profile_text "$port" >"$file"
    echo "$port" >"$dir/profile-port"
    return 0
  fi
  written=$(cat "$dir/profile-port" 2>/dev/null || true)
  now=$(section <"$file")
  if [ -n "$written" ] && [ "$now" = "$(profile_text "$written" | section)" ]; then
    [ "$written" = "$port" ] && return 0
    # Only the Port line of this profile changes; the file keeps its other
    # profiles, its line ends and its place.
    awk -v want="[$section_name]" -v port="$port" '
      { line = $0; cr = sub(/\r$/, "", line) ? "\r" : "" }
      line ~ /^\[/ { on = (line == want) }
      on && line ~ /^Port=/ { $0 = "Port=" port cr }
      { print }' "$file" >"$file.new"
    cat "$file.new" >"$file"
    rm -f "$file.new"
    echo "$port" >"$dir/profile-port"
    echo "The profile \"$section_name\" now connects to port $port." >&2
    return 0
  fi
  [ -n "$now" ] || return 0
  named=$(sed -n 's/^Port=//p' <<<"$now" | head -n 1)
  if [ "$named" != "$port" ]; then
    echo "The profile \"$section_name\" in $file was changed by hand, so the start leaves it as it is:" \
      "it names port ${named:-21}, and the local test server listens on port $port." >&2
  fi
}

case $1 in
up)
  port=$(start) || exit 1
  profile "$3"
  echo "$port"
  ;;
start)
  start
  ;;
stop)
  stop_pid "$dir/vsftpd.pid"
  ;;
profile)
  profile "$3"
  ;;
*)
  echo "usage: localftp.sh up BUILD FILE, start|stop BUILD, or profile BUILD FILE" >&2
  exit 2
  ;;
esac
