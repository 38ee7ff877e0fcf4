// The paired sign check.
#include "processing/checks/paired_sign_check.h"

#include "exchange/dired_elements.h"
#include "forest/forest_model_selector.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "processing/checks/layer_quad_tree.h"
#include "shell/script_controls.h"

#include <cmath>
#include <numbers>
#include <string>

namespace kuv {

// Walks a layer of point signs in stored order, holding one opening sign at a time until a closing
// sign completes the pair. DoIt prepares at most one area lookup for the run: the forest selector
// if CheckForest is set, otherwise a quad tree searched by a finder. examinePair tests the facing
// first and then uses that lookup to compare the two sides. Findings go through fault, which
// leaves the sign and the kind where GetErrorMsg reads them; for attribute mismatches the two
// description fields are shared in the same way.
KUV_IMPLEMENT_CLASS(TCheck_PULSLU_Pairs, TCheckSpaceEntity, "PairedSignCheck") {
  using T = TCheck_PULSLU_Pairs;
  b.Object<TEntity, &T::GetPoints, &T::SetPoints>("Points");
  b.String<&T::GetComment, &T::SetComment>("Comment");
  b.Integer<&T::GetPulsluGroup, &T::SetPulsluGroup>("PulsluGroup");
  b.Boolean<&T::GetCheckForest, &T::SetCheckForest>("CheckForest");
  b.Boolean<&T::GetByProperties, &T::SetByProperties>("ByProperties");
  b.Object<TEntity, &T::GetByPropertiesLevel, &T::SetByPropertiesLevel>("ByPropertiesLevel");
  b.String<&T::GetByPropertiesList, &T::SetByPropertiesList>("ByPropertiesList");
  b.String<&T::GetByPropertiesComment, &T::SetByPropertiesComment>("ByPropertiesComment");
  b.String<&T::GetByPropertiesMissingComment, &T::SetByPropertiesMissingComment>(
      "ByPropertiesMissingComment");
}

namespace {

constexpr double kPi = std::numbers::pi;

// Between 3 pi/4 and 5 pi/4, both ends excluded.
bool opposite(double a, double b) {
  // The range is symmetric about pi, so two angles within one turn need no wrapping of their
  // difference. Angles 0.1 and 3.2 give 3.1 and pass; 6.2 and 0.1 give 6.1, which is nearly the
  // same direction, and fail.
  const double d = std::fabs(a - b);
  return 3 * kPi / 4 < d && d < 5 * kPi / 4;
}

// Letters A to Z compared without regard to case.
bool sameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // Bytes outside a to z are left as they are, so accented letters have to match exactly.
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (up(a[i]) != up(b[i])) return false;
  return true;
}

TGeometry* geometryOf(TElement* sign) {
  auto* feature = As<TGeometryElement>(sign);
  return feature ? feature->GetGeometry() : nullptr;
}

} // namespace

void TCheck_PULSLU_Pairs::ProbePoint(TGeometry* sign, double& x, double& y) {
  TDoubleCoord p;
  // Both area lookups go through this point, so the forest check and the attribute check look at
  // the same side of a sign.
  PolarPoint({sign->GetX(), sign->GetY()}, sign->GetAngle() + kPi / 2, 2.0, p);
  x = p.X;
  y = p.Y;
}

bool TCheck_PULSLU_Pairs::Facing(TGeometry* first, TGeometry* second) {
  const double a1 = NormalizeAngle(first->GetAngle());
  const double a2 = NormalizeAngle(second->GetAngle());
  // The signs must first point roughly against each other, within pi/4 of exactly opposite.
  if (!opposite(a2, a1)) return false;
  const double x = NormalizeAngle(a1 + kPi / 2);
  double distance = 0, direction = 0;
  DistanceAndAngle({first->GetX(), first->GetY()}, {second->GetX(), second->GetY()}, distance,
                   direction);
  // The second sign must also lie on the side away from the first sign's probe point. With a1 = 0,
  // x is pi/2, so on a 0 to 2 pi scale the direction must fall between 5 pi/4 and 7 pi/4.
  return opposite(x, direction);
}

std::string TCheck_PULSLU_Pairs::GetErrorMsg() {
  TElement* input = GetInput();
  // Presnost is read from the present Input, so the text describes whichever sign fault set last.
  const std::string presnost = input ? input->GetPropertyStringByName("Presnost") : std::string();
  switch (FError) {
  case 1:
    return "Presnost: " + presnost;
  case 2:
    return "Lichá: " + presnost;
  case 3:
    return "Uhel: " + presnost;
  case 4:
    if (FCheckForest) return "Různá PSK: " + presnost;
    return FByPropertiesComment + " " + presnost + ":" + FDescription1 + ":" + FDescription2;
  default:
    return "?";
  }
}

void TCheck_PULSLU_Pairs::fault(TElement* sign, int kind) {
  // Input and FError are set before the error element is added, because GetErrorMsg builds its
  // text from them.
  SetInput(sign);
  FError = kind;
  AddErrorElement();
}

