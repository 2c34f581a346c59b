#!/usr/bin/env python3
"""Whole petales runs on real crops beside a bare cv2.grabCut of the same crop with the same start.

Usage: whole_run_bench.py PROGRAM_FOLDER [--baseline OTHER_PROGRAM_FOLDER] [--runs N] CROP...

Each crop is measured by `petales CROP` in a scratch folder with the folder's own outside
programs, on all cores, N times (default 5); the table gives the median and the best run. With a baseline folder the two
programs run in turn, run by run, and the baseline's row adds the median of new / baseline over the pairs. The bare
GrabCut is cv2.grabCut on the crop, labels from the grey threshold as petales sets them (dark
probable foreground, the rest probable background), 8 iterations; without python3-opencv that
column is left out (run the script with Debian's /usr/bin/python3 and python3-opencv installed to
get it). Crops of real scans: run the folder's Sectorin on the derived sample scans and give the
files it leaves in PETALES/. Then `petales --help` (the start alone) and the shared libraries each program
of the folder loads.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GREY_THRESHOLD = 50
ITERATIONS = 8
PROGRAMS = ["petales", "Sectorin", "lance_semantic2.bat", "mmpose.exe"]


def run_seconds(command, cwd):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def petales_runs(folders, crop, runs):
    """The runs of each folder's petales on `crop`, taken in turn (A B A B ...) so that a drift of the
    machine's speed falls on both alike."""
    times = {folder: [] for folder in folders}
    with tempfile.TemporaryDirectory(prefix="whole_run_bench_") as scratch:
        name = os.path.basename(crop)
        for _ in range(runs + 1):  # the first warms the caches and is not counted
            for folder in folders:
                for entry in os.listdir(scratch):
                    path = os.path.join(scratch, entry)
                    shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
                shutil.copy(crop, os.path.join(scratch, name))
                times[folder].append(run_seconds([os.path.join(folder, "petales"), name], scratch))
    return {folder: t[1:] for folder, t in times.items()}


def bare_grabcut(crop, runs):
    try:
        import cv2
        import numpy as np
    except ImportError:
        return None
    image = cv2.imread(crop, cv2.IMREAD_COLOR)
    grey = cv2.cvtColor(image, cv2.COLOR_BGR2GRAY)
    start_labels = np.where(grey > GREY_THRESHOLD, cv2.GC_PR_BGD, cv2.GC_PR_FGD).astype(np.uint8)
    times = []
    for _ in range(runs):
        labels = start_labels.copy()
        cv2.setRNGSeed(0x12345678)
        start = time.perf_counter()
        cv2.grabCut(image, labels, None, None, None, ITERATIONS, cv2.GC_INIT_WITH_MASK)
        times.append(time.perf_counter() - start)
    return times


def libraries_loaded(program):
    out = subprocess.run(["ldd", program], capture_output=True, text=True, check=False).stdout
    lines = [line for line in out.splitlines() if line.strip()]
    return len(lines), any("gdal" in line or "poppler" in line for line in lines)


def help_start(folder, runs=10):
    return statistics.median(run_seconds([os.path.join(folder, "petales"), "--help"], folder) for _ in range(runs))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--baseline")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("crops", nargs="+")
    args = parser.parse_args()
    folders = [("new", args.folder)] + ([("baseline", args.baseline)] if args.baseline else [])

    print(f"{'crop':44} {'program':9} {'median':>8} {'best':>8} {'cv2 best':>9} {'best/cv2':>9} {'paired':>7}")
    for crop in args.crops:
        bare = bare_grabcut(crop, 3)
        runs = petales_runs([folder for _, folder in folders], crop, args.runs)
        for label, folder in folders:
            times = runs[folder]
            best = min(times)
            ratio = f"{best / min(bare):9.2f}" if bare else f"{'-':>9}"
            bare_text = f"{min(bare):9.3f}" if bare else f"{'-':>9}"
            # The median of new / baseline run by run, on the baseline's row.
            paired = f"{'-':>7}"
            if label == "baseline":
                new_times = runs[folders[0][1]]
                paired = f"{statistics.median(a / b for a, b in zip(new_times, times)):7.3f}"
            print(f"{os.path.basename(crop):44} {label:9} {statistics.median(times):8.3f} {best:8.3f} {bare_text} {ratio} "
                  f"{paired}")
    for label, folder in folders:
        counts = []
        for program in PROGRAMS:
            count, heavy = libraries_loaded(os.path.join(folder, program))
            counts.append(f"{program} {count}{' (GDAL/poppler)' if heavy else ''}")
        print(f"{label}: petales --help {1000 * help_start(folder):.1f} ms (median of 10); libraries: {', '.join(counts)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
