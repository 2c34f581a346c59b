#!/usr/bin/env python3
"""merge_tables.py OUT.csv TABLE.csv...: one table of every petal from the per-scan tables of
corolane-batch --table, the header once, the rows in the order of the arguments. Written under
a temporary name first, so a failed merge leaves no half table."""
import csv
import os
import sys


def main(argv):
    if len(argv) < 3:
        sys.exit("usage: merge_tables.py OUT.csv TABLE.csv...")
    out, tables = argv[1], argv[2:]
    header = None
    rows = []
    for path in tables:
        with open(path, newline="", encoding="utf-8") as f:
            reader = csv.reader(f)
            first = next(reader, None)
            if first is None:
                sys.exit(f"{path}: empty table")
            if header is None:
                header = first
            elif first != header:
                sys.exit(f"{path}: its columns differ from those of {tables[0]}")
            rows.extend(reader)
    tmp = out + ".part"
    with open(tmp, "w", newline="", encoding="utf-8") as f:
        writer = csv.writer(f, lineterminator="\n")
        writer.writerow(header)
        writer.writerows(rows)
    os.replace(tmp, out)


if __name__ == "__main__":
    main(sys.argv)
