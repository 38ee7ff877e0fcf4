// Layer statistics: counts and the area of the area layers.
#include "shell/layer_statistics.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/locale_text.h"

namespace kuv {

namespace {

// The area, in hectares, of the layer's features whose geometry is an area.
double areaOf(TEntity* layer) {
  double sum = 0;
  for (TElement* child : layer->Elements())
    if (auto* feature = As<TGeometryElement>(child))
      if (auto* area = As<TAreaElement>(feature->GetGeometry())) sum += area->GetArea();
  // The sum is in square metres; 25000 gives 2.5 hectares.
  return sum / 10000;
}

} // namespace

KUV_IMPLEMENT_CLASS(TStatLayerInfo, TOwnerElement, "Shell") {
  using T = TStatLayerInfo;
  b.Boolean<&T::GetIsNew, &T::SetIsNew>("IsNew");
  b.Integer<&T::GetCount, &T::SetCount>("Count");
  b.Integer<&T::GetNewCount, &T::SetNewCount>("NewCount");
  b.Boolean<&T::GetIsArea, &T::SetIsArea>("IsArea");
  b.Float<&T::GetArea, &T::SetArea>("Area");
  b.Float<&T::GetNewArea, &T::SetNewArea>("NewArea");
}

// The layer counts as an area layer when its name contains "ARE" in capitals, at any position.
// Other layers get area 0 without their geometry being looked at.
void TStatLayerInfo::CreateFor(TEntity* layer) {
  FIsArea = layer->GetName().find("ARE") != std::string::npos;
  FCount = layer->Count();
  FArea = 0;
  if (FIsArea && layer->Count() > 0) FArea = areaOf(layer);
}

// Writes only the new values, so the first measurement stays for comparison. It relies on FIsArea
// as set earlier and does not look at the name again.
void TStatLayerInfo::UpdateFor(TEntity* layer) {
  FNewCount = layer->Count();
  FNewArea = 0;
  if (FIsArea && layer->Count() > 0) FNewArea = areaOf(layer);
}

KUV_IMPLEMENT_CLASS(TStatLayerInfos, TOwnerEntity, "Shell") {}

namespace {

TStatLayerInfo* addFor(TStatLayerInfos* infos, TEntity* layer) {
  auto* info = new TStatLayerInfo;
  info->SetName(layer->GetName());
  infos->AddElement(info);
  info->CreateFor(layer);
  return info;
}

} // namespace

// Adds entries without looking for existing ones, so it belongs on an empty list; UpdateFor is the
// one that matches by name.
void TStatLayerInfos::CreateFor(TEntity* layers) {
  for (TElement* child : layers->Elements())
    if (auto* layer = As<TEntity>(child)) addFor(this, layer);
}

void TStatLayerInfos::UpdateFor(TEntity* layers) {
  for (TElement* child : layers->Elements()) {
    auto* layer = As<TEntity>(child);
    if (!layer) continue;
    TStatLayerInfo* info = nullptr;
    for (TElement* mine : Elements())
      if (auto* candidate = As<TStatLayerInfo>(mine))
        if (LocaleSameText(candidate->GetName(), layer->GetName())) {
          info = candidate;
          break;
        }
    // A layer not met before is measured as a first measurement and marked new; its NewCount and
    // NewArea stay 0 until the next update.
    if (info)
      info->UpdateFor(layer);
    else
      addFor(this, layer)->SetIsNew(true);
  }
}

void RegisterLayerStatisticsClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TStatLayerInfo::StaticClass());
  RegisterElementClass(&TStatLayerInfos::StaticClass());
}

} // namespace kuv