bool TCheck_PULSLU_Pairs::describe(TElement* sign, std::string& description) {
  TGeometry* g = geometryOf(sign);
  auto* tree = As<TRectEntityQTree>(FindElementName("BPQT"));
  double x = 0, y = 0;
  TElement* area = nullptr;
  if (g && tree && FFinder) {
    ProbePoint(g, x, y);
    area = FindInQTreeAt(FFinder, tree, x, y);
  }
  // No geometry, no tree, no finder and no area at the point all end here, with the missing
  // comment standing in for the attributes.
  if (!area) {
    description = FByPropertiesMissingComment;
    return false;
  }
  description.clear();
  // Each value is followed by a space, so two names with values 12 and B give "12 B ". The order
  // of FNames fixes the order of the text on both sides.
  for (const std::string& name : FNames) description += area->GetPropertyStringByName(name) + " ";
  return true;
}

void TCheck_PULSLU_Pairs::examinePair(TElement* first, TElement* second) {
  TGeometry* g1 = geometryOf(first);
  TGeometry* g2 = geometryOf(second);
  if (!g1 || !g2 || !Facing(g1, g2)) {
    // A pair that does not face goes on to the area comparison, so it can be reported and counted
    // a second time with kind 4.
    fault(first, 3);
    fault(second, 3);
    ++FFaults;
  }
  if (FCheckForest) {
    TForestModelSelector* selector = FSelector;
    if (!selector) return;
    // One selector serves both signs, so its output is taken right after each run, before the next
    // position is set. A sign without geometry yields no frame and so fails the comparison below.
    auto frameAt = [&](TGeometry* g) -> TElement* {
      if (!g) return nullptr;
      double x, y;
      ProbePoint(g, x, y);
      selector->SetX(x);
      selector->SetY(y);
      selector->DoIt();
      return selector->GetOutput();
    };
    TElement* frame1 = frameAt(g1);
    TElement* frame2 = frameAt(g2);
    if (!frame1 || !frame2 || frame1 != frame2) {
      fault(first, 4);
      fault(second, 4);
      ++FFaults;
    }
  } else if (FByProperties) {
    const bool found1 = describe(first, FDescription1);
    const bool found2 = describe(second, FDescription2);
    // Both areas must be found: two missing areas carry the same comment but still count as a
    // fault.
    if (found1 && found2 && sameText(FDescription1, FDescription2)) return;
    fault(first, 4);
    // Error text puts FDescription1 first, so the swap lets the second sign's message begin with
    // its own side.
    std::swap(FDescription1, FDescription2);
    fault(second, 4);
    ++FFaults;
  }
}

void TCheck_PULSLU_Pairs::DoIt() {
  TTool::DoIt();
  TElementRef<TEntity> points = FPoints.Get();
  if (!points || points->Count() == 0) return;
  StartProgress(FComment, 0, points->GetLastIndex());
  FFaults = 0;
  if (FCheckForest) {
    auto* selector = new TForestModelSelector;
    selector->FindInput();
    AddElement(selector);
    selector->SetFrameClassName("Tgis_PorostniSkupina");
    selector->SetReferenceFrameClassName("Tgis_PorostniSkupina");
    FSelector = selector;
  } else if (FByProperties) {
    TEntity* level = FByPropertiesLevel;
    // Without a level, features in it or property names there is nothing to compare, and pairs get
    // the facing test alone.
    if (!level || level->Count() == 0 || FByPropertiesList.empty()) FByProperties = false;
    if (FByProperties) {
      FNames = SplitCommaText(FByPropertiesList);
      AddElement(NewLayerQTree(level, "BPQT"));
      auto* finder = new TFindRectEntityInQTreeByXY;
      AddElement(finder);
      FFinder = finder;
    }
  }
  TElementRef<TElement> pending;
  for (int i = 0; points && i < points->Count(); ++i) {
    SetProgress(i);
    SetProgressText("Chyb: " + std::to_string(FFaults));
    ProcessMessages();
    // Handling messages may change the layer, so the reference and the index are tested again
    // before the element is read.
    if (!points || i >= points->Count()) break;
    auto* sign = As<TDiredPointElement>(points->At(i));
    // Signs of another group are skipped without disturbing a pair that is waiting for its second
    // sign.
    if (!sign || sign->FDruh != FPulsluGroup) continue;
    const int s = sign->FPresnost;
    if (!pending) {
      if (s == 10) {
        pending = sign;
      } else {
        // With nothing pending, a lone 11 is an odd sign (2), while a value other than 10 and 11
        // is a wrong role (1).
        fault(sign, s == 11 ? 2 : 1);
        ++FFaults;
      }
    } else if (s == 10) {
      // A new 10 makes the waiting one odd and takes its place: 10, 10, 11 reports the first sign
      // and pairs the other two.
      fault(pending, 2);
      ++FFaults;
      pending = sign;
    } else if (s == 11) {
      examinePair(pending, sign);
      pending = nullptr;
    } else {
      // The pending sign is kept, so 10, 5, 11 reports the 5 and still pairs the 10 with the 11.
      fault(sign, 1);
      ++FFaults;
    }
  }
  // A first sign still waiting at the end of the layer has no partner.
  if (pending) fault(pending, 2);
  if (FFinder) {
    FreeElement(FFinder.Get());
    if (TElement* tree = FindElementName("BPQT")) FreeElement(tree);
    FNames.clear();
  }
}

void RegisterPairedSignCheckClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCheck_PULSLU_Pairs::StaticClass());
}

} // namespace kuv
