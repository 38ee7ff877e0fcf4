// Distributing the official area of each stand onto the area parts of its stand groups.
#include "forest/balancing.h"

#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/application.h"

#include <algorithm>
#include <cmath>

namespace kuv {

namespace {

// The area parts of a feature's geometry: each part of a multi-part area,
// or the single area.
void balancingPartsOf(TGeometryElement* feature, std::vector<TAreaElement*>& parts) {
  // Null is accepted because group entries that are no geometry elements arrive here as null.
  // Parts are appended, so one vector can gather several features; it holds plain pointers and
  // owns nothing.
  if (!feature) return;
  TGeometry* geometry = feature->GetGeometry();
  if (auto* multi = As<TMultiAreaElement>(geometry)) {
    for (int i = 0; i < multi->Count(); ++i)
      if (auto* part = As<TAreaElement>(multi->At(i))) parts.push_back(part);
  } else if (auto* area = As<TAreaElement>(geometry)) {
    parts.push_back(area);
  }
}

// The area parts of every stand group of the stand.
std::vector<TAreaElement*> balancingGroupParts(Tgis_Porost* stand) {
  std::vector<TAreaElement*> parts;
  Tgis_ForestModelCollection* groups = stand->GetItems();
  if (!groups) return parts;
  for (int i = 0; i < groups->Count(); ++i)
    balancingPartsOf(As<TGeometryElement>(groups->At(i)), parts);
  return parts;
}

bool balancingHasGroups(Tgis_Porost* stand) {
  Tgis_ForestModelCollection* groups = stand->GetItems();
  return groups && groups->Count() > 0;
}

// The geometric area (m²) is too far from the official area (ha).
bool balancingInConflict(double plochaM2, double vymera) {
  // The tolerance is 0.5 % of the official area plus 2.5 times its square root in metres. For 4
  // ha, a is 40000 and the tolerance 200 + 500 = 700, so 39300 to 40700 m² passes. An official
  // area of 0 conflicts with any geometric area but 0.
  const double a = 10000 * vymera;
  return std::fabs(plochaM2 - a) > 0.005 * a + 2.5 * std::sqrt(a);
}

} // namespace

KUV_IMPLEMENT_CLASS(TVyrovnani_ZAK_DET, TTool, "VyrZAKDET") {
  using T = TVyrovnani_ZAK_DET;
  b.FieldString<&T::FComment>("Comment");
  b.FieldInteger<&T::FaDigit>("aDigit");
  b.FieldBoolean<&T::FFillVymeraByPlocha>("FillVymeraByPlocha");
  b.FieldBoolean<&T::FByGeometry>("ByGeometry");
}

TRectEntity* TVyrovnani_ZAK_DET::GetOE() {
  // FOE is a reference, so a list freed elsewhere reads as null and a new one is made on the next
  // report.
  if (TRectEntity* oe = FOE.Get()) return oe;
  auto* oe = new TRectEntity;
  oe->SetName("OE");
  AddElement(oe);
  FOE = oe;
  SetOutput(oe);
  return oe;
}

void TVyrovnani_ZAK_DET::addToOE(TElement* element) {
  TRectEntity* oe = GetOE();
  // The same stand can be reported twice in one pass, for a conflict and for a failed balance, and
  // again on a later run; the search keeps one entry.
  if (oe->IndexOf(element) < 0) oe->AddElement(element);
}

double TVyrovnani_ZAK_DET::round(double value) {
  // Beyond these powers the single-precision step is no longer a finite, non-zero number.
  const int digit = std::clamp<int32_t>(FaDigit, -38, 38);
  // The narrowing to int8_t relies on the clamp above, which keeps the digit within its range.
  return RoundToDigit(value, static_cast<int8_t>(digit));
}

// Keeps the list sorted as it grows. The comparison is strict, so parts of equal area stay in
// order of arrival.
void TVyrovnani_ZAK_DET::insertLargest(TLargestParts& list, TAreaElement* part) {
  const double area = part->GetArea();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->GetArea() < area) {
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), part);
      // The list may hold seven parts for a moment; the smallest is dropped at once.
      if (list.size() > 6) list.pop_back();
      return;
    }
  // Reached when no listed part is smaller, so the new one belongs at the end, or nowhere once six
  // are held.
  if (list.size() < 6) list.push_back(part);
}

