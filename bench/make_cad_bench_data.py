#!/usr/bin/env python3
"""Writes the drawings of the CAD import benchmark: N square polygons with a square hole each and
N two-segment lines, as a text DXF and as a version 7 DGN. The DGN is written by GDAL's ogr2ogr
from a CSV of WKT (a polygon's rings become shapes); the DXF is written here, each ring a closed
LWPOLYLINE and each line an open one (GDAL would write the polygons as hatches).

usage: make_cad_bench_data.py FOLDER [N]   (N defaults to 100000)
"""
import os
import subprocess
import sys


def shapes(n):
    """The i-th square with its hole, and the line beside it, on a grid of 100 m cells."""
    side = max(1, int(n ** 0.5))
    for i in range(n):
        x, y = 1000.0 + (i % side) * 100.0, 2000.0 + (i // side) * 100.0
        outer = [(x, y), (x, y + 80), (x + 80, y + 80), (x + 80, y), (x, y)]
        hole = [(x + 20, y + 20), (x + 60, y + 20), (x + 60, y + 60), (x + 20, y + 60), (x + 20, y + 20)]
        line = [(x + 85, y), (x + 95, y + 40), (x + 85, y + 90)]
        yield x, y, outer, hole, line


def main():
    folder = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    os.makedirs(folder, exist_ok=True)
    csv = os.path.join(folder, "cad_bench.csv")
    with open(csv, "w") as out:
        out.write("id,WKT\n")
        for i, (x, y, outer, hole, line) in enumerate(shapes(n)):
            rings = ",".join("(" + ",".join("%.2f %.2f" % p for p in r) + ")" for r in (outer, hole))
            out.write('%d,"POLYGON (%s)"\n' % (2 * i, rings))
            out.write('%d,"LINESTRING (%s)"\n' % (2 * i + 1, ",".join("%.2f %.2f" % p for p in line)))
    with open(os.path.join(folder, "cad_bench.dxf"), "w", newline="\r\n") as dxf:
        dxf.write("  0\nSECTION\n  2\nENTITIES\n")

        def polyline(layer, points, closed):
            dxf.write("  0\nLWPOLYLINE\n  8\n%s\n 90\n%d\n 70\n%d\n" % (layer, len(points), closed))
            for x, y in points:
                dxf.write(" 10\n%.2f\n 20\n%.2f\n" % (x, y))

        for x, y, outer, hole, line in shapes(n):
            polyline("AREAS", outer[:-1], 1)
            polyline("AREAS", hole[:-1], 1)
            polyline("LINES", line, 0)
        dxf.write("  0\nENDSEC\n  0\nEOF\n")
    for driver, name, options in (("DGN", "cad_bench.dgn", ["-dsco", "3D=NO"]),):
        target = os.path.join(folder, name)
        if os.path.exists(target):
            os.remove(target)
        subprocess.run(["ogr2ogr", "-f", driver, target, csv, "-oo", "GEOM_POSSIBLE_NAMES=WKT",
                        "-oo", "KEEP_GEOM_COLUMNS=NO", "-select", ""] + options, check=True)
    os.remove(csv)


if __name__ == "__main__":
    main()
