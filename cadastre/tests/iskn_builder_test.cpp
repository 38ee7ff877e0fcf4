// The parcel model read from cadastre exchange files, checked against GDAL's VFK driver on the
// same files: boundary lines, part areas, parcel values, title deeds, owners and persons.
#include "cadastre/iskn_builder.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "exchange/tests/cad_test_support.h"
#include "exchange/tmp_texts.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kuv {

// (The protocol keeper of the test world is implemented by the ISLH import test.)

namespace {

using cadtest::TOgrFeature;
using cadtest::TOgrXY;

std::string isknSample(const std::string& name) {
  return std::string(KUV_TEST_DATA) + "/vfk/" + name;
}

// One layer of GDAL's reading of the file, its database beside it in the folder.
std::vector<TOgrFeature> isknGdalLayer(const std::string& path, const std::string& layer) {
  // The database goes to the path with ".db" added, and the overwrite option makes the driver
  // build it anew instead of taking one left by an earlier call. The path stands in single quotes
  // for the shell, so it must hold no single quote itself. Error output is dropped and only what
  // ogrinfo prints is parsed.
  return cadtest::OgrFeaturesOfCommand("OGR_VFK_DB_OVERWRITE=YES OGR_VFK_DB_NAME='" + path +
                                       ".db' ogrinfo -ro -q '" + path + "' " + layer +
                                       " 2>/dev/null");
}

// A null line gives an empty list, so callers can pass the result of a failed cast. Elements that
// are not 2D coordinates are passed over.
std::vector<TOgrXY> isknVertices(TPolyElement* poly) {
  std::vector<TOgrXY> out;
  for (int i = 0; poly && i < poly->Count(); ++i)
    if (auto* c = As<T2DCoordinate>(poly->At(i))) out.push_back({c->GetX(), c->GetY()});
  return out;
}

// Compares vertex by vertex, forwards and then backwards, since the two readers need not draw a
// boundary in the same direction. The counts must agree, so an extra vertex on a straight edge
// makes the lines differ. The tolerance is 1 mm per vertex; two empty lists count as equal.
bool isknSameLine(const std::vector<TOgrXY>& a, const std::vector<TOgrXY>& b) {
  if (a.size() != b.size()) return false;
  auto same = [&](bool reversed) {
    for (size_t i = 0; i < a.size(); ++i) {
      // Backwards, vertex i is paired with the one as far from the end: with four vertices, 0 goes
      // with 3 and 1 with 2.
      const TOgrXY& q = b[reversed ? b.size() - 1 - i : i];
      if (std::hypot(a[i].X - q.X, a[i].Y - q.Y) > 0.001) return false;
    }
    return true;
  };
  return same(false) || same(true);
}

// The vertices of an area's ring, also of one chained from boundary lines.
std::vector<TOgrXY> isknRingVertices(TPolyElement* ring) {
  std::vector<TOgrXY> out;
  for (int i = 0; ring && i < ring->GetCoordsCount(); ++i)
    if (T2DCoordinate* c = ring->GetCoordElement(i)) out.push_back({c->GetX(), c->GetY()});
  return out;
}

// The same closed ring whatever its first vertex and direction: the vertices without the
// closing one, in cyclic order, within 1 mm.
bool isknSameRing(std::vector<TOgrXY> a, std::vector<TOgrXY> b) {
  auto near = [](TOgrXY p, TOgrXY q) { return std::hypot(p.X - q.X, p.Y - q.Y) <= 0.001; };
  // One reader may repeat the first vertex at the end and the other not. Dropping the repeat on
  // both sides lets a square given as five vertices match one given as four.
  for (auto* ring : {&a, &b})
    if (ring->size() > 1 && near(ring->front(), ring->back())) ring->pop_back();
  if (a.size() != b.size() || a.empty()) return false;
  const size_t n = a.size();
  // Tries each vertex of b as the start, in both directions. With n = 4, start = 1 and step = -1
  // the vertices of b are taken as 1, 0, 3, 2; adding n before the remainder keeps the unsigned
  // index from going below zero.
  for (size_t start = 0; start < n; ++start)
    for (int step : {1, -1}) {
      bool same = true;
      for (size_t i = 0; i < n && same; ++i)
        same = near(a[i], b[step > 0 ? (start + i) % n : (start + n - i) % n]);
      if (same) return true;
    }
  return false;
}

// Shoelace sum over consecutive vertices. The edge from the last vertex back to the first is not
// added, so the ring must repeat its first vertex at the end. The square (0,0), (0,20), (20,20),
// (20,0), (0,0) sums to -800 and gives 400; the absolute value makes the direction irrelevant.
// Fewer than two vertices give 0.
double isknRingArea(const std::vector<TOgrXY>& ring) {
  double twice = 0;
  for (size_t i = 0; i + 1 < ring.size(); ++i)
    twice += ring[i].X * ring[i + 1].Y - ring[i + 1].X * ring[i].Y;
  return std::fabs(twice) / 2;
}

// Fixture with an empty parcel model, owner and person lists and three layers, all placed under an
// entity named "Data". A test gets a file from Copy or Village, runs the import with Read, then
// looks at the layers, the tool's protocol or the parts gathered by Parts. A test reading several
// files calls Fresh before each, because Read fills the current model and does not empty it.
class IsknBuilderTest : public cadtest::CadImportTest {
protected:
  void SetUp() override {
    // The base class comes first: the world that takes the "Data" entity below is used as soon as
    // it returns.
    cadtest::CadImportTest::SetUp();
    RegisterCadastreClasses();
    data = new TOwnerEntity;
    data->SetName("Data");
    world->GetObjectModel()->AddElement(data);
    model = new Tgis_ParcelModel;
    majitele = new Tgis_Majitele;
    lide = new Tgis_People;
    arePar = new TAreaCollection;
    arePar->SetName("ARE_PAR");
    linPar = new TPolyLineCollection;
    linPar->SetName("LIN_PAR");
    linParSlu = new TPolyLineCollection;
    linParSlu->SetName("LIN_PARSLU");
    for (TElement* e :
         std::initializer_list<TElement*>{model, majitele, lide, arePar, linPar, linParSlu})
      data->AddElement(e);
  }
  // The tool goes before the base class takes down its world, as it was given pointers to the
  // model and layers there. Deleting null is harmless when a test never called Read.
  void TearDown() override {
    delete tool;
    cadtest::CadImportTest::TearDown();
  }
  // A new world and model for the next file of a test.
  void Fresh() {
    // Without a tool nothing has been read yet, so the world from SetUp is still unused and is
    // kept. This lets a loop call Fresh in its first round too.
    if (!tool) return;
    TearDown();
    // TearDown deletes the tool but leaves the pointer set; without this line the next Read would
    // delete it a second time.
    tool = nullptr;
    SetUp();
  }
  // Copies a file into the test's folder (GDAL writes its database beside it).
  std::string Copy(const std::string& from) {
    const std::string to = (folder / std::filesystem::path(from).filename()).string();
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    return to;
  }
  // Runs one import without its dialog. The tool stays alive afterwards so that a test can read
  // its error, counters and protocol; the next Read deletes it, which ends the life of anything
  // still referring into it.
  void Read(const std::string& path) {
    delete tool;
    tool = new TCreateParcelModelFromISKN;
    tool->SetParcelModel(model);
    tool->SetMajitele(majitele);
    tool->SetLide(lide);
    tool->SetARE_PAR(arePar);
    tool->SetLIN_PAR(linPar);
    tool->SetLIN_PARSLU(linParSlu);
    tool->FFileName = path;
    tool->FWithOutDialog = true;
    tool->FLin_ParcelaGroup = 1, tool->FLin_ParcelaColor = 1, tool->FLin_ParcelaSymbol = 1;
    tool->FLin_BudovaGroup = 3, tool->FLin_BudovaColor = 3, tool->FLin_BudovaSymbol = 1;
    tool->FAre_ParcelaColor = 14;
    tool->DoIt();
    ProcessMessages();
  }
  // Generates the village files in the test's folder and returns the path of the named one. The
  // script lies beside the data folder: the last "/data" and what follows is cut from the data
  // path and the script's name put there. A failing script is recorded as a test failure, but the
  // path is still returned.
  std::string Village(const char* name) {
    const std::string script =
        std::string(KUV_TEST_DATA).substr(0, std::string(KUV_TEST_DATA).rfind("/data")) +
        "/make_vfk_samples.py";
    const std::string command = "python3 '" + script + "' '" + folder.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return (folder / name).string();
  }
  // Every part of the model, by its parcel record's ID.
  std::map<std::string, Tgis_ParcelaCast*> Parts() {
    // Walks the model with an explicit stack instead of recursion. Parts are collected but not
    // entered, and geometries are skipped. Two parts with the same ID would share one entry, so
    // the size of the map counts distinct IDs. The keys are text and sort as text, "10" before
    // "2".
    std::map<std::string, Tgis_ParcelaCast*> parts;
    std::vector<TEntity*> stack{model};
    while (!stack.empty()) {
      TEntity* e = stack.back();
      stack.pop_back();
      for (int i = 0; i < e->Count(); ++i) {
        if (auto* part = As<Tgis_ParcelaCast>(e->At(i)))
          parts[part->FaID] = part;
        else if (auto* sub = As<TEntity>(e->At(i));
                 sub && !sub->Is<TGeometry>() && !sub->Is<Tgis_ParcelaCast>())
          stack.push_back(sub);
      }
    }
    return parts;
  }

