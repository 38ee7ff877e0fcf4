// The group walk over a cadastre model: suspicious areas, levelling and the consistency check.
#include "cadastre/parcel_group_checks.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_model.h"
#include "forest/forest_units.h"
#include "forest/taxators.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/number_text.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kuv {

// Walks a cadastre model area by area and group by group, lists what looks wrong, and in two
// variants shares a group's registered area out over the areas lying on it.
// TFindSKPInParcelModel::DoIt drives the run: ProcessBefore once, ProcessKU per cadastral area,
// then ProcessSKP per parcel group; the derived tools change those hooks. Both levelling tools
// first run the base group test through BeginLevelling, then collect areas into FQE and pass them
// to prepareAreas, levelledAmount and spreadAmount. TKontrola_SKP replaces the group test with
// comparisons of its own. Findings are gathered in named lists under one output entity. Registered
// and fixed areas are in hectares, geometry areas in m².
KUV_IMPLEMENT_CLASS(TFindSKPInParcelModel, TTool, "t_ParcelyUtils") {
  using T = TFindSKPInParcelModel;
  b.FieldString<&T::FComment>("Comment");
  b.FieldInteger<&T::FaPlochaDigit>("aPlochaDigit");
  b.FieldInteger<&T::FaSKPDigit>("aSKPDigit");
  b.FieldBoolean<&T::FByZeroParcela>("ByZeroParcela");
  b.FieldBoolean<&T::FByMultiParcela>("ByMultiParcela");
  b.FieldBoolean<&T::FByMultiArea>("ByMultiArea");
  b.FieldBoolean<&T::FByDeviation>("ByDeviation");
  b.FieldBoolean<&T::FReset_KVALP_Vymera>("Reset_KVALP_Vymera");
  b.FieldBoolean<&T::FDontUsePARVYM>("DontUsePARVYM");
}

KUV_IMPLEMENT_CLASS(TVyrovnani_SKP_DET, TFindSKPInParcelModel, "t_ParcelyUtils") {
  using T = TVyrovnani_SKP_DET;
  // Two roundings work side by side: this digit applies to the fixed area of each single area, the
  // inherited aSKPDigit to the registered area of the whole group. Zero means not set and becomes
  // -2, that is 0.01 ha.
  b.FieldInteger<&T::FaDigit>("aDigit");
  b.FieldBoolean<&T::FFillVymeraByPlocha>("FillVymeraByPlocha");
}

KUV_IMPLEMENT_CLASS(TVyrovnani_SKP_ARES, TFindSKPInParcelModel, "t_ParcelyUtils") {
  using T = TVyrovnani_SKP_ARES;
  b.Object<TEntity, &T::GetAres, &T::SetAres>("Ares");
  b.FieldInteger<&T::FaDigit>("aDigit");
  b.FieldBoolean<&T::FFillVymeraByPlocha>("FillVymeraByPlocha");
}

KUV_IMPLEMENT_CLASS(TKontrola_SKP, TFindSKPInParcelModel, "t_ParcelyUtils") {
  using T = TKontrola_SKP;
  b.Object<TEntity, &T::GetARE_PAR, &T::SetARE_PAR>("ARE_PAR");
  b.Object<TEntity, &T::GetARE_DET, &T::SetARE_DET>("ARE_DET");
  // The finding lists have no setter and are marked as not stored, since they are results of a run
  // and not settings of the tool.
  b.Object<TRectEntity, &T::GetEr_EmptyKU, nullptr>("Er_EmptyKU").Stored(false);
  b.Object<TRectEntity, &T::GetEr_KUNoPAR, nullptr>("Er_KUNoPAR").Stored(false);
  b.Object<TRectEntity, &T::GetEr_KUNoSKP, nullptr>("Er_KUNoSKP").Stored(false);
  b.Object<TRectEntity, &T::GetEr_KUNumbering, nullptr>("Er_KUNumbering").Stored(false);
  b.Object<TRectEntity, &T::GetEr_MultiPARCheckSum, nullptr>("Er_MultiPARCheckSum").Stored(false);
  b.Object<TRectEntity, &T::GetEr_PARNoKU, nullptr>("Er_PARNoKU").Stored(false);
  b.Object<TRectEntity, &T::GetEr_PARNoSKP, nullptr>("Er_PARNoSKP").Stored(false);
  b.Object<TRectEntity, &T::GetEr_EmptySKP, nullptr>("Er_EmptySKP").Stored(false);
  b.Object<TRectEntity, &T::GetEr_SKPNoPar, nullptr>("Er_SKPNoPar").Stored(false);
  b.Object<TRectEntity, &T::GetEr_SKPNoDET, nullptr>("Er_SKPNoDET").Stored(false);
  b.Object<TRectEntity, &T::GetEr_SKPParzar, nullptr>("Er_SKPParzar").Stored(false);
  b.Object<TRectEntity, &T::GetEr_SKP_PARCheckSum, nullptr>("Er_SKP_PARCheckSum").Stored(false);
  b.Object<TRectEntity, &T::GetEr_SKPKvalp, nullptr>("Er_SKPKvalp").Stored(false);
  b.Object<TRectEntity, &T::GetEr_SKP0Parzar, nullptr>("Er_SKP0Parzar").Stored(false);
  b.Object<TRectEntity, &T::GetEr_SKP0Geometry, nullptr>("Er_SKP0Geometry").Stored(false);
  b.Object<TRectEntity, &T::GetEr_SKP0DET, nullptr>("Er_SKP0DET").Stored(false);
  b.Object<TRectEntity, &T::GetEr_SKPPart, nullptr>("Er_SKPPart").Stored(false);
  b.Object<TRectEntity, &T::GetEr_SKPDETKvalp, nullptr>("Er_SKPDETKvalp").Stored(false);
  b.Object<TRectEntity, &T::GetEr_SKP_DETCheckSum, nullptr>("Er_SKP_DETCheckSum").Stored(false);
}

