// The sample DireD block of the reader tests, the corpus seeds and the dump tool's test.
#pragma once

#include "exchange/tests/dired_block_builder.h"

namespace kuv::testing {

// File values of the fixture (S-JTSK): area 1 is the square 1000..1100 x
// 2000..2100 bounded by lines 1 and 2; area 2, its enclave, is the square
// 1040..1060 x 2040..2060 bounded by the closed line 3. Lines 4 to 6 lie
// outside, of kinds 3, 4 and 5.
inline TDiredBlockBuilder sampleBlock() {
  TDiredBlockBuilder b;
  b.AddLine(1, {{1000, 2000}, {1100, 2000}, {1100, 2100}}, 1, 0);
  b.AddLine(1, {{1100, 2100}, {1000, 2100}, {1000, 2000}}, 1, 0);
  b.AddLine(2, {{1040, 2040}, {1060, 2040}, {1060, 2060}, {1040, 2060}, {1040, 2040}}, 2, 1);
  b.AddLine(3, {{1200, 2000}, {1300, 2000}});
  b.AddLine(4, {{1200, 2100}, {1300, 2150}, {1350, 2100}});
  b.Lines.back().Atributy = lnNetopologicka;
  b.AddLine(5, {{1400, 2000}, {1500, 2000}});
  b.LinkLines();
  b.AddArea(10, 1, {1010, 2010}, 9600, 0, true);
  b.AddArea(11, 3, {1050, 2050}, 400, 1);
  b.AddPoint(4, {1050, 2010}, 0.5);
  b.AddPoint(5, {2000000, 0});
  b.AddPoint(6, {2000000.5, 2000});
  b.AddText(7, {1020, 2030}, "Hora", 30);
  b.AddText(8, {1030, 2030}, "\xA6\x61\x62\x6B\x61"); // "Žabka" in code page 852
  b.Info = "SOURADNYSYSTEM=JTSK\r\nOPSANYOBDELNIKBLOKU=1000 2000 1500 2200\r\nCODEPAGE=852\r\n";
  return b;
}

} // namespace kuv::testing