// Spreads the rounding difference over the largest parts, where it distorts the proportions least.
// Take 1 ha on three equal parts in steps of 0.01: each first gets 0.33, leaving 0.01. Each share
// of that rounds to 0, so the whole rest goes to the first part, giving 0.34, 0.33 and 0.33.
void TVyrovnani_ZAK_DET::distribute(const TLargestParts& list, double difference) {
  if (list.empty()) return;
  double sum = 0;
  for (TAreaElement* part : list) sum += part->GetArea();
  double rest = difference;
  if (sum > 0)
    for (TAreaElement* part : list) {
      const double share = round(difference / sum * part->GetArea());
      part->SetFixedArea(part->GetFixedArea() + share);
      rest -= share;
    }
  // Whatever the rounded shares missed or overshot lands on the largest part, so the full
  // difference is always handed out.
  if (rest != 0) list.front()->SetFixedArea(list.front()->GetFixedArea() + rest);
}

bool TVyrovnani_ZAK_DET::balance(const std::vector<TAreaElement*>& parts, double vymera) {
  double total = 0;
  for (TAreaElement* part : parts) total += part->GetArea();
  // Written as a negation so that a NaN total fails too. The fixed areas are cleared, which also
  // removes any values preset by the caller.
  if (!(total > 0) || !std::isfinite(total) || !std::isfinite(vymera)) {
    for (TAreaElement* part : parts) part->SetFixedArea(0);
    return false;
  }
  TLargestParts largest;
  double fixed = 0;
  for (TAreaElement* part : parts) {
    // The official area is in hectares and the geometric one in square metres; the quotient
    // carries the conversion, so the result is in hectares.
    part->SetFixedArea(round(vymera / total * part->GetArea()));
    insertLargest(largest, part);
    fixed += part->GetFixedArea();
  }
  // Rounding here also removes the floating-point noise of the summing, which would otherwise
  // count as a difference.
  const double difference = round(vymera - fixed);
  if (difference != 0) distribute(largest, difference);
  return true;
}

// Reports a stand with a conflicting area but balances it all the same; only a stand without
// groups is left untouched.
void TVyrovnani_ZAK_DET::ProcessPorost(Tgis_Porost* aPorost) {
  if (!aPorost) return;
  // Zero stands for "not set" and is replaced in the field itself, so the property reads -2
  // afterwards.
  if (FaDigit == 0) FaDigit = -2;
  if (!balancingHasGroups(aPorost)) {
    addToOE(aPorost);
    return;
  }
  const double vymera = aPorost->GetVymera();
  // The stand's area is kept in hectares; the tolerance is in square metres.
  if (balancingInConflict(aPorost->GetPlocha() * 10000, vymera)) addToOE(aPorost);
  const std::vector<TAreaElement*> parts = balancingGroupParts(aPorost);
  for (TAreaElement* part : parts) {
    const double area = part->GetArea();
    // This preset lasts only when the official area is 0, since balance overwrites it in all other
    // cases.
    part->SetFixedArea(FFillVymeraByPlocha ? round(area / 10000) : 0);
    // The index comes from the stand's own part lying under the reference point of the group part;
    // with none there it is 1.
    auto* under = As<TAreaElement>(aPorost->GetSimpleGeometryByXY(part->GetX(), part->GetY(), 0));
    part->SetFixedAreaIndex(under ? under->GetFixedAreaIndex() : 1);
  }
  if (vymera == 0) return;
  if (!balance(parts, vymera)) addToOE(aPorost);
}

