// The DireD features: points, lines, areas and texts with the DireD attributes (number, kind,
// colour, symbol, accuracy) and the text settings of a text.
#pragma once

#include "exchange/dired_format.h"
#include "geometry/features.h"

#include "model/element_ref.h"
#include "platform/code_pages.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

class TBlockRegister;
class TDatasetElement;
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
  // A block brings its features by the hundred thousand: those of the sizes
  // of the point, line and area classes come from pools (others from the heap).
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  int32_t GetSpaceID() override { return FCislo; }
  // The object type letter by the geometry's class: "B" point, "T" text,
  // "L" polyline, "P" area, "X" other, blank without geometry.
  char GetPhysicalObjectType();
  // The letter by the feature's class; the base answers the geometry's.
  virtual char GetObjectType() { return GetPhysicalObjectType(); }
  // "<block>\<letter><kind %4.4d>.DBF" of the feature's register entry;
  // empty when the feature is in no block register.
  virtual std::string GetDBFName();
  // The feature whose attributes stand for this one.
  virtual TDireDElement* GetSourceDiredElement() { return this; }
  // The register's attribute table; nil when the feature's object register
  // is no DireD one.
  virtual TDatasetElement* GetDBFTable();
  bool GetVyber() const { return FVyber; }
  void SetVyber(bool value) { FVyber = value; }
  int32_t GetGroup() override { return FDruh; }
  void SetGroup(int32_t value) override { FDruh = static_cast<int16_t>(value); }

  int32_t FCislo = 0;
  int16_t FDruh = 0;
  int16_t FBarva = 0;  // colour code
  int16_t FZnacka = 0; // the line, point or area symbol by the feature's type
  int16_t FSymbol = 0; // the point symbol drawn at a line's reference point
  uint8_t FPresnost = 0;
  bool FVyber = false;

  // The attribute row of the feature in its block's per-kind table.
  bool HasDBFItem(const std::string& aItem) override;
  std::string GetDBFFieldAsString(const std::string& aItem) override;
  void SetDBFFieldAsString(const std::string& aItem, const std::string& aValue) override;
  bool SetDBFRecord() override;
  // A property the feature lacks is written into its attribute row.
  void SetPropertyStringByName(std::string_view name, const std::string& value) override;
};

class TDiredPointElement : public TDireDElement {
  KUV_CLASS(TDiredPointElement)
public:
  char GetObjectType() override { return 'B'; }
};

// A point exported with the properties of another element completing its own.
class TDiredExportPointElement : public TDiredPointElement {
  KUV_CLASS(TDiredExportPointElement)
public:
  TElement* GetExportProperties() const { return FExportProperties.Get(); }
  void SetExportProperties(TElement* value) { FExportProperties = value; }
  TDireDElement* GetSourceDiredElement() override;
  std::string GetPropertyStringByName(std::string_view name) override;

private:
  TElementRef<TElement> FExportProperties;
};

// A DireD line: the areas on its sides and its neighbour links, kept from
// the block it was read from for the block writer.
class TDiredLineElement : public TDireDElement {
  KUV_CLASS(TDiredLineElement)
public:
  char GetObjectType() override { return 'L'; }
  // The length of the geometry; 0 without one.
  double GetDelka();
  int32_t GetLeftArea() const { return FLeftArea; }
  void SetLeftArea(int32_t value) { FLeftArea = value; }
  int32_t GetRightArea() const { return FRightArea; }
  void SetRightArea(int32_t value) { FRightArea = value; }
  // LeftArea when aBegin is true, else RightArea.
  int32_t GetRightAreaNoForBegin(bool aBegin) const { return aBegin ? FLeftArea : FRightArea; }

  int32_t FLeftArea = 0;
  int32_t FRightArea = 0;
  TDrziSe DrziSe;
};

// A DireD area: its first boundary line, its father area (of an enclave)
// and whether it has enclaves.
class TDiredAreaElement : public TDireDElement {
  KUV_CLASS(TDiredAreaElement)
public:
  char GetObjectType() override { return 'P'; }
  // The area of the geometry with its holes subtracted, in hectares; 0
  // when the geometry is no area.
  double GetHektars();
  double GetFixedArea();
  void SetFixedArea(double value);
  uint8_t GetFixedAreaIndex();
  void SetFixedAreaIndex(uint8_t value);

  int32_t FLineNo = 0;
  int32_t FPaterNo = 0;
  bool FHasChildren = false;
};

// An area exported with the properties of another element completing its own.
class TDiredExportAreaElement : public TDiredAreaElement {
  KUV_CLASS(TDiredExportAreaElement)
public:
  TElement* GetExportProperties() const { return FExportProperties.Get(); }
  void SetExportProperties(TElement* value) { FExportProperties = value; }
  TDireDElement* GetSourceDiredElement() override;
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
  char GetObjectType() override { return 'T'; }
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
