#!/usr/bin/env python3
"""corolane-batch --table on two generated scans, a scan of two touching petals at 600 dpi and
one unreadable file: the table read back with the csv module holds, for every petal, exactly the
values of its scan's resultats_complets.csv (decimal comma become a point), its folder, the
scan's resolution, its warnings and whether it was corrected, and one error row for the bad file;
the French table holds the same with ';' and decimal commas; each scan's provenance.json names
the scan by its sha256 and every petal with its status and warnings."""
import csv
import hashlib
import json
import subprocess
import sys
import tempfile
from pathlib import Path

SYNTH, BATCH, SCAN_SYNTH = sys.argv[1], sys.argv[2], sys.argv[3]
MEASURES = 13
NUMERIC = 10
STATUS = 3 + MEASURES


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
        subprocess.run([SCAN_SYNTH, "touching", str(tmp / "touch.jpg"), "density=600"], check=True)
        (tmp / "broken.jpg").write_bytes(b"not an image")
        run = subprocess.run([BATCH, "-j", "2", "-o", "out", "--table", "table.csv", "--table-fr", "table_fr.csv",
                              "alpha.jpg", "broken.jpg", "beta.jpg", "touch.jpg"], cwd=tmp, capture_output=True,
                             text=True)
        assert run.returncode == 1, (run.returncode, run.stderr)  # the broken scan gave no values

        raw = (tmp / "table.csv").read_bytes()
        assert not raw.startswith(b"\xef\xbb\xbf") and b";" not in raw.split(b"\n")[0], raw[:200]
        with open(tmp / "table.csv", newline="", encoding="utf-8") as f:
            table = list(csv.reader(f))
        header, rows = table[0], table[1:]
        assert len(header) == 3 + MEASURES + 5 and header[:3] == ["scan", "petale", "fichier"], header
        assert header[STATUS:] == ["statut", "dossier", "dpi", "avertissements", "corrige"], header
        assert all(len(r) == len(header) for r in rows), rows

        checked = 0
        for scan, folder, count in (("alpha.jpg", "RESULTATS_alpha", 3), ("beta.jpg", "RESULTATS_beta", 2)):
            expected = complete_results(tmp / "out" / folder / "RESULTATS" / "resultats_complets.csv")
            mine = [r for r in rows if r[0] == scan]
            assert [int(r[1]) for r in mine] == list(range(1, count + 1)), mine
            for r in mine:
                n = int(r[1])
                assert r[2].startswith("leaflet.jpg_") and r[2].endswith(".jpg"), r
                assert r[STATUS + 1:STATUS + 3] == [folder, ""] and r[-1] == "0", r  # no resolution stored
                if n not in expected:
                    assert r[STATUS] != "ok" and all(v == "" for v in r[3:3 + MEASURES]), r
                    continue
                assert r[STATUS] == "ok", r
                for k, (value, field) in enumerate(zip(r[3:3 + MEASURES], expected[n])):
                    if k < NUMERIC:
                        assert "," not in value, r
                        assert (value == "" and field == "") or float(value) == float(field.replace(",", ".")), \
                            (scan, n, k, value, field)
                    else:
                        assert value == field, (scan, n, k, value, field)
                    checked += 1
        broken = [r for r in rows if r[0] == "broken.jpg"]
        assert len(broken) == 1 and broken[0][1] == "" and "broken.jpg" in broken[0][STATUS], broken
        touch = [r for r in rows if r[0] == "touch.jpg"]
        assert [r[0] for r in rows] == ["alpha.jpg"] * 3 + ["broken.jpg"] + ["beta.jpg"] * 2 + ["touch.jpg"] * len(touch)
        assert checked >= 4 * MEASURES, checked

        # The touching pair is one crop with its own warning; every row has the scan's resolution,
        # which the tools measured at, so it is no warning.
        assert touch and all(r[STATUS + 1] == "RESULTATS_touch" and r[STATUS + 2] == "600" for r in touch), touch
        assert not any("ppp" in r[STATUS + 3] for r in touch), touch
        warned = [r for r in touch if "Attention : le pétale " + r[2] + " " in r[STATUS + 3]]
        assert len(warned) == 1, touch
        assert all(r[STATUS + 3] == "" for r in touch if r not in warned), touch

        # The French table: the same rows, ';' and decimal commas.
        raw_fr = (tmp / "table_fr.csv").read_bytes()
        assert raw_fr.startswith(b"\xef\xbb\xbf") and b"\r\n" in raw_fr, raw_fr[:100]
        fr = list(csv.reader(raw_fr[3:].decode("utf-8").splitlines(), delimiter=";"))
        assert fr[0] == header and len(fr) == len(table), fr[0]
        for dot, comma in zip(rows, fr[1:]):
            assert [v.replace(",", ".") for v in comma[3:3 + NUMERIC]] == dot[3:3 + NUMERIC], (dot, comma)
            assert comma[3 + NUMERIC:] == dot[3 + NUMERIC:], (dot, comma)

        # provenance.json of each scan: the scan by its sha256, every petal with its status and warnings.
        for scan, folder in (("alpha.jpg", "RESULTATS_alpha"), ("beta.jpg", "RESULTATS_beta"),
                             ("touch.jpg", "RESULTATS_touch")):
            results = tmp / "out" / folder / "RESULTATS"
            prov = json.loads((results / "provenance.json").read_text(encoding="utf-8"))
            assert prov["scan"]["fichier"] == scan, prov["scan"]
            assert prov["scan"]["sha256"] == hashlib.sha256((tmp / scan).read_bytes()).hexdigest(), prov["scan"]
            assert prov["scan"]["dpi"] == (600 if scan == "touch.jpg" else None), prov["scan"]
            assert prov["version"] and prov["date"], prov
            mine = [r for r in rows if r[0] == scan]
            assert [p["fichier"] for p in prov["petales"]] == [r[2] for r in mine], prov["petales"]
            for p, r in zip(prov["petales"], mine):
                assert p["statut"] == r[STATUS], (p, r)
                assert " | ".join(p["avertissements"]) == r[STATUS + 3], (p, r)
                assert "correction" not in p, p
            assert (results / "avertissements.txt").read_bytes().startswith(b"\xef\xbb\xbf")
    print("table matches the complete results files")


if __name__ == "__main__":
    main()