void TVyrovnani_ZAK_DET::ProcessPorostByGeometry(Tgis_Porost* aPorost) {
  if (!aPorost) return;
  if (FaDigit == 0) FaDigit = -2;
  if (!balancingHasGroups(aPorost)) {
    addToOE(aPorost);
    return;
  }
  std::vector<TAreaElement*> own;
  balancingPartsOf(aPorost, own);
  const std::vector<TAreaElement*> groupParts = balancingGroupParts(aPorost);
  for (TAreaElement* p : own) {
    // Here the official area is the fixed area of each own part, not the total of the stand, so
    // every part is balanced for itself.
    const double vymera = p->GetFixedArea();
    const uint8_t index = p->GetFixedAreaIndex();
    if (balancingInConflict(p->GetArea(), vymera)) addToOE(p);
    std::vector<TAreaElement*> inside;
    // Membership is decided by the reference point alone, with no tolerance. A group part whose
    // point lies in none of the stand's parts keeps its former fixed area and index.
    for (TAreaElement* part : groupParts)
      if (p->IsHitByXY(part->GetX(), part->GetY(), 0)) inside.push_back(part);
    for (TAreaElement* part : inside) {
      part->SetFixedArea(0);
      part->SetFixedAreaIndex(index);
    }
    if (vymera == 0) continue;
    // With no group part inside, the total is 0, balance fails and the own part is reported.
    if (!balance(inside, vymera)) addToOE(p);
  }
}

// Walks the model level by level down to the stands and balances each by the chosen method.
void TVyrovnani_ZAK_DET::DoIt() {
  TTool::DoIt();
  auto* model = As<Tgis_ForestModel>(GetInput());
  if (!model) return;
  TToolProgressRun run(this);
  StartProgress(FComment, 0, 100);
  // The levels are fixed, so the walk is as deep as the hierarchy and no deeper; each level is
  // held by reference, since a script run while messages are pumped may free units.
  for (int l = 0; l < model->Count(); ++l) {
    TElementRef<Tgis_LHC> lhc(As<Tgis_LHC>(model->At(l)));
    if (!lhc.Get() || !lhc.Get()->GetItems()) continue;
    // The references and collections are read anew on every pass, because units may have vanished
    // while messages were pumped further down.
    for (int s = 0; lhc.Get() && lhc.Get()->GetItems() && s < lhc.Get()->GetItems()->Count(); ++s) {
      TElementRef<Tgis_LS> ls(As<Tgis_LS>(lhc.Get()->GetItems()->At(s)));
      if (!ls.Get() || !ls.Get()->GetItems()) continue;
      // Progress restarts for each district and counts its Oddeleni units; the last index is the
      // maximum.
      SetMaxProgress(ls.Get()->GetItems()->Count() - 1);
      for (int o = 0; ls.Get() && ls.Get()->GetItems() && o < ls.Get()->GetItems()->Count(); ++o) {
        SetProgress(o);
        TElementRef<Tgis_Oddeleni> odd(As<Tgis_Oddeleni>(ls.Get()->GetItems()->At(o)));
        if (!odd.Get() || !odd.Get()->GetItems()) continue;
        for (int d = 0; odd.Get() && odd.Get()->GetItems() && d < odd.Get()->GetItems()->Count();
             ++d) {
          TElementRef<Tgis_Dilec> dilec(As<Tgis_Dilec>(odd.Get()->GetItems()->At(d)));
          if (!dilec.Get() || !dilec.Get()->GetItems()) continue;
          for (int p = 0;
               dilec.Get() && dilec.Get()->GetItems() && p < dilec.Get()->GetItems()->Count();
               ++p) {
            TElement* item = dilec.Get()->GetItems()->At(p);
            auto* stand = As<Tgis_Porost>(item);
            if (!stand) {
              // One stray item does not spoil the balancing of the others.
              PostTextMsg(tm_AddToProtocol,
                          "Položka " +
                              (item ? item->GetName() + " (" + item->ClassName() + ")"
                                    : std::string("nil")) +
                              " dílce " + dilec.Get()->GetName() + " není porostem, přeskočena",
                          nullptr);
              continue;
            }
            SetProgressText("vyrovnání:" + lhc.Get()->GetName() + "-" + odd.Get()->GetName() + "-" +
                            dilec.Get()->GetName() + "-" + stand->GetName());
            // The reference has to be taken before messages are pumped. Afterwards only held may
            // be used, as the plain pointer stand could point to a freed unit.
            TElementRef<Tgis_Porost> held(stand);
            ProcessMessages();
            if (!held.Get()) continue;
            if (FByGeometry)
              ProcessPorostByGeometry(held.Get());
            else
              ProcessPorost(held.Get());
          }
        }
      }
    }
  }
}

void RegisterBalancingClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TVyrovnani_ZAK_DET::StaticClass());
}

} // namespace kuv
