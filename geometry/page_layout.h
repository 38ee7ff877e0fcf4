// Page-layout rectangle entities (frame, text box, selection marker) and the extent record of a
// map-data path.
#pragma once

#include "geometry/rect_entity.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

// The pen styles, brush styles and font styles of the drawing devices, by ordinal.
const std::vector<std::string>& PenStyleNames();
const std::vector<std::string>& BrushStyleNames();
constexpr int kFontStyleCount = 4; // fsBold, fsItalic, fsUnderline, fsStrikeOut

// A page-layout frame with a pen and a brush; it only stores them.
class TDrawRectangle : public TRectEntity {
  KUV_CLASS(TDrawRectangle)
public:
  TElement* CreateEnvelope() override;

  int32_t FPenColor = 0;
  uint8_t FPenStyle = 0;
  double FPenWidth = 0;
  int32_t FBrushColor = 0;
  uint8_t FBrushStyle = 0;
};

// A page-layout text box. Its Update keeps the extent (it writes Height =
// MaxY - MinY) instead of growing by children.
class TText : public TRectEntity {
  KUV_CLASS(TText)
public:
  TElement* CreateEnvelope() override;
  void Update() override;
  // Record: the rectangle entity's, then Text (string), Orientation and
  // Height (floats; Height read back through its setter).
  void Load(TValueReader& reader, TEntity* index) override;
  void Save(TValueWriter& writer) override;

  std::string FText;
  double FOrientation = 0;
  int32_t FColor = 0;
  std::string FFontName;
  uint32_t FFontStyle = 0;
  uint8_t FCharset = 0;
};

// A page-layout marker pointing at one selected rectangle entity without
// owning it. The target is held by handle, so a freed target reads as none.
class TSelectedElement : public TRectEntity {
  KUV_CLASS(TSelectedElement)
public:
  TRectEntity* GetSel() const;
  void SetSel(TRectEntity* element);
  // The target's name; empty without a target.
  std::string GetSelectName() const;

private:
  uint64_t FSelHandle = 0;
};

// The extent record of one data path of a map-data folder: which kinds of
// data the path holds, when it was scanned and its check sum.
class TPathRectInfoElement : public TRectEntity {
  KUV_CLASS(TPathRectInfoElement)
public:
  // Empties the rectangle and clears the five kind flags.
  void Reset();
  std::string GetaTimeString() const;

  std::string FPath;
  double FaTime = 0;
  double FCheckSum = 0;
  bool FA = false, FL = false, FP = false, FT = false, FR = false;
};

} // namespace kuv