namespace {

// RoundToDigit with the digit kept in its range: beyond these powers the
// single-precision step is no longer a finite, non-zero number.
double roundDigit(double value, int32_t digit) {
  return RoundToDigit(value, static_cast<int8_t>(std::clamp<int32_t>(digit, -38, 38)));
}

// The areas of a geometry: each part of a multi-part area, or the area itself.
void areasOfGeometry(TGeometry* geometry, std::vector<TAreaElement*>& out) {
  if (auto* multi = As<TMultiAreaElement>(geometry)) {
    // Parts that are no plain area are passed over; a multi-part area inside another one is not
    // opened.
    for (int i = 0; i < multi->Count(); ++i)
      if (auto* area = As<TAreaElement>(multi->At(i))) out.push_back(area);
  } else if (auto* area = As<TAreaElement>(geometry)) {
    out.push_back(area);
  }
}

// The areas of a layer element: a feature's geometry, or an area held directly.
void areasOfElement(TElement* element, std::vector<TAreaElement*>& out) {
  if (auto* feature = As<TGeometryElement>(element))
    areasOfGeometry(feature->GetGeometry(), out);
  else
    areasOfGeometry(As<TGeometry>(element), out);
}

// A finding joins its list as it is found; the lists outlive a run, so the
// findings of runs accumulate.
void addFound(TRectEntity* list, TElement* element) {
  if (list && element) list->AddAndUpdateRect(element);
}

template <class F> void forEachChild(TEntity* list, F&& f) {
  // A null list counts as empty, so callers pass a getter's result on untested. The count is read
  // again on every turn.
  for (int i = 0; list && i < list->Count(); ++i) f(list->At(i));
}

template <class F> void forEachPartOf(TEntity* parcel, F&& f) {
  forEachChild(parcel, [&](TElement* e) {
    if (auto* part = As<Tgis_ParcelaCast>(e)) f(part);
  });
}

// The fixed areas of the areas: filled from their areas (rounded to the
// digit) or cleared, with the group's quality code as index. Answers the
// sum of their areas (m²).
double prepareAreas(const std::vector<TAreaElement*>& areas, Tgis_SkupinaParcel* group,
                    int32_t digit, bool fill) {
  double sum = 0;
  for (TAreaElement* area : areas) {
    const double a = area->GetArea();
    // The m² become hectares before rounding: 12345 m² with digit -2 gives 1.23. This value stays
    // when the levelling afterwards finds nothing to share, for example because the group's
    // registered area is 0.
    area->SetFixedArea(fill ? roundDigit(a / 10000, digit) : 0);
    area->SetFixedAreaIndex(group->FKVAL_P);
    // The sum takes the unrounded area, because it is the divisor of the later sharing; rounded
    // values would distort the proportions.
    sum += a;
  }
  return sum;
}

} // namespace

// --- the walk -----------------------------------------------------------------------------------

double TFindSKPInParcelModel::Round(double value, int32_t digit) {
  return roundDigit(value, digit);
}

// The output entity is made on first use and added to the tool's own elements. Output is set on
// every call, so a getter of a finding list also makes the entity the tool's result.
TOwnerEntity* TFindSKPInParcelModel::GetOE() {
  if (!FOE.Get()) {
    auto* oe = new TOwnerEntity;
    AddElement(oe);
    FOE = oe;
  }
  SetOutput(FOE.Get());
  return FOE.Get();
}

