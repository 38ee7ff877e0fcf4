#!/usr/bin/env python3
"""Writes synthetic cadastre exchange files (VFK) in the public block layout.

The village: two cadastral areas; in the first a forest parcel with a building parcel as an
enclave, a parcel subdivided into two (one kept in the simplified register, PK), a parcel
edged by an arc, and a building outline; in the second a parcel of a former cadastral area
and a parcel of the geometric plan (GP). Persons: a married couple with their joint property
(BSM), a company whose name holds ";" and a quote, continued over two lines.

Usage: make_vfk_samples.py OUTDIR                 village_iso.vfk and village_1250.vfk
       make_vfk_samples.py --copies N OUTFILE     the village N times side by side (bench)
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


def village(k, dx, dy):
    """Records of copy k of the village, shifted by (dx, dy) metres; ids unique per copy."""
    base = k * 1000
    rec = {b: [] for b in ORDER}
    pts = {}

    def pt(x, y):
        key = (x, y)
        if key not in pts:
            pid = base + 100 + len(pts)
            pts[key] = pid
            rec["SOBR"].append({"ID": pid, "STAV_DAT": 0, "KATUZE_KOD": 600001,
                                "SOURADNICE_Y": "%.2f" % (Y0 + dx + x),
                                "SOURADNICE_X": "%.2f" % (X0 + dy + y), "KODCHB_KOD": 3})
        return pts[key]

    hp_counter = [0]

    def line(coords, par1, par2, spojeni="4", owner="HP_ID"):
        hp_counter[0] += 1
        hid = base + 500 + hp_counter[0]
        if owner == "HP_ID":
            rec["HP"].append({"ID": hid, "STAV_DAT": 0, "TYPPPD_KOD": 21900,
                              "PAR_ID_1": par1, "PAR_ID_2": par2})
        for i, (x, y) in enumerate(coords, 1):
            rec["SBP"].append({"ID": hid * 10 + i, "STAV_DAT": 0, "BP_ID": pt(x, y),
                               "PORADOVE_CISLO_BODU": i, owner: hid,
                               "PARAMETRY_SPOJENI": spojeni})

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
    for pid, ku, number, sub, building, zdpaze, druh, vymera, tel, puv, (tx, ty) in pars:
        rec["PAR"].append({"ID": pid, "STAV_DAT": 0, "PAR_TYPE": "PKN", "KATUZE_KOD": ku,
                           "KATUZE_KOD_PUV": puv, "DRUH_CISLOVANI_PAR": 1 if building else 2,
                           "KMENOVE_CISLO_PAR": number, "ZDPAZE_KOD": zdpaze,
                           "PODDELENI_CISLA_PAR": sub, "DRUPOZ_KOD": druh,
                           "VYMERA_PARCELY": vymera, "TEL_ID": tel})
        text = str(number) + ("/%d" % sub if sub else "")
        rec["OP"].append({"ID": pid + 900, "STAV_DAT": 0, "TYPPPD_KOD": 27050,
                          "SOURADNICE_Y": "%.2f" % (Y0 + dx + tx),
                          "SOURADNICE_X": "%.2f" % (X0 + dy + ty), "TEXT": text,
                          "PAR_ID": pid, "OPAR_TYPE": "PC", "VZTAZNY_BOD": 1})
    rec["RZO"].append({"ID": base + 950, "STAV_DAT": 0, "ZPOCHR_KOD": 26, "PAR_ID": A})
    rec["RZO"].append({"ID": base + 951, "STAV_DAT": 0, "ZPOCHR_KOD": 25, "PAR_ID": F})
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
    return rec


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


def write(path, codepage, copies, columns_per_row=50):
    encoding = "iso8859_2" if codepage == "WE8ISO8859P2" else "cp1250"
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
    lines = header(codepage)
    for b in ORDER:
        lines.append("&B" + b + ";" + BLOCKS[b])
        for r in records[b]:
            text = row(b, r)
            if b == "OPSUB" and r.get("OPSUB_TYPE") == "OPO":
                # A long record continued on the next line.
                cut = text.index("družstvo")
                text = text[:cut] + "\u00a4\r\n" + text[cut:]
            lines.append(text)
    lines.append("&K")
    data = ("\r\n".join(lines) + "\r\n").encode(encoding)
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    if len(argv) >= 3 and argv[1] == "--copies":
        write(argv[3], "WE8ISO8859P2", int(argv[2]))
        return
    out = argv[1] if len(argv) > 1 else "."
    write(out + "/village_iso.vfk", "WE8ISO8859P2", 1)
    write(out + "/village_1250.vfk", "EE8MSWIN1250", 1)


if __name__ == "__main__":
    main(sys.argv)