  // The entity named "Data", parent of the model, the lists and the layers below.
  TOwnerEntity* data = nullptr;
  Tgis_ParcelModel* model = nullptr;
  Tgis_Majitele* majitele = nullptr;
  Tgis_People* lide = nullptr;
  TAreaCollection* arePar = nullptr;
  TPolyLineCollection* linPar = nullptr;
  TPolyLineCollection* linParSlu = nullptr;
  // Null until the first Read; deleted by the fixture itself in Read and TearDown.
  TCreateParcelModelFromISKN* tool = nullptr;
};

TEST_F(IsknBuilderTest, VillageSampleBoundaryLinesAndPartsEqualGdalsReading) {
  if (!cadtest::HaveOgrinfo()) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  for (const char* name : {"bylany.vfk", "village_iso.vfk"}) {
    Fresh();
    const std::string path =
        std::string(name) == "bylany.vfk" ? Copy(isknSample(name)) : Village(name);
    SCOPED_TRACE(name);
    Read(path);
    ASSERT_EQ(tool->GetError(), 0);
    // Boundary lines: every straight one of GDAL's is one of ours, point for point; an arc has
    // the same ends and its vertices on the circle through GDAL's.
    std::vector<std::vector<TOgrXY>> ours;
    // Imported lines are spread over two layers, and GDAL's single SBP layer has to be compared
    // with both together.
    for (TEntity* layer : {static_cast<TEntity*>(linPar), static_cast<TEntity*>(linParSlu)})
      for (int i = 0; i < layer->Count(); ++i)
        if (auto* f = As<TGeometryElement>(layer->At(i)))
          ours.push_back(isknVertices(As<TPolyElement>(f->GetGeometry())));
    size_t lines = 0, arcsMade = 0;
    for (const TOgrFeature& sbp : isknGdalLayer(path, "SBP")) {
      if (sbp.Parts.size() != 1) continue;
      ++lines;
      const auto& line = sbp.Parts[0];
      // (GDAL 3.6 may give a boundary-point line the attributes of another: an arc is told by
      // its stroked vertices, more than any straight boundary of these files has.)
      const bool arc = line.size() > 5;
      if (!arc) {
        // Only the presence of GDAL's line among ours is tested here; that we have no lines beyond
        // those is left to the count after the loop.
        EXPECT_TRUE(std::any_of(ours.begin(), ours.end(),
                                [&](const auto& o) { return isknSameLine(o, line); }))
            << "SBP line " << lines;
        continue;
      }
      // The circle through GDAL's ends and middle vertex.
      const TOgrXY p0 = line.front(), p1 = line[line.size() / 2], p2 = line.back();
      // With a = p1 - p0 and b = p2 - p1, the centre seen from p1 is the vector u for which u·a =
      // -|a|²/2 and u·b = |b|²/2, the two perpendicular bisectors. Cramer's rule solves the pair,
      // with d as determinant; d is 0 for collinear points. For (10,0), (0,10), (-10,0): d = 200,
      // ma = -100, mb = 100, u = (0,-10), so the centre is (0,0).
      const double ax = p1.X - p0.X, ay = p1.Y - p0.Y, bx = p2.X - p1.X, by = p2.Y - p1.Y;
      const double d = ax * by - ay * bx;
      const double ma = (ax * (p0.X - p1.X) + ay * (p0.Y - p1.Y)) / 2;
      const double mb = (bx * (p2.X - p1.X) + by * (p2.Y - p1.Y)) / 2;
      const TOgrXY c{p1.X + (ma * by - mb * ay) / d, p1.Y + (ax * mb - bx * ma) / d};
      const double r = std::hypot(p2.X - c.X, p2.Y - c.Y);
      for (const auto& o : ours) {
        auto near = [](TOgrXY a, TOgrXY b) { return std::hypot(a.X - b.X, a.Y - b.Y) < 0.001; };
        // A candidate needs the arc's two ends, in either order, and at least three vertices, so a
        // straight boundary between the same two points is not taken for the arc.
        if (o.size() < 3 || !((near(o.front(), p0) && near(o.back(), p2)) ||
                              (near(o.front(), p2) && near(o.back(), p0))))
          continue;
        ++arcsMade;
        for (const TOgrXY& v : o) EXPECT_NEAR(std::hypot(v.X - c.X, v.Y - c.Y), r, 0.001);
      }
    }
    // In bylany.vfk GDAL reports one line more than we make, the arc that is refused; in the
    // generated village the counts agree. Together with the search above this rules out surplus
    // lines.
    EXPECT_EQ(ours.size() + (std::string(name) == "bylany.vfk" ? 1u : 0u), lines);
    EXPECT_EQ(arcsMade, std::string(name) == "bylany.vfk" ? 0u : 1u);
    // Parts' areas: each GDAL parcel polygon's area is that of its part's area.
    auto parts = Parts();
    const auto gdalParcels = isknGdalLayer(path, "PAR");
    ASSERT_FALSE(gdalParcels.empty());
    for (const TOgrFeature& par : gdalParcels) {
      const std::string id = par.Fields.at("ID");
      ASSERT_TRUE(parts.count(id)) << id;
      double gdalArea = 0;
      // The first ring is the outline and adds its area, the following ones are holes and subtract
      // theirs.
      for (size_t r = 0; r < par.Parts.size(); ++r)
        gdalArea += (r == 0 ? 1 : -1) * isknRingArea(par.Parts[r]);
      auto* area = As<TAreaElement>(parts[id]->GetGeometry());
      if (std::string(name) == "bylany.vfk") {
        // Its one arc is refused, so the parcel has no closed outline.
        EXPECT_EQ(area, nullptr);
        continue;
      }
      ASSERT_NE(area, nullptr) << id;
      // Arc vertices need not coincide between the two readers, so areas may differ slightly: a
      // parcel of 400 is allowed 0.4 + 0.01.
      EXPECT_NEAR(area->GetArea(), gdalArea, gdalArea * 1e-3 + 0.01) << id;
      // A part of straight edges has GDAL's vertices, ring by ring, within 1 mm.
      const bool straight = std::all_of(par.Parts.begin(), par.Parts.end(),
                                        [](const auto& ring) { return ring.size() <= 6; });
      if (!straight) continue;
      // Our rings are listed in GDAL's order, outline first and then holes, because they are
      // compared by index below. A different order of holes would fail even with equal shapes.
      std::vector<std::vector<TOgrXY>> rings{isknRingVertices(area)};
      for (int h = 0; area->GetHoles() && h < area->GetHoles()->Count(); ++h)
        rings.push_back(isknRingVertices(As<TPolyElement>(area->GetHoles()->At(h))));
      ASSERT_EQ(rings.size(), par.Parts.size()) << id;
      for (size_t r = 0; r < rings.size(); ++r)
        EXPECT_TRUE(isknSameRing(rings[r], par.Parts[r])) << id << " ring " << r;
    }
  }
}

// A file of the village side by side many times (ids, parcel numbers and deed numbers counted on
// per copy) gives every copy the parts, links and areas of the first, moved by its offset: each
// enclave goes into the parcel around it in its own copy, each text and deed to its own parts.
TEST_F(IsknBuilderTest, EveryCopyOfAVillageGetsTheModelOfTheFirst) {
  // More copies than fit in one row, so copies 50 to 59 start a second row and the offset in Y is
  // exercised as well.
  constexpr int copies = 60, perRow = 50; // as the generator lays them out
  const std::string script =
      std::string(KUV_TEST_DATA).substr(0, std::string(KUV_TEST_DATA).rfind("/data")) +
      "/make_vfk_samples.py";
  const std::string path = (folder / "villages.vfk").string();
  ASSERT_EQ(std::system(
                ("python3 '" + script + "' --copies " + std::to_string(copies) + " '" + path + "'")
                    .c_str()),
            0);
  Read(path);
  ASSERT_EQ(tool->GetError(), 0);
  // What a part is, relative to its copy: its id, number, links and area rings moved back.
  auto relative = [](Tgis_ParcelaCast* part, int k) {
    // The division k / perRow is between integers on purpose and gives the row. Copy 52 stands in
    // column 2 of row 1: dx = 800, dy = 300. Both are added to the coordinates below, which undoes
    // the shift of the copy.
    const double dx = (k % perRow) * 400.0, dy = (k / perRow) * 300.0;
    std::ostringstream out;
    const int32_t number = part->GetPARCIS();
    // Takes out what the copy number added: 1000 per copy in record ids, 10 in parcel numbers, 1
    // in deed numbers. Id 3005 in copy 3 becomes 5. Negative parcel numbers grow away from zero,
    // so theirs is added back: -35 in copy 3 becomes -5.
    out << std::stol(part->FaID) - k * 1000 << " "
        << (number < 0 ? number + 10 * k : number - 10 * k) << "/" << part->GetPARPOD() << " LV "
        << part->GetLV() - k << " share " << part->FSuperID << " PUPFL " << part->GetPUPFL()
        << " deed " << std::stol(part->FTEL_ID) - k * 1000;
    auto* area = As<TAreaElement>(part->GetGeometry());
    // Without an area the list holds a single null, which yields no vertices, and the text gets a
    // bare separator. A part that lost its area in one copy therefore still shows up as a
    // difference.
    std::vector<TPolyElement*> rings{area};
    for (int h = 0; area && area->GetHoles() && h < area->GetHoles()->Count(); ++h)
      rings.push_back(As<TPolyElement>(area->GetHoles()->At(h)));
    for (TPolyElement* ring : rings) {
      // In mm, from its least vertex on (where a ring starts may differ from copy to copy).
      std::vector<std::pair<long, long>> mm;
      // Rounding to whole millimetres removes the floating-point noise of the large coordinates,
      // so that the texts can be compared for equality.
      for (const TOgrXY& v : isknRingVertices(ring))
        mm.emplace_back(std::lround((v.X + dx) * 1000), std::lround((v.Y + dy) * 1000));
      std::rotate(mm.begin(), std::min_element(mm.begin(), mm.end()), mm.end());
      out << " |";
      for (const auto& [x, y] : mm) out << " " << x << "," << y;
    }
    return out.str();
  };
  // Sets, because the order in which parts arrive differs with the text order of their ids. Equal
  // descriptions would merge, which is why the first copy is checked to hold seven distinct ones.
  std::vector<std::set<std::string>> byCopy(copies);
  size_t parts = 0;
  for (const auto& [id, part] : Parts()) {
    // The thousands of the id give the copy: 52003 belongs to copy 52. This relies on ids within
    // one village staying below 1000.
    const int k = std::stoi(id) / 1000;
    ASSERT_LT(k, copies) << id;
    byCopy[static_cast<size_t>(k)].insert(relative(part, k));
    ++parts;
  }
  EXPECT_EQ(parts, 7u * copies);
  EXPECT_EQ(arePar->Count(), 7 * copies);
  ASSERT_EQ(byCopy[0].size(), 7u);
  for (int k = 1; k < copies; ++k) EXPECT_EQ(byCopy[static_cast<size_t>(k)], byCopy[0]) << k;
  EXPECT_EQ(tool->FTXNopar, 0);
}

TEST_F(IsknBuilderTest, RunawayArcMakesNoLineAndOneProtocolLine) {
  Read(Copy(isknSample("bylany.vfk")));
  int named = 0;
  for (const std::string& line : tool->GetProtocol())
    if (line.find("156057708") != std::string::npos) ++named;
  // Exactly one protocol line may name the refused boundary: none would hide the omission, several
  // would mean it is reported repeatedly.
  EXPECT_EQ(named, 1);
  for (int i = 0; i < linPar->Count(); ++i) {
    auto* f = As<TGeometryElement>(linPar->At(i));
    auto* poly = As<TPolyElement>(f ? f->GetGeometry() : nullptr);
    ASSERT_NE(poly, nullptr);
    EXPECT_LT(poly->GetLength(), 1000) << "line " << i;
  }
}

TEST_F(IsknBuilderTest, ParcelValuesOwnersAndPersonsAsGdalDecodesThem) {
  // Without ogrinfo the test still runs: the fixed values and the comparison of the two village
  // files need no GDAL, and just the last part is left out.
  const bool gdal = cadtest::HaveOgrinfo();
  std::map<std::string, std::string> first;
  for (const char* name : {"village_iso.vfk", "village_1250.vfk"}) {
    SCOPED_TRACE(name);
    Fresh();
    const std::string path = Village(name);
    Read(path);
    ASSERT_EQ(tool->GetError(), 0);
    auto parts = Parts();
    ASSERT_EQ(parts.size(), 7u);
    std::string summary;
    for (auto& [id, part] : parts) {
      Tgis_Parcela* parcela = part->GetParcela();
      ASSERT_NE(parcela, nullptr);
      summary += id + ":" + part->GetPropertyStringByName("ParName") +
                 " V=" + part->GetPropertyStringByName("Vymera") +
                 " K=" + parcela->GetPropertyStringByName("Kultura") +
                 " PK=" + part->GetPropertyStringByName("PK") +
                 " GP=" + part->GetPropertyStringByName("GP") +
                 " LV=" + part->GetPropertyStringByName("LV") +
                 " PUPFL=" + part->GetPropertyStringByName("PUPFL") +
                 " SuperID=" + std::to_string(part->FSuperID) + "\n";
    }
    std::string people;
    // Persons are written in list order, so the two files must agree in order as well as in
    // content. The same holds for the owners below.
    for (int i = 0; i < lide->Count(); ++i)
      if (auto* p = As<Tgis_Person>(lide->At(i)))
        people += p->FaID + ":" + p->FOPSUB_TYPE + ":" + p->GetJmeno_Full() + ":" +
                  p->GetAdresa_Full() + "\n";
    std::string owners;
    for (int i = 0; i < majitele->Count(); ++i)
      if (auto* m = As<Tgis_Majitel>(majitele->At(i)))
        owners += m->GetName() + " parts " + std::to_string(m->Count()) + "\n";
    // The deed's owner record: 30 then 92 takes the 92 record's share; protection mark 26 only.
    struct TPartCase {
      const char* id;
      int32_t superID, lv;
      bool pupfl, pk, gp;
    } partCases[] = {{"1", 2, 10, true, false, false},
                     {"2", 2, 10, false, true, false},
                     {"3", 3, 20, false, false, false},
                     {"5", 4, 5, false, false, false},
                     {"7", 4, 5, false, false, true}};
    for (const TPartCase& c : partCases) {
      // A missing id throws here and fails the test at once, so no null part is read afterwards.
      Tgis_ParcelaCast* part = parts.at(c.id);
      EXPECT_EQ(part->FSuperID, c.superID) << c.id;
      EXPECT_EQ(part->GetLV(), c.lv) << c.id;
      EXPECT_EQ(part->GetPUPFL(), c.pupfl) << c.id;
      EXPECT_EQ(part->GetPK(), c.pk) << c.id;
      EXPECT_EQ(part->FGP, c.gp) << c.id;
    }
    // The first file's texts are kept as the reference and the second file must reproduce them
    // exactly, names and addresses included.
    if (first.empty()) {
      first = {{"parts", summary}, {"people", people}, {"owners", owners}};
    } else {
      EXPECT_EQ(summary, first["parts"]);
      EXPECT_EQ(people, first["people"]);
      EXPECT_EQ(owners, first["owners"]);
    }
    if (!gdal) continue;
    for (const TOgrFeature& par : isknGdalLayer(path, "PAR")) {
      Tgis_ParcelaCast* part = parts.at(par.Fields.at("ID"));
      const int number = std::stoi(par.Fields.at("KMENOVE_CISLO_PAR"));
      const bool building =
          par.Fields.count("DRUH_CISLOVANI_PAR") && par.Fields.at("DRUH_CISLOVANI_PAR") == "1";
      // Parcels with numbering kind "1" carry their number negated in the model: 35 is expected as
      // "-35". A missing column counts as the ordinary kind.
      EXPECT_EQ(part->GetParcela()->GetPropertyStringByName("PARCIS"),
                std::to_string(building ? -number : number));
      // The file's area is divided by 10000, as from square metres to hectares: 1250 in the file
      // is 0.125 in the model.
      EXPECT_NEAR(part->GetVymera(), std::stod(par.Fields.at("VYMERA_PARCELY")) / 10000, 1e-9);
      EXPECT_EQ(part->GetParcela()->FKultura, std::stoi(par.Fields.at("DRUPOZ_KOD")));
      // One code drives two marks: "6" must set FGP and "4" a nonzero FPKCIS. Both are checked in
      // both directions, so any other or missing code must leave them unset.
      const std::string zdpaze = par.Fields.count("ZDPAZE_KOD") ? par.Fields.at("ZDPAZE_KOD") : "";
      EXPECT_EQ(part->FGP, zdpaze == "6");
      EXPECT_EQ(part->FPKCIS != 0, zdpaze == "4");
    }
    for (const TOgrFeature& o : isknGdalLayer(path, "OPSUB")) {
      const std::string id = o.Fields.at("ID");
      Tgis_Person* person = nullptr;
      for (int i = 0; i < lide->Count() && !person; ++i)
        if (auto* p = As<Tgis_Person>(lide->At(i)); p && p->FaID == id) person = p;
      ASSERT_NE(person, nullptr) << id;
      // Each column is paired with a pointer to the member that should hold it. A column GDAL does
      // not report must be an empty string in the model.
      for (auto [column, value] :
           {std::pair{"JMENO", &person->FJMENO}, std::pair{"PRIJMENI", &person->FPRIJMENI},
            std::pair{"NAZEV", &person->FNAZEV}, std::pair{"OBEC", &person->FOBEC}})
        EXPECT_EQ(*value, o.Fields.count(column) ? o.Fields.at(column) : "") << id << column;
    }
  }
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

// Runs each malformed input through the whole import in a fresh world. Errors that stop the import
// are looked for in the message box, those that only skip data in the protocol.
TEST_F(IsknBuilderTest, BrokenFilesGiveClearMessagesAndNeverHang) {
  std::string wideColumns, wideValues;
  // Each piece begins with its own semicolon, so the texts can follow the block name directly:
  // 20000 columns in the header and as many values in the one data row.
  for (int i = 0; i < 20000; ++i) {
    wideColumns += ";C" + std::to_string(i) + " N10";
    wideValues += ";" + std::to_string(i);
  }
  std::string bylany;
  {
    // Binary mode keeps the line ends and bytes as they are, so the cut case below ends after
    // exactly 9000 bytes of the file.
    std::ifstream in(isknSample("bylany.vfk"), std::ios::binary);
    bylany.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Three points 5 apart in both coordinates, hence exactly on one line, joined in order 1, 2, 3
  // into boundary 77. No circle passes through them, so the import must drop the boundary and say
  // so.
  const std::string collinear =
      "&BSOBR;ID N30;SOURADNICE_Y N10.2;SOURADNICE_X N10.2;KODCHB_KOD N2\r\n"
      "&DSOBR;1;700000.00;1100000.00;3\r\n&DSOBR;2;700005.00;1100005.00;3\r\n"
      "&DSOBR;3;700010.00;1100010.00;3\r\n"
      "&BSBP;ID N30;BP_ID N30;PORADOVE_CISLO_BODU N38;HP_ID N30;PARAMETRY_SPOJENI T100\r\n"
      "&DSBP;11;1;1;77;\"16\"\r\n&DSBP;12;2;2;77;\"16\"\r\n&DSBP;13;3;3;77;\"16\"\r\n";
  // A nonzero error means the message is sought in the last message box, zero that it is sought in
  // the protocol. With an empty message the error code alone is checked.
  struct TCase {
    const char* name;
    std::string bytes;
    int error;
    const char* message; // the start of the message box, or of a protocol line
  } cases[] = {
      {"empty", "", 1, "soubor je prázdný"},
      {"garbage",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0 binary",
                   18),
       1, "žádný řádek nezačíná značkou"},
      {"cut", bylany.substr(0, 9000), 0, ""},
      {"wide", "&BPAR" + wideColumns + "\r\n&DPAR" + wideValues + "\r\n", 0, ""},
      {"data before columns", "&DPAR;1;2;3\r\n&BPAR;ID N30\r\n", 0,
       "data bloku &DPAR předcházejí řádek s jeho sloupci; vynechána"},
      {"collinear arc", collinear, 0,
       "hranice 77 vynechána, oblouk nelze vytvořit: tři body leží na jedné"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    const std::string path = (folder / (std::string(c.name) + ".vfk")).string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before Read opens it.
    std::ofstream(path, std::ios::binary) << c.bytes;
    Read(path);
    EXPECT_EQ(tool->GetError(), c.error);
    if (c.error) {
      const std::vector<std::string> shown = ui.Texts();
      ASSERT_FALSE(shown.empty());
      EXPECT_NE(shown.back().find(c.message), std::string::npos) << shown.back();
    } else if (*c.message) {
      // One matching line is enough, as other protocol lines may stand around it. In these cases
      // the skipped data must also have left no boundary line behind.
      bool found = false;
      for (const std::string& line : tool->GetProtocol())
        found = found || line.find(c.message) != std::string::npos;
      EXPECT_TRUE(found);
      EXPECT_EQ(linPar->Count(), 0);
    }
  }
}

} // namespace
} // namespace kuv
