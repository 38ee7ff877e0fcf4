#!/usr/bin/env python3
"""Writes synthetic cadastre exchange files (VFK) in the public block layout.

The village: two cadastral areas; in the first a forest parcel with a building parcel as an
enclave, a parcel subdivided into two (one kept in the simplified register, PK), a parcel
edged by an arc, and a building outline; in the second a parcel of a former cadastral area
and a parcel of the geometric plan (GP). Persons: a married couple with their joint property
(BSM), a company whose name holds ";" and a quote, continued over two lines.

Usage: make_vfk_samples.py OUTDIR                 village_iso.vfk and village_1250.vfk
       make_vfk_samples.py --copies N OUTFILE     the village N times side by side (bench)
       make_vfk_samples.py --groups OUTFILE       the block of four owners (parcel groups)
"""
import sys

BLOCKS = {
    "SOBR": "ID N30;STAV_DAT N2;KATUZE_KOD N6;CISLO_ZPMZ N5;CISLO_TL N4;CISLO_BODU N12;UPLNE_CISLO N12;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;KODCHB_KOD N2",
    "SBP": "ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;RIZENI_ID_ZANIKU N30;BP_ID N30;PORADOVE_CISLO_BODU N38;OB_ID N30;HP_ID N30;DPM_ID N30;PARAMETRY_SPOJENI T100;ZVB_ID N30",
    "HP": "ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;RIZENI_ID_ZANIKU N30;TYPPPD_KOD N10;PAR_ID_1 N30;PAR_ID_2 N30",
    "PAR": "ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;RIZENI_ID_ZANIKU N30;PKN_ID N30;PAR_TYPE T10;KATUZE_KOD N6;KATUZE_KOD_PUV N6;DRUH_CISLOVANI_PAR N1;KMENOVE_CISLO_PAR N5;ZDPAZE_KOD N1;PODDELENI_CISLA_PAR N3;DIL_PARCELY N1;MAPLIS_KOD N30;ZPURVY_KOD N1;DRUPOZ_KOD N2;ZPVYPA_KOD N4;TYP_PARCELY N1;VYMERA_PARCELY N9;CENA_NEMOVITOSTI N14.2;DEFINICNI_BOD_PAR T100;TEL_ID N30;PAR_ID N30;BUD_ID N30;IDENT_BUD T1",
    "KATUZE": "KOD N6;OBCE_KOD N6;NAZEV T48;PLATNOST_OD D;PLATNOST_DO D",
    "OPSUB": "ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;RIZENI_ID_ZANIKU N30;ID_JE_1_PARTNER_BSM N30;ID_JE_2_PARTNER_BSM N30;ID_ZDROJ N30;OPSUB_TYPE T10;CHAROS_KOD N2;ICO N8;DOPLNEK_ICO N3;NAZEV T255;NAZEV_U T255;RODNE_CISLO T10;TITUL_PRED_JMENEM T35;JMENO T24;JMENO_U T24;PRIJMENI T35;PRIJMENI_U T35;TITUL_ZA_JMENEM T10;CISLO_DOMOVNI N4;CISLO_ORIENTACNI T4;NAZEV_ULICE T32;CAST_OBCE T48;OBEC T48;OKRES T32;STAT T23;PSC N5;MESTSKA_CAST T48;CP_CE N1",
    "VLA": "ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;RIZENI_ID_ZANIKU N30;OPSUB_ID N30;TYPRAV_KOD T4;TEL_ID N30;PODIL_CITATEL N30;PODIL_JMENOVATEL N30",
    "TEL": "ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;RIZENI_ID_ZANIKU N30;KATUZE_KOD N6;CISLO_TEL N6",
    "RZO": "ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;RIZENI_ID_ZANIKU N30;ZPOCHR_KOD N4;PAR_ID N30;BUD_ID N30;JED_ID N30",
    "OP": "ID N30;STAV_DAT N2;DATUM_VZNIKU D;DATUM_ZANIKU D;PRIZNAK_KONTEXTU N1;RIZENI_ID_VZNIKU N30;RIZENI_ID_ZANIKU N30;TYPPPD_KOD N10;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;TEXT T255;VELIKOST N10.2;UHEL N10.4;PAR_ID N30;OPAR_TYPE T10;VZTAZNY_BOD N2",
}
ORDER = ["KATUZE", "OPSUB", "TEL", "VLA", "PAR", "RZO", "SOBR", "HP", "SBP", "OP"]
Y0, X0 = 700000.0, 1100000.0


