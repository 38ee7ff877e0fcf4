// The ISLH reader's handlers of map symbols, cadastre parcels and borders, "CES" lines and test
// areas.
#include "exchange/dired_elements.h"
#include "exchange/islh_loader.h"
#include "exchange/islh_models.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/property_sets.h"
#include "model/typed_values.h"
#include "platform/code_pages.h"
#include "platform/locale_text.h"

namespace kuv {

// Maps the letter to an index in the order of the kind lists (ARE, LIN, PNT, TXT), so 'P' reads
// list 2 and a letter other than A, L or P reads list 3. An empty answer means that there is no
// list or no entry for this kind, and loadSymbol then falls back to a fixed layer name.
std::string TLHC_XMLLoader::kindLayerName(char letter, const std::string& kind) const {
  const int index = letter == 'A' ? 0 : letter == 'L' ? 1 : letter == 'P' ? 2 : 3;
  TEntity* list = FKindLists[index].Get();
  if (!list) return {};
  auto* item = As<TStringElement>(list->FindElementName(kind));
  return item ? item->GetAsString() : std::string();
}

// Builds the feature, picks its layer by name and makes it the current one of its kind through the
// matching Actual_ reference. GeometryStatus is set first, even when no layers exist, so the state
// already tells which kind of geometry is being read.
void TLHC_XMLLoader::loadSymbol(const TIslhElement& e, char kind) {
  GeometryStatus = kind == 'P' ? gsPoint : kind == 'L' ? gsLine : kind == 'A' ? gsArea : gsText;
  if (kind == 'A') AreaStatus = asNil;
  if (!FLayers.Get()) {
    // Nothing to hold the symbol: its geometry is skipped.
    (kind == 'P'   ? Actual_Point
     : kind == 'L' ? Actual_Line
     : kind == 'A' ? Actual_Area
                   : Actual_Text) = nullptr;
    return;
  }
  TDireDElement* feature = nullptr;
  std::string druh;
  const char* layerClass = "TGeometryElementCollection";
  switch (kind) {
  case 'P': {
    // A point or text gets its geometry object here because the angle or the text is stored in it;
    // a line or area feature leaves this method without one.
    feature = new TDiredPointElement;
    auto* point = new TPointElement;
    feature->SetGeometry(point);
    druh = e.Get("BOD_DRUH");
    feature->SetPropertyStringByName("Druh", druh);
    feature->SetPropertyStringByName("Barva", e.Get("BOD_BARVA"));
    feature->SetPropertyStringByName("Znacka", e.Get("BOD_ZNACKA"));
    // The angle goes to the geometry, while kind, colour and symbol go to the feature.
    point->SetPropertyStringByName("Angle", e.Get("BOD_UHELZN"));
    layerClass = "TPointCollection";
    break;
  }
  case 'L':
    feature = new TDiredLineElement;
    druh = e.Get("LIN_DRUH");
    feature->SetPropertyStringByName("Druh", druh);
    feature->SetPropertyStringByName("Barva", e.Get("LIN_BARVA"));
    feature->SetPropertyStringByName("Znacka", e.Get("LIN_ZNACKA"));
    layerClass = "TPolyLineCollection";
    break;
  case 'A':
    feature = new TDiredAreaElement;
    druh = e.Get("PLO_DRUH");
    feature->SetPropertyStringByName("Druh", druh);
    feature->SetPropertyStringByName("Barva", e.Get("PLO_BARVA"));
    feature->SetPropertyStringByName("Znacka", e.Get("PLO_ZNACKA"));
    layerClass = "TAreaCollection";
    break;
  default: {
    auto* text = new TDiredTextElement;
    feature = text;
    auto* geometry = new TTextElement;
    text->SetGeometry(geometry);
    // The look of a text is fixed here; the element supplies only the style, the angle and the
    // text itself.
    text->FTextAtrib = kTextOkT | kTextT30;
    text->FCodePage = TCodePage::cpWindows;
    text->FDiredFont = 8;
    text->FHeight = 5.0;
    text->FWidthCoef = 1.0;
    text->FSlope = 0;
    text->FDistance = 2.0;
    text->FTextMode = 2;
    text->FBarva = 13;
    text->FZnacka = 0;
    druh = e.Get("TXT_STYL");
    text->SetPropertyStringByName("Druh", druh);
    text->SetPropertyStringByName("Direction", e.Get("TXT_UHEL"));
    geometry->SetText(e.Get("TEXT"));
    layerClass = "TTextCollection";
    break;
  }
  }
  // The layer name is sought in three steps: the element's own L_, the kind list, then a fixed
  // name. L_ counts only when neither FIgnoreL_ nor FFormat2013 is set, and a non-empty one also
  // marks the file as new format.
  std::string name;
  if (!FIgnoreL_ && !FFormat2013) name = e.Get("L_");
  if (!name.empty()) FNewFormat = true;
  if (name.empty()) name = kindLayerName(kind, druh);
  if (name.empty()) {
    if (kind == 'P')
      name = "PNT_SLU";
    else if (kind == 'L')
      name = "LIN_SLU";
    else if (kind == 'T')
      name = "TXT_TXT";
    else
      name = feature->FDruh == 110 ? "ARE_DET" : "ARE_SRF";
  }
  // Applies to a name from any of the three steps, so an area of kind 110 without L_ and without a
  // list entry first gets ARE_DET and ends up in ARE_DETW.
  if (kind == 'A' && LocaleSameText(name, "ARE_DET")) name = "ARE_DETW";
  TEntity* target = layer(name, layerClass);
  if (!target) {
    delete feature;
    return;
  }
  // From here the layer holds the feature; the Actual_ reference set below only points to it.
  target->AddElement(feature);
  switch (kind) {
  case 'P':
    Actual_Point = feature;
    break;
  case 'L':
    Actual_Line = feature;
    break;
  case 'A':
    Actual_Area = feature;
    break;
  default:
    Actual_Text = feature;
  }
}

// Walks the parcel model from the top down: cadastral area, parcel, part. Each call works inside
// the current unit of the one before, so the order must stay.
void TLHC_XMLLoader::loadPAR(const TIslhElement& e, int32_t aTyp) {
  TParcelModelSink* model = parcels();
  GeometryStatus = gsArea;
  AreaStatus = asNil;
  if (!model || !FLayers.Get()) {
    // The part's geometry is skipped, not added to the area read before.
    Actual_Area = nullptr;
    return;
  }
  TElement* area = model->CreateKatastrCislo(e.GetInt("KATUZE_KOD"));
  // The name is filled only while it is empty, so a later parcel of the same area does not replace
  // it.
  if (area && area->GetPropertyStringByName("Nazev").empty())
    area->SetPropertyStringByName("Nazev", e.Get("NAZEV"));
  int32_t number = e.GetInt("PARCIS");
  // Parcels with DRUH 1 are kept under the negated number, so 125 becomes -125 and does not meet
  // parcel 125 of another DRUH.
  if (e.GetInt("DRUH") == 1) // wraps at the integer limit instead of overflowing
    number = static_cast<int32_t>(0u - static_cast<uint32_t>(number));
  model->CreateParcelaCislo(number, e.GetInt("PARPOD"), 0);
  TElement* part = model->CreateParCast();
  TElement* parcel = model->CurrentParcela();
  if (!part || !parcel) {
    Actual_Area = nullptr;
    return;
  }
  part->SetPropertyStringByName("Zmena", e.Get("ZMENA"));
  part->SetPropertyIntByName("SuperID", aTyp);
  part->SetPropertyIntByName("Znacka", 1);
  // Colour by type: 1 gives 9, 0 gives 10; for other types a negated number gives 4 and the rest
  // 11.
  part->SetPropertyIntByName("Barva", aTyp == 1 ? 9 : aTyp == 0 ? 10 : number < 0 ? 4 : 11);
  if (aTyp == 1) {
    // The area figure belongs to the parcel, not the part, so a further part of the same parcel
    // sets it again.
    parcel->SetPropertyStringByName("Vymera", e.Get("VYMERA"));
    part->SetPropertyIntByName("Kultura", e.GetInt("DRUPOZ_KOD"));
    part->SetPropertyIntByName("KulturaC", e.GetInt("DRUPOZ_LHP"));
    part->SetPropertyStringByName("Poznamka", e.Get("POZNAMKA"));
    part->SetPropertyStringByName("PUPFL_Text", e.Get("PUPFL_KN"));
    part->SetPropertyStringByName("PUPFLc_Text", e.Get("PUPFL_LHP"));
    part->SetPropertyIntByName("LV", e.GetInt("LV"));
  }
  part->SetPropertyIntByName("ATR_PUV", e.GetInt("ATR_PUV"));
  FNewFormat = true;
  if (TEntity* target = layer("ARE_PAR", "TGeometryElementCollection")) addToLayer(target, part);
  // The part becomes the current area even when there is no ARE_PAR layer to show it in.
  Actual_Area = As<TGeometryElement>(part);
  FPAR = true;
}

// Makes a labelled point for the current parcel part, so it relies on loadPAR having run before.
// With KU_KOD 600, part name 12 and ATR_PUV 0 the label is "P 600 12 (0)"; without a part it is "P
// -".
void TLHC_XMLLoader::loadPAR_B() {
  GeometryStatus = gsPoint;
  TEntity* target = layer("PNT_PAR", "TGeometryElementCollection");
  if (!target) {
    Actual_Point = nullptr;
    return;
  }
  auto* point = new TDiredPointElement;
  point->FDruh = 8210;
  point->FBarva = 11;
  point->FZnacka = 1022;
  point->SetGeometry(new TPointElement);
  TParcelModelSink* model = parcels();
  TElement* part = model ? model->CurrentParCast() : nullptr;
  if (part)
    point->SetName("P " + part->GetPropertyStringByName("KU_KOD") + " " + part->GetName() + " (" +
                   part->GetPropertyStringByName("ATR_PUV") + ")");
  else
    point->SetName("P -");
  target->AddElement(point);
  if (part) point->SetProperties(part);
  Actual_Point = point;
}

// Needs nothing from the element: kind, colour and symbol of these lines are constants.
void TLHC_XMLLoader::loadL_KN_KAT() {
  GeometryStatus = gsLine;
  TEntity* target = layer("LIN_KU", "TGeometryElementCollection");
  if (!target) {
    Actual_Line = nullptr;
    return;
  }
  auto* line = new TDiredLineElement;
  line->FDruh = 36;
  line->FBarva = 11;
  line->FZnacka = 15640;
  FNewFormat = true;
  target->AddElement(line);
  Actual_Line = line;
}

void TLHC_XMLLoader::loadCES(const TIslhElement& e) {
  GeometryStatus = gsLine;
  TEntity* target = layer("LIN_CELDS", "TPolyLineCollection");
  if (!target) {
    Actual_Line = nullptr;
    return;
  }
  auto* line = new TDiredLineElement;
  line->FDruh = 2100;
  line->FBarva = 13;
  line->FZnacka = 0;
  auto* properties = new TDynamicProperties;
  // Every attribute is kept under its own name, so nothing here has to know which ones a file
  // brings.
  for (const auto& [name, value] : e.Items) properties->SetPropertyStringByName(name, value);
  line->SetProperties(properties);
  FNewFormat = true;
  target->AddElement(line);
  Actual_Line = line;
}

// The target is the layer set from outside, not one found by name; without it the current area is
// cleared, so no earlier area stays current.
void TLHC_XMLLoader::loadTest() {
  GeometryStatus = gsArea;
  AreaStatus = asNil;
  TEntity* target = FTestLayer.Get();
  if (!target) {
    Actual_Area = nullptr;
    return;
  }
  auto* area = new TDiredAreaElement;
  area->FDruh = 1;
  area->FBarva = 9;
  area->FZnacka = 1;
  target->AddElement(area);
  Actual_Area = area;
}

} // namespace kuv
