// Line symbols drawn along polylines through a recording device: the pattern carried over
// vertices, the three ways of cutting an element, offsets, three-part chains with clipping,
// colours, simplification and glyph cuts.
#include "drawing/device.h"
#include "drawing/page.h"
#include "drawing/register_classes.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "symbology/color_palette.h"
#include "symbology/line_symbols.h"
#include "symbology/offset_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kuv {
namespace {

constexpr TColor kLineColour = 0x0000FF, kPageColour = 0xFFFFFF;

// Ten pixels a metre; the symbol scale is the test's. Records every line
// drawn (as text) with its pen, and every polyline.
class TRecordingDevice : public TDevice {
public:
  explicit TRecordingDevice(double virtualScale = 1000) {
    FPage->SetRect(0, 0, 2000, 2000);
    FPage->SetResolution(1000, 1000);
    FPage->SetColor(kPageColour);
    FProjection->ChangeProjection({100, 100}, 100, FPage);
    FProjection->SetVirtualScale(virtualScale);
  }
  TPen* GetPen() override { return &pen; }
  void SetPen(const TPen& value) override { pen = value; }
  void MoveTo(double X, double Y) override { at = {X, Y}; }
  void LineTo(double X, double Y) override {
    if (failAfter >= 0 && static_cast<int>(lines.size()) >= failAfter)
      throw std::runtime_error("device failure");
    lines.push_back(segment(at, {X, Y}));
    segments.push_back({at, {X, Y}});
    pens.push_back(pen);
    at = {X, Y};
  }
  void Polyline(TEntity* Entita) override {
    polylines.push_back(VrcholyEntity(Entita));
    pens.push_back(pen);
  }

  static std::string point(TDoubleCoord p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%g,%g)", std::round(p.X * 1e6) / 1e6 + 0.0,
                  std::round(p.Y * 1e6) / 1e6 + 0.0);
    return text;
  }
  static std::string segment(TDoubleCoord a, TDoubleCoord b) { return point(a) + "-" + point(b); }
  std::string drawn() const {
    std::string text;
    for (const std::string& s : lines) text += (text.empty() ? "" : " ") + s;
    return text;
  }

  TPen pen;
  TDoubleCoord at;
  std::vector<std::string> lines;
  std::vector<std::pair<TDoubleCoord, TDoubleCoord>> segments;
  std::vector<TPen> pens;
  std::vector<std::vector<TDoubleCoord>> polylines;
  int failAfter = -1;
};

TLinZnacka* dash(double velikost, double vzdalenost, uint16_t status = 75, double uhel = 0) {
  auto* Z = new TLinZnacka;
  Z->NastavVelikostVm(velikost);
  Z->NastavVzdalenost(vzdalenost);
  Z->NastavUhel(uhel);
  Z->Status = status;
  Z->VyrobDefinici();
  return Z;
}

TRetezovaZnacka* chain(std::vector<TLinZnacka*> list, uint16_t status = 4) {
  auto* R = new TRetezovaZnacka;
  R->Status = status;
  for (TLinZnacka* e : list) R->PridejZnacku(e);
  return R;
}

TLiniovaZnacka* symbol(TRetezovaZnacka* R) {
  auto* Z = new TLiniovaZnacka;
  Z->PridejZnacku(R);
  return Z;
}

class LineSymbolDrawingTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterDrawingClasses();
    ResetColorPalette();
    device = new TRecordingDevice;
  }
  void TearDown() override {
    delete device;
    for (TPolyLineElement* l : lines) delete l;
  }

  TPolyLineElement* line(const std::vector<TDoubleCoord>& points) {
    auto* l = new TPolyLineElement;
    for (const TDoubleCoord& p : points) l->AddXY(p.X, p.Y);
    lines.push_back(l);
    return l;
  }
  std::string draw(TLiniovaZnacka* Z, TPolyLineElement* l, bool clip = false,
                   TDoubleRect window = {}) {
    device->lines.clear();
    device->segments.clear();
    Z->ZobrazLinii(device, kLineColour, l, clip, window);
    return device->drawn();
  }
  std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  TRecordingDevice* device = nullptr;
  std::vector<TPolyLineElement*> lines;
};