TRectEntity* TFindSKPInParcelModel::list(TElementRef<TRectEntity>& ref, const std::string& name) {
  TOwnerEntity* oe = GetOE();
  // A list is made anew when its reference is empty or when it no longer stands in the output
  // entity, as after FindNotSolvedAres has freed the solved list. Otherwise the same list serves
  // again, and the name applies just at its making.
  if (!ref.Get() || oe->IndexOf(ref.Get()) < 0) {
    auto* made = new TRectEntity;
    made->SetName(name);
    oe->AddElement(made);
    ref = made;
  }
  return ref.Get();
}

TRectEntity* TFindSKPInParcelModel::GetSKPZero() {
  // Both variants share one reference, so the switch decides the name at the moment the list is
  // made; changing it later does not rename a list that still exists.
  return list(FSKPZero, FByMultiParcela ? "Multi Parcela" : "Zero Parcela");
}

void TFindSKPInParcelModel::DoIt() {
  TTool::DoIt();
  auto* model = As<Tgis_ParcelModel>(GetInput());
  if (!model) return;
  // Zero stands for not set, so rounding to whole hectares cannot be asked for with these two
  // digits. The default -4 is 0.0001 ha, which is 1 m².
  if (FaSKPDigit == 0) FaSKPDigit = -4;
  if (FaPlochaDigit == 0) FaPlochaDigit = -4;
  GetOE()->SetName("SKP");
  TElementRef<Tgis_ParcelModel> held(model);
  TToolProgressRun run(this);
  StartProgress(FComment, 0, 0);
  ProcessBefore();
  // Scripts run while messages are pumped may free what the walk stands on: every level is
  // held by reference and counted anew.
  for (int k = 0; held.Get() && k < held.Get()->Count(); ++k) {
    TElementRef<Tgis_Katastr> area(As<Tgis_Katastr>(held.Get()->At(k)));
    if (!area.Get()) continue;
    ProcessKU(area.Get());
    // ProcessKU may pump messages, so the area is tested again before its groups are read. An area
    // without groups has had its ProcessKU by then and ends here.
    if (!area.Get() || area.Get()->GetNoSkupinaParcel()) continue;
    SetMaxProgress(area.Get()->GetSkupinyParcel()->Count() - 1);
    FPText = "Katastr " + area.Get()->GetName();
    ProcessMessages();
    for (int g = 0; area.Get() && !area.Get()->GetNoSkupinaParcel() &&
                    g < area.Get()->GetSkupinyParcel()->Count();
         ++g) {
      SetProgress(g);
      // The group is held before the messages are pumped and tested after them; with a plain
      // pointer ProcessSKP could be handed a group that a script has just deleted.
      TElementRef<Tgis_SkupinaParcel> group(
          As<Tgis_SkupinaParcel>(area.Get()->GetSkupinyParcel()->At(g)));
      ProcessMessages();
      if (group.Get()) ProcessSKP(group.Get());
    }
  }
}

// Adds up the registered areas of the group's parcels and of the parts that belong to it directly.
// With ownOnlyParZar the direct parts count only when their FParZar is set; parts reached through
// a parcel are not filtered by it.
double TFindSKPInParcelModel::SumVymera(Tgis_SkupinaParcel* aSKP, bool ownOnlyParZar) {
  double sum = 0;
  forEachChild(aSKP->GetParcely(), [&](TElement* e) {
    auto* parcel = As<Tgis_Parcela>(e);
    if (!parcel) return;
    // The parcel's own registered area is replaced by the sum over its parts, so a parcel without
    // parts then adds nothing.
    if (FDontUsePARVYM)
      forEachPartOf(parcel, [&](Tgis_ParcelaCast* part) { sum += part->GetVymera(); });
    else
      sum += parcel->GetVymera();
  });
  forEachChild(aSKP->GetParCasti(), [&](TElement* e) {
    auto* part = As<Tgis_ParcelaCast>(e);
    if (part && (!ownOnlyParZar || part->FParZar)) sum += part->GetVymera();
  });
  return sum;
}

