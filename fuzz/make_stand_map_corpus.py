#!/usr/bin/env python3
"""Writes the seed files of the stand_map fuzz target into fuzz/corpus/stand_map.

A seed is one byte of mode (0: group areas, 1: label points) followed by the border lines'
".shp" and ".dbf" and the areas' or points' ".shp" and ".dbf", each but the last after its
length (four bytes, little-endian). The shapefiles are a small stand map in the manner of
forest/tests/data/stand_map.csv (a 2 x 2 grid of stand groups, one with an island, with
parcel attributes), written by ogr2ogr.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

X0, Y0, CELL = -745200.0, -1043600.0, 100.0


def pt(i, j):
    return X0 + i * CELL, Y0 + j * CELL


def seg(a, b):
    return '"LINESTRING (%s %s, %s %s)"' % (a[0], a[1], b[0], b[1])


def lines():
    rows = []
    for j in range(3):
        for i in range(2):
            rows.append(seg(pt(i, j), pt(i + 1, j)) + ",1")
    for i in range(3):
        for j in range(2):
            rows.append(seg(pt(i, j), pt(i, j + 1)) + ",1")
    # The island in the first cell.
    x, y = X0 + 30, Y0 + 30
    rows.append('"LINESTRING (%s %s, %s %s, %s %s, %s %s, %s %s)",2'
                % (x, y, x + 20, y, x + 20, y + 20, x, y + 20, x, y))
    return rows


CELLS = [  # i, j, LHC, ODD, DIL, POR, PSK, KU, SKP, PLOCHA
    (0, 0, "1", "1", "a", "1", "1", "600001", "1", "0.9600"),
    (1, 0, "1", "1", "a", "1", "2", "600001", "2", "1.0000"),
    (0, 1, "1", "1", "", "b", "1", "600002", "1", "1.0000"),
    (1, 1, "x", "2", "_", "1", "", "0", "3", "1.0000"),
]


def ring(i, j):
    (x1, y1), (x2, y2) = pt(i, j), pt(i + 1, j + 1)
    return "(%s %s, %s %s, %s %s, %s %s, %s %s)" % (x1, y1, x2, y1, x2, y2, x1, y2, x1, y1)


def areas():
    rows = []
    for n, (i, j, lhc, odd, dil, por, psk, ku, skp, plocha) in enumerate(CELLS):
        polygon = "(" + ring(i, j)
        if (i, j) == (0, 0):
            x, y = X0 + 30, Y0 + 30
            polygon += ", (%s %s, %s %s, %s %s, %s %s, %s %s)" % (
                x, y, x, y + 20, x + 20, y + 20, x + 20, y, x, y)
        polygon += ")"
        rows.append('"MULTIPOLYGON (%s)",%s,1,%s,%s,%s,%s,%s,%s,%s,%d,%d' % (
            polygon, lhc, odd, dil, por, psk, ku, skp, plocha, 1 + n % 3, 10 + n))
    x, y = X0 + 30, Y0 + 30
    rows.append('"MULTIPOLYGON (((%s %s, %s %s, %s %s, %s %s, %s %s)))",1,1,1,a,2,1,600001,1,0.0400,2,10'
                % (x, y, x + 20, y, x + 20, y + 20, x, y + 20, x, y))
    return rows


def points():
    rows = []
    for i, j, lhc, odd, dil, por, psk, _, _, _ in CELLS:
        x, y = pt(i, j)
        rows.append('"POINT (%s %s)",%s,1,%s,%s,%s,%s' % (x + 80, y + 80, lhc, odd, dil, por, psk))
    rows.append('"POINT (%s %s)",1,1,1,a,2,1' % (X0 + 40, Y0 + 40))  # the island
    rows.append('"POINT (%s %s)",1,1,1,a,1,2' % (X0 + 85, Y0 + 85))  # a face already taken
    rows.append('"POINT (%s %s)",1,1,9,a,1,1' % (X0 - 50, Y0 - 50))  # outside
    return rows


def shapefile(folder, name, header, rows, kind):
    csv = os.path.join(folder, name + ".csv")
    with open(csv, "w") as f:
        f.write(header + "\n" + "\n".join(rows) + "\n")
    shp = os.path.join(folder, name + ".shp")
    subprocess.run(["ogr2ogr", "-q", "-f", "ESRI Shapefile", shp, csv, "-oo", "GEOM_POSSIBLE_NAMES=WKT",
                    "-oo", "KEEP_GEOM_COLUMNS=NO", "-oo", "AUTODETECT_TYPE=YES", "-nlt", kind,
                    "-lco", "ENCODING=UTF-8"], check=True)
    with open(shp, "rb") as f:
        shp_bytes = f.read()
    with open(shp[:-4] + ".dbf", "rb") as f:
        dbf_bytes = f.read()
    return shp_bytes, dbf_bytes


def seed(mode, parts):
    out = bytes([mode])
    for part in parts[:-1]:
        out += struct.pack("<I", len(part)) + part
    return out + parts[-1]


def main():
    if not shutil.which("ogr2ogr"):
        sys.exit("ogr2ogr not found")
    here = os.path.dirname(os.path.abspath(__file__))
    corpus = os.path.join(here, "corpus", "stand_map")
    os.makedirs(corpus, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        lin = shapefile(tmp, "lines", "WKT,KIND", lines(), "LINESTRING")
        are = shapefile(tmp, "areas", "WKT,LHC,LS,ODD,DIL,POR,PSK,KU,SKP,PLOCHA,KVAL,KP", areas(),
                        "MULTIPOLYGON")
        pnt = shapefile(tmp, "points", "WKT,LHC,LS,ODD,DIL,POR,PSK", points(), "POINT")
    seeds = {
        "areas.bin": seed(0, [*lin, *are]),
        "points.bin": seed(1, [*lin, *pnt]),
        "areas_without_lines.bin": seed(0, [b"", b"", *are]),
        "points_without_lines.bin": seed(1, [b"", b"", *pnt]),
    }
    for name, data in seeds.items():
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
