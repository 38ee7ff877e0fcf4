// Parcel groups rebuilt from the parts of the village of the cadastre exchange samples: the
// grouping keys (reference areas, category, SuperID, forest flags, named properties), the
// numbering (also by a property), the colour, the border lines and areas, the split of a group
// of separate areas, category 13 without ParZar, the geometry rebuilt alone, and the refusals
// that change nothing.
#include "cadastre/parcel_groups.h"
#include "cadastre/parcel_tools.h"

#include "cadastre/tests/village_fixture.h"
#include "exchange/dired_elements.h"
#include "geometry/composite_geometries.h"
#include "geometry/quad_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace kuv {
namespace {

using cadtest::VillageTest;

class ParcelGroupsTest : public VillageTest {
protected:
  void SetUp() override {
    VillageTest::SetUp();
    areSkp = new TAreaCollection;
    areSkp->SetName("ARE_SKP");
    linSkp = new TPolyLineCollection;
    linSkp->SetName("LIN_SKP");
    parts = new TAreaCollection;
    parts->SetName("ARE_PAR parts");
    data->AddElement(areSkp);
    data->AddElement(linSkp);
    data->AddElement(parts);
    for (int k = 0; k < model->Count(); ++k) {
      Tgis_KParcely* parcels = As<Tgis_Katastr>(model->At(k))->GetParcely();
      for (int i = 0; i < parcels->Count(); ++i) {
        auto* parcel = As<TEntity>(parcels->At(i));
        for (int c = 0; c < parcel->Count(); ++c)
          if (auto* part = As<Tgis_ParcelaCast>(parcel->At(c))) parts->AddElement(part);
      }
    }
  }
  TCreateSKPfromPAR* groupsTool() {
    auto* tool = new TCreateSKPfromPAR;
    tool->SetARE_PAR(parts);
    tool->SetLIN_PAR(linPar);
    tool->SetARE_SKP(areSkp);
    tool->SetLIN_SKP(linSkp);
    tool->SetParcelModel(model);
    tool->FSimpleKatparMode = true;
    tool->FResetParZar = true;
    tool->FComment = "Skupiny";
    return tool;
  }
  // The geometry tool on the village's layers and model.
  void bindGeometry(TCreateSKPGeometry& geometry) {
    geometry.SetLIN_PAR(linPar);
    geometry.SetARE_SKP(areSkp);
    geometry.SetLIN_SKP(linSkp);
    geometry.SetParcelModel(model);
    geometry.FComment = "Geometrie";
  }
  // "area/number comment m2" for every group in ARE_SKP.
  std::vector<std::string> groups() {
    std::vector<std::string> out;
    for (int i = 0; i < areSkp->Count(); ++i) {
      auto* g = As<Tgis_SkupinaParcel>(areSkp->At(i));
      auto* area = As<TAreaElement>(g->GetGeometry());
      char text[200];
      std::snprintf(text, sizeof text, "%d/%d %s %.0f", g->GetKatastr()->GetCislo(), g->GetCislo(),
                    g->FComment.c_str(), area ? area->GetArea() : -1.0);
      out.push_back(text);
    }
    return out;
  }

