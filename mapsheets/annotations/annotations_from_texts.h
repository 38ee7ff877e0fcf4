// Labels made from the hand-placed texts and leader lines of an older drawing.
#pragma once

#include "mapsheets/annotations/annotation_tools.h"

namespace kuv {

class TRectEntity;
class TRectEntityQTree;

// Turns the DireD texts of Texts whose string is the labelled value of a
// feature of Input into labels of that feature at the text's place and
// direction; a DireD line leading from the text into the feature becomes
// the label's leader, a text beside a master label becomes its linked
// label. Then the ordinary run of TCreateTextAnnotation gives every other
// feature a new, invisible label. TXT keeps the texts that found no
// feature, the child "NSL" the lines that became no leader; the drawing's
// own texts and lines are never deleted.
class TCreateTextAnnotationFromTextsAndLines : public TCreateTextAnnotation {
  KUV_CLASS(TCreateTextAnnotationFromTextsAndLines)
public:
  void DoIt() override;

  TEntity* GetTexts() const { return FTexts.Get(); }
  void SetTexts(TEntity* value) { FTexts = value; }
  TRectEntity* GetTXT() const { return FTXT.Get(); }
  TRectEntity* GetLIN() const { return FLIN.Get(); }

  // The candidate texts and lines of Texts.
  void FindTextAndLines();
  // Fits the text's geometry to its lettering in its own settings; false
  // without a geometry or a device.
  bool CHeckTextRectangle(TElement* T);
  void PrepareQTree();
  void ProcessTexts();

  double FLinSnapDistance = 0;
  double FLinkTolerance = 0;
  bool FNoFous = false;
  bool FFreeFous = false;

private:
  struct TPasses;

  TElementRef<TEntity> FTexts;
  TElementRef<TRectEntity> FTXT;
  TElementRef<TRectEntity> FLIN;
  TElementRef<TRectEntityQTree> FLevelQT;
  TElementRef<TRectEntityQTree> FLinkQT;
  TElementRef<TRectEntityQTree> FLinQT;
};

void RegisterAnnotationsFromTextsClasses();

} // namespace kuv
