#!/usr/bin/env python3
"""Whole runs of corolane-batch on one generated 16-petal scan with 1, 2, 4, ... and all
workers: wall time of each (best of --repeat runs), speed-up, and the goal
time(k) <= 1.25 x time(1) / k for k up to the number of cores and of petals. Then the phases of
each best run, from the times its progress lines reached standard error: up to the last petal
(cut and measurements), the end of the scan (contact sheet, plots, ZIP, putting the folder in
place) and the program's end; and the cutting tool alone on the same scan.

    batch_bench.py PETAL_SYNTH COROLANE_BATCH [--petals 16] [--length-mm 0] [--repeat 2] [--workers 1,2,4,8]
                   [--stand-in SECONDS] [--measure-threads N] [--scans M]

--stand-in replaces the measurement tool by a script that waits SECONDS and leaves fixed
results: the batch's own overhead and scaling, free of how busy the machine's cores are.
--measure-threads N gives every measurement N threads whatever the number of workers (the
batch otherwise shares the cores out: a lone worker's measurement uses them all), so the
workers' own scaling shows, as with a measurement on one core.
--scans M runs the batch on M copies of the scan at once (the throughput of a long batch).
"""
import argparse
import os
import selectors
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path


STAND_IN = """#!/bin/sh
sleep {seconds}
cp "$1" IMAGE.jpg
cp "$1" IMAGE_overlapped_onglet.jpg
cp "$1" longueur_largeur.jpg
printf '"Largeur (mm) : ";;\\r\\n"10,5";"21,17";"19,05";"4,23";"0";"50";"55,56";"48,2";"12,5";"36,67";"elliptique";"etroit";"oblong";;\\r\\n' > results.csv
"""


# The real measurement tool, always on the same number of threads.
THREADS = """#!/bin/sh
COROLANE_THREADS={threads} exec "{petales}" "$@"
"""


def program_folder(folder, app, petales_script):
    """A program folder of links to the real programs, whose measurement tool is `petales_script`."""
    folder.mkdir()
    for name in ("corolane-batch", "Sectorin", "update.bat"):
        (folder / name).symlink_to(app / name)
    petales = folder / "petales"
    petales.write_text(petales_script)
    petales.chmod(0o755)
    return str(folder / "corolane-batch")


def timed_run(command):
    """Runs `command`; gives (elapsed, return code, stdout, [(seconds since start, stderr line)])."""
    start = time.monotonic()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    lines, out, pending = [], b"", b""
    sel = selectors.DefaultSelector()
    sel.register(proc.stdout, selectors.EVENT_READ)
    sel.register(proc.stderr, selectors.EVENT_READ)
    open_streams = 2
    while open_streams:
        for key, _ in sel.select():
            chunk = os.read(key.fileobj.fileno(), 65536)
            now = time.monotonic() - start
            if not chunk:
                sel.unregister(key.fileobj)
                open_streams -= 1
            elif key.fileobj is proc.stdout:
                out += chunk
            else:
                pending += chunk
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    lines.append((now, line.decode("utf-8", "replace")))
    code = proc.wait()
    return time.monotonic() - start, code, out.decode("utf-8", "replace"), lines


def phases(elapsed, lines):
    """(up to the last petal, end of the scan, program end) in seconds, from the progress lines."""
    petals = [t for t, line in lines if line.startswith("Pétale ")]
    placed = [t for t, line in lines if line.startswith("Résultats : ")]
    if not petals or not placed:
        return None
    return petals[-1], placed[-1] - petals[-1], elapsed - placed[-1]


