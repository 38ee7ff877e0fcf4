#!/usr/bin/env python3
"""Makes the generated sample data of samples/ (Python 3 standard library only).

- samples/plochy.shp (.shx, .dbf, .cpg): four polygons beside the parcel of bylany.vfk, one of
  them with two holes and one with one hole, their name, kind and area in the table (UTF-8).
- samples/lesni_plan.xml: a forest management plan in the ISLH exchange format, the stand map
  of forest/tests/make_stand_map.py (read from its forest/tests/data/stand_map.csv) moved
  next to the same parcel: compartments, sub-compartments, stands and stand groups with their
  holes and stand layers, forest roads as line symbols and names as text symbols.

Coordinates are S-JTSK as the program holds them (both negative, x to the east). The output
is the same on every run; run it again after changing this script and commit the files.

With --geojson FOLDER it writes only the stand groups and the roads of the plan as GeoJSON into
FOLDER (for programs that do not read the ISLH format) and leaves samples/ alone.
"""
import csv
import json
import os
import random
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SAMPLES = os.path.join(ROOT, "samples")
STAND_MAP = os.path.join(ROOT, "forest", "tests", "data", "stand_map.csv")

# The stand map lies at x -745200, y -1043600; the plan is moved to the west of Bylany by
# whole metres, so the centimetres of its vertices stay exact.
SHIFT_X, SHIFT_Y = 91300.0, -27400.0
COLS, ROWS = 18, 12  # the grid of make_stand_map.py


