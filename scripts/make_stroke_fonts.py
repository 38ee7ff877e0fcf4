#!/usr/bin/env python3
"""Writes the stroke fonts of the default root from the Hershey glyph data.

The text fonts (Bold, Euro, Goth, Lcom, Litt, Sans, Scri, Simp, Trip, Tscr)
go to the root folder, where texts open them, in each code page a text can
ask for: .CHR code page 437, .LVF code page 852, .KVF the Kamenický page
(Windows-1250 texts are drawn through code page 852). Accented letters are
composed from their base letter and a drawn accent. The point-symbol font
KUV/Symboly/Znacky.CHR holds the map symbols that Fonty.txt and linzn.txt
name; KUV/Symboly/Hershey.txt the acknowledgements of the glyph data.

Usage: make_stroke_fonts.py [HERSHEY_FOLDER [OUTPUT_ROOT]]
  HERSHEY_FOLDER defaults to /usr/share/hershey-fonts (Debian's
  hershey-fonts-data), OUTPUT_ROOT to app/default_root of this checkout.
The same input gives the same bytes.
"""

import math
import os
import sys
import unicodedata

# Font base name -> (Hershey file, scale of the coordinates).
FACES = {
    "Bold": ("rowmand.jhf", 1.0),
    "Euro": ("timesr.jhf", 1.0),
    "Goth": ("gothiceng.jhf", 1.0),
    "Lcom": ("futuram.jhf", 1.0),
    "Litt": ("rowmans.jhf", 0.5),
    "Sans": ("futural.jhf", 1.0),
    "Scri": ("scripts.jhf", 1.0),
    "Simp": ("rowmans.jhf", 1.0),
    "Trip": ("rowmant.jhf", 1.0),
    "Tscr": ("scriptc.jhf", 1.0),
}

# The upper half of the Kamenický page (letters only; the rest as in 437).
KAMENICKY = (
    "ČüéďäĎŤčěĚĹÍľĺÄÁ"
    "ÉžŽôöÓůÚýÖÜŠĽÝŘť"
    "áíóúňŇŮÔšřŕŔ"
)

ENCODINGS = {".CHR": "cp437", ".LVF": "cp852", ".KVF": "kamenicky"}

FIRST = 32
LAST = 255

ACUTE, CARON, RING, DIAERESIS, CIRCUMFLEX = "\u0301", "\u030c", "\u030a", "\u0308", "\u0302"
MARKS = (ACUTE, CARON, RING, DIAERESIS, CIRCUMFLEX)


def character(byte, encoding):
    """The character of a byte of the upper half, or None."""
    if encoding == "kamenicky":
        index = byte - 0x80
        if index < len(KAMENICKY):
            return KAMENICKY[index]
        encoding = "cp437"
    try:
        return bytes([byte]).decode(encoding)
    except UnicodeDecodeError:
        return None


def read_jhf(path):
    """The glyphs of a Hershey file in ASCII order from the blank on: each a
    (left, right, strokes) with strokes as lists of (x, y), y growing down."""
    with open(path, "rb") as f:
        text = f.read().decode("ascii")
    lines = text.replace("\r", "").split("\n")
    glyphs = []
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if not line.strip():
            continue
        count = int(line[5:8])
        data = line[8:]
        while len(data) < 2 * count and i < len(lines):
            data += lines[i]
            i += 1
        pairs = [(ord(data[k]) - ord("R"), ord(data[k + 1]) - ord("R")) for k in range(0, 2 * count, 2)]
        left, right = pairs[0]
        strokes, current = [], []
        for raw, pair in zip(data[2:2 * count:2], pairs[1:]):
            if raw == " ":
                if current:
                    strokes.append(current)
                current = []
            else:
                current.append(pair)
        if current:
            strokes.append(current)
        glyphs.append((left, right, strokes))
    return glyphs


def scaled(value, scale):
    return int(math.floor(value * scale + 0.5))


class Glyph:
    """Paths in font units, y up from the base line, x from the left edge."""

    def __init__(self, width, paths):
        self.width = width
        self.paths = paths

    def bounds(self):
        points = [p for path in self.paths for p in path]
        if not points:
            return 0, self.width, 0, 0
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]
        return min(xs), max(xs), min(ys), max(ys)


def hershey_glyph(glyph, scale, baseline):
    left, right, strokes = glyph
    paths = []
    for stroke in strokes:
        path = [(scaled(x - left, scale), scaled(baseline - y, scale)) for x, y in stroke]
        dedup = [path[0]]
        for p in path[1:]:
            if p != dedup[-1]:
                dedup.append(p)
        paths.append(dedup)
    return Glyph(scaled(right - left, scale), paths)


def dotless(glyph, xheight):
    """The letter i or j without its dot: paths lying wholly above the x-height go."""
    paths = [p for p in glyph.paths if min(y for _, y in p) <= xheight]
    return Glyph(glyph.width, paths)


