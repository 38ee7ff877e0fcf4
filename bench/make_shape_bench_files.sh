#!/bin/sh
# Writes the shapefiles of the shapefile import benchmark into the folder
# given: areas.shp, N polygons (a 16-vertex ring with a 5-vertex hole each),
# lines.shp, N lines of 12 vertices, each with a text and an integer
# attribute, and points.shp, N points with the same attributes; N is the
# second argument (100,000 without it). Needs ogr2ogr (gdal-bin) and awk.
set -eu
out=$1
count=${2:-100000}
mkdir -p "$out"
awk -v count="$count" 'BEGIN {
  print "wkt,nazev,kod"
  for (n = 0; n < count; n++) {
    x = (n % 400) * 100; y = int(n / 400) * 100
    ring = ""
    # clockwise: up the left side, along the top, down the right, back
    for (k = 0; k <= 4; k++) ring = ring sprintf("%s%.2f %.2f", ring == "" ? "" : ",", x, y + k * 20)
    for (k = 1; k <= 4; k++) ring = ring sprintf(",%.2f %.2f", x + k * 20, y + 80)
    for (k = 3; k >= 0; k--) ring = ring sprintf(",%.2f %.2f", x + 80, y + k * 20)
    for (k = 3; k >= 1; k--) ring = ring sprintf(",%.2f %.2f", x + k * 20, y)
    ring = ring sprintf(",%.2f %.2f", x, y)
    hole = sprintf("%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f", x + 30, y + 30, x + 50, y + 30, x + 50, y + 50, x + 30, y + 50, x + 30, y + 30)
    printf "\"POLYGON ((%s),(%s))\",plocha %d,%d\n", ring, hole, n, n % 1000
  }
}' > "$out/areas.csv"
awk -v count="$count" 'BEGIN {
  print "wkt,nazev,kod"
  for (n = 0; n < count; n++) {
    x = (n % 400) * 100; y = int(n / 400) * 100
    line = ""
    for (k = 0; k < 12; k++) line = line sprintf("%s%.2f %.2f", k ? "," : "", x + k * 7, y + (k % 2) * 5)
    printf "\"LINESTRING (%s)\",linie %d,%d\n", line, n, n % 1000
  }
}' > "$out/lines.csv"
awk -v count="$count" 'BEGIN {
  print "wkt,nazev,kod"
  for (n = 0; n < count; n++)
    printf "\"POINT (%.2f %.2f)\",bod %d,%d\n", (n % 400) * 100 + 3.5, int(n / 400) * 100 + 7.25, n, n % 1000
}' > "$out/points.csv"
for name in areas lines points; do
  rm -f "$out/$name".shp "$out/$name".shx "$out/$name".dbf "$out/$name".cpg
  ogr2ogr -q -f "ESRI Shapefile" "$out/$name.shp" "$out/$name.csv" \
    -oo GEOM_POSSIBLE_NAMES=wkt -oo KEEP_GEOM_COLUMNS=NO -oo AUTODETECT_TYPE=YES \
    -lco ENCODING=CP1250
  rm -f "$out/$name.csv"
done