def columns(block):
    return [c.split(" ") for c in BLOCKS[block].split(";")]


def row(block, values):
    out = []
    for name, kind in columns(block):
        v = values.get(name)
        if v is None:
            out.append("")
        elif kind.startswith("T") or kind.startswith("D"):
            out.append('"' + str(v).replace('"', '""') + '"')
        else:
            out.append(str(v))
    return "&D" + block + ";" + ";".join(out)


class Drawing:
    """Records of one drawn block: boundary points, boundary lines, parcels and their number
    texts, shifted by (dx, dy) metres, ids counted from base."""

    def __init__(self, base, dx, dy, area):
        self.base, self.dx, self.dy, self.area = base, dx, dy, area
        self.rec = {b: [] for b in ORDER}
        self.pts = {}
        self.lines = 0

    def pt(self, x, y):
        key = (x, y)
        if key not in self.pts:
            pid = self.base + 100 + len(self.pts)
            self.pts[key] = pid
            self.rec["SOBR"].append({"ID": pid, "STAV_DAT": 0, "KATUZE_KOD": self.area,
                                     "SOURADNICE_Y": "%.2f" % (Y0 + self.dx + x),
                                     "SOURADNICE_X": "%.2f" % (X0 + self.dy + y),
                                     "KODCHB_KOD": 3})
        return self.pts[key]

    def line(self, coords, par1, par2, spojeni="4", owner="HP_ID"):
        self.lines += 1
        hid = self.base + 500 + self.lines
        if owner == "HP_ID":
            self.rec["HP"].append({"ID": hid, "STAV_DAT": 0, "TYPPPD_KOD": 21900,
                                   "PAR_ID_1": par1, "PAR_ID_2": par2})
        for i, (x, y) in enumerate(coords, 1):
            self.rec["SBP"].append({"ID": hid * 10 + i, "STAV_DAT": 0, "BP_ID": self.pt(x, y),
                                    "PORADOVE_CISLO_BODU": i, owner: hid,
                                    "PARAMETRY_SPOJENI": spojeni})

    def parcel(self, pid, ku, number, sub, building, zdpaze, druh, vymera, tel, puv, text_at):
        self.rec["PAR"].append({"ID": pid, "STAV_DAT": 0, "PAR_TYPE": "PKN", "KATUZE_KOD": ku,
                                "KATUZE_KOD_PUV": puv, "DRUH_CISLOVANI_PAR": 1 if building else 2,
                                "KMENOVE_CISLO_PAR": number, "ZDPAZE_KOD": zdpaze,
                                "PODDELENI_CISLA_PAR": sub, "DRUPOZ_KOD": druh,
                                "VYMERA_PARCELY": vymera, "TEL_ID": tel})
        text = str(number) + ("/%d" % sub if sub else "")
        tx, ty = text_at
        self.rec["OP"].append({"ID": pid + 900, "STAV_DAT": 0, "TYPPPD_KOD": 27050,
                               "SOURADNICE_Y": "%.2f" % (Y0 + self.dx + tx),
                               "SOURADNICE_X": "%.2f" % (X0 + self.dy + ty), "TEXT": text,
                               "PAR_ID": pid, "OPAR_TYPE": "PC", "VZTAZNY_BOD": 1})


