#!/usr/bin/env python3
"""The workflow on two generated scans with --cores 2: the merged table is the header and the
rows of the two per-scan tables, and each scan's results are in place; and which statuses of
the batch fail a job."""
import csv
import os
import subprocess
import sys
import tempfile
from pathlib import Path

SNAKEFILE, SYNTH, BATCH = sys.argv[1], sys.argv[2], sys.argv[3]


def read(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        (tmp / "scans").mkdir()
        for name, seed, petals in (("sepales b", 3, 2), ("a", 4, 3)):
            subprocess.run([SYNTH, "scan", str(tmp / "scans" / f"{name}.jpg"), str(tmp / f"{name}.csv"),
                            f"seed={seed}", f"petals={petals}", "length_mm=5"], check=True)
        run = subprocess.run(["snakemake", "-s", SNAKEFILE, "--cores", "2", "--directory", str(tmp), "--config",
                              "scans_dir=scans", f"corolane_batch={BATCH}", "threads=2"],
                             capture_output=True, text=True)
        assert run.returncode == 0, run.stdout + run.stderr

        out = tmp / "corolane_out"
        a, b = read(out / "tables" / "a.csv"), read(out / "tables" / "sepales b.csv")
        merged = read(out / "tableau.csv")
        assert a[0] == b[0] == merged[0], (a[0], b[0], merged[0])
        assert merged == [a[0]] + a[1:] + b[1:], merged
        assert len(a) == 1 + 3 and len(b) == 1 + 2, (a, b)
        assert {r[0] for r in merged[1:]} == {"a.jpg", "sepales b.jpg"}, merged
        for name in ("a", "sepales b"):
            assert (out / "resultats" / f"RESULTATS_{name}" / "RESULTATS" / "resultats_complets.csv").is_file()
    print("merged table matches the per-scan tables")
    statuses()


FAKE_BATCH = """#!/bin/sh
# Writes the table it is given, then ends with the status asked for.
while [ $# -gt 0 ]; do
    if [ "$1" = --table ]; then printf 'scan,petale,statut\\n' > "$2"; fi
    shift
done
exit $STATUS
"""


def statuses():
    """A job succeeds when the batch gives 0 or 1 (a petal without values), and fails on 3 (a
    results file that could not be written) as on any other status."""
    for status, succeeds in ((0, True), (1, True), (2, False), (3, False), (130, False)):
        with tempfile.TemporaryDirectory() as tmp:
            tmp = Path(tmp)
            (tmp / "scans").mkdir()
            (tmp / "scans" / "s.jpg").write_bytes(b"not read")
            fake = tmp / "batch.sh"
            fake.write_text(FAKE_BATCH)
            fake.chmod(0o755)
            run = subprocess.run(["snakemake", "-s", SNAKEFILE, "--cores", "1", "--directory", str(tmp), "--config",
                                  "scans_dir=scans", f"corolane_batch={fake}", "threads=1"],
                                 capture_output=True, text=True, env={**os.environ, "STATUS": str(status)})
            assert (run.returncode == 0) == succeeds, (status, run.stdout + run.stderr)
    print("statuses 0 and 1 accepted, 2, 3 and 130 refused")


if __name__ == "__main__":
    main()