def accent(mark, base, glyph, cap):
    """The paths of an accent placed over the glyph (or beside it for the
    háček of ď, ť, ľ and Ľ), and the advance width of the result."""
    unit = max(cap / 21.0, 0.25)
    xmin, xmax, _, top = glyph.bounds()
    centre = (xmin + xmax) / 2.0
    gap = max(1, round(2 * unit))
    high = max(2, round(4 * unit))
    half = max(1, round(3 * unit))
    bottom = top + gap
    width = glyph.width
    if mark == CARON and base in "dtlL":
        # The háček of tall letters is a short stroke right of the stem.
        x = xmax + max(1, round(2 * unit))
        ytop = top if base != "L" else cap
        path = [(x + max(1, round(unit)), ytop), (x, ytop - high)]
        return [path], width + max(1, round(2 * unit))
    c = int(round(centre))
    if mark == ACUTE:
        return [[(c - max(1, round(unit)), bottom), (c + max(1, round(2 * unit)), bottom + high)]], width
    if mark == CARON:
        return [[(c - half, bottom + high), (c, bottom), (c + half, bottom + high)]], width
    if mark == CIRCUMFLEX:
        return [[(c - half, bottom), (c, bottom + high), (c + half, bottom)]], width
    if mark == RING:
        r = max(1, round(1.5 * unit))
        cy = bottom + r
        ring = [(c + round(r * math.cos(a * math.pi / 4)), cy + round(r * math.sin(a * math.pi / 4)))
                for a in range(9)]
        return [ring], width
    if mark == DIAERESIS:
        d = max(1, round(2 * unit))
        dot = max(1, round(unit))
        return [[(c - d, bottom), (c - d, bottom + dot)], [(c + d, bottom), (c + d, bottom + dot)]], width
    raise ValueError(mark)


def degree_sign(cap):
    unit = max(cap / 21.0, 0.25)
    r = max(1, round(2 * unit))
    cx, cy = r + 1, cap - r
    ring = [(cx + round(r * math.cos(a * math.pi / 4)), cy + round(r * math.sin(a * math.pi / 4)))
            for a in range(9)]
    return Glyph(2 * r + 3, [ring])


def text_font(hershey, scale, encoding):
    """The glyphs by code of one text font."""
    baseline = max(y for path in hershey[ord("H") - 32][2] for _, y in path)
    ascii_glyphs = {code: hershey_glyph(hershey[code - 32], scale, baseline)
                    for code in range(32, min(127, 32 + len(hershey)))}
    cap = ascii_glyphs[ord("H")].bounds()[3]
    xheight = ascii_glyphs[ord("x")].bounds()[3]
    glyphs = dict(ascii_glyphs)
    for code in range(0x80, LAST + 1):
        ch = character(code, encoding)
        if ch is None:
            continue
        if ch == "\u00b0":
            glyphs[code] = degree_sign(cap)
            continue
        parts = unicodedata.normalize("NFD", ch)
        if len(parts) != 2 or parts[1] not in MARKS or not ("a" <= parts[0].lower() <= "z"):
            continue
        base, mark = parts
        glyph = ascii_glyphs[ord(base)]
        if base in "ij":
            glyph = dotless(glyph, xheight)
        paths, width = accent(mark, base, glyph, cap)
        glyphs[code] = Glyph(width, glyph.paths + paths)
    return glyphs, cap


def font_bytes(glyphs, cap, name, first=FIRST, last=LAST):
    """A stroke font file of the characters first .. last."""
    count = last - first + 1
    strokes = bytearray()
    offsets, widths = [], []
    for code in range(first, last + 1):
        offsets.append(len(strokes))
        glyph = glyphs.get(code)
        if glyph is None:
            widths.append(0)
            strokes += b"\0\0"
            continue
        widths.append(glyph.width)
        moves = []
        for path in glyph.paths:
            moves.append((path[0][0], path[0][1], False))
            moves.extend((x, y, True) for x, y in path[1:])
        # The last point is where the next character starts.
        moves.append((glyph.width, 0, False))
        for x, y, draw in moves:
            if not (-64 <= x <= 63 and -64 <= y <= 63):
                raise ValueError("%s: point (%d, %d) of %d out of range" % (name, x, y, code))
            strokes.append((x & 0x7F) | 0x80)
            strokes.append((y & 0x7F) | (0x80 if draw else 0))
        strokes += b"\0\0"
    if len(strokes) > 0xFFFF or max(widths) > 255:
        raise ValueError(name + ": too large")
    descender = min([min(y for path in g.paths for _, y in path) for g in glyphs.values() if g.paths] + [0])
    header = bytearray(128)
    text = ("PK\x08\x08BGI Stroked Font V1.1 - %s\r\n\x1a" % name).encode("ascii")
    header[: len(text)] = text
    at = len(text)
    data = bytearray(16)
    data[0] = ord("+")
    data[1:3] = count.to_bytes(2, "little")
    data[4] = first
    data[5:7] = (16 + 3 * count).to_bytes(2, "little")
    data[8] = cap
    data[10] = descender & 0xFF
    for offset in offsets:
        data += offset.to_bytes(2, "little")
    data += bytes(widths)
    data += strokes
    header[at:at + 2] = (128).to_bytes(2, "little")
    header[at + 2:at + 6] = name[:4].upper().encode("ascii").ljust(4)
    header[at + 6:at + 8] = len(data).to_bytes(2, "little")
    header[at + 8:at + 12] = bytes([1, 0, 1, 0])
    return bytes(header) + bytes(data)


