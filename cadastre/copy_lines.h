// Copying the features of one layer into another: copies that share the source geometries, or
// independent copies of polyline features with their own geometry.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <string>

namespace kuv {

// Adds to Output (an entity) a copy of every feature of Input (an entity)
// that shares the source feature's geometry; a geometry that already has a
// feature in Output is passed over, so a second run adds nothing. The copies
// of the last run are also listed in NewLines, a line collection made anew
// by every run and owned by the tool (the collections of earlier runs stay
// children of the tool until it is freed). Bad parameters are reported in a
// message box that begins with Comment; Error is never set.
class TCopyLinesFromTo : public TTool {
  KUV_CLASS(TCopyLinesFromTo)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  TEntity* GetNewLines() const { return FNewLines.Get(); }
  void SetNewLines(TEntity* value) { FNewLines = value; }
  bool GetDontSaveNewLines() const { return FDontSaveNewLines; }
  void SetDontSaveNewLines(bool value) { FDontSaveNewLines = value; }

protected:
  // The source and target entities after the four checks; false (with the
  // message shown) when one fails.
  bool checkLayers(TEntity*& source, TEntity*& target);
  // Progress and message pump at every index divisible by 50.
  void step50(int index);
  // Adds the copy to the target, keeping a rectangle entity's extent.
  static void addToTarget(TEntity* target, TElement* copy);
  void ForgetChild(TElement* child) override;

  std::string FComment;
  TElementRef<TEntity> FNewLines;
  bool FDontSaveNewLines = false;
};

// Adds to Output an independent copy of every polyline feature of Input:
// a copy of the feature with a copy of its polyline holding new vertices.
// Features of other geometries are passed over; nothing is tested for
// duplicates, so every run adds a full set. NewLines is not used.
class THardCopyLinesFromTo : public TCopyLinesFromTo {
  KUV_CLASS(THardCopyLinesFromTo)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
};

void RegisterCopyLinesClasses();

} // namespace kuv
