#!/usr/bin/env python3
"""corolane-batch speaks the locale's language (English or French, --lang overriding it), and the
results files it writes are the same bytes whatever the language.

usage: language_test.py PETAL_SYNTH COROLANE_BATCH"""
import filecmp
import os
import subprocess
import sys
import tempfile
from pathlib import Path

SYNTH, BATCH = sys.argv[1:3]


def run(args, cwd=None, **locale):
    env = {k: v for k, v in os.environ.items() if k not in ("LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE")}
    env.update(locale)
    return subprocess.run([BATCH] + args, cwd=cwd, env=env, capture_output=True, text=True)


def check_help():
    french = run(["--help"]).stdout  # no locale at all: French, as always
    assert french.startswith("Usage : corolane-batch") and "Mesure tous les pétales" in french, french[:200]
    english_first = "Usage: corolane-batch"
    cases = [  # (locale, arguments, English?)
        ({"LANG": "en_GB.UTF-8"}, [], True),
        ({"LANG": "en_US.UTF-8"}, [], True),
        ({"LC_ALL": "en_GB.UTF-8", "LANG": "fr_FR.UTF-8"}, [], True),
        ({"LANG": "fr_FR.UTF-8"}, [], False),
        ({"LANG": "de_DE.UTF-8"}, [], False),
        ({"LC_ALL": "fr_FR.UTF-8", "LANG": "en_GB.UTF-8"}, [], False),
        ({"LC_MESSAGES": "en_GB.UTF-8", "LANG": "fr_FR.UTF-8"}, [], True),
        ({"LC_MESSAGES": "fr_FR.UTF-8", "LANG": "en_GB.UTF-8"}, [], False),
        ({"LANG": "fr_FR.UTF-8"}, ["--lang", "en"], True),
        ({"LANG": "en_GB.UTF-8"}, ["--lang=fr"], False),
    ]
    for locale, args, english in cases:
        r = run(args + ["--help"], **locale)
        assert r.returncode == 0, (locale, args, r.returncode, r.stderr)
        if english:
            assert r.stdout.startswith(english_first) and "Measures every petal" in r.stdout, (locale, args, r.stdout[:200])
            assert "é" not in r.stdout.split("\n")[3], (locale, args, r.stdout[:300])
        else:
            assert r.stdout == french, (locale, args, r.stdout[:200])
    # Usage errors in the chosen language, status 2 either way.
    r = run(["--frobnicate", "x.jpg"], LANG="en_GB.UTF-8")
    assert r.returncode == 2 and r.stderr.startswith("Unknown option: --frobnicate\n\nUsage: "), r.stderr[:200]
    r = run(["--frobnicate", "x.jpg"], LANG="fr_FR.UTF-8")
    assert r.returncode == 2 and r.stderr.startswith("Option inconnue : --frobnicate\n\nUsage : "), r.stderr[:200]
    r = run(["--lang", "de", "x.jpg"])
    assert r.returncode == 2 and "--lang" in r.stderr.split("\n")[0], r.stderr[:200]


def results_files(folder):
    return sorted(p.relative_to(folder) for p in folder.rglob("*.csv"))


def check_results_files():
    with tempfile.TemporaryDirectory() as tmp:
        tmp = Path(tmp)
        subprocess.run([SYNTH, "scan", str(tmp / "scan.jpg"), str(tmp / "scan_truth.csv"), "seed=5", "petals=3",
                        "length_mm=5"], check=True)
        outputs = {}
        for name, locale, args in (("fr", {"LANG": "fr_FR.UTF-8"}, []), ("en", {"LANG": "en_GB.UTF-8"}, []),
                                   ("en_option", {"LANG": "fr_FR.UTF-8"}, ["--lang", "en"])):
            r = run(args + ["-j", "2", "-o", name, "scan.jpg"], cwd=tmp, **locale)
            assert r.returncode == 0, (name, r.returncode, r.stderr)
            outputs[name] = r
        assert "Moyenne : " in outputs["fr"].stdout and "Total" not in outputs["fr"].stdout.split("\n")[0]
        assert "Mean: " in outputs["en"].stdout and "Moyenne" not in outputs["en"].stdout, outputs["en"].stdout[:400]
        assert "Petal 1 / 3: " in outputs["en"].stderr and "Pétale 1 / 3 : " in outputs["fr"].stderr
        french = tmp / "fr" / "RESULTATS_scan" / "RESULTATS"
        files = results_files(french)
        assert Path("resultats_complets.csv") in files and len(files) >= 4, files  # and each PETALE<n>/results.csv
        for other in ("en", "en_option"):
            folder = tmp / other / "RESULTATS_scan" / "RESULTATS"
            assert results_files(folder) == files, (other, results_files(folder))
            for f in files:
                assert filecmp.cmp(french / f, folder / f, shallow=False), (other, f)


check_help()
check_results_files()
print("ok")