def village(k, dx, dy):
    """Records of copy k of the village, shifted by (dx, dy) metres; ids unique per copy."""
    base = k * 1000
    d = Drawing(base, dx, dy, 600001)
    line = d.line
    A, B, C, D, F, G, H = (base + n for n in (1, 2, 3, 4, 5, 6, 7))
    num = 10 * k
    n = lambda v: num + v
    pars = [
        # id, area, number, sub, building, zdpaze, druh, vymera, tel, puv, text position
        (A, 600001, n(1), None, 0, None, 10, 9600, base + 801, None, (20, 80)),
        (B, 600001, n(2), 1, 0, 4, 2, 5000, base + 801, None, (150, 25)),
        (C, 600001, n(2), 2, 0, None, 2, 5000, base + 802, None, (150, 75)),
        (D, 600001, n(5), None, 1, None, 13, 400, base + 802, None, (50, 50)),
        (F, 600001, n(3), None, 0, None, 10, 11000, base + 803, None, (250, 50)),
        (G, 600002, n(1), None, 0, None, 10, 10000, base + 803, 600001, (50, -50)),
        (H, 600002, n(2), None, 0, 6, 11, 10000, base + 803, None, (150, -50)),
    ]
    for p in pars:
        d.parcel(*p)
    d.rec["RZO"].append({"ID": base + 950, "STAV_DAT": 0, "ZPOCHR_KOD": 26, "PAR_ID": A})
    d.rec["RZO"].append({"ID": base + 951, "STAV_DAT": 0, "ZPOCHR_KOD": 25, "PAR_ID": F})
    # Boundaries: forest A with the building enclave D; B and C split A..F; F's east edge an arc.
    line([(0, 0), (0, 100)], A, None)
    line([(0, 100), (100, 100)], A, None)
    line([(100, 0), (100, 50)], A, B)
    line([(100, 50), (100, 100)], A, C)
    line([(0, 0), (100, 0)], A, G)
    line([(40, 40), (60, 40), (60, 60), (40, 60), (40, 40)], A, D)
    line([(100, 50), (200, 50)], B, C)
    line([(100, 0), (200, 0)], B, H)
    line([(100, 100), (200, 100)], C, None)
    line([(200, 0), (200, 50)], B, F)
    line([(200, 50), (200, 100)], C, F)
    line([(200, 100), (300, 100)], F, None)
    line([(300, 100), (310, 50), (300, 0)], F, None, "16")
    line([(200, 0), (300, 0)], F, None)
    line([(0, -100), (0, 0)], G, None)
    line([(0, -100), (100, -100)], G, None)
    line([(100, -100), (100, 0)], G, H)
    line([(100, -100), (200, -100)], H, None)
    line([(200, -100), (200, 0)], H, None)
    # The building's outline.
    line([(42, 42), (58, 42), (58, 58), (42, 58), (42, 42)], None, None, "4", "OB_ID")
    return d.rec


def header(codepage):
    return ['&HVERZE;"3.0"', '&HVYTVORENO;"16.12.2026 08:00:00"', '&HPUVOD;"ISKN"',
            '&HCODEPAGE;"%s"' % codepage]


def persons():
    return {
        "KATUZE": [{"KOD": 600001, "OBCE_KOD": 500001, "NAZEV": "Horní Lhota"},
                   {"KOD": 600002, "OBCE_KOD": 500001, "NAZEV": "Dolní Lhota"}],
        "OPSUB": [
            {"ID": 31, "STAV_DAT": 0, "OPSUB_TYPE": "OFO", "CHAROS_KOD": 1, "JMENO": "Jiří",
             "PRIJMENI": "Šťastný", "RODNE_CISLO": "5001011234", "NAZEV_ULICE": "Lesní",
             "CISLO_DOMOVNI": 12, "OBEC": "Horní Lhota", "PSC": 12345},
            {"ID": 32, "STAV_DAT": 0, "OPSUB_TYPE": "OFO", "CHAROS_KOD": 1, "JMENO": "Růžena",
             "PRIJMENI": "Šťastná", "CISLO_DOMOVNI": 12, "OBEC": "Horní Lhota", "PSC": 12345},
            {"ID": 33, "STAV_DAT": 0, "OPSUB_TYPE": "BSM", "ID_JE_1_PARTNER_BSM": 31,
             "ID_JE_2_PARTNER_BSM": 32},
            {"ID": 34, "STAV_DAT": 0, "OPSUB_TYPE": "OPO", "CHAROS_KOD": 9, "ICO": 12345678,
             "NAZEV": "Lesy Žďár; družstvo", "OBEC": "Žďár", "PSC": 59101},
        ],
    }