  TAreaCollection* areSkp = nullptr;
  TPolyLineCollection* linSkp = nullptr;
  TAreaCollection* parts = nullptr;
};

// Groups by owner and land kind on the village: parcels 1 and 3 share a key but lie apart, so
// the second area starts a group of its own.
TEST_F(ParcelGroupsTest, GroupsByKeyWithTheirBordersAndAreas) {
  TCreateSKPfromPAR* tool = groupsTool();
  tool->FSimpleKatparMode = false;
  tool->FByPropertyList = "Kultura";
  tool->DoIt();
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{
                            "Nebyly nalezeny žádné referenční plochy (Revíry)\r\nskupiny budou "
                            "tvořeny pouze na zákl. KATPAR_KOD a Katastru",
                            "Operace se podařila ..."}));
  EXPECT_EQ(groups(), (std::vector<std::string>{"600001/1 nl10v31 9600", "600001/2 nl2v31 5000",
                                                "600001/3 nl2v34 5000", "600001/4 nl13v34 400",
                                                "600002/1 nl10v31 10000", "600002/2 nl11v31 10000",
                                                "600001/5 nl10v31+ 10665"}));
  // Every parcel line borders two groups or lies on the edge: all 19 are group borders.
  EXPECT_EQ(linSkp->Count(), linPar->Count());
  EXPECT_EQ(As<TGeometryElement>(linSkp->At(0))->GetGeometry(),
            As<TGeometryElement>(linPar->At(0))->GetGeometry());
  Tgis_SkupinaParcel* split = FirstPart(Parcel(600001, 3))->GetSkupinaParcel();
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->GetCislo(), 5);
  EXPECT_EQ(FirstPart(Parcel(600001, 1))->GetSkupinaParcel()->GetCislo(), 1);
  DestroyElement(tool);

  // The geometry rebuilt alone asks first; refused, nothing changes.
  TCreateSKPGeometry geometry;
  bindGeometry(geometry);
  ui.Clear();
  const std::vector<std::string> before = groups();
  geometry.DoIt();
  ASSERT_EQ(ui.ConfirmCaptions.size(), 1u);
  EXPECT_EQ(ui.Shown.back().text, "Skupiny parcel už jakousi geometrii mají, ta bude zrušena a "
                                  "nahrazena novou. Pokračovat?");
  EXPECT_EQ(groups(), before);
  EXPECT_EQ(linSkp->Count(), linPar->Count());
  // Confirmed: the same groups get the same areas again.
  ui.ConfirmAnswers.push_back(crAno);
  geometry.DoIt();
  EXPECT_EQ(ui.Texts().back(), "Operace se podařila (patrně)...");
  std::vector<std::string> after = groups();
  std::sort(after.begin(), after.end());
  std::vector<std::string> sortedBefore = before;
  std::sort(sortedBefore.begin(), sortedBefore.end());
  EXPECT_EQ(after, sortedBefore);
  EXPECT_EQ(linSkp->Count(), linPar->Count());
}

TEST_F(ParcelGroupsTest, SimpleModeKeepsSeparateAreasInOneGroupAndNPZGoesToZero) {
  TCreateSKPfromPAR* tool = groupsTool();
  tool->FResetParZar = false;
  for (int i = 0; i < parts->Count(); ++i) As<Tgis_ParcelaCast>(parts->At(i))->FParZar = true;
  FirstPart(Parcel(600001, -5))->FParZar = false;
  tool->DoIt();
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Operace se podařila ..."}); // no warning
  Tgis_SkupinaParcel* zero = FirstPart(Parcel(600001, -5))->GetSkupinaParcel();
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->GetCislo(), 0);
  EXPECT_EQ(zero->FComment, "NPZ");
  // Owner 31 of area 600001 holds parcels 1, 2/1 and 3: one area of 25 265 m2.
  Tgis_SkupinaParcel* g31 = FirstPart(Parcel(600001, 1))->GetSkupinaParcel();
  EXPECT_EQ(g31->FComment, "nlv31");
  EXPECT_EQ(g31->GetCislo(), 1);
  EXPECT_EQ(FirstPart(Parcel(600001, 3))->GetSkupinaParcel(), g31);
  // Equal keys in two cadastral areas make two groups.
  EXPECT_NE(FirstPart(Parcel(600002, 2))->GetSkupinaParcel(), g31);
  DestroyElement(tool);
}

