// Renderers configured wholly through their properties, so that scripts draw any element class
// without code of their own: by class name, texts assembled from element properties, and
// formatted text blocks.
#pragma once

#include "drawing/interpret.h"
#include "model/element_ref.h"
#include "platform/graphic_objects.h"

#include <string>

namespace kuv {

class TColorPalette;
class TCommandLine;
class TFormatedTextBlock;
class TResultTool;

// Draws the elements of ProcessClass (and descendants) by offering them to
// its sub-renderers, and walks into the elements of InsideClass. Writing
// FileName runs that PEX script on the renderer (a temporary interpreter
// whose active element is the renderer), so the script can set its
// properties and build its sub-renderers. FileName reads empty, so it is
// never stored; a file that stores one anyway (older files did) sets
// nothing: while a load is under way the setter ignores the name. Scripts
// create these renderers by class name.
class TGeneralInterpret : public TRectInterpret {
  KUV_CLASS(TGeneralInterpret)
public:
  bool IsItsClass(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  bool QGoInside(TElement* element) override;

  // A PEX interpreter held as a child, created on first use.
  TCommandLine* GetCommandLine();
  std::string GetFileName() const { return std::string(); }
  void SetFileName(const std::string& value);
  const TClass* GetInsideClass() const { return FInsideClass; }
  void SetInsideClass(const TClass* value) { FInsideClass = value; }
  const TClass* GetProcessClass() const { return FProcessClass; }
  void SetProcessClass(const TClass* value) { FProcessClass = value; }
  // The registered class of that name (without regard to case); an unknown
  // name sets none. Reading gives the class name, empty for none.
  std::string GetInsideClassName() const;
  void SetInsideClassName(const std::string& value);
  std::string GetProcessClassName() const;
  void SetProcessClassName(const std::string& value);

  std::string FSymbolsFile;

private:
  TElementRef<TCommandLine> FCommandLine;
  const TClass* FInsideClass = nullptr;
  const TClass* FProcessClass = nullptr;
};

// Colour settings: only Color and PropColor (the element property holding
// the colour) take part in drawing; the others are kept. The palette is a
// child, replaced (and the old one freed) by writing Palette.
class TGeneralColorInterpret : public TGeneralInterpret {
  KUV_CLASS(TGeneralColorInterpret)
public:
  TColorPalette* GetPalette() const { return FPalette.Get(); }
  void SetPalette(TColorPalette* value);

  TColor FColor = clBlack;
  bool FUseColor = false;
  bool FColorByDired = false;
  std::string FPropColor;
  TElementRef<TResultTool> FToolColor;
  bool FColorByPalette = false;

private:
  TElementRef<TColorPalette> FPalette;
};

// Position and height settings: fixed values (ValX, ValY, ValHeight) or the
// names of element properties holding them (PropX, PropY, PropHeight). The
// tools are kept only.
class TGeneralXYInterpret : public TGeneralColorInterpret {
  KUV_CLASS(TGeneralXYInterpret)
public:
  double FValX = 0;
  double FValY = 0;
  std::string FPropX;
  std::string FPropY;
  TElementRef<TResultTool> FToolX;
  TElementRef<TResultTool> FToolY;
  double FValHeight = 0;
  std::string FPropHeight;
  TElementRef<TResultTool> FToolHeight;
};

// Writes a text assembled from element properties (PropText: a comma list
// of property names and apostrophe-quoted literals, each followed by a
// blank), centred on a position taken from the element's properties, or on
// the reference point of each part of a multi-part area feature. Height on
// paper in metres at the symbol scale, or at the view scale with AbsSize.
// Anything that fails (a missing property, a value that is no number) ends
// the drawing of that element quietly.
class TGeneralTextInterpret : public TGeneralXYInterpret {
  KUV_CLASS(TGeneralTextInterpret)
public:
  void Process(TElement* element) override;
  // The text PropText assembles for the element.
  std::string AssembleText(TElement* element);

  std::string FPropText;
  std::string FPropFont;
  std::string FValFont;
  bool FAbsSize = false;
  bool FDontCenter = false;

private:
  void draw(TElement* element);
};

// Writes a formatted text block (one line per paragraph, runs side by side,
// variable runs filled from the element's properties) at a fixed position or
// one taken from the element. The block's paragraph style decides: a
// TextHeight of 0 writes TextSize pixels high from a pixel position, any
// other height writes in model units. The block is a child created on first
// read; a block given by writing TextBlock is used but not owned.
class TGeneralFormatedTextBlockInterpret : public TGeneralXYInterpret {
  KUV_CLASS(TGeneralFormatedTextBlockInterpret)
public:
  void Process(TElement* element) override;

  TFormatedTextBlock* GetTextBlock();
  void SetTextBlock(TFormatedTextBlock* value);

  bool FAbsSize = false;

private:
  void draw(TElement* element);

  TElementRef<TFormatedTextBlock> FTextBlock;
  bool FOwnsBlock = false;
};

void RegisterGeneralInterpretClasses();

} // namespace kuv