void TFindSKPInParcelModel::ProcessSKP(Tgis_SkupinaParcel* aSKP) {
  if (!aSKP) return;
  // The group starts afresh: code 1 and the registered area summed from its parcels. This must
  // come before the tests, which read both values and may set the code to 4.
  if (FReset_KVALP_Vymera) {
    aSKP->FKVAL_P = 1;
    aSKP->SetVymera(0);
    aSKP->SetVymera(SumVymera(aSKP, true));
  }
  // Lists the group and, in reset mode, marks it with code 4. dropVymera also clears the
  // registered area just summed; a mere deviation keeps it. Without reset mode the group itself is
  // left unchanged.
  auto flag = [&](TRectEntity* found, bool dropVymera) {
    addFound(found, aSKP);
    if (!FReset_KVALP_Vymera) return;
    aSKP->FKVAL_P = 4;
    if (dropVymera) aSKP->SetVymera(0);
  };
  bool found = false;
  // FByMultiParcela wins when both switches are on. It looks for a parcel with registered area 0
  // or for parts held directly by the group; FByZeroParcela instead tests parcels and direct parts
  // one by one for the multi-parcel mark or a zero area.
  if (FByMultiParcela) {
    Tgis_Parcely* parcels = aSKP->GetParcely();
    for (int i = 0; parcels && i < parcels->Count() && !found; ++i)
      if (auto* parcel = As<Tgis_Parcela>(parcels->At(i))) found = parcel->GetVymera() == 0;
    found = found || !aSKP->GetNoParcast();
  } else if (FByZeroParcela) {
    auto suspicious = [](TElement* e) {
      auto* element = As<Tgis_ParcelaElement>(e);
      return element && (element->GetMultiparcela() || element->GetVymera() == 0);
    };
    forEachChild(aSKP->GetParcely(), [&](TElement* e) { found = found || suspicious(e); });
    forEachChild(aSKP->GetParCasti(), [&](TElement* e) { found = found || suspicious(e); });
  }
  if (found) flag(GetSKPZero(), true);
  if (FByMultiArea) {
    auto* multi = As<TMultiAreaElement>(aSKP->GetGeometry());
    if (multi && multi->Count() > 1) flag(GetSKPMulti(), true);
  }
  // Code 1 is required, so in reset mode a group flagged by one of the tests above, now at code 4,
  // is not listed here a second time.
  if (FByDeviation && aSKP->FKVAL_P == 1) {
    const double v = Round(aSKP->GetVymera(), FaSKPDigit) * 10000;
    const double p = Round(aSKP->GetPlocha_ha(), FaPlochaDigit) * 10000;
    // The tolerance grows with the registered area, in m²: for 1 ha it is 0.005 * 10000 + 2.5 *
    // 100 = 300 m², for 100 ha it is 5000 + 2500 = 7500 m². With a registered area of 0 it is 0,
    // so a mapped area that does not round to 0 is reported.
    if (std::fabs(v - p) > 0.005 * v + 2.5 * std::sqrt(v)) flag(GetSKPDeviation(), false);
  }
}

// The common start of both levelling tools: tests the group, rounds its registered area and shows
// the progress. The caller passes a filled reference. aDigit is the tool's own field, so the
// default put in here stays set for the following groups.
bool TFindSKPInParcelModel::BeginLevelling(TElementRef<Tgis_SkupinaParcel>& aSKP, int32_t& aDigit) {
  // The qualified call runs the base test itself; a plain ProcessSKP would be dispatched to the
  // levelling tool and come back here without end.
  TFindSKPInParcelModel::ProcessSKP(aSKP.Get());
  if (aDigit == 0) aDigit = -2;
  if (FaSKPDigit == 0) FaSKPDigit = -4;
  if (aSKP.Get()->GetVymera() > 0)
    aSKP.Get()->SetVymera(Round(aSKP.Get()->GetVymera(), FaSKPDigit));
  SetProgressText(FPText + " vyrovnání SKP " + aSKP.Get()->GetName());
  ProcessMessages();
  // The messages pumped just before may have deleted the group. False tells the caller to leave it
  // alone.
  return aSKP.Get() != nullptr;
}

// --- levelling ----------------------------------------------------------------------------------