TEST_F(ParcelGroupsTest, RefusedRunsChangeNothing) {
  // A first run fills the group layers.
  TCreateSKPfromPAR* tool = groupsTool();
  tool->DoIt();
  DestroyElement(tool);
  const int groupCount = areSkp->Count(), lineCount = linSkp->Count();
  ASSERT_GT(groupCount, 0);
  auto* emptyModel = new Tgis_ParcelModel;
  data->AddElement(emptyModel);
  auto* wrongLayer = new TAreaCollection;
  wrongLayer->AddElement(new TGeometryElement);
  data->AddElement(wrongLayer);
  struct Case {
    const char* what;
    std::function<void(TCreateSKPfromPAR*)> change;
    const char* message;
  } const cases[] = {
      {"all four missing",
       [](TCreateSKPfromPAR* t) {
         t->SetARE_PAR(nullptr);
         t->SetARE_SKP(nullptr);
         t->SetLIN_SKP(nullptr);
         t->SetParcelModel(nullptr);
       },
       "Skupiny\r\nPovinný parametr Model parcel chybí"},
      {"the part layer missing", [](TCreateSKPfromPAR* t) { t->SetARE_PAR(nullptr); },
       "Skupiny\r\nPovinný parametr ARE_PAR chybí"},
      {"a model without areas", [&](TCreateSKPfromPAR* t) { t->SetParcelModel(emptyModel); },
       "Skupiny\r\nModel parcel není modelem parcel nebo neobsahuje žádné katastry!"},
      {"a part layer of other features", [&](TCreateSKPfromPAR* t) { t->SetARE_PAR(wrongLayer); },
       "Skupiny\r\núdajná vrstva parcel neobsahuje parcely(resp.části parcel), ale objekty typu "
       "TGeometryElement"},
  };
  for (const Case& c : cases) {
    ui.Clear();
    tool = groupsTool();
    c.change(tool);
    tool->DoIt();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message}) << c.what;
    EXPECT_EQ(areSkp->Count(), groupCount) << c.what;
    EXPECT_EQ(linSkp->Count(), lineCount) << c.what;
    DestroyElement(tool);
  }
  // The geometry tool: missing parameters and an empty model.
  TCreateSKPGeometry geometry;
  geometry.FComment = "Geometrie";
  ui.Clear();
  geometry.DoIt();
  EXPECT_EQ(geometry.GetError(), 4);
  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{"Geometrie\r\nPovinný parametr Model parcel chybí"});
  geometry.SetLIN_PAR(linPar);
  geometry.SetARE_SKP(areSkp);
  geometry.SetLIN_SKP(linSkp);
  geometry.SetParcelModel(emptyModel);
  ui.Clear();
  geometry.DoIt();
  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{
                "Geometrie\r\nModel parcel není modelem parcel nebo neobsahuje žádné katastry!"});
  EXPECT_EQ(areSkp->Count(), groupCount);
  EXPECT_EQ(linSkp->Count(), lineCount);
}

TEST_F(ParcelGroupsTest, GeometryAloneWithEmptyGroupsAndParZar) {
  // An empty group, and parcel -5 without ParZar.
  Tgis_Katastr* k = model->GetKatastrCislo(600001);
  k->CreateSkupinaParcelCislo(9);
  FirstPart(Parcel(600001, -5))->FParZar = false;
  for (bool freeEmpty : {false, true}) {
    TCreateSKPGeometry geometry;
    bindGeometry(geometry);
    geometry.FFreeEmptySKP = freeEmpty;
    geometry.FUseParZar = true;
    ui.ConfirmAnswers.push_back(crAno);
    geometry.DoIt();
    EXPECT_EQ(k->GetSkupinaParcelCislo(9) != nullptr, !freeEmpty);
  }
  EXPECT_EQ(ui.ConfirmCaptions.size(), 1u); // LIN_SKP was empty at the first run
  Tgis_SkupinaParcel* zero = FirstPart(Parcel(600001, -5))->GetSkupinaParcel();
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->GetCislo(), 0);
  EXPECT_TRUE(zero->GetNoGeometry()); // its area took no group
  // The enclave's ring now borders group 1 on one side only; the lines inside group 1 do not.
  auto inLinSkp = [&](TElement* line) {
    for (int i = 0; i < linSkp->Count(); ++i)
      if (As<TGeometryElement>(linSkp->At(i))->GetGeometry() == line) return true;
    return false;
  };
  EXPECT_TRUE(inLinSkp(FirstPart(Parcel(600001, -5))->GetGeometry()->At(0)));
  EXPECT_FALSE(inLinSkp(BoundaryLine(100, 0, 100, 50)));
  EXPECT_TRUE(inLinSkp(BoundaryLine(0, 0, 100, 0))); // between the two cadastral areas
}

