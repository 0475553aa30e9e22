#!/usr/bin/env python3
"""Measures the FTP transfers of bench/ftpcompare.sh and prints the table.

Each figure is one run. Nembra's times are those ftpcli_bench.exe reports for
the transfer itself (after its login); curl's and lftp's are whole process
runs (start and login included, a few milliseconds). CPU seconds are user +
system time: of the process for curl and lftp; of the Wine process (its own
account of the measured part) plus what the wineserver spent meanwhile for
Nembra, since Wine does socket work there.
"""
import argparse, os, resource, subprocess, sys, time

p = argparse.ArgumentParser()
for a in ("build", "port", "root", "local", "user", "password"):
    p.add_argument("--" + a, required=True)
args = p.parse_args()
build, port, root, local = args.build, args.port, args.root, args.local
user, password = args.user, args.password
top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
url = f"ftp://{user}:{password}@127.0.0.1:{port}"
GiB = 1 << 30


def winpath(path):
    return "Z:" + path.replace("/", "\\")


# The wineserver runs under the binary's own name: wineserver64 on Debian
# (/usr/lib/wine/wineserver is a script that starts it).
WINESERVER_NAMES = ("wineserver", "wineserver64")


def wineserver_cpu():
    """CPU seconds of the wineserver of this build's prefix."""
    prefix = os.path.join(build, "wine", "prefix")
    tick = os.sysconf("SC_CLK_TCK")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if open(f"/proc/{pid}/comm").read().strip() not in WINESERVER_NAMES:
                continue
            env = open(f"/proc/{pid}/environ", "rb").read().split(b"\0")
            if f"WINEPREFIX={prefix}".encode() not in env:
                continue
            fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / tick
        except OSError:
            continue
    sys.exit(f"no wineserver runs for {prefix}: its CPU time cannot be counted")


