// A DireD block built record by record for tests: lines, areas, points and texts in file
// values, the neighbour links computed from the line ends, and the files written to a folder.
#pragma once

#include "exchange/dired_format.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kuv::testing {

// Record 0 of TN.LIN, TN.ARE, TN.PNT and TN.TBX is a header marked deleted,
// as a new block has it. Numbers of lines, areas and points are their record
// indexes; a text's number is its record index too.
class TDiredBlockBuilder {
public:
  std::vector<TSour> Coords;
  std::vector<TLin> Lines;
  std::vector<TPlocha> Areas;
  std::vector<TBod> Points;
  std::vector<TTxt> Texts;
  std::vector<std::string> TextLines; // one per record of Texts, header included
  std::string Info;                   // INFO.TXT; not written when empty

  TDiredBlockBuilder() {
    Lines.push_back(TLin{});
    Lines[0].Atributy = lnZrusenaL;
    Areas.push_back(TPlocha{});
    Areas[0].Atributy = plZrusenaP;
    Points.push_back(TBod{});
    Points[0].Atributy = 1;
    Texts.push_back(TTxt{});
    Texts[0].TextAtrib = 1; // ZrusenT
    TextLines.push_back("NELPA 2002");
  }

  // A line through the file values given; its rectangle and length follow
  // from them. Answers its number.
  int AddLine(int16_t druh, const std::vector<TSour>& vertices, int32_t leftArea = 0,
              int32_t rightArea = 0) {
    TLin l;
    l.Cislo = static_cast<int32_t>(Lines.size());
    l.Druh = druh;
    l.Barva = static_cast<int16_t>(druh + 100);
    l.Znacka = static_cast<int16_t>(druh + 200);
    l.PrvniSour = static_cast<int32_t>(Coords.size());
    for (const TSour& s : vertices) Coords.push_back(s);
    l.PosledniSour = static_cast<int32_t>(Coords.size()) - 1;
    l.LevaPlocha = leftArea;
    l.PravaPlocha = rightArea;
    double minY = vertices.front().Y, maxY = minY, minX = vertices.front().X, maxX = minX;
    for (size_t i = 0; i < vertices.size(); ++i) {
      minY = std::min(minY, vertices[i].Y);
      maxY = std::max(maxY, vertices[i].Y);
      minX = std::min(minX, vertices[i].X);
      maxX = std::max(maxX, vertices[i].X);
      if (i > 0)
        l.Delka += std::hypot(vertices[i].Y - vertices[i - 1].Y, vertices[i].X - vertices[i - 1].X);
    }
    // S-JTSK: PH holds the smallest file values.
    l.OpsanyObdelnik = {{minY, minX}, {maxY, maxX}};
    l.PolohaSymbolu.Sour = vertices.front();
    Lines.push_back(l);
    return l.Cislo;
  }

  int AddArea(int16_t druh, int32_t firstLine, TSour label, double vymera, int32_t father = 0,
              bool hasEnclave = false) {
    TPlocha p;
    p.Cislo = static_cast<int32_t>(Areas.size());
    p.Druh = druh;
    p.Barva = static_cast<int16_t>(druh + 100);
    p.Znacka = static_cast<int16_t>(druh + 300);
    p.PrvniLinie = firstLine;
    p.CisloOtce = father;
    p.MaEnklavu = hasEnclave;
    p.Sour = label;
    p.OpsanyObdelnik = {label, label};
    p.Vymera = vymera;
    Areas.push_back(p);
    return p.Cislo;
  }

  int AddPoint(int16_t druh, TSour at, double angle = 0) {
    TBod b;
    b.Cislo = static_cast<int32_t>(Points.size());
    b.Druh = druh;
    b.Barva = static_cast<int16_t>(druh + 100);
    b.Znacka = static_cast<int16_t>(druh + 400);
    b.Sour = at;
    b.Uhel = angle;
    Points.push_back(b);
    return b.Cislo;
  }

  int AddText(int16_t druh, TSour at, const std::string& text, double slopeDegrees = 0) {
    TTxt t;
    t.Cislo = static_cast<int32_t>(Texts.size());
    t.Druh = druh;
    t.Barva = static_cast<int16_t>(druh + 100);
    t.Znacka = static_cast<int16_t>(druh + 500);
    t.Sour = at;
    t.Height = 2.5;
    t.WidthCoef = 1;
    t.Slope = slopeDegrees;
    Texts.push_back(t);
    TextLines.push_back(text);
    return t.Cislo;
  }

  // The neighbour links of every line from the line ends that share a node:
  // at each node the ends are ordered by the angle of their first segment
  // leaving the node (counter-clockwise); "follows" is the next end clockwise.
  void LinkLines() {
    struct End {
      int line;
      bool begin;
      double angle;
    };
    std::map<std::pair<double, double>, std::vector<End>> nodes;
    for (size_t i = 1; i < Lines.size(); ++i) {
      const TLin& l = Lines[i];
      const TSour& a = Coords[l.PrvniSour];
      const TSour& a1 = Coords[l.PrvniSour + 1];
      const TSour& b = Coords[l.PosledniSour];
      const TSour& b1 = Coords[l.PosledniSour - 1];
      nodes[{a.Y, a.X}].push_back({int(i), true, std::atan2(a1.X - a.X, a1.Y - a.Y)});
      nodes[{b.Y, b.X}].push_back({int(i), false, std::atan2(b1.X - b.X, b1.Y - b.Y)});
    }
    for (auto& [at, ends] : nodes) {
      std::sort(ends.begin(), ends.end(),
                [](const End& p, const End& q) { return p.angle < q.angle; });
      const size_t m = ends.size();
      for (size_t k = 0; k < m; ++k) {
        const End& e = ends[k];
        const End& cw = ends[(k + m - 1) % m];
        const End& ccw = ends[(k + 1) % m];
        TDrziSe& d = Lines[e.line].DrziSe;
        if (e.begin) {
          d.Pravou.Rukou = {cw.line, cw.begin};
          d.Levou.Rukou = {ccw.line, ccw.begin};
        } else {
          d.Levou.Nohou = {cw.line, cw.begin};
          d.Pravou.Nohou = {ccw.line, ccw.begin};
        }
      }
    }
  }

  template <class R> static std::string Image(const std::vector<R>& records) {
    std::string bytes;
    for (const R& r : records) AppendRecord(bytes, r);
    return bytes;
  }

  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // Writes every file of the block into the folder (which exists).
  void Write(const std::string& folder) const {
    WriteFile(folder + "/" + kDiredCrdFile, Image(Coords));
    WriteFile(folder + "/" + kDiredLinFile, Image(Lines));
    WriteFile(folder + "/" + kDiredAreFile, Image(Areas));
    WriteFile(folder + "/" + kDiredPntFile, Image(Points));
    WriteFile(folder + "/" + kDiredTbxFile, Image(Texts));
    WriteFile(folder + "/" + kDiredTtxFile, FormatDiredTextLines(TextLines));
    if (!Info.empty()) WriteFile(folder + "/" + kDiredInfoFile, Info);
  }
};

} // namespace kuv::testing
