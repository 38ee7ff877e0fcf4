// The village of the cadastre exchange samples read into a parcel model in "Data" of a test
// world, with its layers and an empty forest model beside it: the fixture of the parcel list
// and the parcel-group tools.
#pragma once

#include "cadastre/cadastre_elements.h"
#include "cadastre/iskn_builder.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "exchange/tests/cad_test_support.h"
#include "forest/forest_model.h"
#include "forest/register_classes.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "symbology/register_classes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kuv::cadtest {

// Village coordinates (metres east and north of its corner) in the model.
inline double VillageX(double x) { return -(700000.0 + x); }
inline double VillageY(double y) { return -(1100000.0 + y); }

// Runs the sample writer with the arguments (quoted as the shell needs); its exit status.
inline int WriteVfkSamples(const std::string& arguments) {
  const std::string data = KUV_TEST_DATA;
  const std::string script = data.substr(0, data.rfind("/data")) + "/make_vfk_samples.py";
  return std::system(("python3 '" + script + "' " + arguments).c_str());
}

// Reads a cadastre exchange file into the model, the owner and person lists and the layers.
inline void ReadVfk(const std::string& file, Tgis_ParcelModel* model, Tgis_Majitele* majitele,
                    Tgis_People* lide, TEntity* arePar, TEntity* linPar, TEntity* linParSlu) {
  auto* reader = new TCreateParcelModelFromISKN;
  reader->SetParcelModel(model);
  reader->SetMajitele(majitele);
  reader->SetLide(lide);
  reader->SetARE_PAR(arePar);
  reader->SetLIN_PAR(linPar);
  reader->SetLIN_PARSLU(linParSlu);
  reader->FFileName = file;
  reader->FWithOutDialog = true;
  reader->DoIt();
  DestroyElement(reader);
  ProcessMessages();
}

class VillageTest : public CadImportTest {
protected:
  void SetUp() override {
    CadImportTest::SetUp();
    RegisterForestClasses();
    RegisterSymbologyClasses(); // the label points of areas built from lines
    RegisterCadastreClasses();
    data = new TOwnerEntity;
    data->SetName("Data");
    world->GetObjectModel()->AddElement(data);
    model = new Tgis_ParcelModel;
    forest = new Tgis_ForestModel;
    majitele = new Tgis_Majitele;
    lide = new Tgis_People;
    arePar = new TAreaCollection;
    arePar->SetName("ARE_PAR");
    linPar = new TPolyLineCollection;
    linPar->SetName("LIN_PAR");
    linParSlu = new TPolyLineCollection;
    linParSlu->SetName("LIN_PARSLU");
    for (TElement* e :
         std::initializer_list<TElement*>{model, forest, majitele, lide, arePar, linPar, linParSlu})
      data->AddElement(e);
    readVillage();
  }
  // Parcel 1 of the second area keeps its former area's code.
  Tgis_Parcela* Parcel(int32_t area, int32_t number, int32_t sub = 0) {
    Tgis_Katastr* k = model->GetKatastrCislo(area);
    const int32_t former = area == 600002 && number == 1 ? 600001 : 0;
    return k ? k->GetParcelaCislo(number, sub, former) : nullptr;
  }
  static Tgis_ParcelaCast* FirstPart(Tgis_Parcela* p) {
    for (int i = 0; p && i < p->Count(); ++i)
      if (auto* part = As<Tgis_ParcelaCast>(p->At(i))) return part;
    return nullptr;
  }
  // The boundary line of LIN_PAR from (x0, y0) to (x1, y1) in village coordinates, either way.
  TPolyLineElement* BoundaryLine(double x0, double y0, double x1, double y1) {
    for (int i = 0; i < linPar->Count(); ++i) {
      auto* feature = As<TGeometryElement>(linPar->At(i));
      auto* line = feature ? As<TPolyLineElement>(feature->GetGeometry()) : nullptr;
      if (!line || line->GetCoordsCount() < 2) continue;
      const int n = line->GetCoordsCount() - 1;
      auto at = [&](int k, double x, double y) {
        return std::abs(line->GetX(k) - VillageX(x)) < 1e-6 &&
               std::abs(line->GetY(k) - VillageY(y)) < 1e-6;
      };
      if ((at(0, x0, y0) && at(n, x1, y1)) || (at(0, x1, y1) && at(n, x0, y0))) return line;
    }
    return nullptr;
  }

  // The exchange file read, and the number of its cadastral areas: the village written by the
  // sample script.
  virtual std::string VillageFile() {
    EXPECT_EQ(WriteVfkSamples("'" + folder.string() + "'"), 0);
    return (folder / "village_iso.vfk").string();
  }
  virtual int VillageAreas() const { return 2; }

  TOwnerEntity* data = nullptr;
  Tgis_ParcelModel* model = nullptr;
  Tgis_ForestModel* forest = nullptr;
  Tgis_Majitele* majitele = nullptr;
  Tgis_People* lide = nullptr;
  TAreaCollection* arePar = nullptr;
  TPolyLineCollection* linPar = nullptr;
  TPolyLineCollection* linParSlu = nullptr;

private:
  void readVillage() {
    ReadVfk(VillageFile(), model, majitele, lide, arePar, linPar, linParSlu);
    // The import also leaves an area "1" with an empty group and no parcels; the village is
    // the two named areas.
    if (Tgis_Katastr* stray = model->GetKatastrCislo(1); stray && stray->GetNoParcela())
      model->FreeElement(stray);
    model->SetUpdateAll(true);
    ASSERT_EQ(model->Count(), VillageAreas());
    ASSERT_GT(linPar->Count(), 10);
  }
};

} // namespace kuv::cadtest
