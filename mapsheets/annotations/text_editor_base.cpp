// What the editors of stroke-font texts in the map window share.
#include "mapsheets/annotations/text_editor_base.h"

#include "drawing/device.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "geometry/quad_tree.h"
#include "geometry/rect_entity.h"
#include "mapsheets/annotations/annotation_tools.h"
#include "symbology/bgi_text.h"
#include "symbology/stroke_font.h"

namespace kuv {

// Gives stroke-font text editors their shared drawing helpers and a quad tree over gathered
// rectangles. The font, text settings and redraw area are each created on first request, added as
// children of the editor and returned again on later calls.
KUV_IMPLEMENT_CLASS(TStrokeTextEditor, TGraphicEditor, "t_TextEditors") {}

TBGIFont* TStrokeTextEditor::font() {
  if (!FBGIF) {
    auto* f = new TBGIFont;
    f->SetFreeTextInfo(false);
    AddElement(f);
    FBGIF = f;
  }
  // Set on every call, so a font made earlier still follows the editor's present device.
  FBGIF->SetDevice(GetDevice());
  return FBGIF.Get();
}

TBGIText* TStrokeTextEditor::textInfo() {
  if (!FTextInfo) {
    auto* info = new TBGIText;
    AddElement(info);
    FTextInfo = info;
  }
  return FTextInfo.Get();
}

TRectEntity* TStrokeTextEditor::redrawArea() {
  if (!FR) {
    auto* r = new TRectEntity;
    AddElement(r);
    FR = r;
  }
  return FR.Get();
}

double TStrokeTextEditor::pixels(int32_t count) const {
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  // With no device or no projection the length is 0, which callers must accept as a possible
  // result.
  return projection ? projection->GetModelLength(count) : 0;
}

TRectEntityQTree*
TStrokeTextEditor::treeOver(const std::string& name, TEntity* level,
                            const std::string& auxProjectsName, const std::string& auxPath,
                            TElementRef<TEntity>& auxProjects,
                            void (*gather)(TStrokeTextEditor*, TRectEntity*, TEntity*)) {
  auto* all = new TRectEntity;
  AddElement(all);
  gather(this, all, level);
  if (!auxProjectsName.empty()) {
    auxProjects = FindLevel(auxProjectsName);
    if (TEntity* projects = auxProjects.Get())
      for (int p = 0; p < projects->Count(); ++p)
        if (auto* project = As<TEntity>(projects->At(p)))
          if (TEntity* aux = FindLevelInEntity(project, auxPath)) gather(this, all, aux);
  }
  all->ResetAndUpdate();
  TRectEntityQTree* tree = QTreeOver(all);
  tree->SetName(name);
  // Taking the gathered elements out first keeps them out of the scratch entity when it is freed;
  // going from the back leaves the remaining indexes unshifted.
  for (int i = all->Count() - 1; i >= 0; --i) all->RemoveElementIndex(i);
  FreeElement(all);
  return tree;
}

} // namespace kuv
