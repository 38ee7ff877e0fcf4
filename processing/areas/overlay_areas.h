// Overlay of area layers: the boundaries of two layers (or of one) merged into one network, its
// elementary areas built, and each piece told which features of the layers lie there.
#pragma once

#include "geometry/features.h"
#include "model/element_ref.h"
#include "model/tools.h"

#include <string>

namespace kuv {

class TAreaString;
class TPolyLineString;
class TRectEntityQTree;

// A piece of an overlay: its geometry is the elementary area; A1 and A2 are
// the features of the two layers there (held as children). Properties named
// "A1_x", "A2_x" read x of A1 or A2; "G1_x", "G2_x" read x of the part of
// their geometry at this piece's reference point.
class TOverlayGeometryElement : public TGeometryElement {
  KUV_CLASS(TOverlayGeometryElement)
public:
  bool HasPropertyByName(std::string_view name) const override;
  std::string GetPropertyStringByName(std::string_view name) override;
  void SetPropertyStringByName(std::string_view name, const std::string& value) override;

  TElement* GetA1() const { return FA1; }
  void SetA1(TElement* value);
  TElement* GetA2() const { return FA2; }
  void SetA2(TElement* value);
  int32_t GetIsA1() const { return FA1 ? 1 : 0; }
  int32_t GetIsA2() const { return FA2 ? 1 : 0; }
  bool GetIsEmpty() const { return !FA1 && !FA2; }
  bool GetIsFull() const { return FA1 && FA2; }
  double GetArea();
  double GetFixedArea();
  int32_t GetFixedAreaIndex();

  // Splits a prefixed name ("A1_", "A2_", "G1_", "G2_") into the prefix and the rest.
  static bool GetClearPropertyName(std::string_view name, std::string_view& prefix,
                                   std::string_view& rest);

private:
  void hold(TElementRef<TElement>& field, TElement* value);
  // The element a prefixed name reads from; nil when there is none.
  TElement* source(std::string_view prefix) const;

  TElementRef<TElement> FA1;
  TElementRef<TElement> FA2;
};

// Intersects A1 with A2 (or finds the overlaps within A1 with OneLayer):
// Output is the layer "OVERLAY" of the pieces.
class TCreateOverlayAreas : public TTool {
  KUV_CLASS(TCreateOverlayAreas)
public:
  void DoIt() override;
  void PrepareQTree();
  void MakeNewAreas();
  void MakeFinalAreas();

  TEntity* GetA1_Areas() const { return FA1_Areas; }
  void SetA1_Areas(TEntity* value) { FA1_Areas = value; }
  TEntity* GetA1_Lines() const { return FA1_Lines; }
  void SetA1_Lines(TEntity* value) { FA1_Lines = value; }
  TEntity* GetA2_Areas() const { return FA2_Areas; }
  void SetA2_Areas(TEntity* value) { FA2_Areas = value; }
  TEntity* GetA2_Lines() const { return FA2_Lines; }
  void SetA2_Lines(TEntity* value) { FA2_Lines = value; }
  bool GetOneLayer() const { return FOneLayer; }
  void SetOneLayer(bool value) { FOneLayer = value; }
  bool GetCreateEmpty() const { return FCreateEmpty; }
  void SetCreateEmpty(bool value) { FCreateEmpty = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  TPolyLineString* GetLines();
  TAreaString* GetAreas() const { return FAreas; }
  void SetAreas(TAreaString* value);
  TRectEntityQTree* GetA1QT() const { return FA1QT; }
  TRectEntityQTree* GetA2QT() const { return FA2QT; }

private:
  TElementRef<TEntity> FA1_Areas;
  TElementRef<TEntity> FA1_Lines;
  TElementRef<TEntity> FA2_Areas;
  TElementRef<TEntity> FA2_Lines;
  bool FOneLayer = false;
  bool FCreateEmpty = false;
  std::string FComment;
  TElementRef<TPolyLineString> FLines;
  TElementRef<TAreaString> FAreas;
  TElementRef<TRectEntityQTree> FA1QT;
  TElementRef<TRectEntityQTree> FA2QT;
};

void RegisterOverlayAreaClasses();

} // namespace kuv