namespace {

// The levelled amount (ha): the whole registered area, or, when the areas
// cover the group only in part (inPart), the covered share (the rest of the
// rounding going to the larger of the two shares); rounded to the digit.
double levelledAmount(Tgis_SkupinaParcel* group, double areaSum, int32_t skpDigit, int32_t digit,
                      bool& inPart) {
  double v = group->GetVymera();
  const double p = group->GetPlocha();
  // Up to 10 m² of difference counts as full cover, and the whole registered area is levelled.
  // Beyond that a share is taken: 10 ha registered on 100000 m², with 60000 m² covered, gives 10 /
  // 100000 * 60000 = 6 ha and sets inPart. The caller must rule out a group area of 0, the divisor
  // here.
  if (areaSum > 0 && std::fabs(p - areaSum) > 10) {
    double covered = roundDigit(v / p * areaSum, skpDigit);
    double rest = roundDigit(v / p * (p - areaSum), skpDigit);
    const double r = v - (covered + rest);
    if (r > 0) {
      if (covered > rest)
        covered += r;
      else
        rest += r;
    }
    v = covered;
    inPart = true;
  }
  return roundDigit(v, digit);
}

// Shares the amount over the areas in proportion to their areas (areaSum > 0);
// the difference the rounding leaves goes to the six largest areas in
// proportion, and what remains of it to the largest.
void spreadAmount(const std::vector<TAreaElement*>& areas, double amount, double areaSum,
                  int32_t digit, bool roundRest) {
  struct THeld {
    TAreaElement* element;
    double area;
  };
  // At most six entries, kept in order by inserting before the first smaller one; of equal areas
  // the one met first stays ahead. The front is therefore the largest area, which takes the last
  // remainder below.
  std::vector<THeld> largest; // descending by area, each area once
  double fixed = 0;
  for (TAreaElement* element : areas) {
    const double area = element->GetArea();
    // Each share is rounded by itself, so the shares need not add up to the amount. Three areas of
    // 1000 m² sharing 1 ha with digit -2 get 0.33 each, together 0.99, and 0.01 is left over.
    element->SetFixedArea(roundDigit(amount / areaSum * area, digit));
    fixed += element->GetFixedArea();
    auto same = [&](const THeld& held) { return held.element == element; };
    if (std::any_of(largest.begin(), largest.end(), same)) continue;
    auto at = std::find_if(largest.begin(), largest.end(),
                           [&](const THeld& held) { return held.area < area; });
    if (at != largest.end()) {
      largest.insert(at, {element, area});
      if (largest.size() > 6) largest.pop_back();
    } else if (largest.size() < 6) {
      largest.push_back({element, area});
    }
  }
  // With roundRest, noise below the digit is dropped and ends the work here; without it the exact
  // difference is passed on, however small.
  double d = roundRest ? roundDigit(amount - fixed, digit) : amount - fixed;
  if (std::fabs(d) > 0 && !largest.empty()) {
    double held = 0;
    for (const THeld& h : largest) held += h.area;
    for (const THeld& h : largest) {
      // These corrections are rounded too and may all come to 0. In the example with three equal
      // areas, 0.01 / 3000 * 1000 rounds to 0 each time, d stays 0.01, and the first area ends at
      // 0.34, which makes the total 1.00.
      const double f = held > 0 ? roundDigit(d / held * h.area, digit) : 0;
      h.element->SetFixedArea(h.element->GetFixedArea() + f);
      d -= f;
    }
    TAreaElement* first = largest.front().element;
    if (d != 0) first->SetFixedArea(first->GetFixedArea() + d);
  }
}

} // namespace

void TVyrovnani_SKP_DET::ProcessSKP(Tgis_SkupinaParcel* aSKP) {
  TElementRef<Tgis_SkupinaParcel> group(aSKP);
  // BeginLevelling pumps messages, so the plain pointer is taken from the reference only after it
  // has answered true.
  if (!group.Get() || !BeginLevelling(group, FaDigit)) return;
  Tgis_SkupinaParcel* skp = group.Get();
  // The stand groups on the group, each once.
  std::vector<Tgis_PorostniSkupina*> units;
  std::unordered_set<Tgis_PorostniSkupina*> seen;
  auto take = [&](TElement* e) {
    auto* unit = As<Tgis_PorostniSkupina>(e);
    // A unit must have a geometry and name this very group as its own, since a stand may hold
    // units of other groups. The set keeps a unit reached both through its stand and through the
    // group's own list from being counted twice.
    if (unit && !unit->GetNoGeometry() && unit->GetSkupinaParcel() == skp &&
        seen.insert(unit).second)
      units.push_back(unit);
  };
  forEachChild(skp->GetPorosty(), [&](TElement* e) {
    if (auto* stand = As<Tgis_Porost>(e)) forEachChild(stand->GetItems(), take);
  });
  forEachChild(skp->GetSkupiny(), take);
  FQE.clear();
  for (Tgis_PorostniSkupina* unit : units) areasOfGeometry(unit->GetGeometry(), FQE);
  // This runs even when nothing is shared afterwards, so the areas of a group with registered area
  // 0 still get their prefilled or cleared values and its quality code.
  const double sum = prepareAreas(FQE, skp, FaDigit, FFillVymeraByPlocha);
  if (skp->GetVymera() != 0) {
    if (units.empty()) {
      addFound(GetSKPNoDet(), skp);
    } else if (skp->GetPlocha() == 0 || !(sum > 0)) {
      // Nothing to share the area by: the areas keep their fixed areas.
      addFound(GetSKPZeroArea(), skp);
    } else {
      bool inPart = false;
      const double amount = levelledAmount(skp, sum, FaSKPDigit, FaDigit, inPart);
      if (inPart) addFound(GetSKPPart(), skp);
      spreadAmount(FQE, amount, sum, FaDigit, true);
    }
  }
  FQE.clear();
}

TRectEntityQTree* TVyrovnani_SKP_ARES::GetQTree() const {
  return As<TRectEntityQTree>(FQTree.Get());
}

