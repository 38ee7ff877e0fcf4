// The stand map fixture read as areas with parcel attributes into a forest model and an empty
// parcel model: every stand group on the parcel group its attributes name, every stand on the
// parcel group of its first group and marked MultiKatastr where a later group lies elsewhere,
// and the parcel groups filled with the official areas, indexes and geometries of their areas,
// all worked out from the fixture independently.
#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "forest/create_forest_model.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/tests/forest_build_support.h"
#include "forest/tests/forest_test_world.h"
#include "forest/tests/stand_map_support.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/typed_values.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kuv {
namespace {

class StandMapParcelsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterCadastreClasses();
    map = std::make_unique<TStandMapShapes>(std::string(KUV_TEST_DATA) +
                                            "/../../../forest/tests/data/stand_map.csv");
    ASSERT_GE(rows().size(), 150u);
    files = std::make_unique<TStandMapFiles>(map->Geos, map->Rows, map->Shapes);
    if (!files->Written) GTEST_SKIP() << "ogr2ogr could not write the shapefiles";
  }
  void TearDown() override {
    files.reset();
    map.reset();
  }
  double geosArea(const GEOSGeometry* g) { return map->Area(g); }
  const std::vector<TStandMapRow>& rows() const { return map->Rows; }

  TForestTestWorld env;
  std::unique_ptr<TStandMapShapes> map;
  std::unique_ptr<TStandMapFiles> files;
};

TEST_F(StandMapParcelsTest, StandsLieOnTheParcelGroupsOfTheirAreas) {
  auto* forest = new Tgis_ForestModel;
  auto* parcels = new Tgis_ParcelModel;
  auto* lines = new TRectEntity;
  auto* areas = new TRectEntity;
  auto* tool = As<TCreateForestModel>(CreateElementByClassName("TCreateForestModel"));
  auto* dataModel = new TStringListElement;
  dataModel->AddNameString("LIN", "lines.shp");
  dataModel->AddNameString("ARE", "areas.shp");
  tool->AddElement(dataModel);
  tool->SetDataModel(dataModel);
  tool->SetDirectory(files->Folder.string());
  tool->SetForestModel(forest);
  tool->SetParcelModel(parcels);
  tool->SetLinesLayer(lines);
  tool->SetAreasLayer(areas);
  tool->SetSkupinaGroup(-1); // shapefile features have no group
  tool->SetPorostGroup(-2);
  nameStandMapAttributes(tool);
  TStringListElement* transfer = tool->GetTransferModel();
  transfer->AddNameString("PLOCHA", "FIXEDAREA");
  transfer->AddNameString("KVAL", "FIXEDAREAINDEX");
  transfer->AddNameString("KP", "KATPAR_KOD");
  tool->DoIt();
  EXPECT_EQ(tool->GetError(), 0);
  EXPECT_TRUE(env.UI.Shown.empty());

  // What the fixture says, worked out row by row.
  using TKey = std::pair<int32_t, int32_t>; // cadastral area, parcel group
  struct TParcelSum {
    double vymera = 0, area = 0;
    int32_t kval = 0, katpar = 0;
  };
  std::map<TKey, TParcelSum> sums;
  std::map<std::string, TKey> standOn;    // by stand path: the first group's parcel group
  std::map<std::string, bool> standMulti; // a later group lies elsewhere
  for (size_t i = 0; i < rows().size(); ++i) {
    const TStandMapParcel p = standMapParcel(rows()[i], i);
    const TKey key{p.ku, p.skp};
    TParcelSum& sum = sums[key];
    sum.vymera += rows()[i].vymera;
    sum.area += geosArea(map->Shapes[i]);
    sum.kval = p.kval;
    sum.katpar = p.katpar;
    const std::string stand = standMapPaths(rows()[i])[4];
    if (!standOn.count(stand)) standOn[stand] = key;
    standMulti[stand] = standMulti[stand] || standOn[stand] != key;
  }
  size_t multi = 0;
  for (const auto& [stand, marked] : standMulti) multi += marked;
  ASSERT_GT(multi, 3u) << "the made map has stands on several parcel groups";

  for (size_t i = 0; i < rows().size(); ++i) {
    const TStandMapRow& r = rows()[i];
    SCOPED_TRACE(standMapPaths(r).back());
    const TStandMapParcel p = standMapParcel(r, i);
    Tgis_PorostniSkupina* group = forestGroupAt(forest, r.lhc, r.ls, r.odd, r.dil, r.por, r.psk);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetSK_PARC(), p.skp);
    EXPECT_EQ(group->GetKU_KOD(), p.ku);
    const TKey key{p.ku, p.skp};
    EXPECT_EQ(group->GetKATPAR_KOD(), sums[key].katpar);
    Tgis_Porost* stand = group->Get_Porost();
    const std::string standPath = standMapPaths(r)[4];
    EXPECT_EQ(stand->GetKU_KOD(), standOn[standPath].first);
    EXPECT_EQ(stand->GetSK_PARC(), standOn[standPath].second);
    EXPECT_EQ(stand->FMultiKatastr, standMulti[standPath]);
  }
  int groups = 0;
  for (int k = 0; k < parcels->Count(); ++k) {
    auto* area = As<Tgis_Katastr>(parcels->At(k));
    ASSERT_NE(area, nullptr);
    for (int g = 0; g < area->GetSkupinyParcel()->Count(); ++g) {
      auto* group = As<Tgis_SkupinaParcel>(area->GetSkupinyParcel()->At(g));
      const TKey key{area->GetCislo(), group->GetCislo()};
      SCOPED_TRACE(std::to_string(key.first) + "/" + std::to_string(key.second));
      ASSERT_TRUE(sums.count(key));
      EXPECT_NEAR(group->GetVymera(), sums[key].vymera, 1e-9);
      EXPECT_NEAR(group->GetPlocha(), sums[key].area, 1e-6);
      EXPECT_EQ(group->FKVAL_P, sums[key].kval);
      EXPECT_EQ(group->FKATPAR_KOD, sums[key].katpar);
      ++groups;
    }
  }
  EXPECT_EQ(groups, static_cast<int>(sums.size()));
  for (TElement* e : std::vector<TElement*>{tool, forest, parcels, lines, areas}) DestroyElement(e);
}

} // namespace
} // namespace kuv