// The pieces of the grouping key in their order, on the parts of parcels 1, 2/1 and 3 of the
// first area (all of owner 31), in simple mode (prefix "nl").
TEST_F(ParcelGroupsTest, KeyPiecesJoinInTheirOrderAndTheForestFlagOfThePartWins) {
  struct Values {
    int32_t number, sub, katpar, superID;
    bool pupfl, pupflc;
  } const values[] = {
      {1, 0, 4, 12, true, true}, {2, 1, 4, 13, false, true}, {3, 0, 7, 12, true, false}};
  for (const Values& v : values) {
    Tgis_ParcelaCast* part = FirstPart(Parcel(600001, v.number, v.sub));
    part->FKATPAR_KOD = v.katpar;
    part->FSuperID = v.superID;
    part->GetParcela()->FPUPFL = v.pupfl;
    part->FPUPFLc = v.pupflc;
  }
  struct Case {
    const char* what;
    bool katpar, superID, pupfl, pupflc;
    const char* byProperties;
    std::vector<std::string> comments; // of the groups of 1, 2/1 and 3
  } const cases[] = {
      {"owner only", false, false, false, false, "", {"nlv31", "nlv31", "nlv31"}},
      {"KATPAR_KOD", true, false, false, false, "", {"nl4v31", "nl4v31", "nl7v31"}},
      {"SuperID", false, true, false, false, "", {"nl12v31", "nl13v31", "nl12v31"}},
      {"PUPFL", false, false, true, false, "", {"nl1v31", "nl2v31", "nl1v31"}},
      {"PUPFLc", false, false, false, true, "", {"nl1v31", "nl1v31", "nl2v31"}},
      {"PUPFLc before PUPFL", false, false, true, true, "", {"nl1v31", "nl1v31", "nl2v31"}},
      {"all in order",
       true,
       true,
       false,
       true,
       "Kultura",
       {"nl412110v31", "nl41312v31", "nl712210v31"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Clear();
    TCreateSKPfromPAR* tool = groupsTool();
    tool->FUseKATPAR_KOD = c.katpar;
    tool->FUseSuperID = c.superID;
    tool->FUsePUPFL = c.pupfl;
    tool->FUsePUPFLc = c.pupflc;
    tool->FByPropertyList = c.byProperties;
    tool->DoIt();
    DestroyElement(tool);
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Operace se podařila ..."});
    std::vector<std::string> comments;
    std::vector<Tgis_SkupinaParcel*> groupsOf;
    for (const Values& v : values) {
      Tgis_SkupinaParcel* group = FirstPart(Parcel(600001, v.number, v.sub))->GetSkupinaParcel();
      ASSERT_NE(group, nullptr);
      comments.push_back(group->FComment);
      groupsOf.push_back(group);
    }
    EXPECT_EQ(comments, c.comments);
    // Equal keys share one group.
    for (size_t a = 0; a < 3; ++a)
      for (size_t b = a + 1; b < 3; ++b)
        EXPECT_EQ(groupsOf[a] == groupsOf[b], comments[a] == comments[b]) << a << " " << b;
  }
}

// The reference areas: a part takes "l" and the name of the area its point lies in, "l-1" when
// it lies in none; the quad tree over them is the tool's child. Owner 34's two parcels share a
// key but lie apart: the second area becomes a group of its own with the colour and symbol of
// the first, as every group has them from SKPColor.
TEST_F(ParcelGroupsTest, ReferenceAreasNameTheKeysAndTheSplitKeepsTheColour) {
  auto frame = [&](const char* name, double x0, double y0, double x1, double y1) {
    auto* area = new TAreaElement;
    for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}})
      area->AddXY(cadtest::VillageX(x), cadtest::VillageY(y));
    auto* feature = new TGeometryElement;
    feature->SetGeometry(area);
    feature->SetName(name);
    return feature;
  };
  auto* frames = new TAreaCollection;
  data->AddElement(frames);
  // West holds the first area but for parcel 3 (x 200 to 310); South holds parcel 1 of the
  // second area, not parcel 2.
  frames->AddAndUpdateRect(frame("West", -10, -5, 220, 110));
  frames->AddAndUpdateRect(frame("South", -10, -110, 95, -5));
  TCreateSKPfromPAR* tool = groupsTool();
  tool->FSimpleKatparMode = false;
  tool->SetFrameAreas(frames);
  tool->FSKPColor = 9;
  tool->DoIt();
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Operace se podařila ..."}); // no warning
  ASSERT_NE(tool->GetQT(), nullptr);
  EXPECT_GE(tool->IndexOf(tool->GetQT()), 0);
  DestroyElement(tool);
  auto comment = [&](int32_t area, int32_t number, int32_t sub) {
    return FirstPart(Parcel(area, number, sub))->GetSkupinaParcel()->FComment;
  };
  EXPECT_EQ(comment(600001, 1, 0), "lWestv31");
  EXPECT_EQ(comment(600001, 2, 1), "lWestv31");
  EXPECT_EQ(comment(600001, 3, 0), "l-1v31");
  EXPECT_EQ(comment(600002, 1, 0), "lSouthv31");
  EXPECT_EQ(comment(600002, 2, 0), "l-1v31");
  std::vector<std::string> apart = {comment(600001, 2, 2), comment(600001, -5, 0)};
  std::sort(apart.begin(), apart.end());
  EXPECT_EQ(apart, (std::vector<std::string>{"lWestv34", "lWestv34+"}));
  ASSERT_EQ(areSkp->Count(), 6);
  for (int i = 0; i < areSkp->Count(); ++i) {
    auto* group = As<Tgis_SkupinaParcel>(areSkp->At(i));
    EXPECT_EQ(group->FBarva, 9) << group->FComment;
    EXPECT_EQ(group->FZnacka, 1) << group->FComment;
  }
}

