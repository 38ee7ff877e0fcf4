// Text annotations: map labels that belong to the data, anchored to geometries of features, their
// layers and their leader segments.
#pragma once

#include "geometry/features.h"
#include "geometry/rect_entity.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kuv {

class TBGIFont;
class TBGIText;

// An annotation layer: its TGeometryTextAnnotation children show the
// property PropertyName (AltPropertyName for annotations with AltText) of
// the features of ElementClass that own their anchors (or of the anchors
// themselves with GProperty). Style is the text style kind of annotations
// without one of their own; NoGeometry: the labels name whole elements (an
// annotation's first child) and have no leaders.
class TGeometryAnnotationCollection : public TGeometryElementCollection {
  KUV_CLASS(TGeometryAnnotationCollection)
public:
  const std::string& GetElementClassName() const { return FElementClassName; }
  // Error 0, the name kept, the class looked up (without regard to case);
  // an unknown name leaves no class and Error 1.
  void SetElementClassName(const std::string& value);
  const TClass* GetElementClass() const { return FElementClass; }

  bool FGProperty = false;
  std::string FPropertyName;
  std::string FAltPropertyName;
  int32_t FStyle = 0;
  bool FNoGeometry = false;
  bool FByText = false;
  int32_t FError = 0;

private:
  std::string FElementClassName;
  const TClass* FElementClass = nullptr;
};

// The common base of annotations.
class TGeometryAnnotation : public TRectEntity {
  KUV_CLASS(TGeometryAnnotation)
};

// One label. Its rectangle is the box of the drawn text and its reference
// point the text's start. Its children are its anchor geometries (it is one
// more owner of each), the leader segment standing just before an anchor,
// and maybe a linked label. A new annotation is invisible.
class TGeometryTextAnnotation : public TGeometryAnnotation {
  KUV_CLASS(TGeometryTextAnnotation)
public:
  // Going away leaves no lost anchors and frees no anchor on its account.
  ~TGeometryTextAnnotation() override;

  // Taking an anchor geometry out leaves a lost anchor in its place (unless
  // NoAnchor is set), at the start of the anchor's leader when it had one,
  // and frees that leader. Nothing of this while the annotation goes away.
  void RemoveElement(TElement* element) override;
  // An anchor geometry may be freed by its feature: the annotation never
  // keeps it alive.
  bool CanFreeElement(TElement* element) override;
  bool GetDestroying() const { return FDestroying; }
  // The first child annotation (the linked label), nil without one.
  TGeometryTextAnnotation* GetLinkedLabel();
  // The first owner that is an annotation (whose linked label this is), nil without one.
  TGeometryTextAnnotation* GetMaster();

  // The first direct owner that is an annotation layer; nil outside one.
  TGeometryAnnotationCollection* GetGACollection();
  // The element whose property gives the text: the first child in a
  // NoGeometry layer, else the first feature of the layer's class found
  // from the first anchor up through its owners (the anchor itself with
  // GProperty); nil when there is none.
  TElement* GetTextElement();
  // That element's property; empty without a layer or element, "???" when
  // the layer names no property.
  std::string GetText();
  // The text style kind its text is laid out in: its own Style when it is 1
  // or more, else the layer's (0 outside a layer).
  int32_t LayoutStyle();

  // Every character of the text is a digit (an empty text is a number).
  bool GetIsNumber();
  // The text equals its upper case by the locale.
  bool GetIsUpperCase();
  // It is the linked label of some other label (an owner is a label).
  bool GetLinked();
  // It has a linked label.
  bool GetHasLink();
  // It has more than one anchor geometry.
  bool GetMulti();
  // The layer's ByText; false outside a layer.
  bool GetByText();
  // Its anchors belong to different features of the layer's class (with the
  // layer's ByText: to features of different texts, without regard to case);
  // anchors that no such feature owns are skipped. False outside a layer, in
  // a NoGeometry layer and without a feature class.
  bool GetMishMash();
  // A linked label leaves its master, or the first linked label leaves this
  // one; nothing is freed.
  void SetUnLink(bool value);
  // True takes every anchor out, one by one (each leaving a lost anchor
  // unless NoAnchor is set).
  void SetAnchor(bool value);

  bool FVisible = false;
  int32_t FStyle = 0;
  bool FNoFous = false;
  bool FNoAnchor = false;
  double FAngle = 0;
  bool FAltText = false;

private:
  bool FDestroying = false;
};

// Where an anchor of an annotation was before it was taken out: its
// reference point, or its leader's start (Fous) when it had a leader.
class TAnnotationLostAnchor : public TOwnerElement {
  KUV_CLASS(TAnnotationLostAnchor)
public:
  double FX = 0;
  double FY = 0;
  bool FFous = false;
};

// A leader segment from (X1, Y1) on the anchor to (X2, Y2) at the text. Its
// rectangle grows by the two points, so after ResetAndUpdate it is the box
// of the segment.
class TAnnotationAbscissa : public TRectEntity {
  KUV_CLASS(TAnnotationAbscissa)
public:
  void Update() override;

  double FX1 = 0;
  double FY1 = 0;
  double FX2 = 0;
  double FY2 = 0;
};

// The leader check of an annotation after its place, style, text or anchors
// changed: an anchor that the text does not cover and whose line to the text
// centre crosses the text's box (widened 5 to the left and below, 2 to the
// right and above) gets a leader to that centre (an existing one is reused
// and keeps its start); any other anchor loses its leader. Nothing happens in
// a NoGeometry layer.
void CheckFousy(TGeometryTextAnnotation* annotation);

// Lays out the label's text in its style (its own, else the layer's) from
// its reference point in its direction, and measures it into the settings'
// rectangle.
void LayoutAnnotation(TGeometryTextAnnotation* annotation, TBGIFont& font, TBGIText& info);
// Fits the label's rectangle to the measured text and puts its reference
// point on the text's start.
void UpdateAnnotationRect(TGeometryTextAnnotation* annotation, TBGIText& info);

// The first element met from `start` up through its owners, depth first in
// owner order (start itself first), that `accept` takes; nil for none.
// Shared geometries make the owner graph a lattice: each element is visited once.
TElement* FindUpwards(TElement* start, const std::function<bool(TElement*)>& accept);

// Whether `owner` is one of the element's owners.
bool IsOwnedBy(TElement* element, const TEntity* owner);

// The number at the start of a text: leading blanks skipped, then the run of
// digits; 0 without one, the largest integer when the run is longer than an
// integer holds.
int32_t LeadingNumber(const std::string& text);

// An element whose text is the property PropertyName ("Name" when empty) of
// its first child; empty without a child (NoLink).
class TLinkTextElement : public TOwnerEntity {
  KUV_CLASS(TLinkTextElement)
public:
  std::string GetText();
  bool GetNoLink() { return Count() == 0; }

  std::string FPropertyName;
  int32_t FStyle = 0;
};

void RegisterTextAnnotationClasses();

} // namespace kuv
