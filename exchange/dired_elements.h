// The DireD features: points, lines, areas and texts with the DireD attributes (number, kind,
// colour, symbol, accuracy) and the text settings of a text.
#pragma once

#include "exchange/dired_format.h"
#include "geometry/features.h"
#include "platform/code_pages.h"

#include "model/element_ref.h"

#include <cstdint>
#include <string>

namespace kuv {

class TCoordinate;

// The base of features read from an outside source.
class TRegisteredGeometryElement : public TPropertyGeometryElement {
  KUV_CLASS(TRegisteredGeometryElement)
};

// The base of the DireD features. The number is the feature's space id and
// the kind its group.
class TDireDElement : public TRegisteredGeometryElement {
  KUV_CLASS(TDireDElement)
public:
  int32_t GetSpaceID() override { return FCislo; }
  int32_t GetGroup() override { return FDruh; }
  void SetGroup(int32_t value) override { FDruh = static_cast<int16_t>(value); }

  int32_t FCislo = 0;
  int16_t FDruh = 0;
  int16_t FBarva = 0;  // colour code
  int16_t FZnacka = 0; // the line, point or area symbol by the feature's type
  int16_t FSymbol = 0; // the point symbol drawn at a line's reference point
  uint8_t FPresnost = 0;
  bool FVyber = false;
};

class TDiredPointElement : public TDireDElement {
  KUV_CLASS(TDiredPointElement)
};

// A DireD line: the areas on its sides in its own direction and its
// neighbour links, written back by the block writer.
class TDiredLineElement : public TDireDElement {
  KUV_CLASS(TDiredLineElement)
public:
  int32_t FLeftArea = 0;
  int32_t FRightArea = 0;
  TDrziSe FDrziSe;
};

// A DireD area: its first boundary line, the area around it when it is an
// enclave, and whether it has enclaves.
class TDiredAreaElement : public TDireDElement {
  KUV_CLASS(TDiredAreaElement)
public:
  int32_t FLineNo = 0;
  int32_t FPaterNo = 0;
  bool FHasChildren = false;
};

// An exported area whose properties are completed by those of another
// element (not owned; reads nil once that one is freed).
class TDiredExportAreaElement : public TDiredAreaElement {
  KUV_CLASS(TDiredExportAreaElement)
public:
  TElement* GetExportProperties() const { return FExportProperties; }
  void SetExportProperties(TElement* value) { FExportProperties = value; }
  std::string GetPropertyStringByName(std::string_view name) override;

private:
  TElementRef<TElement> FExportProperties;
};

// Bits of the text attributes of a DireD text.
enum : uint8_t { kTextZrusenT = 1, kTextOkT = 2, kTextZmena = 4, kTextT30 = 8 };

// A DireD text: its sentence is the text of its text geometry; the start
// point, created on first read, is owned by the feature.
class TDiredTextElement : public TDireDElement {
  KUV_CLASS(TDiredTextElement)
public:
  ~TDiredTextElement() override;

  TCoordinate* GetStartPoint();
  // Frees the present point and takes the given one over.
  void SetStartPoint(TCoordinate* value);
  // The text of the text geometry; empty (read) or ignored (write) without one.
  std::string GetText();
  void SetText(const std::string& value);

  uint8_t FTextAtrib = 0; // the bits above
  TCodePage FCodePage = TCodePage::cpIBM;
  uint8_t FDiredFont = 0;
  double FHeight = 0;
  double FWidthCoef = 0;
  double FDirection = 0; // radians
  double FSlope = 0;     // radians
  double FDistance = 0;
  uint8_t FTextMode = 0;

private:
  TCoordinate* FStartPoint = nullptr;
};

void RegisterDiredElementClasses();

} // namespace kuv