def run(cmd):
    """Runs cmd; (wall seconds, CPU seconds of the children, stdout)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.monotonic()
    out = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    wall = time.monotonic() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if out.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd)}\n{out.stdout}{out.stderr}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu, out.stdout


def nembra(*a):
    ws0 = wineserver_cpu()
    _, _, out = run([os.path.join(top, "scripts", "wine-run"), build,
                     os.path.join(build, "bench", "ftpcli_bench.exe"), *a])
    ws = wineserver_cpu() - ws0
    line = [l for l in out.splitlines() if l.startswith(("RESULT", "FAILED"))]
    if not line or line[0].startswith("FAILED"):
        sys.exit(f"ftpcli_bench {' '.join(a)}: {out}")
    seconds, cpu, _ = line[0].split()[1:]
    return float(seconds), float(cpu) + ws


def curl(mode, *a):
    flags = ["--disable-epsv"] if mode == "passive" else ["-P", "127.0.0.1", "--disable-eprt"]
    wall, cpu, _ = run(["curl", "-sS", *flags, *a])
    return wall, cpu


def lftp(mode, script):
    setup = (f"set ftp:passive-mode {'on' if mode == 'passive' else 'off'}; set ftp:prefer-epsv no; "
             "set ftp:use-feat no; set net:max-retries 1; set xfer:clobber on; "
             f"open -u {user},{password} -p {port} 127.0.0.1; ")
    wall, cpu, _ = run(["lftp", "-c", setup + script])
    return wall, cpu


def check_size(path, size):
    got = os.path.getsize(path)
    if got != size:
        sys.exit(f"{path}: {got} bytes, expected {size}")


rows = []  # (figure, unit, nembra, curl, lftp, higher is better)


def big(direction, mode):
    results = {}
    for client in ("nembra", "curl", "lftp"):
        name = f"{client}-{mode}.bin"
        if direction == "get":
            dest = os.path.join(local, name)
            if client == "nembra":
                r = nembra("get", mode, "127.0.0.1", port, user, password, "bench/big.bin", winpath(dest))
            elif client == "curl":
                r = curl(mode, "-o", dest, f"{url}/bench/big.bin")
            else:
                r = lftp(mode, f"get bench/big.bin -o {dest}")
            check_size(dest, GiB)
            os.remove(dest)
        else:
            src = os.path.join(root, "bench", "big.bin")
            dest = os.path.join(root, "upload", name)
            if client == "nembra":
                r = nembra("put", mode, "127.0.0.1", port, user, password, winpath(src), f"upload/{name}")
            elif client == "curl":
                r = curl(mode, "-T", src, f"{url}/upload/{name}")
            else:
                r = lftp(mode, f"put {src} -o upload/{name}")
            check_size(dest, GiB)
            os.remove(dest)
        results[client] = r
        print(f"  {direction} 1 GiB {mode:7} {client:6}: {GiB / r[0] / 1e6:8.1f} MB/s  {r[1]:7.2f} CPU s", flush=True)
    what = f"{'download' if direction == 'get' else 'upload'} 1 GiB, {mode}"
    rows.append((what, "MB/s", *(GiB / results[c][0] / 1e6 for c in ("nembra", "curl", "lftp")), True))
    rows.append((what, "CPU s", *(results[c][1] for c in ("nembra", "curl", "lftp")), False))


print("measuring (one run each) ...", flush=True)
for direction in ("get", "put"):
    for mode in ("passive", "active"):
        big(direction, mode)

# 1000 files of 1 KiB over one connection, passive.
many = {}
names = [f"f{i:04d}.bin" for i in range(1000)]
for client in ("nembra", "curl", "lftp"):
    dest = os.path.join(local, client + "-many")
    os.makedirs(dest, exist_ok=True)
    if client == "nembra":
        many[client] = nembra("many", "passive", "127.0.0.1", port, user, password, "bench/many", "1000",
                              winpath(dest))
    elif client == "curl":
        many[client] = curl("passive", "-o", os.path.join(dest, "f#1.bin"), f"{url}/bench/many/f[0000-0999].bin")
    else:
        many[client] = lftp("passive", f"cd bench/many; get -O {dest} " + " ".join(names))
    if len(os.listdir(dest)) != 1000:
        sys.exit(f"{client}: {len(os.listdir(dest))} files of 1000")
    for n in names:
        check_size(os.path.join(dest, n), 1024)
    print(f"  1000 x 1 KiB  {client:6}: {many[client][0]:8.2f} s  {many[client][1]:7.2f} CPU s", flush=True)
rows.append(("1000 files of 1 KiB", "s", *(many[c][0] for c in ("nembra", "curl", "lftp")), False))
rows.append(("1000 files of 1 KiB", "CPU s", *(many[c][1] for c in ("nembra", "curl", "lftp")), False))

# LIST of a directory of 100,000 entries, passive.
listing = {}
for client in ("nembra", "curl", "lftp"):
    dest = os.path.join(local, client + "-list.txt")
    if client == "nembra":
        listing[client] = nembra("list", "passive", "127.0.0.1", port, user, password, "bench/list100k",
                                 winpath(dest))
    elif client == "curl":
        listing[client] = curl("passive", "-o", dest, f"{url}/bench/list100k/")
    else:
        listing[client] = lftp("passive", f"ls bench/list100k > {dest}")
    lines = sum(1 for _ in open(dest, "rb"))
    if lines < 100000:
        sys.exit(f"{client}: {lines} lines listed")
    print(f"  LIST 100,000  {client:6}: {listing[client][0]:8.2f} s  {listing[client][1]:7.2f} CPU s", flush=True)
rows.append(("LIST of 100,000 entries", "s", *(listing[c][0] for c in ("nembra", "curl", "lftp")), False))
rows.append(("LIST of 100,000 entries", "CPU s", *(listing[c][1] for c in ("nembra", "curl", "lftp")), False))

print()
print(f"{'figure':28} {'unit':6} {'Nembra':>9} {'curl':>9} {'lftp':>9} {'Nembra/curl':>12} {'lftp/curl':>10}")
for what, unit, n, c, l, _ in rows:
    ratio = lambda x: f"{x / c:.2f}" if c else "-"
    print(f"{what:28} {unit:6} {n:9.2f} {c:9.2f} {l:9.2f} {ratio(n):>12} {ratio(l):>10}")
print("\nMB/s: higher is better; seconds and CPU seconds: lower is better.")