TEST_F(LineSymbolDrawingTest, PatternRunsOnOverVerticesAndCutsByFlags) {
  const std::vector<TDoubleCoord> straight{{0, 0}, {25, 0}};
  const std::vector<TDoubleCoord> corner{{0, 0}, {13, 0}, {13, 10}};
  const struct {
    const char* what;
    std::vector<TDoubleCoord> points;
    uint16_t status;
    const char* expected;
  } cases[] = {
      {"straight", straight, 75, "(0,0)-(5,0) (10,0)-(15,0) (20,0)-(25,0)"},
      // Bent round the corner; the first part of the last cut is drawn
      // because the dash has "KRESLITZBYTEK".
      {"default flags", corner, 75, "(0,0)-(5,0) (10,0)-(13,0) (13,0)-(13,2) (13,7)-(13,10)"},
      {"bent, no rest on the last segment", corner, lzLamatZnacku,
       "(0,0)-(5,0) (10,0)-(13,0) (13,0)-(13,2)"},
      // Drawn whole across the vertex; the next segment starts after the
      // overrun and the gap.
      {"drawn across", corner, lzKreslitPosledni, "(0,0)-(5,0) (10,0)-(15,0) (13,7)-(13,12)"},
      {"moved whole to the next segment", corner, 0, "(0,0)-(5,0) (13,0)-(13,5)"},
  };
  for (const auto& c : cases) {
    TLiniovaZnacka* Z = symbol(chain({dash(5, 5, c.status)}));
    EXPECT_EQ(draw(Z, line(c.points)), c.expected) << c.what;
    delete Z;
  }
}

TEST_F(LineSymbolDrawingTest, GapBackwardsAndPatternOfTwoElements) {
  // The gap after a dash with "LOMBOD1" runs back along the segment.
  TLiniovaZnacka* Z = symbol(chain({dash(5, 2, 75 | lzLomBod1), dash(1, 4)}));
  EXPECT_EQ(draw(Z, line({{0, 0}, {14, 0}})), "(0,0)-(5,0) (3,0)-(4,0) (8,0)-(10,0)");
  delete Z;
}

TEST_F(LineSymbolDrawingTest, OffsetOfTwoMillimetresIsTenMetresAtOneToFiveThousand) {
  delete device;
  device = new TRecordingDevice(5000);
  const std::string file = ::testing::TempDir() + "offset.txt";
  const struct {
    const char* side;
    const char* expected;
  } cases[] = {
      {"", "(0,10)-(30,10) (50,10)-(80,10) (90,20)-(90,50) (90,70)-(90,100)"},
      {"STRANA=P", "(0,-10)-(30,-10) (50,-10)-(80,-10) (100,-10)-(110,-10) (110,-10)-(110,10) "
                   "(110,30)-(110,60) (110,80)-(110,100)"},
  };
  for (const auto& c : cases) {
    std::string text = "[LINIOVAZNACKA]\nKOD=1001\n[RETEZ]\nVZDALENOST=2\n" + std::string(c.side) +
                       "\n[CLANEK]\nVELIKOST=6\nVZDALENOST=4\n[END]\n[END]\n[END]\n";
    writeFile("offset.txt", text);
    TLinioveZnacky* library = TLinioveZnacky::CreateAll(file);
    library->Device = device;
    TLiniovaZnacka* Z = library->VratZnackuDleKodu(1001);
    ASSERT_NE(Z, nullptr);
    EXPECT_EQ(draw(Z, line({{0, 0}, {100, 0}, {100, 100}})), c.expected) << c.side;
    // The pen: 1 mm at 1:5000 is 5 m, 50 pixels; the line's own colour.
    ASSERT_FALSE(device->pens.empty());
    EXPECT_EQ(device->pens.back().Width, 50);
    EXPECT_EQ(device->pens.back().Color, kLineColour);
    delete library;
  }
}

