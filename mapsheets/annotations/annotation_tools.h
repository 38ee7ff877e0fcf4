// The tools that make and keep the labels of a feature layer.
#pragma once

#include "geometry/features.h"
#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

class TBGIFont;
class TBGIText;
class TDevice;
class TGeometry;
class TGeometryAnnotationCollection;
class TGeometryElement;
class TGeometryTextAnnotation;
class TQuickEntity;
class TRectEntityQTree;

// A new quad tree over the rectangle entities among the children of `source`.
TRectEntityQTree* QTreeOver(TEntity* source);

// The base of the tools that measure texts with the stroke font: a device
// whose projection converts text sizes, the font (made on first use with the
// text styles, a child of the tool) and the settings of the text measured.
class TBGIFTool : public TTool {
  KUV_CLASS(TBGIFTool)
public:
  std::string NumberToPropertyName(int32_t number) override;

  TDevice* GetDevice() const { return FDevice.Get(); }
  // Also gives the device to the font (made first).
  void SetDevice(TDevice* value);
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  TBGIFont* GetBGIF();
  TBGIText* GetTextInfo();

  std::string FComment;

private:
  TElementRef<TDevice> FDevice;
  TElementRef<TBGIFont> FBGIF;
  TElementRef<TBGIText> FTextInfo;
};

// Gives every feature of one class in Input a label anchored to its
// geometry (each part of a multi-part area) in the annotation layer Output
// (made when nil), re-anchors labels whose anchors were lost, links new
// labels to the master labels of LinkToCollection, sets the labels' styles
// by rule, fits their rectangles to the text and checks their leaders.
// Running it again brings the labels in step with edited features.
class TCreateTextAnnotation : public TBGIFTool {
  KUV_CLASS(TCreateTextAnnotation)
public:
  void DoIt() override;

  // The style rule and the fit of the rectangle to the text.
  void CHeckRectANdStyle(TGeometryTextAnnotation* A);

  TGeometryElementCollection* GetLinkToCollection() const { return FLinkToCollection.Get(); }
  void SetLinkToCollection(TGeometryElementCollection* value) { FLinkToCollection = value; }
  TQuickEntity* GetQ();

  std::string FElementClassName;
  bool FGProperty = false;
  std::string FPropertyName;
  std::string FAltPropertyName;
  int32_t FStyle = 0;
  int32_t FAltStyle = 0;
  int32_t FStyle1 = 0;
  int32_t FAltStyle1 = 0;
  bool FCheckStyle1 = false;
  int32_t FCHeckValue = 0;
  bool FNoGeometry = false;
  double FLinkDistance = 0;
  bool FByText = false;
  bool FLink = false;
  bool FNewIsInvisible = false;

protected:
  // Step 1 and 2 of a run: the layer made or checked, adopted and given the
  // tool's settings; nil when the run stops. linkNeedsChildren: Link also
  // asks for labels in LinkToCollection.
  TGeometryAnnotationCollection* prepareLayer(bool linkNeedsChildren);
  // The master label of a label (its first owning label) when that lies in
  // LinkToCollection; nil otherwise or without Link.
  TGeometryTextAnnotation* countingMaster(TGeometryTextAnnotation* A);
  // Lays out the label and fits its rectangle; with a master, the text ends
  // LinkDistance before the master's start, else it is centred on its point.
  void placeNewLabel(TGeometryTextAnnotation* A, TGeometryTextAnnotation* master);
  // Progress position every 50 items, with a pass of the message loop.
  void stepProgress(int index);

  // The lost anchors of the layer's labels anchored again to the features of
  // Input that now cover their points (through a quad tree built for the run).
  void reanchor(TGeometryAnnotationCollection* layer, TEntity* input);

private:
  void unanchorStrays(TGeometryAnnotationCollection* layer, TElement* input);
  void labelFeatures(TGeometryAnnotationCollection* layer, TEntity* input);
  void labelItem(TGeometryAnnotationCollection* layer, TGeometryElement* E, TGeometry* G);
  void checkLabels(TGeometryAnnotationCollection* layer);

  TElementRef<TGeometryElementCollection> FLinkToCollection;
  TElementRef<TQuickEntity> FQ;
};

void RegisterAnnotationToolClasses();

} // namespace kuv
