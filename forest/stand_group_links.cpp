// Linking felling and user areas to stand groups.
#include "forest/stand_group_links.h"

#include "forest/forest_areas.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <memory>
#include <string>

namespace kuv {

// Gives the areas of one layer a link to the stand group beneath them. DoIt indexes DET in a
// temporary quad tree, then looks up the reference point of each Tgis_UserAreaElement in TEZ and
// stores a stand group it finds with Set_Skupina. Both layers have to be set before DoIt; without
// them it only shows a message.
KUV_IMPLEMENT_CLASS(TFindDETforTEZ, TTool, "gis_ForestLinks") {
  using T = TFindDETforTEZ;
  b.Object<TEntity, &T::GetDET, &T::SetDET>("DET");
  b.Object<TEntity, &T::GetTEZ, &T::SetTEZ>("TEZ");
}

void TFindDETforTEZ::DoIt() {
  TEntity* det = FDET.Get();
  TEntity* tez = FTEZ.Get();
  if (!det || !tez) {
    UI().ShowMessage("Chybí jedna z vrstev DET nebo TEZ");
    return;
  }
  // An empty layer would give the progress range below an end of -1.
  if (tez->Count() == 0) return;

  struct Freed {
    void operator()(TElement* element) const { DestroyElement(element); }
  };
  std::unique_ptr<TRectEntityQTree, Freed> tree(new TRectEntityQTree);
  {
    std::unique_ptr<TAddEntityToQTree, Freed> filler(new TAddEntityToQTree);
    filler->SetNoProgress(true);
    filler->SetInput(det);
    filler->SetOutput(tree.get());
    filler->DoIt();
  }
  std::unique_ptr<TFindRectEntityInQTreeByXY, Freed> finder(new TFindRectEntityInQTreeByXY);
  finder->SetInput(tree.get());
  finder->SetTolerance(0);

  TToolProgressRun run(this);
  StartProgress("Zařazování těžebních ploch ke skupinám", 0, tez->Count() - 1);
  SetProgressText("0/0");
  int linked = 0;
  for (int i = 0; i < tez->Count(); ++i) {
    SetProgress(i);
    auto* area = As<Tgis_UserAreaElement>(tez->At(i));
    if (!area) continue;
    finder->SetX(area->GetAbsRefX());
    finder->SetY(area->GetAbsRefY());
    finder->DoIt();
    auto* group = As<Tgis_PorostniSkupina>(finder->GetOutput());
    // This covers both a miss and a hit on an element that is no stand group.
    if (!group) continue;
    area->Set_Skupina(group);
    ++linked;
    // The second number counts visited elements, skipped ones included: a third link made at i = 9
    // shows 3/10.
    SetProgressText(std::to_string(linked) + "/" + std::to_string(i + 1));
    ProcessMessages();
  }
  // The finder still refers to the tree as its input, so it goes first.
  finder.reset();
  tree.reset();
  EndProgress();
}

void RegisterStandGroupLinkClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TFindDETforTEZ::StaticClass());
}

} // namespace kuv