TEST_F(LineSymbolDrawingTest, DashAcrossTheLineAdvancesByItsLength) {
  // 2 mm at 90 degrees at 1:5000: 10 m across the line, 10 m along it.
  delete device;
  device = new TRecordingDevice(5000);
  const std::string file = writeFile("across.txt", "[LINIOVAZNACKA]\nKOD=1001\n[RETEZ]\n[CLANEK]\n"
                                                   "VELIKOST=2\nUHEL=90\n[END]\n[END]\n[END]\n");
  TLinioveZnacky* library = TLinioveZnacky::CreateAll(file);
  library->Device = device;
  TLiniovaZnacka* Z = library->VratZnackuDleKodu(1001);
  ASSERT_NE(Z, nullptr);
  EXPECT_EQ(draw(Z, line({{0, 0}, {25, 0}})), "(0,0)-(0,10) (10,0)-(10,10) (20,0)-(20,5)");
  delete library;
}

TEST_F(LineSymbolDrawingTest, ThreePartChainWithClipping) {
  auto make = [] {
    // Start and end are ticks across the line, the pattern a 2/2 dash.
    return symbol(chain({dash(1, 0, 75, 90), dash(2, 2), dash(1, 0, 75, 90)}, lzLamatMezeru));
  };
  const std::vector<TDoubleCoord> points{{0, 0}, {10, 0}, {20, 0}, {30, 0}};
  const struct {
    const char* what;
    bool clip, showAll;
    const char* expected;
  } cases[] = {
      {"unclipped", false, false,
       "(0,0)-(0,1) (0,0)-(2,0) (4,0)-(6,0) (8,0)-(10,0) (12,0)-(14,0) (16,0)-(18,0) "
       "(20,0)-(22,0) (24,0)-(26,0) (28,0)-(30,0) (30,0)-(30,1)"},
      // Only the middle segment meets the window: the start element stands
      // at its first vertex; the last segment is off, so no end element.
      {"clipped", true, false, "(10,0)-(10,1) (12,0)-(14,0) (16,0)-(18,0)"},
      {"ShowAll draws everything", true, true,
       "(0,0)-(0,1) (0,0)-(2,0) (4,0)-(6,0) (8,0)-(10,0) (12,0)-(14,0) (16,0)-(18,0) "
       "(20,0)-(22,0) (24,0)-(26,0) (28,0)-(30,0) (30,0)-(30,1)"},
  };
  for (const auto& c : cases) {
    TLiniovaZnacka* Z = make();
    Z->ShowAll = c.showAll;
    std::vector<TLinZnacka*> before;
    for (TLinZnacka* e = Z->Znacky->Znacky; e; e = e->Dalsi) before.push_back(e);
    EXPECT_EQ(draw(Z, line(points), c.clip, {11, -1, 19, 1}), c.expected) << c.what;
    std::vector<TLinZnacka*> after;
    for (TLinZnacka* e = Z->Znacky->Znacky; e; e = e->Dalsi) after.push_back(e);
    EXPECT_EQ(after, before) << "the chain's list is restored";
    delete Z;
  }
  // A three-part chain of a single element draws nothing.
  TLiniovaZnacka* single = symbol(chain({dash(2, 2)}, lzLamatMezeru));
  EXPECT_EQ(draw(single, line(points)), "");
  delete single;
}

TEST_F(LineSymbolDrawingTest, ChainOrderColoursAndBackground) {
  const TColor code4 = ColorCodeToColor(4);
  const struct {
    const char* what;
    int32_t barva;
    bool byTrueColor;
    TColor pageColour, expected;
  } cases[] = {
      {"own colour code -1 keeps the line's", -1, false, kPageColour, kLineColour},
      {"colour code", 4, false, kPageColour, code4},
      {"colour code 0", 0, false, kPageColour, ColorCodeToColor(0)},
      {"direct colour", 4, true, kPageColour, 0x123456},
      {"erasing in the page colour", 4, true, kLineColour, kLineColour},
  };
  for (const auto& c : cases) {
    device->GetPage()->SetColor(c.pageColour);
    TRetezovaZnacka* R = chain({dash(5, 5)});
    R->Barva = c.barva;
    R->FByTrueColor = c.byTrueColor;
    R->FTrueColor = 0x123456;
    TLiniovaZnacka* Z = symbol(R);
    device->pens.clear();
    draw(Z, line({{0, 0}, {10, 0}}));
    ASSERT_FALSE(device->pens.empty()) << c.what;
    EXPECT_EQ(device->pens.back().Color, c.expected) << c.what;
    delete Z;
  }
  // Two chains: the one put in front last is drawn first.
  device->GetPage()->SetColor(kPageColour);
  TLiniovaZnacka* Z = symbol(chain({dash(1, 9)}));
  Z->PridejZnacku(chain({dash(2, 8, 75, 90)}));
  EXPECT_EQ(draw(Z, line({{0, 0}, {10, 0}})), "(0,0)-(0,2) (0,0)-(1,0)");
  delete Z;
}

