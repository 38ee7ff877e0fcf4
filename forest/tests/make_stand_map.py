#!/usr/bin/env python3
"""Makes the stand map fixture: a jittered grid of stand groups with shared borders.

Every cell of an 18 x 12 grid (about a hectare each) is a stand group; two cells side by
side form a stand, four stands a sub-compartment, four sub-compartments a compartment.
Some cells carry an island that is cut out of them as a hole; the islands of one
sub-compartment form one more stand lying in two or more pieces, and the first island
stand of each compartment keeps two of its islands in one two-part group. Official areas
are the hectares rounded to four decimals, as an exchange export gives them: VYMERA of
the group, VYM_POR of its whole stand.

Writes forest/tests/data/stand_map.csv (WKT and attributes, read by the test) and, when
ogr2ogr is found, the shapefile forest/tests/data/stand_map.shp beside it.
"""
import csv
import os
import random
import shutil
import subprocess
import sys

SEED = 38
COLS, ROWS = 18, 12
CELL = 100.0
X0, Y0 = -745200.0, -1043600.0


def ring_area(ring):
    """Twice the area in square centimetres, exact (vertices lie on whole centimetres)."""
    s = 0
    for i in range(len(ring)):
        x1, y1 = (round(v * 100) for v in ring[i])
        x2, y2 = (round(v * 100) for v in ring[(i + 1) % len(ring)])
        s += x1 * y2 - x2 * y1
    return abs(s)


def hectares4(twice_cm2):
    """Hectares rounded to four decimals, halves away from zero, as text."""
    # 1 ha = 10^8 cm2; four decimals are units of 10^4 cm2, i.e. 2 * 10^4 of the doubled area.
    units = (twice_cm2 + 10**4) // (2 * 10**4)
    return "%d.%04d" % (units // 10**4, units % 10**4)


def fmt(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def ring_wkt(ring):
    pts = ring + [ring[0]]
    return "(" + ", ".join("%s %s" % (fmt(x), fmt(y)) for x, y in pts) + ")"


def main():
    rnd = random.Random(SEED)
    # Grid vertices, inner ones jittered to whole centimetres; borders stay straight.
    vx = {}
    for i in range(COLS + 1):
        for j in range(ROWS + 1):
            x, y = X0 + i * CELL, Y0 + j * CELL
            if 0 < i < COLS and 0 < j < ROWS:
                x += rnd.randint(-2500, 2500) / 100
                y += rnd.randint(-2500, 2500) / 100
            vx[i, j] = (x, y)

    def cell_ring(i, j):
        # Counter-clockwise; neighbours share the very same corner coordinates.
        a, b, c, d = vx[i, j], vx[i + 1, j], vx[i + 1, j + 1], vx[i, j + 1]
        return [a, b, c, d]

    groups = []  # (odd, dil, por, psk, [polygons]) with polygon = [outer, hole...]
    islands = {}  # (odd, dil) -> [island rings]
    cells = {}
    for i in range(COLS):
        for j in range(ROWS):
            odd = 1 + (j // 4) * 3 + i // 6
            dil = "abcd"[((i % 6) // 3) * 2 + (j % 4) // 2]
            por = 1 + ((i % 3) + 3 * (j % 2)) // 2
            outer = cell_ring(i, j)
            holes = []
            if rnd.random() < 0.12:
                cx = round(sum(p[0] for p in outer) / 4, 2)
                cy = round(sum(p[1] for p in outer) / 4, 2)
                r = rnd.randint(800, 2000) / 100
                hole = [(cx - r, cy - r), (cx - r, cy + r), (cx + r, cy + r), (cx + r, cy - r)]
                holes.append(hole)
                islands.setdefault((odd, dil), []).append(list(reversed(hole)))
            cells[i, j] = (odd, dil, por, [outer] + holes)
    # Groups numbered within their stand in grid order.
    count = {}
    for i in range(COLS):
        for j in range(ROWS):
            odd, dil, por, polygon = cells[i, j]
            key = (odd, dil, por)
            count[key] = count.get(key, 0) + 1
            groups.append((odd, dil, str(por), str(count[key]), [polygon]))
    seen_odd = set()
    for (odd, dil), rings in sorted(islands.items()):
        por = "9"
        if odd not in seen_odd and len(rings) >= 2:
            seen_odd.add(odd)
            groups.append((odd, dil, por, "1", [[rings[0]], [rings[1]]]))
            rest = rings[2:]
            first = 2
        else:
            rest, first = rings, 1
        for k, ring in enumerate(rest):
            groups.append((odd, dil, por, str(first + k), [[ring]]))

    # A stand's official area is that of its whole outline, rounded on its own.
    stand_area = {}
    for odd, dil, por, psk, polygons in groups:
        area = sum(ring_area(p[0]) - sum(ring_area(h) for h in p[1:]) for p in polygons)
        stand_area[odd, dil, por] = stand_area.get((odd, dil, por), 0) + area

    here = os.path.dirname(os.path.abspath(__file__))
    data = os.path.join(here, "data")
    os.makedirs(data, exist_ok=True)
    csv_path = os.path.join(data, "stand_map.csv")
    tmp = csv_path + ".tmp"
    with open(tmp, "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["WKT", "LHC", "LS", "ODD", "DIL", "POR", "PSK", "VYMERA", "VYM_POR"])
        for odd, dil, por, psk, polygons in groups:
            area = sum(ring_area(p[0]) - sum(ring_area(h) for h in p[1:]) for p in polygons)
            parts = ["(" + ", ".join(ring_wkt(r) for r in p) + ")" for p in polygons]
            wkt = "MULTIPOLYGON (" + ", ".join(parts) + ")"
            w.writerow([wkt, 1, 1, odd, dil, por, psk, hectares4(area),
                        hectares4(stand_area[odd, dil, por])])
    os.replace(tmp, csv_path)

    ogr = shutil.which("ogr2ogr")
    if not ogr:
        print("ogr2ogr not found: shapefile not written", file=sys.stderr)
        return
    shp = os.path.join(data, "stand_map.shp")
    for ext in (".shp", ".shx", ".dbf", ".prj", ".cpg"):
        if os.path.exists(shp[:-4] + ext):
            os.remove(shp[:-4] + ext)
    subprocess.run([ogr, "-f", "ESRI Shapefile", shp, csv_path, "-nln", "stand_map",
                    "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO", "-oo", "AUTODETECT_TYPE=YES",
                    "-nlt", "MULTIPOLYGON", "-lco", "ENCODING=UTF-8"], check=True)


if __name__ == "__main__":
    main()
