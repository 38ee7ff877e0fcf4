// Page-layout rectangle entities (frame, text box, selection marker) and the extent record of a
// map-data path.
#pragma once

#include "geometry/rect_entity.h"
#include "platform/graphic_objects.h"

#include <cstdint>
#include <string>

namespace kuv {

// A page-layout frame with a pen and a brush; it only stores them. The pen
// width is a length in the model, not the pixels of a canvas pen.
class TDrawRectangle : public TRectEntity {
  KUV_CLASS(TDrawRectangle)
public:
  TElement* CreateEnvelope() override;
  // Pen and Brush (write-only): take the colour and style of a canvas pen or
  // brush; PenWidth stays as it is.
  void SetPen(const TPen& aPen);
  void SetBrush(const TBrush& aBrush);

  TColor FPenColor = 0;
  TPenStyle FPenStyle = psSolid;
  double FPenWidth = 0;
  TColor FBrushColor = 0;
  TBrushStyle FBrushStyle = bsSolid;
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
  // Font (write-only): takes the name, colour, style and character set of a
  // font. Its size is not taken: the text's height is its extent.
  void SetFont(const TFont& aFont);

  std::string FText;
  double FOrientation = 0;
  TColor FColor = 0;
  std::string FFontName;
  TFontStyles FFontStyle = 0;
  TFontCharset FCharset = 0;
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