TEST_F(LineSymbolDrawingTest, SmallChainsBecomeOnePolyline) {
  // Ten pixels a metre: an element below 0.3 m and a gap below 0.2 m are small.
  const struct {
    const char* what;
    double velikost, vzdalenost;
    bool showAll;
    int32_t zakladni;
    double sila;
    bool polyline;
    int32_t width;
  } cases[] = {
      {"small", 0.2, 0.1, false, 0, 0.5, true, 5},
      {"small, base code below 1000", 0.2, 0.1, false, 5, 0.5, true, 1},
      {"small, base code 1000", 0.2, 0.1, false, 1000, 2, true, 20},
      {"gap of 2 pixels", 0.2, 0.2, false, 0, 0.5, false, 5},
      {"element of 3 pixels", 0.3, 0.1, false, 0, 0.5, false, 5},
      {"ShowAll", 0.2, 0.1, true, 0, 0.5, false, 5},
  };
  for (const auto& c : cases) {
    TRetezovaZnacka* R = chain({dash(c.velikost, c.vzdalenost)});
    R->ZakladniZnacka = c.zakladni;
    R->Sila = c.sila;
    TLiniovaZnacka* Z = symbol(R);
    Z->ShowAll = c.showAll;
    device->polylines.clear();
    device->pens.clear();
    const std::string drawn = draw(Z, line({{0, 0}, {3, 0}, {3, 3}}));
    EXPECT_EQ(device->polylines.size(), c.polyline ? 1u : 0u) << c.what;
    EXPECT_EQ(drawn.empty(), c.polyline) << c.what;
    if (c.polyline) {
      ASSERT_EQ(device->polylines[0].size(), 3u);
      EXPECT_EQ(device->polylines[0][2].Y, 3);
    }
    ASSERT_FALSE(device->pens.empty());
    EXPECT_EQ(device->pens.back().Width, c.width) << c.what;
    delete Z;
  }
  // A chain without elements is its base line.
  TLiniovaZnacka* Z = symbol(chain({}));
  device->polylines.clear();
  draw(Z, line({{0, 0}, {3, 0}}));
  EXPECT_EQ(device->polylines.size(), 1u);
  delete Z;
}

TEST_F(LineSymbolDrawingTest, PatternBelowAPixelIsDrawnAsOneLineNotRepeated) {
  // The start and end ticks keep the chain from being simplified, while its
  // repeated element is far below a pixel: its 5e12 patterns on the segment
  // become one line instead of a drawing that never ends.
  TLiniovaZnacka* Z =
      symbol(chain({dash(1, 0, 75, 90), dash(1e-12, 1e-12), dash(1, 0, 75, 90)}, lzLamatMezeru));
  draw(Z, line({{0, 0}, {10, 0}}));
  // A dash below a millimetre is invisible and does not move the pen, so
  // the patterns advance by their gaps only, as drawn one by one they would.
  EXPECT_EQ(device->lines.size(), 3u);
  EXPECT_EQ(device->lines.front(), "(0,0)-(0,1)");
  EXPECT_EQ(device->lines.at(1), "(0,0)-(5,0)");
  EXPECT_EQ(device->lines.back(), "(10,0)-(10,1)");
  delete Z;
}