void TVyrovnani_SKP_ARES::DoIt() {
  if (!FAres.Get()) {
    FAres = GetSKPNoARES();
    return;
  }
  // The index of an earlier run is dropped and built again from the present content of Ares. It is
  // freed only if it is still among the tool's elements.
  if (TElement* old = FQTree.Get(); old && IndexOf(old) >= 0) FreeElement(old);
  auto* tree = new TRectEntityQTree;
  tree->SetName("ARES QT");
  AddElement(tree);
  FQTree = tree;
  {
    TAddEntityToQTree adder;
    adder.SetNoProgress(true);
    adder.SetInput(FAres.Get());
    adder.SetOutput(tree);
    adder.DoIt();
    adder.SetOutput(nullptr);
  }
  // The set spans one run: it must be empty before the first group, or areas levelled in an
  // earlier run would be missing from the solved list and then be reported as not solved.
  FSolved.clear();
  TFindSKPInParcelModel::DoIt();
  FindNotSolvedAres();
  FSolved.clear();
}

// Reports the areas of Ares that no group has taken, by comparing the whole layer with the solved
// list. It has to run after the walk, which fills that list.
void TVyrovnani_SKP_ARES::FindNotSolvedAres() {
  TRectEntity* solved = GetSKPSolvedAres();
  std::unordered_set<TElement*> taken;
  for (int i = 0; i < solved->Count(); ++i) taken.insert(solved->At(i));
  std::vector<TAreaElement*> areas;
  forEachChild(FAres.Get(), [&](TElement* e) { areasOfElement(e, areas); });
  TRectEntity* notSolved = nullptr;
  std::unordered_set<TElement*> listed; // by this run or an earlier one
  for (TAreaElement* area : areas) {
    if (taken.count(area)) continue;
    // The list is fetched at the first area left over, so a run in which every area found its
    // group does not create an empty one. Its earlier entries are read in to keep repeated runs
    // from listing an area twice.
    if (!notSolved) {
      notSolved = GetSKPNotSolvedAres();
      for (int i = 0; i < notSolved->Count(); ++i) listed.insert(notSolved->At(i));
    }
    if (listed.insert(area).second) notSolved->AddAndUpdateRect(area);
  }
  // The solved list is only a working aid and leaves the output once it has been compared; the
  // next run makes a new one.
  if (TOwnerEntity* oe = GetOE(); oe->IndexOf(solved) >= 0) oe->FreeElement(solved);
}

void TVyrovnani_SKP_ARES::ProcessSKP(Tgis_SkupinaParcel* aSKP) {
  TElementRef<Tgis_SkupinaParcel> group(aSKP);
  if (!group.Get() || !BeginLevelling(group, FaDigit)) return;
  Tgis_SkupinaParcel* skp = group.Get();
  FQE.clear();
  if (TRectEntityQTree* tree = GetQTree()) {
    double x1, y1, x2, y2;
    // The group's extent gives a coarse choice from the tree; the hit test on the area's own point
    // then decides. An area that crosses the boundary thus goes by where its point lies, not by
    // how much of it overlaps.
    skp->GetExtent(x1, y1, x2, y2);
    TRectEntity* solved = GetSKPSolvedAres();
    // The walk meets an element once per leaf it lies in: the scratch list is tested.
    std::unordered_set<TAreaElement*> taken;
    TQTreeWalker walker;
    std::vector<TAreaElement*> areas;
    for (TElement* e = walker.GetFirstElementForRectangle(tree, x1, y1, x2, y2, 0); e;
         e = walker.GetNextElement()) {
      areas.clear();
      areasOfElement(e, areas);
      for (TAreaElement* area : areas)
        if (!taken.count(area) && skp->IsHitByXY(area->GetX(), area->GetY(), 0)) {
          taken.insert(area);
          FQE.push_back(area);
          // FSolved covers the whole run while taken covers one group: an area hit by two groups
          // is levelled for both, the later one setting its final value, yet enters the solved
          // list once.
          if (FSolved.insert(area).second) solved->AddAndUpdateRect(area);
        }
    }
  }
  const double sum = prepareAreas(FQE, skp, FaDigit, FFillVymeraByPlocha);
  if (FQE.empty()) {
    // A group numbered 0 or below is not reported for having no areas or no area of its own.
    if (skp->GetCislo() > 0) addFound(GetSKPNoARES(), skp);
  } else if (skp->GetPlocha() == 0) {
    if (skp->GetCislo() > 0) addFound(GetSKPZeroArea(), skp);
  } else if (skp->GetVymera() != 0 && !(sum > 0)) {
    // Nothing to share the area by: the areas keep their fixed areas.
    addFound(GetSKPZeroArea(), skp);
  } else if (skp->GetVymera() != 0) {
    bool inPart = false;
    const double amount = levelledAmount(skp, sum, FaSKPDigit, FaDigit, inPart);
    if (inPart) addFound(GetSKPPart(), skp);
    // The remainder is passed on unrounded, unlike in the stand variant; the comparison below then
    // measures what still differs.
    spreadAmount(FQE, amount, sum, FaDigit, false);
    double fixed = 0;
    for (TAreaElement* area : FQE) fixed += area->GetFixedArea();
    // The difference is rounded to the levelling digit before the test: with digit -2 a gap of
    // 0.004 ha counts as none, while 0.01 ha makes a record named after the amount and holding the
    // group and its areas.
    const double e = Round(std::fabs(amount - fixed), FaDigit);
    if (e != 0) {
      auto* record = new TRectEntity;
      record->SetName(FloatToStrGeneral(e));
      record->AddAndUpdateRect(skp);
      auto* multi = new TMultiAreaElement;
      for (TAreaElement* area : FQE) multi->AddElement(area);
      multi->ResetAndUpdate();
      record->AddAndUpdateRect(multi);
      GetSKPPostError()->AddAndUpdateRect(record);
    }
  }
  FQE.clear();
}

