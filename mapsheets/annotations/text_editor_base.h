// What the editors of stroke-font texts in the map window share.
#pragma once

#include "editing/graphic_editor.h"
#include "model/element_ref.h"

#include <string>

namespace kuv {

class TBGIFont;
class TBGIText;
class TRectEntity;
class TRectEntityQTree;

// A graphic editor that draws texts with the stroke font on its device:
// the font and its settings, and the rectangle entity of the area to
// redraw, are children made on first use; mouse events are read in model
// units. Not registered: the base of the label and the simple text editor.
class TStrokeTextEditor : public TGraphicEditor {
  KUV_CLASS(TStrokeTextEditor)

protected:
  // The font, given the editor's device.
  TBGIFont* font();
  TBGIText* textInfo();
  TRectEntity* redrawArea();
  // A length of pixels in model units.
  double pixels(int32_t count) const;
  // A quad tree of that name over what `gather` puts into a scratch entity
  // from the layer and from the layer at auxPath inside each child entity
  // of the further projects (the entity at auxProjectsName, kept in
  // auxProjects).
  TRectEntityQTree* treeOver(const std::string& name, TEntity* level,
                             const std::string& auxProjectsName, const std::string& auxPath,
                             TElementRef<TEntity>& auxProjects,
                             void (*gather)(TStrokeTextEditor*, TRectEntity*, TEntity*));

private:
  TElementRef<TBGIFont> FBGIF;
  TElementRef<TBGIText> FTextInfo;
  TElementRef<TRectEntity> FR;
};

} // namespace kuv
