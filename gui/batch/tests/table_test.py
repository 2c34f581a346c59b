#!/usr/bin/env python3
"""corolane-batch --table on two generated scans and one unreadable file: the table read back
with the csv module holds, for every petal, exactly the values of its scan's
resultats_complets.csv (decimal comma become a point), and one error row for the bad file."""
import csv
import subprocess
import sys
import tempfile
from pathlib import Path

SYNTH, BATCH = sys.argv[1], sys.argv[2]
MEASURES = 13
NUMERIC = 10


def complete_results(path):
    text = path.read_bytes()
    assert text.startswith(b"\xef\xbb\xbf"), path
    lines = text[3:].decode("utf-8").split("\r\n")
    assert lines[-1] == "", path
    rows = {}
    for line in lines[1:-6]:  # after the header, before the five statistics lines
        fields = line.split(";")
        rows[int(fields[0])] = fields[1:1 + MEASURES]
    return rows


def main():
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        for name, seed, petals in (("alpha", 3, 3), ("beta", 4, 2)):
            subprocess.run([SYNTH, "scan", str(tmp / f"{name}.jpg"), str(tmp / f"{name}.csv"), f"seed={seed}",
                            f"petals={petals}", "length_mm=5"], check=True)
        (tmp / "broken.jpg").write_bytes(b"not an image")
        run = subprocess.run([BATCH, "-j", "2", "-o", "out", "--table", "table.csv", "alpha.jpg", "broken.jpg",
                              "beta.jpg"], cwd=tmp, capture_output=True, text=True)
        assert run.returncode == 1, (run.returncode, run.stderr)  # the broken scan gave no values

        raw = (tmp / "table.csv").read_bytes()
        assert not raw.startswith(b"\xef\xbb\xbf") and b";" not in raw.split(b"\n")[0], raw[:200]
        with open(tmp / "table.csv", newline="", encoding="utf-8") as f:
            table = list(csv.reader(f))
        header, rows = table[0], table[1:]
        assert len(header) == 3 + MEASURES + 1 and header[:3] == ["scan", "petale", "fichier"], header
        assert header[-1] == "statut", header
        assert all(len(r) == len(header) for r in rows), rows

        checked = 0
        for scan, folder, count in (("alpha.jpg", "RESULTATS_alpha", 3), ("beta.jpg", "RESULTATS_beta", 2)):
            expected = complete_results(tmp / "out" / folder / "RESULTATS" / "resultats_complets.csv")
            mine = [r for r in rows if r[0] == scan]
            assert [int(r[1]) for r in mine] == list(range(1, count + 1)), mine
            for r in mine:
                n = int(r[1])
                assert r[2].startswith("leaflet.jpg_") and r[2].endswith(".jpg"), r
                if n not in expected:
                    assert r[-1] != "ok" and all(v == "" for v in r[3:3 + MEASURES]), r
                    continue
                assert r[-1] == "ok", r
                for k, (value, field) in enumerate(zip(r[3:3 + MEASURES], expected[n])):
                    if k < NUMERIC:
                        assert "," not in value, r
                        assert (value == "" and field == "") or float(value) == float(field.replace(",", ".")), \
                            (scan, n, k, value, field)
                    else:
                        assert value == field, (scan, n, k, value, field)
                    checked += 1
        broken = [r for r in rows if r[0] == "broken.jpg"]
        assert len(broken) == 1 and broken[0][1] == "" and "broken.jpg" in broken[0][-1], broken
        assert [r[0] for r in rows] == ["alpha.jpg"] * 3 + ["broken.jpg"] + ["beta.jpg"] * 2, rows
        assert checked >= 4 * MEASURES, checked
    print("table matches the complete results files")


if __name__ == "__main__":
    main()