// NumberByProperty numbers each group by its first part's property; group 0 keeps 0 and takes
// the colour too.
TEST_F(ParcelGroupsTest, GroupsNumberedByAPropertyOfTheirFirstPart) {
  struct Values {
    int32_t area, number, sub, superID;
  } const values[] = {{600001, 1, 0, 12}, {600001, 2, 1, 13}, {600001, 2, 2, 21},
                      {600001, 3, 0, 12}, {600002, 1, 0, 31}, {600002, 2, 0, 32}};
  for (const Values& v : values) FirstPart(Parcel(v.area, v.number, v.sub))->FSuperID = v.superID;
  TCreateSKPfromPAR* tool = groupsTool();
  tool->FResetParZar = false;
  for (int i = 0; i < parts->Count(); ++i) As<Tgis_ParcelaCast>(parts->At(i))->FParZar = true;
  FirstPart(Parcel(600001, -5))->FParZar = false;
  tool->FUseSuperID = true;
  tool->FNumberByProperty = "SuperID";
  tool->FSKPColor = 3;
  tool->DoIt();
  DestroyElement(tool);
  for (const Values& v : values) {
    Tgis_SkupinaParcel* group = FirstPart(Parcel(v.area, v.number, v.sub))->GetSkupinaParcel();
    EXPECT_EQ(group->GetCislo(), v.superID) << v.area << " " << v.number << "/" << v.sub;
  }
  Tgis_SkupinaParcel* zero = FirstPart(Parcel(600001, -5))->GetSkupinaParcel();
  EXPECT_EQ(zero->GetCislo(), 0);
  ASSERT_GE(areSkp->IndexOf(zero), 0);
  for (int i = 0; i < areSkp->Count(); ++i) {
    EXPECT_EQ(As<Tgis_SkupinaParcel>(areSkp->At(i))->FBarva, 3);
    EXPECT_EQ(As<Tgis_SkupinaParcel>(areSkp->At(i))->FZnacka, 1);
  }
}

