#!/bin/sh
# Writes the small shapefiles and dBase tables of the shapefile tests into
# shape/ with ogr2ogr (gdal-bin) from WKT. Run it from this folder; the
# results are kept in the repository, so the tests do not need GDAL to read
# them (they ask ogrinfo only to compare, when it is installed).
set -eu
out=shape
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

csv() { # name, then the CSV lines (header first)
  name=$1
  shift
  printf '%s\n' "$@" > "$tmp/$name.csv"
}

shp() { # target, source csv, extra ogr2ogr options...
  target=$1
  source=$2
  shift 2
  rm -f "$out/$target".*
  ogr2ogr -q -f "ESRI Shapefile" "$out/$target.shp" "$tmp/$source.csv" \
    -oo GEOM_POSSIBLE_NAMES=wkt -oo KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES "$@"
}

# Areas: one with a hole, two outer rings each with a hole (a multi-area),
# a plain square; lower-case field names, Czech texts in Windows-1250.
csv areas 'wkt,nazev,plocha,kod' \
  '"POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))",Žluťoučký kůň,96.5,1' \
  '"MULTIPOLYGON (((20 0,20 10,30 10,30 0,20 0),(22 2,24 2,24 4,22 4,22 2)),((40 0,40 5,45 5,45 0,40 0),(41 1,42 1,42 2,41 2,41 1)))",Dvě části,123.25,2' \
  '"POLYGON ((100.125 200.5,100.125 201.75,101.5 201.75,101.5 200.5,100.125 200.5))",Čtverec,1.71875,3'
shp areas areas -nlt PROMOTE_TO_MULTI -lco ENCODING=CP1250

# A PolygonZ file: read as X and Y.
csv areasz 'wkt,oznaceni' \
  '"POLYGON Z ((0 0 5,0 3 6,3 3 7,3 0 8,0 0 5))",z'
shp areasz areasz -lco SHPT=POLYGONZ

# Lines: a plain line and one of two parts, the second of two points; UTF-8 texts.
csv lines 'wkt,nazev,delka' \
  '"LINESTRING (0 0,1 1,2 0,3 1)",Cesta přes les,4.2' \
  '"MULTILINESTRING ((10 10,11 11,12 10),(20 20,21 21))",Potok – dvě části,3.0'
shp lines lines -lco ENCODING=UTF-8

# Points in code page 852; the side file and the language driver byte are
# taken away, so the code page must be given.
csv points 'wkt,nazev,cislo' \
  '"POINT (1.5 2.25)",Šumava,7' \
  '"POINT (-3 4)",Říčany,8'
shp points points -lco ENCODING=CP852
rm -f "$out/points.cpg"
printf '\000' | dd of="$out/points.dbf" bs=1 seek=29 conv=notrunc status=none
