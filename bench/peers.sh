# Sourced by the scripts run by hand. bench_display_start starts the build's
# display; bench_peers_start starts it and one vsftpd in $work on $base.
# At exit each stops what it started: the display and the prefix's
# wineserver only when they were not up before (a test run's), the server,
# and $work/local and the server's bench folder with it. They read $top and
# $build, and bench_peers_start $work, $base and $root as well.
bench_peers=$top/tests/peers
bench_started_display=

bench_display_stop() {
  if [ -n "$bench_started_display" ]; then "$bench_peers/display.sh" stop "$build" >/dev/null || true; fi
}

bench_display_start() {
  local xvfb_pid=$build/wine/xvfb.pid
  if ! { [ -f "$xvfb_pid" ] && kill -0 "$(cat "$xvfb_pid")" 2>/dev/null; }; then bench_started_display=1; fi
  "$bench_peers/display.sh" start "$build" >/dev/null
}

bench_peers_stop() {
  "$bench_peers/vsftpd.sh" stop "$work" "$base" || true
  rm -rf "$work/local" "$root/bench"
  bench_display_stop
}

bench_peers_start() {
  trap bench_peers_stop EXIT
  bench_display_start
  "$bench_peers/vsftpd.sh" start "$work" "$base"
}