// --- the consistency check ----------------------------------------------------------------------

TRectEntity* TKontrola_SKP::named(const std::string& name) {
  // Lists are found by name under the output entity, so a second run adds to the lists of the
  // first.
  return As<TRectEntity>(GetOE()->FindOrCreateElementName(&TRectEntity::StaticClass(), name));
}

void TKontrola_SKP::AddSumRecord(TRectEntity* list, const std::string& name,
                                 const std::vector<TElement*>& elements) {
  auto* record = new TRectEntity;
  record->SetName(name);
  for (TElement* e : elements) record->AddAndUpdateRect(e);
  list->AddAndUpdateRect(record);
}

// Checks the parcel layer before the walk. A layer that is not set, is empty or holds something
// other than parcel parts is reported through the name of the Er_PARNoKU list, as there is no
// element to list; the walk over the model follows all the same.
void TKontrola_SKP::ProcessBefore() {
  TElementRef<TEntity> layer(FARE_PAR.Get());
  if (!layer.Get()) {
    GetEr_PARNoKU()->SetName("ARE_PAR není nastavena!");
    return;
  }
  SetProgressText("Kontrola vrstvy " + layer.Get()->GetName());
  ProcessMessages();
  if (!layer.Get()) return;
  if (layer.Get()->Count() == 0) {
    GetEr_PARNoKU()->SetName("ARE_PAR je prázdná!");
    return;
  }
  for (int i = 0; layer.Get() && i < layer.Get()->Count(); ++i) {
    TElement* e = layer.Get()->At(i);
    auto* part = As<Tgis_ParcelaCast>(e);
    if (!part) {
      GetEr_PARNoKU()->SetName("ARE_PAR neobsahuje parcely, ale " +
                               (e ? e->ClassName() : std::string("nil")) + " !");
      return;
    }
    // A part needs a cadastral area with a code of at least 1. Its group is looked at only then,
    // so a part is listed under one of the two faults and not both.
    if (part->GetKatastr() && part->GetKU_KOD() >= 1) {
      if (!part->GetSkupinaParcel() || part->GetSKUPAR_CIS() < 0) addFound(GetEr_PARNoSKP(), part);
    } else {
      addFound(GetEr_PARNoKU(), part);
    }
  }
}

void TKontrola_SKP::ProcessKU(Tgis_Katastr* aKU) {
  if (!aKU) return;
  // An area with neither groups nor parcels gets this single finding instead of one for each
  // missing kind.
  if (aKU->GetNoSkupinaParcel() && aKU->GetNoParcela()) {
    addFound(GetEr_EmptyKU(), aKU);
    return;
  }
  if (aKU->GetNoParcela()) {
    addFound(GetEr_KUNoPAR(), aKU);
  } else {
    forEachChild(aKU->GetParcely(), [&](TElement* e) {
      auto* parcel = As<Tgis_Parcela>(e);
      if (!parcel) return;
      const double v = parcel->GetVymera(), sum = parcel->GetMultiVymera();
      // The limit lies just under 0.0001 ha, so a difference of one step in the fourth decimal is
      // reported although floating-point noise may make it slightly smaller.
      if (!(std::fabs(v - sum) > 0.00009)) return;
      std::vector<TElement*> parts;
      forEachPartOf(parcel, [&](Tgis_ParcelaCast* part) { parts.push_back(part); });
      AddSumRecord(GetEr_MultiPARCheckSum(),
                   parcel->GetName() + " V:" + FloatToStrGeneral(v) +
                       " Sum:" + FloatToStrGeneral(sum),
                   parts);
    });
  }
  if (aKU->GetNoSkupinaParcel()) {
    addFound(GetEr_KUNoSKP(), aKU);
    return;
  }
  std::vector<int32_t> numbers;
  forEachChild(aKU->GetSkupinyParcel(), [&](TElement* e) {
    if (auto* group = As<Tgis_SkupinaParcel>(e)) numbers.push_back(group->GetCislo());
  });
  // Sorted numbers must start at 0 or 1 and rise by one: 0, 1, 2 and 1, 2, 3 pass, while 2, 3 or
  // 1, 3 or a repeated 1, 2, 2 are reported. The order of the groups in the model does not matter.
  std::stable_sort(numbers.begin(), numbers.end());
  bool consecutive = numbers.empty() || numbers.front() == 0 || numbers.front() == 1;
  for (size_t i = 1; consecutive && i < numbers.size(); ++i)
    consecutive = static_cast<int64_t>(numbers[i]) == static_cast<int64_t>(numbers[i - 1]) + 1;
  if (!consecutive) addFound(GetEr_KUNumbering(), aKU);
}

