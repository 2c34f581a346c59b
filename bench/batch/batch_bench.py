#!/usr/bin/env python3
"""Whole runs of corolane-batch on one generated 16-petal scan with 1, 2, 4, ... and all
workers: wall time of each (best of --repeat runs), speed-up, and the goal
time(k) <= 1.25 x time(1) / k for k up to the number of cores and of petals.

    batch_bench.py PETAL_SYNTH COROLANE_BATCH [--petals 16] [--length-mm 0] [--repeat 2] [--workers 1,2,4,8]
                   [--stand-in SECONDS]

--stand-in replaces the measurement tool by a script that waits SECONDS and leaves fixed
results: the batch's own overhead and scaling, free of how busy the machine's cores are.
"""
import argparse
import os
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


def stand_in_folder(folder, app, seconds):
    """A program folder of links to the real programs, with a stand-in for the measurement tool."""
    folder.mkdir()
    for name in ("corolane-batch", "Sectorin", "update.bat"):
        (folder / name).symlink_to(app / name)
    petales = folder / "petales"
    petales.write_text(STAND_IN.format(seconds=seconds))
    petales.chmod(0o755)
    return str(folder / "corolane-batch")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("synth")
    ap.add_argument("batch")
    ap.add_argument("--petals", type=int, default=16)
    ap.add_argument("--length-mm", type=float, default=0.0, help="blade length; 0 keeps the designs' own")
    ap.add_argument("--repeat", type=int, default=2)
    ap.add_argument("--workers", default="", help="comma-separated; default 1, 2, 4, ... and all cores")
    ap.add_argument("--stand-in", type=float, default=0.0, help="seconds of a stand-in measurement")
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
        if args.stand_in > 0:
            batch = stand_in_folder(tmp / "prog", Path(args.batch).resolve().parent, args.stand_in)
        reference = None
        times = {}
        for k in counts:
            best = None
            for r in range(args.repeat):
                out = tmp / f"out{k}_{r}"
                start = time.monotonic()
                run = subprocess.run([batch, "-j", str(k), "-o", str(out), str(scan)],
                                     capture_output=True, text=True)
                elapsed = time.monotonic() - start
                if run.returncode not in (0, 1):
                    sys.exit(f"corolane-batch -j {k} ended with {run.returncode}:\n{run.stderr}")
                if reference is None:
                    reference = run.stdout
                elif run.stdout != reference:
                    sys.exit(f"corolane-batch -j {k} gave another summary than the first run")
                best = elapsed if best is None else min(best, elapsed)
                shutil.rmtree(out)
            times[k] = best

    t1 = times.get(1)
    load = os.getloadavg()[0] if hasattr(os, "getloadavg") else float("nan")
    tool = f"a {args.stand_in} s stand-in measurement" if args.stand_in > 0 else "the real tools"
    print(f"corolane-batch with {tool}, one scan of {args.petals} petals, {cores} cores, best of {args.repeat}, "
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


if __name__ == "__main__":
    main()
