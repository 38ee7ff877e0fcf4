// The DireD features: points, lines, areas and texts with the DireD attributes (number, kind,
// colour, symbol, accuracy) and the text settings of a text.
#pragma once

#include "geometry/features.h"
#include "platform/code_pages.h"

#include <cstdint>
#include <string>

namespace kuv {

class TBlockRegister;
class TCoordinate;
class TObjectRegister;

// The base of features read from an outside source. Filed in a register of
// imported objects (exchange/registers.h), a feature knows its number there
// and reaches the attribute row of its source object: a property it does
// not have is looked up in that row.
class TRegisteredGeometryElement : public TPropertyGeometryElement {
  KUV_CLASS(TRegisteredGeometryElement)
public:
  // The object register of the feature's slot; nil when it is in none.
  virtual TObjectRegister* GetObjectRegister();
  virtual TBlockRegister* GetBlockRegister();
  // The head of the feature's slot: the feature itself when alone, else the
  // slot's first feature when that is a registered one; nil outside a slot.
  virtual TRegisteredGeometryElement* GetMainObject();
  // The number of the feature's slot; -1 outside an object register.
  virtual int32_t GetOrigNo();
  virtual std::string GetBlockName();
  // The attribute row of the source object, fulfilled by the source's
  // features: the base answers false, empty, nothing and false.
  virtual bool HasDBFItem(const std::string& aItem);
  virtual std::string GetDBFFieldAsString(const std::string& aItem);
  virtual void SetDBFFieldAsString(const std::string& aItem, const std::string& aValue);
  virtual bool SetDBFRecord();
  // A new feature of this class with the value properties that the entity
  // classes below TEntity add copied as text (no children, no references).
  virtual TRegisteredGeometryElement* CreateDuplicate();

  bool HasPropertyByName(std::string_view name) const override;
  std::string GetPropertyStringByName(std::string_view name) override;
  void SetPropertyStringByName(std::string_view name, const std::string& value) override;

  bool FIsDone = false;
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
};

class TDiredPointElement : public TDireDElement {
  KUV_CLASS(TDiredPointElement)
};

class TDiredLineElement : public TDireDElement {
  KUV_CLASS(TDiredLineElement)
};

class TDiredAreaElement : public TDireDElement {
  KUV_CLASS(TDiredAreaElement)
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
