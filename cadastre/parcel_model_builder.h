// The parcel model built from imported cadastre layers: every area feature becomes a cadastral
// area, a parcel group or a parcel part by its group number.
#pragma once

#include "cadastre/owners.h"
#include "forest/model_from_layer.h"

#include <cstdint>
#include <string>

namespace kuv {

class Tgis_Majitele;
class Tgis_ParcelModel;
class TGis_OLHs;

// Reads the layers through the base and fills ParcelModel (its Output): the
// line layer is copied to LinesLayer, then the areas find or create their
// elements through the model's navigator, hand over their geometry and
// attributes, link owners and forest managers and sum the official areas.
class TCreateParcelModel : public TCreateModelFromLayer {
  KUV_CLASS(TCreateParcelModel)
public:
  void CreateModel() override;

  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* value);
  Tgis_Majitele* GetMajitele() const { return FMajitele.Get(); }
  void SetMajitele(Tgis_Majitele* value) { FMajitele = value; }
  TGis_OLHs* GetOLHs() const { return FOLHs.Get(); }
  void SetOLHs(TGis_OLHs* value) { FOLHs = value; }
  // Setting it fills empty PKText and GPText with "PK" and "GP".
  bool GetPARSKUKNasText() const { return FPARSKUKNasText; }
  void SetPARSKUKNasText(bool value);

  int32_t FKatastrGroup = 0;
  int32_t FParcelaGroup = 0;
  int32_t FSkupinaParcelGroup = 0;
  int32_t FKatastrID = 0;
  std::string FKatastrPropertyName;
  std::string FKatastrPropertyName1;
  std::string FSkupinaParcelPropertyName;
  bool FSKPByComment = false;
  std::string FParcisPropertyName;
  std::string FParpodPropertyName;
  bool FParcisPodInOne = false;
  std::string FKATUZE_KOD_PUVPropertyName;
  std::string FPARSKUKNPropertyName;
  std::string FPKText;
  std::string FGPText;
  std::string FVlastnikPropertyName;
  std::string FOLHPropertyName;
  std::string FOLH_PR_TITPropertyName;
  bool FDontSumVym = false;
  bool FFindLinesInAreas = false;
  bool FChangeLinesToDired = false;
  int32_t FStavebniParcelaValue = 0;
  std::string FKatastrNazevPropertyName;
  int32_t FLineGroup = 0;
  int32_t FLineColor = 0;
  int32_t FLineSymbol = 0;

private:
  bool copyLines();

  TElementRef<Tgis_Majitele> FMajitele;
  TElementRef<TGis_OLHs> FOLHs;
  bool FPARSKUKNasText = false;
};

// The parcel number of a "number/subdivision" text: the subdivision is the
// leading digits after "/" (0 without), and a number that does not begin
// with a digit has its first character read as "-" ("S125/3" is -125/3).
void SplitParcelNumberText(const std::string& text, int32_t& parcis, int32_t& parpod);

void RegisterParcelModelBuilderClasses();

} // namespace kuv