def polygon(points, closed=True):
    path = list(points)
    if closed:
        path.append(path[0])
    return path


def circle(cx, cy, r, steps=16):
    return [(cx + round(r * math.cos(2 * math.pi * k / steps)), cy + round(r * math.sin(2 * math.pi * k / steps)))
            for k in range(steps + 1)]


def symbol_glyphs():
    """The point and pattern symbols, drawn on a capital height of 20 units
    with the symbol's reference point at the origin."""
    g = {}
    # 1 to 9: the plain marks.
    g[1] = Glyph(0, [circle(0, 0, 10)])                                          # circle
    g[2] = Glyph(0, [polygon([(-9, -9), (9, -9), (9, 9), (-9, 9)])])             # square
    g[3] = Glyph(0, [polygon([(-10, -6), (10, -6), (0, 11)])])                   # triangle
    g[4] = Glyph(0, [[(-10, 0), (10, 0)], [(0, -10), (0, 10)]])                  # cross
    g[5] = Glyph(0, [[(-8, -8), (8, 8)], [(-8, 8), (8, -8)]])                    # x
    g[6] = Glyph(0, [polygon([(0, -10), (10, 0), (0, 10), (-10, 0)])])           # diamond
    g[7] = Glyph(0, [circle(0, 0, 10), [(-2, 0), (2, 0)], [(0, -2), (0, 2)]])    # circle with a dot
    g[8] = Glyph(0, [polygon([(0, 10), (3, 3), (10, 3), (4, -2), (6, -10), (0, -5), (-6, -10), (-4, -2),
                              (-10, 3), (-3, 3)])])                              # star
    g[9] = Glyph(0, [circle(0, 0, 3, 8)])                                        # small point
    # 20 to 29: survey points.
    g[20] = Glyph(0, [polygon([(-10, -6), (10, -6), (0, 11)]), [(-1, 0), (1, 0)]])  # triangulation point
    g[21] = Glyph(0, [circle(0, 0, 6, 12), [(-10, 0), (-6, 0)], [(6, 0), (10, 0)],
                      [(0, -10), (0, -6)], [(0, 6), (0, 10)]])                   # stabilised point
    g[22] = Glyph(0, [circle(0, 0, 5, 12)])                                      # parcel boundary point
    # 30 to 39: forest marks.
    g[30] = Glyph(0, [polygon([(0, 12), (-7, 0), (7, 0)]), [(0, 0), (0, -6)]])   # conifer
    g[31] = Glyph(0, [circle(0, 5, 6, 12), [(0, -1), (0, -6)]])                 # broadleaf
    g[32] = Glyph(0, [[(-10, 0), (10, 0)], [(-6, 0), (-6, 6)], [(6, 0), (6, 6)]])  # merge mark
    # 40 to 49: glyphs of line symbols, standing on the line from x = 0.
    g[40] = Glyph(10, [[(0, 0), (10, 0)], [(5, 0), (5, 6)]])                     # tick
    g[41] = Glyph(10, [circle(5, 0, 2, 8)])                                       # dot on the line
    g[42] = Glyph(10, [[(0, 0), (5, 5), (10, 0)]])                               # tooth
    g[43] = Glyph(10, [[(0, 0), (10, 0)], [(3, -3), (7, 3)]])                    # slash across
    return g


# The acknowledgements that the licence of the Hershey data asks to be
# distributed with fonts made from them.
ACKNOWLEDGEMENT = """Vektorová písma Bold, Euro, Goth, Lcom, Litt, Sans, Scri, Simp, Trip a Tscr
(soubory .CHR, .LVF a .KVF kořenové složky) jsou převedena z písem Hershey.

- The Hershey Fonts were originally created by Dr. A. V. Hershey while
  working at the U. S. National Bureau of Standards.
- The format of the Font data in this distribution was originally created by
  James Hurt, Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821.
"""


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    source = argv[1] if len(argv) > 1 else "/usr/share/hershey-fonts"
    target = argv[2] if len(argv) > 2 else os.path.join(here, "..", "app", "default_root")
    for name in sorted(FACES):
        file, scale = FACES[name]
        hershey = read_jhf(os.path.join(source, file))
        for extension in sorted(ENCODINGS):
            glyphs, cap = text_font(hershey, scale, ENCODINGS[extension])
            write(os.path.join(target, name + extension), font_bytes(glyphs, cap, name))
    write(os.path.join(target, "KUV", "Symboly", "Hershey.txt"),
          ACKNOWLEDGEMENT.replace("\n", "\r\n").encode("cp1250"))
    write(os.path.join(target, "KUV", "Symboly", "Znacky.CHR"), font_bytes(symbol_glyphs(), 20, "Znacky", 1, 43))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