// Does not call the base test, so the By switches and the reset have no effect here;
// FDontUsePARVYM still counts through SumVymera. Group 0 follows rules opposite to those of
// numbered groups: no part with FParZar, no geometry and no forest units, where a numbered group
// needs FParZar on its parts and forest units.
void TKontrola_SKP::ProcessSKP(Tgis_SkupinaParcel* aSKP) {
  if (!aSKP) return;
  const bool noParcels = aSKP->GetNoParcela() && aSKP->GetNoParcast();
  const bool noForest = aSKP->GetNoPorosty() && aSKP->GetNoSkupiny();
  if (noParcels) {
    addFound(noForest ? GetEr_EmptySKP() : GetEr_SKPNoPar(), aSKP);
    return;
  }
  const bool numbered = aSKP->GetCislo() != 0;
  if (noForest && numbered) addFound(GetEr_SKPNoDET(), aSKP);
  double sp = 0;
  bool anyParZar = false, anyNoParZar = false;
  // The conditional picks the variable to be set, so a group with mixed parts ends with both true.
  auto flags = [&](Tgis_ParcelaCast* part) { (part->FParZar ? anyParZar : anyNoParZar) = true; };
  forEachChild(aSKP->GetParcely(), [&](TElement* e) {
    auto* parcel = As<Tgis_Parcela>(e);
    if (!parcel) return;
    sp += parcel->GetPlocha();
    forEachPartOf(parcel, flags);
  });
  forEachChild(aSKP->GetParCasti(), [&](TElement* e) {
    auto* part = As<Tgis_ParcelaCast>(e);
    if (!part) return;
    sp += part->GetPlocha();
    flags(part);
  });
  // Here every direct part counts, whatever its FParZar, unlike in the sum that the reset writes
  // into the group.
  const double sv = SumVymera(aSKP, false);
  if (numbered) {
    if (anyNoParZar) addFound(GetEr_SKPParzar(), aSKP);
    const double plocha = aSKP->GetPlocha();
    // Two checksums share one list and are told apart by the record's name: P compares geometry
    // with a tolerance of 1 m², V compares registered areas with 0.0001 ha. A group can get both
    // records.
    if (std::fabs(plocha - sp) > 1)
      AddSumRecord(GetEr_SKP_PARCheckSum(),
                   aSKP->GetName() + " P:" + FloatToStrGeneral(Round(plocha, -2)) +
                       " SUMp:" + FloatToStrGeneral(Round(sp, -2)),
                   {aSKP});
    const double vymera = aSKP->GetVymera();
    // A registered area of 0 is accepted only with code 4, the code the base test gives to the
    // groups it flags in reset mode.
    if (vymera == 0 && aSKP->FKVAL_P != 4) addFound(GetEr_SKPKvalp(), aSKP);
    if (vymera > 0 && std::fabs(vymera - sv) > 0.0001)
      AddSumRecord(GetEr_SKP_PARCheckSum(),
                   aSKP->GetName() + " V:" + FloatToStrGeneral(Round(vymera, -4)) +
                       " SUMv:" + FloatToStrGeneral(Round(sv, -4)),
                   {aSKP});
  } else {
    if (anyParZar) addFound(GetEr_SKP0Parzar(), aSKP);
    if (!aSKP->GetNoGeometry()) addFound(GetEr_SKP0Geometry(), aSKP);
    if (!noForest) addFound(GetEr_SKP0DET(), aSKP);
  }
}

void RegisterParcelGroupCheckClasses() {
  // Later calls do nothing, so the classes are registered once however often this is called.
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TFindSKPInParcelModel::StaticClass(), &TVyrovnani_SKP_DET::StaticClass(),
        &TVyrovnani_SKP_ARES::StaticClass(), &TKontrola_SKP::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