// ParzarByKATPAR_KOD13 (with SolveParZar) moves the parts of category 13 into group 0, a group
// that this late step makes without comment, colour or place in ARE_SKP.
TEST_F(ParcelGroupsTest, CategoryThirteenLosesParZarOnlyWhenAsked) {
  Tgis_ParcelaCast* road = FirstPart(Parcel(600001, 2, 2));
  road->FKATPAR_KOD = 13;
  for (bool byCategory : {false, true}) {
    SCOPED_TRACE(byCategory ? "by category" : "islands only");
    TCreateSKPfromPAR* tool = groupsTool();
    tool->FSolveParZar = true;
    tool->FParzarByKATPAR_KOD13 = byCategory;
    tool->FSKPColor = 4;
    tool->DoIt();
    DestroyElement(tool);
    EXPECT_EQ(road->FParZar, !byCategory);
    Tgis_SkupinaParcel* group = road->GetSkupinaParcel();
    ASSERT_NE(group, nullptr);
    if (!byCategory) {
      EXPECT_EQ(group->FComment, "nlv34");
      EXPECT_NE(group->GetCislo(), 0);
      continue;
    }
    EXPECT_EQ(group->GetCislo(), 0);
    EXPECT_EQ(group->FComment, "");
    EXPECT_EQ(group->FBarva, 0);
    EXPECT_LT(areSkp->IndexOf(group), 0);
    // The area of a part without ParZar takes no group.
    EXPECT_TRUE(group->GetNoGeometry());
  }
}

// The block of four owners (data/vfk/village_groups.vfk): strips of forest of owners 41, 42 and
// 43 whose corners do not line up, and a 6 x 6 m building plot of owner 44 inside owner 42's
// land.
class GroupsBlockTest : public ParcelGroupsTest {
protected:
  std::string VillageFile() override {
    return std::string(KUV_TEST_DATA) + "/vfk/village_groups.vfk";
  }
  int VillageAreas() const override { return 1; }
  static std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool InLinSkp(TElement* line) {
    for (int i = 0; i < linSkp->Count(); ++i)
      if (As<TGeometryElement>(linSkp->At(i))->GetGeometry() == line) return true;
    return false;
  }
  Tgis_SkupinaParcel* GroupOf(int32_t number) {
    return FirstPart(Parcel(600003, number))->GetSkupinaParcel();
  }
};

TEST_F(GroupsBlockTest, TheCommittedFileIsTheScriptsBlock) {
  const std::string written = (folder / "groups.vfk").string();
  ASSERT_EQ(cadtest::WriteVfkSamples("--groups '" + written + "'"), 0);
  EXPECT_EQ(FileText(written), FileText(VillageFile()));
}

