// The export of finished labels as DireD texts and lines, and the thinning of stand labels.
#pragma once

#include "mapsheets/annotations/annotation_tools.h"

namespace kuv {

class TGeometryElementCollection;

// Exports the visible labels of the annotation layer Input as DireD texts
// of exactly their look and place (in Texts, a text layer "T" that is the
// Output) and their leaders as DireD lines (in Lines, a line layer "L") of
// kind LineGroup, colour LineColor and symbol LineSymbol; a NoGeometry
// layer gives no lines.
class TCreateTextsAndLinesFromTextAnnotation : public TBGIFTool {
  KUV_CLASS(TCreateTextsAndLinesFromTextAnnotation)
public:
  void DoIt() override;

  // Made on first use as children of the tool.
  TGeometryElementCollection* GetTexts();
  TGeometryElementCollection* GetLines();

  int32_t FLineGroup = 0;
  int32_t FLineColor = 0;
  int32_t FLineSymbol = 0;

private:
  void Process(TElement* element);

  TElementRef<TGeometryElementCollection> FTexts;
  TElementRef<TGeometryElementCollection> FLines;
};

// Where every stand group of a stand carries a visible linked label in the
// annotation layer Input (GACollection), only the first stays visible; the
// stands so adjusted are listed in Solved, those left as they were in
// Touched, both in the result entity Output.
class TSetPorostTextVisibility : public TTool {
  KUV_CLASS(TSetPorostTextVisibility)
public:
  void DoIt() override;
  // The result entity made anew; false (with the failure as its name) when
  // the layer is missing or empty.
  bool Prepare();

  TElement* GetGACollection() const { return GetInput(); }
  void SetGACollection(TElement* value) { SetInput(value); }
  TGeometryElementCollection* GetSolved() const { return FSolved.Get(); }
  TGeometryElementCollection* GetTouched() const { return FTouched.Get(); }

  std::string FOutputText;
  std::string FSolvedText;
  std::string FTouchedText;
  std::string FComment;

private:
  TElementRef<TGeometryElementCollection> FSolved;
  TElementRef<TGeometryElementCollection> FTouched;
  TElementRef<TEntity> FEDone;
};

void RegisterAnnotationExportClasses();

} // namespace kuv