def deeds(k):
    base = k * 1000
    tel = [{"ID": base + 801, "STAV_DAT": 0, "KATUZE_KOD": 600001, "CISLO_TEL": 10 + k},
           {"ID": base + 802, "STAV_DAT": 0, "KATUZE_KOD": 600001, "CISLO_TEL": 20 + k},
           {"ID": base + 803, "STAV_DAT": 0, "KATUZE_KOD": 600002, "CISLO_TEL": 5 + k}]
    vla = [
        # deed 801: the couple's joint property (30) then a later record of kind 92.
        {"ID": base + 701, "STAV_DAT": 0, "OPSUB_ID": 33, "TYPRAV_KOD": "30", "TEL_ID": base + 801,
         "PODIL_CITATEL": 1, "PODIL_JMENOVATEL": 1},
        {"ID": base + 702, "STAV_DAT": 0, "OPSUB_ID": 31, "TYPRAV_KOD": "92", "TEL_ID": base + 801,
         "PODIL_CITATEL": 1, "PODIL_JMENOVATEL": 2},
        {"ID": base + 703, "STAV_DAT": 0, "OPSUB_ID": 34, "TYPRAV_KOD": "10", "TEL_ID": base + 802,
         "PODIL_CITATEL": 1, "PODIL_JMENOVATEL": 3},
        {"ID": base + 704, "STAV_DAT": 0, "OPSUB_ID": 31, "TYPRAV_KOD": "10", "TEL_ID": base + 803,
         "PODIL_CITATEL": 1, "PODIL_JMENOVATEL": 4},
    ]
    return tel, vla


def groups_village():
    """One cadastral area: a 100 x 100 m block of forest parcels of three owners cut into
    strips whose corners do not line up, and a 6 x 6 m building plot of a fourth owner inside
    the second owner's land."""
    d = Drawing(0, 0.0, 0.0, 600003)
    records = {b: [] for b in ORDER}
    records["KATUZE"] = [{"KOD": 600003, "OBCE_KOD": 500003, "NAZEV": "Zálesí"}]
    owners = [(41, "OFO", "Jan", "Novák"), (42, "OPO", None, "Obec Zálesí"),
              (43, "OFO", "Marie", "Dvořáková"), (44, "OFO", "Petr", "Malý")]
    for k, (pid, kind, first, name) in enumerate(owners):
        person = {"ID": pid, "STAV_DAT": 0, "OPSUB_TYPE": kind, "CHAROS_KOD": 1,
                  "OBEC": "Zálesí", "PSC": 54321, "CISLO_DOMOVNI": 1 + k}
        if first:
            person.update({"JMENO": first, "PRIJMENI": name})
        else:
            person.update({"NAZEV": name, "CHAROS_KOD": 9, "ICO": 87654321})
        records["OPSUB"].append(person)
        records["TEL"].append({"ID": 801 + k, "STAV_DAT": 0, "KATUZE_KOD": 600003,
                               "CISLO_TEL": 1 + k})
        records["VLA"].append({"ID": 701 + k, "STAV_DAT": 0, "OPSUB_ID": pid,
                               "TYPRAV_KOD": "10", "TEL_ID": 801 + k, "PODIL_CITATEL": 1,
                               "PODIL_JMENOVATEL": 1})
    # Owner 41: x 0..40 cut at y 25, 55, 75; owner 42: x 40..80 cut at y 20, 55, 80, the
    # building plot at x 57..63, y 62..68 in the third strip; owner 43: x 80..100 cut at 55, 75.
    P1, P2, P3, P4, Q1, Q2, Q3, Q4, R1, R2, R3, S = range(1, 13)
    pars = [
        # id, number, building, druh, vymera, deed, text position
        (P1, 101, 0, 10, 1000, 801, (20, 12)),
        (P2, 102, 0, 10, 1200, 801, (20, 40)),
        (P3, 103, 0, 10, 800, 801, (20, 65)),
        (P4, 104, 0, 10, 1000, 801, (20, 87)),
        (Q1, 105, 0, 10, 800, 802, (60, 10)),
        (Q2, 106, 0, 10, 1400, 802, (60, 37)),
        (Q3, 107, 0, 10, 964, 802, (45, 60)),
        (Q4, 108, 0, 10, 800, 802, (60, 90)),
        (R1, 109, 0, 10, 1100, 803, (90, 27)),
        (R2, 110, 0, 10, 400, 803, (90, 65)),
        (R3, 111, 0, 10, 500, 803, (90, 87)),
        (S, 12, 1, 13, 36, 804, (60, 65)),
    ]
    for pid, number, building, druh, vymera, deed, at in pars:
        d.parcel(pid, 600003, number, None, building, None, druh, vymera, deed, None, at)
    # The block's edge, west, south, east, north.
    for (y0, y1), p in zip([(0, 25), (25, 55), (55, 75), (75, 100)], [P1, P2, P3, P4]):
        d.line([(0, y0), (0, y1)], p, None)
    for (x0, x1), p in zip([(0, 40), (40, 80), (80, 100)], [P1, Q1, R1]):
        d.line([(x0, 0), (x1, 0)], p, None)
    for (y0, y1), p in zip([(0, 55), (55, 75), (75, 100)], [R1, R2, R3]):
        d.line([(100, y0), (100, y1)], p, None)
    for (x0, x1), p in zip([(0, 40), (40, 80), (80, 100)], [P4, Q4, R3]):
        d.line([(x0, 100), (x1, 100)], p, None)
    # Between the owners, broken wherever a parcel on either side changes.
    for y0, y1, a, b in [(0, 20, P1, Q1), (20, 25, P1, Q2), (25, 55, P2, Q2), (55, 75, P3, Q3),
                         (75, 80, P4, Q3), (80, 100, P4, Q4)]:
        d.line([(40, y0), (40, y1)], a, b)
    for y0, y1, a, b in [(0, 20, Q1, R1), (20, 55, Q2, R1), (55, 75, Q3, R2), (75, 80, Q3, R3),
                         (80, 100, Q4, R3)]:
        d.line([(80, y0), (80, y1)], a, b)
    # The building plot, a line a side.
    ring = [(57, 62), (63, 62), (63, 68), (57, 68), (57, 62)]
    for a, b in zip(ring, ring[1:]):
        d.line([a, b], Q3, S)
    # Between parcels of one owner.
    for x0, x1, y, a, b in [(0, 40, 25, P1, P2), (0, 40, 55, P2, P3), (0, 40, 75, P3, P4),
                            (40, 80, 20, Q1, Q2), (40, 80, 55, Q2, Q3), (40, 80, 80, Q3, Q4),
                            (80, 100, 55, R1, R2), (80, 100, 75, R2, R3)]:
        d.line([(x0, y), (x1, y)], a, b)
    for b in ORDER:
        records[b] += d.rec[b]
    return records