TEST_F(GroupsBlockTest, GroupsByOwnerWithTheirBordersAreasAndTheEnclave) {
  ASSERT_EQ(linPar->Count(), 36);
  const std::vector<std::string> expected = {"600003/1 nlv41 4000", "600003/2 nlv42 3964",
                                             "600003/3 nlv43 2000", "600003/4 nlv44 36"};
  // The eight lines between parcels of one owner.
  const double inner[][4] = {{0, 25, 40, 25},   {0, 55, 40, 55},  {0, 75, 40, 75},
                             {40, 20, 80, 20},  {40, 55, 80, 55}, {40, 80, 80, 80},
                             {80, 55, 100, 55}, {80, 75, 100, 75}};
  struct Case {
    bool simple;
    std::vector<std::string> texts;
  } const cases[] = {
      {true, {"Operace se podařila ..."}},
      {false,
       {"Nebyly nalezeny žádné referenční plochy (Revíry)\r\nskupiny budou tvořeny pouze na "
        "zákl. KATPAR_KOD a Katastru",
        "Operace se podařila ..."}},
  };
  for (const Case& c : cases) {
    ui.Clear();
    TCreateSKPfromPAR* tool = groupsTool();
    tool->FSimpleKatparMode = c.simple;
    tool->DoIt();
    DestroyElement(tool);
    EXPECT_EQ(ui.Texts(), c.texts) << c.simple;
    EXPECT_EQ(groups(), expected) << c.simple;
    // Numbered in the order of the area's group list, which is the order of the parcels.
    Tgis_SkupinyParcel* list = model->GetKatastrCislo(600003)->GetSkupinyParcel();
    ASSERT_EQ(list->Count(), 4);
    for (int g = 0; g < 4; ++g) {
      auto* group = As<Tgis_SkupinaParcel>(list->At(g));
      EXPECT_EQ(group->GetCislo(), g + 1);
      EXPECT_EQ(group->FComment, "nlv" + std::to_string(41 + g));
    }
    EXPECT_EQ(GroupOf(101), As<Tgis_SkupinaParcel>(list->At(0)));
    EXPECT_EQ(GroupOf(107), As<Tgis_SkupinaParcel>(list->At(1)));
    EXPECT_EQ(GroupOf(111), As<Tgis_SkupinaParcel>(list->At(2)));
    EXPECT_EQ(GroupOf(-12), As<Tgis_SkupinaParcel>(list->At(3)));
    // 28 borders: the block's edge in 14 pieces, 6 and 5 between the owners, the plot's 4.
    EXPECT_EQ(linSkp->Count(), 28) << c.simple;
    for (const auto& l : inner) EXPECT_FALSE(InLinSkp(BoundaryLine(l[0], l[1], l[2], l[3])));
    EXPECT_TRUE(InLinSkp(BoundaryLine(40, 20, 40, 25)));
    EXPECT_TRUE(InLinSkp(BoundaryLine(57, 62, 63, 62)));
  }

  // The geometry rebuilt alone: asked first, refused changes nothing.
  TCreateSKPGeometry geometry;
  bindGeometry(geometry);
  ui.Clear();
  TElement* firstLine = linSkp->At(0);
  geometry.DoIt();
  EXPECT_EQ(ui.ConfirmCaptions.size(), 1u);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Skupiny parcel už jakousi geometrii mají, ta "
                                                 "bude zrušena a nahrazena novou. Pokračovat?"});
  EXPECT_EQ(groups(), expected);
  EXPECT_EQ(linSkp->At(0), firstLine);
  // Confirmed: new lines, the same 28 borders and the same four areas.
  ui.Clear();
  ui.ConfirmAnswers.push_back(crAno);
  geometry.DoIt();
  EXPECT_EQ(ui.Texts().back(), "Operace se podařila (patrně)...");
  EXPECT_EQ(linSkp->Count(), 28);
  std::vector<std::string> rebuilt = groups();
  std::sort(rebuilt.begin(), rebuilt.end());
  std::vector<std::string> sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(rebuilt, sorted);

  // The building plot is the one island below 50 m2; 30 m2 finds nothing.
  Tgis_ParcelaCast* plot = FirstPart(Parcel(600003, -12));
  for (double minArea : {30.0, 0.0}) {
    TFindParcelyNoParZar islands;
    islands.SetInput(parts);
    islands.SetTest(true);
    islands.SetMinArea(minArea);
    islands.DoIt();
    TRectEntity* found = islands.GetOE();
    if (minArea == 30.0) {
      EXPECT_EQ(found->Count(), 0);
      EXPECT_TRUE(plot->FParZar);
      continue;
    }
    ASSERT_EQ(found->Count(), 1);
    EXPECT_EQ(found->At(0), plot);
    islands.SetInput(nullptr);
  }
  for (int i = 0; i < parts->Count(); ++i) {
    auto* part = As<Tgis_ParcelaCast>(parts->At(i));
    EXPECT_EQ(part->FParZar, part != plot);
  }

  // Solved in the rebuild: the plot goes to group 0 and its area to no group; owner 42's group
  // keeps its hole and the plot's lines stay borders.
  TCreateSKPfromPAR* tool = groupsTool();
  tool->FSolveParZar = true;
  tool->DoIt();
  DestroyElement(tool);
  EXPECT_EQ(groups(), (std::vector<std::string>{"600003/1 nlv41 4000", "600003/2 nlv42 3964",
                                                "600003/3 nlv43 2000", "600003/4 nlv44 -1"}));
  EXPECT_EQ(plot->GetSkupinaParcel()->GetCislo(), 0);
  EXPECT_EQ(linSkp->Count(), 28);
}

} // namespace
} // namespace kuv
