#!/usr/bin/env python3
"""corolane-batch's own memory over a long run: one generated scan copied --scans times, measured
by a stand-in measurement tool (so the run is short and only the batch's memory shows); the
resident memory of the batch process (VmRSS) is read as each scan's results are put in place,
and given with the floor and the median of the readings over the ten scans up to each point.

    memory_bench.py PETAL_SYNTH COROLANE_BATCH [--scans 180] [-j 4]
"""
import argparse
import shutil
import subprocess
import tempfile
from pathlib import Path

STAND_IN = """#!/bin/sh
cp "$1" IMAGE.jpg
cp "$1" IMAGE_overlapped_onglet.jpg
cp "$1" longueur_largeur.jpg
printf '"Largeur (mm) : ";;\\r\\n"10,5";"21,17";"19,05";"4,23";"0";"50";"55,56";"48,2";"12,5";"36,67";"elliptique";"etroit";"oblong";;\\r\\n' > results.csv
"""


def rss_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("synth")
    ap.add_argument("batch")
    ap.add_argument("--scans", type=int, default=180)
    ap.add_argument("-j", type=int, default=4)
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        app = Path(args.batch).resolve().parent
        prog = tmp / "prog"
        prog.mkdir()
        for name in ("corolane-batch", "Sectorin", "update.bat"):
            (prog / name).symlink_to(app / name)
        (prog / "petales").write_text(STAND_IN)
        (prog / "petales").chmod(0o755)
        scan = tmp / "scan0001.jpg"
        subprocess.run([args.synth, "scan", str(scan), str(tmp / "truth.csv"), "petals=4", "seed=3"], check=True,
                       stdout=subprocess.DEVNULL)
        scans = [str(scan)]
        for i in range(2, args.scans + 1):
            copy = tmp / f"scan{i:04d}.jpg"
            shutil.copy(scan, copy)
            scans.append(str(copy))
        proc = subprocess.Popen([str(prog / "corolane-batch"), "-j", str(args.j), "-o", str(tmp / "out")]
                                + scans, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        done, samples = 0, {}
        for line in proc.stderr:
            if line.startswith("Résultats : ".encode()):
                done += 1
                samples[done] = rss_kib(proc.pid)
        proc.wait()
    # Scans are finished several at once, so a reading also holds the pictures of the scans being
    # finished; the floor of the readings over the ten scans up to k is what stays between them.
    def window(k):
        return sorted(samples[i] for i in range(max(2, k - 9), k + 1) if i in samples)

    print(f"corolane-batch -j {args.j} on {args.scans} scans: resident memory (MiB) as the scans are put in place")
    print(f"{'scans':>6} {'reading':>8} {'floor':>8} {'median':>8}   (floor, median: readings of the ten scans up to it)")
    for k in (1, 10, 30, 60, 120, 180):
        if k in samples:
            w = window(k) or [samples[k]]
            print(f"{k:>6} {samples[k] / 1024:>8.1f} {w[0] / 1024:>8.1f} {w[len(w) // 2] / 1024:>8.1f}")
    if 10 in samples and args.scans in samples:
        first, last = window(10), window(args.scans)
        print(f"after {args.scans} / after 10: reading {samples[args.scans] / samples[10]:.2f}, "
              f"floor {last[0] / first[0]:.2f}, median {last[len(last) // 2] / first[len(first) // 2]:.2f}")

if __name__ == "__main__":
    main()