def write_records(path, codepage, records, continued=None):
    """The file of the records; a record holding the text continued is cut before it and
    continued on the next line, as long records are."""
    encoding = "iso8859_2" if codepage == "WE8ISO8859P2" else "cp1250"
    lines = header(codepage)
    for b in ORDER:
        lines.append("&B" + b + ";" + BLOCKS[b])
        for r in records[b]:
            text = row(b, r)
            if continued and continued in text:
                cut = text.index(continued)
                text = text[:cut] + "\u00a4\r\n" + text[cut:]
            lines.append(text)
    lines.append("&K")
    data = ("\r\n".join(lines) + "\r\n").encode(encoding)
    with open(path, "wb") as f:
        f.write(data)


def write(path, codepage, copies, columns_per_row=50):
    records = {b: [] for b in ORDER}
    for b, rows in persons().items():
        records[b] += rows
    for k in range(copies):
        v = village(k, (k % columns_per_row) * 400.0, (k // columns_per_row) * 300.0)
        for b in ORDER:
            records[b] += v[b]
        tel, vla = deeds(k)
        records["TEL"] += tel
        records["VLA"] += vla
    write_records(path, codepage, records, "družstvo")


def main(argv):
    if len(argv) >= 3 and argv[1] == "--copies":
        write(argv[3], "WE8ISO8859P2", int(argv[2]))
        return
    if len(argv) >= 3 and argv[1] == "--groups":
        write_records(argv[2], "WE8ISO8859P2", groups_village())
        return
    out = argv[1] if len(argv) > 1 else "."
    write(out + "/village_iso.vfk", "WE8ISO8859P2", 1)
    write(out + "/village_1250.vfk", "EE8MSWIN1250", 1)


if __name__ == "__main__":
    main(sys.argv)