def fmt(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def signed_area2(ring):
    """Twice the signed area (counter-clockwise positive) of a ring without its closing vertex."""
    s = 0.0
    for i in range(len(ring)):
        x1, y1 = ring[i]
        x2, y2 = ring[(i + 1) % len(ring)]
        s += x1 * y2 - x2 * y1
    return s


# --- the shapefile ----------------------------------------------------------------------------

def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


# (NAZEV, DRUH, outer ring, holes); the rings are turned as the format wants them below.
POLYGONS = [
    ("Lesík u Bylan", "les",
     [(-651050, -1069700), (-650700, -1069720), (-650660, -1069430), (-650880, -1069380),
      (-651060, -1069450)],
     [rect(-650990, -1069640, -650920, -1069580),  # a pond
      [(-650820, -1069560), (-650740, -1069570), (-650760, -1069480), (-650830, -1069490)]]),
    ("Pole Za humny", "orná půda",
     [(-651060, -1069450), (-650880, -1069380), (-650900, -1069250), (-651080, -1069260)], []),
    ("Louka u potoka", "trvalý travní porost",
     [(-650700, -1069720), (-650500, -1069730), (-650470, -1069440), (-650660, -1069430)],
     [rect(-650620, -1069640, -650560, -1069600)]),
    ("Rybník Obecní", "vodní plocha",
     [(-650880, -1069380), (-650660, -1069430), (-650640, -1069300), (-650900, -1069250)], []),
]


def shp_ring(ring, clockwise):
    ring = [(float(x), float(y)) for x, y in ring]
    if (signed_area2(ring) < 0) != clockwise:
        ring.reverse()
    return ring + [ring[0]]


def polygon_area(outer, holes):
    return abs(signed_area2(outer)) / 2 - sum(abs(signed_area2(h)) / 2 for h in holes)


def dbf_bytes(fields, rows):
    """A dBase III table: fields are (name, type, length, decimals); texts UTF-8."""
    header_len = 32 + 32 * len(fields) + 1
    record_len = 1 + sum(f[2] for f in fields)
    out = bytearray(struct.pack("<BBBBIHH20x", 3, 126, 1, 1, len(rows), header_len, record_len))
    for name, kind, length, decimals in fields:
        out += struct.pack("<11sc4xBB14x", name.encode("ascii"), kind.encode("ascii"), length,
                           decimals)
    out += b"\r"
    for row in rows:
        out += b" "
        for (name, kind, length, decimals), value in zip(fields, row):
            if kind == "C":
                data = value.encode("utf-8")
                assert len(data) <= length, value
                out += data.ljust(length, b" ")
            else:
                text = ("%.*f" % (decimals, value)) if decimals else str(value)
                out += text.rjust(length).encode("ascii")
    out += b"\x1a"
    return bytes(out)


def write_shapefile(base):
    records = []
    for name, kind, outer, holes in POLYGONS:
        rings = [shp_ring(outer, True)] + [shp_ring(h, False) for h in holes]
        points = [p for r in rings for p in r]
        xs, ys = [p[0] for p in points], [p[1] for p in points]
        content = struct.pack("<i4d2i", 5, min(xs), min(ys), max(xs), max(ys), len(rings),
                              len(points))
        start = 0
        for r in rings:
            content += struct.pack("<i", start)
            start += len(r)
        for x, y in points:
            content += struct.pack("<2d", x, y)
        records.append((content, (min(xs), min(ys), max(xs), max(ys))))
    box = (min(r[1][0] for r in records), min(r[1][1] for r in records),
           max(r[1][2] for r in records), max(r[1][3] for r in records))

    def header(length_words):
        return (struct.pack(">7i", 9994, 0, 0, 0, 0, 0, length_words) +
                struct.pack("<2i8d", 1000, 5, box[0], box[1], box[2], box[3], 0, 0, 0, 0))

    shp = bytearray()
    shx = bytearray()
    offset = 50
    for number, (content, _) in enumerate(records, 1):
        shx += struct.pack(">2i", offset, len(content) // 2)
        shp += struct.pack(">2i", number, len(content) // 2) + content
        offset += 4 + len(content) // 2
    write(base + ".shp", header(50 + len(shp) // 2) + shp)
    write(base + ".shx", header(50 + len(shx) // 2) + shx)
    fields = [("ID", "N", 4, 0), ("NAZEV", "C", 40, 0), ("DRUH", "C", 40, 0),
              ("VYMERA", "N", 12, 2)]
    rows = [(i + 1, name, kind, polygon_area(outer, holes))
            for i, (name, kind, outer, holes) in enumerate(POLYGONS)]
    write(base + ".dbf", dbf_bytes(fields, rows))
    write(base + ".cpg", b"UTF-8\n")


# --- the forest plan --------------------------------------------------------------------------

def read_stand_map():
    """The stand groups of the stand map: (odd, dil, por, psk, [polygon]), polygon = [rings]."""
    groups = []
    number = r"-?\d+(?:\.\d+)?"
    with open(STAND_MAP, newline="") as f:
        for row in csv.DictReader(f):
            polygons = []
            for polygon in re.findall(r"\(\((.*?)\)\)", row["WKT"][len("MULTIPOLYGON ("):-1]):
                rings = []
                for ring in polygon.split("), ("):
                    coords = re.findall(r"(%s) (%s)" % (number, number), ring)
                    pts = [(float(x) + SHIFT_X, float(y) + SHIFT_Y) for x, y in coords]
                    rings.append(pts[:-1])
                polygons.append(rings)
            groups.append((int(row["ODD"]), row["DIL"], row["POR"], row["PSK"], polygons))
    return groups


def s_attr(p):
    return "%s$%s" % (fmt(p[0]), fmt(p[1]))


def line_xml(points, indent):
    pts = "".join('<B S="%s"/>' % s_attr(p) for p in points)
    return "%s<L>%s</L>\n" % (indent, pts)


def grid_vertices(groups):
    """The grid's corners, from the outer rings of its cells (the first COLS x ROWS groups)."""
    vx = {}
    for n in range(COLS * ROWS):
        i, j = divmod(n, ROWS)
        a, b, c, d = groups[n][4][0][0]
        vx[i, j], vx[i + 1, j], vx[i + 1, j + 1], vx[i, j + 1] = a, b, c, d
    return vx


def plan_roads(vx):
    """Forest roads on the borders of the compartments, and a branch into compartment 5."""
    return [
        [vx[6, j] for j in range(ROWS + 1)],
        [vx[i, 4] for i in range(COLS + 1)],
        [vx[i, 8] for i in range(6, 13)],
        [vx[9, 4], vx[9, 5], vx[10, 6], vx[10, 7]],
    ]


def write_plan(path):
    groups = read_stand_map()
    vx = grid_vertices(groups)
    rnd = random.Random(7)
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n',
           "<!-- Ukázkový lesní hospodářský plán (vygenerováno skriptem scripts/make_samples.py). -->\n",
           "<DATAISLH>\n",
           '  <LHC LHC_KOD="1" LHC_NAZ="Ukázkový les Bylany" LHP_OD="01.01.2025" '
           'LHP_TAX="Jan Novák">\n']
    units = {}
    for odd, dil, por, psk, polygons in groups:
        units.setdefault(odd, {}).setdefault(dil, {}).setdefault(por, []).append((psk, polygons))
    for odd in sorted(units):
        out.append('    <ODD ODD="%d">\n' % odd)
        for dil in sorted(units[odd]):
            out.append('      <DIL DIL="%s">\n' % dil)
            for por in sorted(units[odd][dil], key=int):
                out.append('        <POR POR="%s">\n' % por)
                # Stand layers: one or two, ages by whole years, stocking 3 to 10.
                layers = [(rnd.randint(5, 150), rnd.randint(3, 10))]
                if rnd.random() < 0.3:
                    layers.append((rnd.randint(5, 60), rnd.randint(3, 7)))
                for psk, polygons in units[odd][dil][por]:
                    out.append('          <PSK PSK="%s">\n            <PSK_OBRAZ>\n' % psk)
                    for rings in polygons:
                        out.append("              <P>\n")
                        for ring in rings:
                            out.append(line_xml(ring + [ring[0]], "                "))
                        out.append("              </P>\n")
                    out.append("            </PSK_OBRAZ>\n")
                    for vek, zakm in layers:
                        out.append('            <ETZ VEK="%d" ZAKM="%d"/>\n' % (vek, zakm))
                    out.append("          </PSK>\n")
                out.append("        </POR>\n")
            out.append("      </DIL>\n")
        out.append("    </ODD>\n")
    for road in plan_roads(vx):
        out.append('    <KLO LIN_DRUH="2" LIN_BARVA="5" LIN_ZNACKA="7">\n')
        out.append(line_xml(road, "      "))
        out.append("    </KLO>\n")
    # Texts: the compartment numbers in the middle of each, and two names.
    texts = []
    for odd in range(1, 10):
        i0, j0 = ((odd - 1) % 3) * 6, ((odd - 1) // 3) * 4
        texts.append((str(odd), vx[i0 + 3, j0 + 2], "0"))
    texts.append(("Hájenka U Buku", vx[6, 6], "0"))
    texts.append(("Bylanská cesta", vx[3, 4], "0"))
    for text, point, angle in texts:
        out.append('    <KTO TXT_STYL="12" TXT_UHEL="%s" TEXT="%s">\n' % (angle, text))
        out.append('      <B S="%s"/>\n' % s_attr((point[0] + 5, point[1] + 5)))
        out.append("    </KTO>\n")
    out.append("  </LHC>\n</DATAISLH>\n")
    write(path, "".join(out).encode("utf-8"))


# --- the plan's features for other programs -----------------------------------------------

def write_plan_geojson(folder):
    """The stand groups and the roads of lesni_plan.xml as GeoJSON, from the same source data and
    with the same centimetres: lesni_plan_skupiny.json (a multipolygon a group; PSK "ODD DIL POR
    PSK", CASTI its parts, DIRY its holes) and lesni_plan_cesty.json (a line a road)."""
    def point(p):
        return [float(fmt(p[0])), float(fmt(p[1]))]

    def collection(features):
        return {"type": "FeatureCollection", "features": features}

    groups = read_stand_map()
    skupiny = [{"type": "Feature",
                "properties": {"PSK": "%d %s %s %s" % (odd, dil, por, psk),
                               "CASTI": len(polygons),
                               "DIRY": sum(len(rings) - 1 for rings in polygons)},
                "geometry": {"type": "MultiPolygon",
                             "coordinates": [[[point(p) for p in ring + [ring[0]]]
                                              for ring in rings] for rings in polygons]}}
               for odd, dil, por, psk, polygons in groups]
    cesty = [{"type": "Feature", "properties": {},
              "geometry": {"type": "LineString", "coordinates": [point(p) for p in road]}}
             for road in plan_roads(grid_vertices(groups))]
    os.makedirs(folder, exist_ok=True)
    for name, features in (("lesni_plan_skupiny.json", skupiny), ("lesni_plan_cesty.json", cesty)):
        write(os.path.join(folder, name), json.dumps(collection(features)).encode("utf-8"))


def write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--geojson":
        write_plan_geojson(sys.argv[2])
        return
    if len(sys.argv) != 1:
        sys.exit("usage: make_samples.py [--geojson FOLDER]")
    os.makedirs(SAMPLES, exist_ok=True)
    write_shapefile(os.path.join(SAMPLES, "plochy"))
    write_plan(os.path.join(SAMPLES, "lesni_plan.xml"))


if __name__ == "__main__":
    main()