def cut_alone(app, scan, folder, repeat):
    """Best time of the cutting tool alone on `scan`, run as the batch runs it."""
    best = None
    for r in range(repeat):
        work = folder / f"cut{r}"
        (work / "PETALES").mkdir(parents=True)
        shutil.copy(scan, work / "leaflet.jpg")
        start = time.monotonic()
        subprocess.run([str(app / "Sectorin")], cwd=work, capture_output=True)
        elapsed = time.monotonic() - start
        best = elapsed if best is None else min(best, elapsed)
        shutil.rmtree(work)
    return best


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("synth")
    ap.add_argument("batch")
    ap.add_argument("--petals", type=int, default=16)
    ap.add_argument("--length-mm", type=float, default=0.0, help="blade length; 0 keeps the designs' own")
    ap.add_argument("--repeat", type=int, default=2)
    ap.add_argument("--workers", default="", help="comma-separated; default 1, 2, 4, ... and all cores")
    ap.add_argument("--stand-in", type=float, default=0.0, help="seconds of a stand-in measurement")
    ap.add_argument("--measure-threads", type=int, default=0, help="threads of every measurement; 0: the batch's share")
    ap.add_argument("--scans", type=int, default=1, help="copies of the scan in one run")
    args = ap.parse_args()

    cores = os.cpu_count() or 1
    if args.workers:
        counts = [int(k) for k in args.workers.split(",")]
    else:
        counts, k = [], 1
        while k < cores:
            counts.append(k)
            k *= 2
        counts.append(cores)

    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        scan = tmp / "bench.jpg"
        synth = [args.synth, "scan", str(scan), str(tmp / "truth.csv"), f"petals={args.petals}", "seed=11"]
        if args.length_mm > 0:
            synth.append(f"length_mm={args.length_mm}")
        subprocess.run(synth, check=True)
        batch = args.batch
        app = Path(args.batch).resolve().parent
        if args.stand_in > 0:
            batch = program_folder(tmp / "prog", app, STAND_IN.format(seconds=args.stand_in))
        elif args.measure_threads > 0:
            batch = program_folder(tmp / "prog", app, THREADS.format(threads=args.measure_threads, petales=app / "petales"))
        scans = [str(scan)]
        for i in range(2, args.scans + 1):
            copy = tmp / f"bench{i}.jpg"
            shutil.copy(scan, copy)
            scans.append(str(copy))
        reference = None
        times = {}
        steps = {}
        for k in counts:
            best = None
            for r in range(args.repeat):
                out = tmp / f"out{k}_{r}"
                elapsed, code, stdout, lines = timed_run([batch, "-j", str(k), "-o", str(out)] + scans)
                if code not in (0, 1):
                    stderr = "\n".join(line for _, line in lines)
                    sys.exit(f"corolane-batch -j {k} ended with {code}:\n{stderr}")
                if reference is None:
                    reference = stdout
                elif stdout != reference:
                    sys.exit(f"corolane-batch -j {k} gave another summary than the first run")
                if best is None or elapsed < best:
                    best = elapsed
                    steps[k] = phases(elapsed, lines)
                shutil.rmtree(out)
            times[k] = best
        cut = cut_alone(app, scan, tmp, args.repeat)

    t1 = times.get(1)
    load = os.getloadavg()[0] if hasattr(os, "getloadavg") else float("nan")
    tool = f"a {args.stand_in} s stand-in measurement" if args.stand_in > 0 else "the real tools"
    if args.measure_threads > 0 and args.stand_in <= 0:
        tool += f", {args.measure_threads} thread(s) per measurement"
    what = "one scan" if args.scans == 1 else f"{args.scans} scans"
    print(f"corolane-batch with {tool}, {what} of {args.petals} petals, {cores} cores, best of {args.repeat}, "
          f"load average {load:.1f} at the end")
    print(f"{'workers':>8} {'time (s)':>9} {'speed-up':>9} {'goal (s)':>9}  met")
    for k in counts:
        t = times[k]
        if t1 is None:
            print(f"{k:>8} {t:>9.2f}")
            continue
        goal = 1.25 * t1 / k
        judged = k <= min(cores, args.petals)
        met = ("yes" if t <= goal else "no") if judged else "-"
        print(f"{k:>8} {t:>9.2f} {t1 / t:>9.2f} {goal:>9.2f}  {met}")
    print()
    print(f"phases of the best runs (s); the cutting tool alone takes {cut:.2f} s, counted in the first")
    print(f"{'workers':>8} {'to last petal':>14} {'end of scan':>12} {'program end':>12}")
    for k in counts:
        if steps.get(k) is None:
            print(f"{k:>8} {'-':>14} {'-':>12} {'-':>12}")
            continue
        last, end, rest = steps[k]
        print(f"{k:>8} {last:>14.2f} {end:>12.2f} {rest:>12.2f}")


if __name__ == "__main__":
    main()
