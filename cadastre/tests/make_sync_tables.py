#!/usr/bin/env python3
"""Writes the dBase tables of the synchronisation tests (dBase III, texts in Windows-1250).

Usage: make_sync_tables.py OUTDIR
"""
import datetime
import os
import struct
import sys


def write_dbf(path, fields, rows, codec="cp1250", driver=0xC8):
    """fields: (name, type, width, decimals); rows: lists of values (None: empty)."""
    record_length = 1 + sum(f[2] for f in fields)
    header_length = 32 + 32 * len(fields) + 1
    today = datetime.date(2026, 12, 17)
    out = bytearray(struct.pack("<BBBBIHH20x", 3, today.year - 1900, today.month, today.day,
                                len(rows), header_length, record_length))
    out[29] = driver  # 0xC8: Windows-1250, 0x64: CP852
    for name, kind, width, decimals in fields:
        descriptor = bytearray(32)
        encoded = name.encode("cp1250")
        descriptor[0:len(encoded)] = encoded
        descriptor[11] = ord(kind)
        descriptor[16] = width
        descriptor[17] = decimals
        out += descriptor
    out += b"\r"
    for row in rows:
        out += b" "
        for (name, kind, width, decimals), value in zip(fields, row):
            if value is None:
                text = ""
            elif kind == "N":
                text = ("%.*f" % (decimals, value)) if decimals else str(int(value))
            elif kind == "L":
                text = "T" if value else "F"
            else:
                text = str(value)
            data = text.encode(codec)
            data = data.rjust(width) if kind == "N" else data.ljust(width)
            out += data[:width]
    out += b"\x1a"
    with open(path, "wb") as f:
        f.write(out)


PARCEL_FIELDS = [("KU_KOD", "N", 6, 0), ("PARCIS", "N", 6, 0), ("PARPOD", "N", 3, 0),
                 ("DRUH", "N", 2, 0), ("PKCIS", "N", 6, 0), ("PKPOD", "N", 3, 0),
                 ("VYMERA", "N", 12, 5), ("LV", "N", 5, 0), ("KULTURA", "N", 2, 0),
                 ("PUPFL", "C", 3, 0), ("VLASTNIK", "C", 10, 0), ("AID", "C", 12, 0)]


