#!/usr/bin/env python3
"""Runs lupdate over the interface's sources into a scratch .ts and compares it with
corolane_en.ts: every text of the sources must be there and translated, and nothing else.

usage: check_translations.py LUPDATE GUI_SOURCE_DIR SCRATCH_DIR [--write]
--write rewrites corolane_en.ts from the sources, keeping the translations it has."""
import os
import subprocess
import sys
import xml.etree.ElementTree as ET


def sources(gui):
    found = []
    for root, dirs, files in os.walk(gui):
        dirs[:] = sorted(d for d in dirs if d not in ("tests", "tools", "translations"))
        found += [os.path.join(root, f) for f in sorted(files) if f.endswith((".cpp", ".h"))]
    return found


def messages(ts):
    out = {}
    for ctx in ET.parse(ts).getroot().iter("context"):
        name = ctx.findtext("name")
        for m in ctx.iter("message"):
            t = m.find("translation")
            out[(name, m.findtext("source"))] = t
    return out


def main():
    lupdate, gui, scratch = sys.argv[1:4]
    os.makedirs(scratch, exist_ok=True)
    listing = os.path.join(scratch, "sources.lst")
    with open(listing, "w", encoding="utf-8") as f:
        f.write("\n".join(sources(gui)) + "\n")
    fresh = os.path.join(scratch, "corolane_sources.ts")
    if os.path.exists(fresh):
        os.remove(fresh)
    subprocess.run([lupdate, "-silent", "-locations", "none", "-source-language", "fr_FR", "-target-language",
                    "en_GB", "@" + listing, "-ts", fresh], check=True)
    ours_file = os.path.join(gui, "translations", "corolane_en.ts")
    wanted, ours = messages(fresh), messages(ours_file)
    if "--write" in sys.argv:
        root = ET.parse(fresh).getroot()
        for ctx in root.iter("context"):
            for m in ctx.iter("message"):
                old = ours.get((ctx.findtext("name"), m.findtext("source")))
                t = m.find("translation")
                if old is not None and old.text and old.get("type") != "unfinished":
                    t.text = old.text
                    t.attrib.pop("type", None)
        ET.indent(root)
        with open(ours_file, "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n')
            f.write(ET.tostring(root, encoding="unicode") + "\n")
        return 0
    faults = []
    for key in wanted:
        t = ours.get(key)
        if t is None:
            faults.append("missing from corolane_en.ts: [%s] %r" % key)
        elif not (t.text or "").strip() or t.get("type") in ("unfinished", "vanished", "obsolete"):
            faults.append("not translated in corolane_en.ts: [%s] %r" % key)
    for key in ours:
        if key not in wanted:
            faults.append("obsolete in corolane_en.ts (no longer in the sources): [%s] %r" % key)
    for f in faults:
        print(f)
    if faults:
        print("%d text(s) to fix; `python3 %s %s %s %s --write` adds the missing ones to corolane_en.ts "
              "(untranslated) and drops the obsolete ones" % (len(faults), sys.argv[0], lupdate, gui, scratch))
        return 1
    print("%d texts, all translated" % len(wanted))
    return 0


if __name__ == "__main__":
    sys.exit(main())