TEST_F(LineSymbolDrawingTest, ClippedLongSegmentDrawsOnlyPatternsNearTheWindow) {
  // A segment of 10^12 m with a 1/1 dash: only the first pattern and those
  // that can reach the window (grown by a pattern's reach of 3 m) are drawn;
  // the cut at the end follows the same bookkeeping.
  TLiniovaZnacka* Z = symbol(chain({dash(1, 1)}));
  const std::string drawn = draw(Z, line({{0, 0}, {1e12, 1}}), true, {500, -1, 510, 1});
  EXPECT_EQ(drawn.substr(0, 11), "(0,0)-(1,0)");
  EXPECT_LT(device->lines.size(), 20u);
  delete Z;
  Z = symbol(chain({dash(1, 1)}));
  EXPECT_EQ(draw(Z, line({{0, 0}, {1000, 0}}), true, {500, -1, 510, 1}),
            "(0,0)-(1,0) (498,0)-(499,0) (500,0)-(501,0) (502,0)-(503,0) (504,0)-(505,0) "
            "(506,0)-(507,0) (508,0)-(509,0) (510,0)-(511,0) (512,0)-(513,0)");
  delete Z;
}

TEST_F(LineSymbolDrawingTest, AbsurdOffsetsAndLengthsWithShowAllDrawOnlyWhatTheDeviceShows) {
  // The device shows the model square (0, 0)-(200, 200) on 2000 x 2000
  // pixels. The chains lie 10^12 or 10^15 m beside their lines, so that the
  // parallels run for up to 10^16 m; the work must follow what the device
  // shows, not those lengths.
  const double y0 = 100 - 1e15; // a parallel 10^15 m to the left runs along y = 100
  struct Case {
    const char* what;
    int32_t code;
    std::vector<TDoubleCoord> points;
    int dashesInView; // -1: the view shows one line along y = 100
  };
  const Case cases[] = {
      {"a parallel far off the view", 3001, {{50, 100}, {150, 100}, {150, 150}}, 0},
      {"a parallel through the view", 3002, {{-1000, y0}, {1000, y0}, {-1000, y0 - 100}}, 100},
      {"kilometre dashes with gaps running back",
       3003,
       {{-1000, y0}, {1000, y0}, {-1000, y0 - 100}},
       -1},
  };
  TLinioveZnacky* library =
      TLinioveZnacky::CreateAll(std::string(KUV_TEST_DATA) + "/linzn_absurd.txt");
  library->Device = device;
  device->failAfter = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLiniovaZnacka* Z = library->VratZnackuDleKodu(c.code);
    ASSERT_NE(Z, nullptr);
    Z->ShowAll = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(draw(Z, line(c.points)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    int dashes = 0;
    bool across = false;
    for (const auto& [a, b] : device->segments) {
      if (std::fabs(a.Y - 100) > 1 || std::fabs(b.Y - 100) > 1) continue;
      if (std::min(a.X, b.X) >= 0 && std::max(a.X, b.X) <= 200) ++dashes;
      if (std::min(a.X, b.X) <= 0 && std::max(a.X, b.X) >= 200) across = true;
    }
    if (c.dashesInView >= 0)
      EXPECT_EQ(dashes, c.dashesInView);
    else
      EXPECT_TRUE(across);
  }
  delete library;
}

TEST_F(LineSymbolDrawingTest, LineOfFewerThanTwoVerticesDrawsNothing) {
  TLiniovaZnacka* Z = symbol(chain({}));
  for (const auto& points : {std::vector<TDoubleCoord>{}, std::vector<TDoubleCoord>{{1, 1}}}) {
    device->polylines.clear();
    EXPECT_EQ(draw(Z, line(points)), "");
    EXPECT_TRUE(device->polylines.empty());
  }
  delete Z;
}

TEST_F(LineSymbolDrawingTest, FailureRestoresTheChainAndFreesTheParallel) {
  TRetezovaZnacka* R = chain({dash(1, 0, 75, 90), dash(2, 2), dash(1, 0, 75, 90)}, lzLamatMezeru);
  R->Vzdalenost = 1; // a parallel made for the drawing
  TLiniovaZnacka* Z = symbol(R);
  TLinZnacka* first = R->Znacky;
  device->failAfter = 2;
  EXPECT_THROW(draw(Z, line({{0, 0}, {10, 0}, {20, 0}})), std::runtime_error);
  EXPECT_EQ(R->Znacky, first);
  EXPECT_NE(first->Dalsi->Dalsi, nullptr) << "the end element is linked again";
  delete Z;
}

// A glyph whose outline is a drawn diagonal from (0, 0) to (4, 2) and a move
// back to the axis at (4, 0).
TPetrklicZn* glyph(uint16_t status) {
  auto* G = new TPetrklicZn;
  G->Status = status;
  G->NastavVelikostVm(4);
  const struct {
    double x, y;
    bool spoj;
  } points[] = {{0, 0, false}, {4, 2, true}, {4, 0, false}};
  TBodZnacky** tail = &G->Definice;
  for (const auto& p : points) {
    auto* b = new TBodZnacky;
    b->Sour = {p.x, p.y};
    b->Spoj = p.spoj;
    *tail = b;
    tail = &b->Dalsi;
  }
  return G;
}

std::string outline(const TBodZnacky* b) {
  std::string text;
  for (; b; b = b->Dalsi)
    text += (text.empty() ? "" : " ") + std::string(b->Spoj ? "L" : "M") +
            TRecordingDevice::point(b->Sour);
  return text;
}

TEST_F(LineSymbolDrawingTest, GlyphCutSplitsStrokesAndBevelsAtTheVertex) {
  const std::vector<TDoubleCoord> leftTurn{{0, 0}, {13, 0}, {13, 10}};
  const std::vector<TDoubleCoord> straight{{0, 0}, {13, 0}, {26, 0}};
  const struct {
    const char* what;
    uint16_t status;
    const std::vector<TDoubleCoord>* points;
    const char* left;
    const char* right;
  } cases[] = {
      {"square cut", 15 & ~lzKosyRez, &leftTurn, "M(0,0) L(2,1)", "M(0,1) L(2,2) M(2,0)"},
      {"straight on", 15, &straight, "M(0,0) L(2,1)", "M(0,1) L(2,2) M(2,0)"},
      // A left turn of 90 degrees: the cut leans back along the bisector by
      // the point's height; the outer ends stay square.
      {"bevel", 15, &leftTurn, "M(0,0) L(1,1)", "M(1,1) L(2,2) M(2,0)"},
  };
  for (const auto& c : cases) {
    TPetrklicZn* G = glyph(c.status);
    TLinZnacka *levy = nullptr, *pravy = nullptr;
    G->PrekrojZnacku(2, levy, pravy, lzRezVeZnacce, TRidiciLinie{c.points, 0});
    ASSERT_NE(levy, nullptr);
    ASSERT_NE(pravy, nullptr);
    EXPECT_EQ(outline(levy->Definice), c.left) << c.what;
    EXPECT_EQ(outline(pravy->Definice), c.right) << c.what;
    EXPECT_EQ(levy->Velikost, 2);
    EXPECT_EQ(pravy->Velikost, 2);
    EXPECT_EQ(levy->Dalsi, nullptr);
    delete levy;
    delete pravy;
    delete G;
  }
}

TEST_F(LineSymbolDrawingTest, GlyphDrawsItsOutlineOrOneStrokeWhenSimplified) {
  TPetrklicZn* G = glyph(15);
  G->NastavVzdalenost(1);
  TLiniovaZnacka* Z = symbol(chain({G}));
  EXPECT_EQ(draw(Z, line({{0, 0}, {5, 0}})), "(0,0)-(4,2)");
  // Simplified (below 3 pixels), a glyph is a straight stroke to its end.
  device->lines.clear();
  G->Generalizovat = true;
  G->OtocDefinici(0);
  TDoubleCoord end;
  G->Zobraz(device, {1, 1}, end);
  EXPECT_EQ(device->drawn(), "(1,1)-(5,1)");
  EXPECT_EQ(TRecordingDevice::point(end), "(5,1)");
  delete Z;
}

} // namespace
} // namespace kuv