def main(out):
    os.makedirs(out, exist_ok=True)
    # Parcel mode: the areas compare, 125 by kind 4 is the building parcel -125, 7 is missing,
    # the PK number 900/0 matches three parts of parcel 300.
    write_dbf(os.path.join(out, "parcely.dbf"), PARCEL_FIELDS, [
        [600001, 100, 0, 2, 0, 0, 12.34567, 11, 10, "ANO", "77", "A1"],
        [600001, 101, 0, 2, 0, 0, 12.3459, 12, 10, "NE", "0", "A2"],
        [600001, 125, 0, 4, 0, 0, 0.5, 13, 13, "NE", "", "A3"],
        [600001, 7, 0, 2, 0, 0, 1.0, 14, 2, "NE", "", "A9"],
        [600001, 300, 0, 2, 900, 0, 500.0, 15, 10, "ANO", "", "A4"],
    ])
    # aID mode: the part A5 of parcel 125 in area 600001 belongs to parcel 125 of 600002.
    write_dbf(os.path.join(out, "aid.dbf"), PARCEL_FIELDS, [
        [600002, 125, 0, 2, 0, 0, 2.0, 21, 10, "ANO", "", "A5"],
        [600001, 100, 0, 2, 0, 0, 12.34567, 11, 10, "ANO", "", "A1"],
        [600001, 1, 0, 2, 0, 0, 1.0, 11, 10, "ANO", "", "CHYBI"],
    ])
    # The property columns: parcel 100 by its PK number 0 (the parcel level while cb_PK0 is off),
    # parcel 300 by 900 (its three parts), parcel 7 of the second area is missing, and parcel
    # 101 has no part of PK number 77. PUPFL is a logical field, PUPFLT its text.
    write_dbf(os.path.join(out, "vlastnosti.dbf"), [
        ("KU_KOD", "N", 6, 0), ("PARCIS", "N", 6, 0), ("PARPOD", "N", 3, 0), ("PKCIS", "N", 6, 0),
        ("PKPOD", "N", 3, 0), ("VYMERA", "N", 12, 5), ("KATPAR", "N", 3, 0), ("LVC", "N", 5, 0),
        ("PUPFL", "L", 1, 0), ("PUPFLT", "C", 3, 0), ("POZN", "C", 12, 0), ("ZMENA", "C", 8, 0),
        ("AID", "C", 12, 0)], [
        [600001, 100, 0, 0, 0, 3.0, 5, 41, True, "ANO", "první", "Z1", "A1"],
        [600001, 300, 0, 900, 0, 500.0, 6, 42, False, "NE", "druhá", "Z2", "A4"],
        [600002, 7, 0, 0, 0, 1.0, 7, 43, True, "ANO", "chybí", "Z3", "A9"],
        [600001, 101, 0, 77, 0, 1.0, 8, 44, True, "ANO", "bez části", "Z4", "A8"],
    ])
    # Parcel groups: group 9 is missing and named by three records.
    write_dbf(os.path.join(out, "skupiny.dbf"),
              [("KU_KOD", "N", 6, 0), ("SKP", "N", 4, 0), ("VLASTNIK", "C", 10, 0)], [
        [600001, 1, "55"],
        [600001, 9, "56"],
        [600001, 9, "57"],
        [600001, 1, "58"],
        [600001, 9, "59"],
    ])
    # Cadastral areas.
    write_dbf(os.path.join(out, "katastry.dbf"),
              [("KU_KOD", "N", 6, 0), ("NAZEV", "C", 30, 0), ("NOVY", "N", 6, 0)], [
        [600001, "Horní Lhota nová", 610001],
        [699999, "Nikde", 0],
    ])

    # The forest: unit 5 (the model's first) and 3 share the numbering; a stand group is named
    # by its number, 101a lies above the limit 100 and 99 below; compartment 9 is missing, so is
    # stand group 7.
    forest_fields = [("LHC", "N", 4, 0), ("ODD", "N", 3, 0), ("DIL", "C", 2, 0),
                     ("POR", "C", 2, 0), ("PSK", "C", 5, 0), ("DREVINA", "C", 12, 0),
                     ("POZN", "C", 12, 0)]
    write_dbf(os.path.join(out, "les.dbf"), forest_fields, [
        [5, 1, "a", "1", "1", "SMRK", "první"],
        [5, 1, "a", "1", "2", "Borovice", "druhá"],
        [5, 1, "a", "1", "101a", "Jedle", "nad mezí"],
        [5, 1, "a", "1", "99", "Dub", "pod mezí"],
        [5, 1, "a", "1", "7", "Buk", "chybí"],
        [5, 9, "a", "1", "1", "Buk", "chybí"],
    ])
    # Owners: 0012 is not owner 12, 55 is missing three times; the names are written in CP852.
    owner_fields = [("VLASTNIK", "C", 10, 0), ("DRUH", "N", 2, 0), ("KOD", "C", 8, 0),
                    ("JMENO", "C", 20, 0), ("PRIJMENI", "C", 20, 0), ("ADRESA", "C", 30, 0),
                    ("POZN", "C", 10, 0)]
    write_dbf(os.path.join(out, "majitele.dbf"), owner_fields, [
        ["12", 3, "K12", "Jiří", "Žák", "Lhota 1", "a"],
        ["0012", 4, "K0012", "Eva", "Malá", "Lhota 2", "b"],
        ["55", 1, "K55", "Petr", "Dvořák", "Lhota 3", "c"],
        ["55", 1, "K55", "Petr", "Dvořák", "Lhota 3", "d"],
        ["56", 2, "K56", "Ida", "Nová", "Lhota 4", "e"],
        ["55", 1, "K55", "Petr", "Dvořák", "Lhota 5", "f"],
    ], codec="cp852", driver=0x64)


if __name__ == "__main__":
    main(sys.argv[1])
