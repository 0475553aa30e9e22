#!/usr/bin/env bash
# Runs test programs again and again and tells which failed and how often.
#   soak.sh [-n RUNS] [-j JOBS] [--no-build] [REGEX]
# REGEX chooses the test programs as ctest -R does (default: all of them).
# Each run is a whole ctest run of the build tree (with its fixtures); its
# log and JUnit report stay in BUILD/soak/run-K.*. At the end a table gives
# each program that failed at least once: its runs, its failures and the
# names of the failing tests, then the load average at each run's start.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export NEMBRA_BUILD=${NEMBRA_BUILD:-$top/build}
runs=5
jobs=$(nproc)
build=1
regex=
while [ $# -gt 0 ]; do
  case $1 in
  -n) runs=${2:?-n RUNS}; shift 2 ;;
  -j) jobs=${2:?-j JOBS}; shift 2 ;;
  --no-build) build=; shift ;;
  -h | --help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  -*) echo "soak: unknown option $1" >&2; exit 2 ;;
  *) regex=$1; shift ;;
  esac
done
case $runs in '' | *[!0-9]* | 0) echo "soak: RUNS must be a positive number" >&2; exit 2 ;; esac

if [ -n "$build" ]; then
  "$top/scripts/setup.sh"
  "$top/scripts/build.sh"
  "$top/scripts/wineprefix.sh" "$NEMBRA_BUILD"
fi
out=$NEMBRA_BUILD/soak
rm -rf "$out"
mkdir -p "$out"
cd "$NEMBRA_BUILD"
args=(--output-on-failure -j"$jobs")
[ -n "$regex" ] && args+=(-R "$regex")

for k in $(seq 1 "$runs"); do
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  echo "$load" >"$out/run-$k.load"
  start=$(date +%s)
  set +e
  ctest "${args[@]}" --output-junit "$out/run-$k.xml" >"$out/run-$k.log" 2>&1
  rc=$?
  set -e
  secs=$(($(date +%s) - start))
  echo "$secs" >"$out/run-$k.secs"
  echo "run $k of $runs: exit $rc, $secs s, load at start $load ($(tail -n 1 "$out/run-$k.log" 2>/dev/null))"
  grep -E '^[0-9]+% tests passed' "$out/run-$k.log" || true
done

python3 - "$out" "$runs" <<'PY' | tee "$out/summary.txt"
import os, re, sys
import xml.etree.ElementTree as ET

out, runs = sys.argv[1], int(sys.argv[2])
progs = {}          # name -> {"runs": n, "fail": n, "tests": {test: count}}
loads = []
for k in range(1, runs + 1):
    try:
        load = open(os.path.join(out, f"run-{k}.load")).read().strip()
        secs = open(os.path.join(out, f"run-{k}.secs")).read().strip()
    except OSError:
        load, secs = "?", "?"
    path = os.path.join(out, f"run-{k}.xml")
    failed_here = 0
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError):
        loads.append((k, load, secs, "no report"))
        continue
    for case in root.iter("testcase"):
        name = case.get("name")
        status = case.get("status", "")
        p = progs.setdefault(name, {"runs": 0, "fail": 0, "tests": {}})
        if status in ("notrun", "disabled"):
            continue
        p["runs"] += 1
        bad = case.find("failure") is not None or case.find("error") is not None or status == "fail"
        if not bad:
            continue
        p["fail"] += 1
        failed_here += 1
        text = "".join(e.text or "" for e in case.iter("system-out"))
        # A failed test's own line ("Name (12 ms)", "Name, where GetParam() = ... (12 ms)"),
        # not the summary's count; a crash names the test that was running.
        names = set(re.findall(r"^\[  FAILED  \] ([^\s,]+)(?:, where .*)? \(\d+ ms\)$", text, re.M))
        names |= {n + " (crashed)" for n in re.findall(r"^unhandled exception \S+ at \S+ in (\S+)", text, re.M)}
        names = sorted(names)
        if not names:
            m = re.search(r"timeout|Timeout", text)
            names = ["(timed out)" if m else "(no test named: see the log)"]
        for t in names:
            p["tests"][t] = p["tests"].get(t, 0) + 1
    loads.append((k, load, secs, f"{failed_here} program(s) failed"))

total = sum(p["fail"] for p in progs.values())
print(f"Soak: {runs} run(s) of {len(progs)} test program(s); {total} failure(s)")
print()
print("| run | load at start (1, 5, 15 min) | time, s | result |")
print("|---:|---|---:|---|")
for k, load, secs, res in loads:
    print(f"| {k} | {load} | {secs} | {res} |")
print()
bad = {n: p for n, p in progs.items() if p["fail"]}
if not bad:
    print("Every program passed every run.")
else:
    print("| program | runs | failures | failing tests (times) |")
    print("|---|---:|---:|---|")
    for n in sorted(bad):
        p = bad[n]
        tests = ", ".join(f"{t} ({c})" for t, c in sorted(p["tests"].items()))
        print(f"| {n} | {p['runs']} | {p['fail']} | {tests} |")
sys.exit(1 if bad else 0)
PY
