// Renderers of the features of imported DireD layers in DireD's own cartography: stroke-font
// texts, point symbols or crosses, line symbols or plain lines, and hatched or filled areas.
#pragma once

#include "drawing/interpret.h"

#include <cstdint>

namespace kuv {

class TBGIFont;
class TBGIText;
class TDireDSymbols;
class TGeometry;
class TLinioveZnacky;
class TPlosneZnacky;

// The base of the DireD renderers. A layer collection of the renderer's
// kind is not drawn: its UseColor, Color, UseSymbol and Symbol (low 16 bits)
// are copied into the renderer and stay in force for the features after it
// until the next such collection. The features' classes belong to a library
// above this one: they are reached by registered class name, and their
// fields by property name.
class TInterpretTopObject : public TRectInterpret {
  KUV_CLASS(TInterpretTopObject)
public:
  virtual bool ScaleOK(TElement* element);

  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t value) { FColor = value; }
  bool GetUseColor() const { return FUseColor; }
  void SetUseColor(bool value) { FUseColor = value; }
  // A 16-bit code: only the low 16 bits are kept.
  int32_t GetSymbol() const { return FSymbol; }
  void SetSymbol(int32_t value) { FSymbol = static_cast<int16_t>(value); }
  bool GetUseSymbol() const { return FUseSymbol; }
  void SetUseSymbol(bool value) { FUseSymbol = value; }
  bool GetFillBackGround() const { return FFillBackGround; }
  void SetFillBackGround(bool value) { FFillBackGround = value; }

protected:
  // Copies the display defaults of a collection of exactly that kind (or a
  // descendant); false for any other element.
  bool takeLayer(TElement* element, const TClass& layerClass);
  // Whether the element's class is the named one or (when `descendants`)
  // inherits from it; false while the class is not registered.
  static bool isFeature(TElement* element, const char* className, bool descendants = true);

  int32_t FColor = 0;
  bool FUseColor = false;
  int16_t FSymbol = 0;
  bool FUseSymbol = false;
  bool FFillBackGround = false;
};

// Draws DireD texts with the stroke fonts of the root folder and the text
// styles of the symbols folder. A text in the Windows code page is drawn in
// code page 852 (the .LVF font) after its letters are converted.
class TInterpretTopTextu : public TInterpretTopObject {
  KUV_CLASS(TInterpretTopTextu)
public:
  ~TInterpretTopTextu() override;

  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;
  bool IsItsClass(TElement* element) override;
  void Reset(TDevice* aDevice) override;
  void Close() override;
  void On_tm_ReView(TNelpaMessage*& message, bool& handled) override;

  TBGIFont* GetBGIF() const { return BGIF; }
  TBGIText* GetTextInfo() const { return TextInfo; }

protected:
  TBGIFont* BGIF = nullptr;
  TBGIText* TextInfo = nullptr;

private:
  void freeFont();
};

// Draws DireD points as point symbols of Fonty.txt, or as crosses 11 pixels
// wide when there is no symbol.
class TInterpretTopBodu : public TInterpretTopObject {
  KUV_CLASS(TInterpretTopBodu)
public:
  ~TInterpretTopBodu() override;

  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;
  bool IsItsClass(TElement* element) override;
  void Reset(TDevice* aDevice) override;
  void Close() override;

  TDireDSymbols* GetSymbols() const { return Symbols; }

protected:
  TDireDSymbols* Symbols = nullptr;
};

// Draws DireD lines with the line symbols of linzn.txt, or as plain lines
// (thick for codes above 3), and the point symbol of a line at its
// reference point.
class TInterpretTopLinii : public TInterpretTopObject {
  KUV_CLASS(TInterpretTopLinii)
public:
  ~TInterpretTopLinii() override;

  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;
  bool IsItsClass(TElement* element) override;
  void Reset(TDevice* aDevice) override;
  void Close() override;
  bool CanUniGoInside(TElement* element) override;

  bool GetSimpleLines() const { return FSimpleLines; }
  void SetSimpleLines(bool value) { FSimpleLines = value; }
  bool GetLinePoints() const { return FLinePoints; }
  void SetLinePoints(bool value) { FLinePoints = value; }
  TLinioveZnacky* GetLinioveZnacky() const { return LinioveZnacky; }
  TDireDSymbols* GetSymbols() const { return Symbols; }
  int32_t GetThickLine() const { return ThickLine; }
  int32_t GetThinLine() const { return ThinLine; }

protected:
  TLinioveZnacky* LinioveZnacky = nullptr;
  TDireDSymbols* Symbols = nullptr;
  int32_t ThickLine = 1;
  int32_t ThinLine = 1;
  bool FSimpleLines = false;
  bool FLinePoints = false;

private:
  void freeLibraries();
  void markVertices(TGeometry* geometry);
};

// Draws DireD areas: solid with a black outline for symbols 1 to 999, with
// the hatch symbol of Srafy.txt from 1000, nothing below 1. A multi-part
// geometry is one polygon set; a layer's UseColor fills every area in its
// Color without outline.
class TInterpretTopPloch : public TInterpretTopObject {
  KUV_CLASS(TInterpretTopPloch)
public:
  ~TInterpretTopPloch() override;

  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;
  bool IsItsClass(TElement* element) override;
  void Reset(TDevice* aDevice) override;
  void Close() override;
  bool CanUniGoInside(TElement* element) override;

  TPlosneZnacky* GetPlosneZnacky() const { return PlosneZnacky; }

protected:
  TPlosneZnacky* PlosneZnacky = nullptr;

private:
  void freeLibrary();
};

void RegisterDiredInterpretClasses();

} // namespace kuv
