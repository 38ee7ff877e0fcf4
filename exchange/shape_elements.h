// Shapefile features: a shape read from a record (area, line, point) or about to be written,
// reaching the attribute row of its record in the ".dbf" table by field name.
#pragma once

#include "exchange/dired_elements.h"
#include "model/element_ref.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

// A shape of a shapefile record. Filed in a shapefile register under its
// record number, any name it does not publish reads the field of that name
// in its row of the table beside the shapefile; writing such a name changes
// nothing. Created by the import (and the export); owned by its layers and
// its register slot.
class TSHPFileElement : public TRegisteredGeometryElement {
  KUV_CLASS(TSHPFileElement)
public:
  int32_t GetSpaceID() override { return FRecNo; }
  // The shapefile path of the register with the extension ".DBF"; empty
  // outside a register.
  std::string GetDBFName();
  // The table of the object register; nil outside one.
  TDatasetElement* GetDBFTable();

  bool HasDBFItem(const std::string& aItem) override;
  std::string GetDBFFieldAsString(const std::string& aItem) override;
  void SetDBFFieldAsString(const std::string& aItem, const std::string& aValue) override;
  bool SetDBFRecord() override;
  // Published properties only; attribute rows are not written by name.
  void SetPropertyStringByName(std::string_view name, const std::string& value) override;

  int32_t FShapeType = 0;
  int32_t FRecNo = 0;
  int16_t FBarva = 0;
  int16_t FZnacka = 0;
};

class TSHPAreaElement : public TSHPFileElement {
  KUV_CLASS(TSHPAreaElement)
};

class TSHPLineElement : public TSHPFileElement {
  KUV_CLASS(TSHPLineElement)
};

class TSHPPointElement : public TSHPFileElement {
  KUV_CLASS(TSHPPointElement)
};

// A shape prepared for writing: it shares the geometry of its source
// feature and answers the names it does not know from that feature
// (ExportProperties, referred to, not owned; nil once that is freed).
class TSHPExportElement : public TSHPFileElement {
  KUV_CLASS(TSHPExportElement)
public:
  std::string GetPropertyStringByName(std::string_view name) override;
  TElement* GetExportProperties() const { return FExportProperties.Get(); }
  void SetExportProperties(TElement* value) { FExportProperties = value; }

private:
  TElementRef<TElement> FExportProperties;
};

void RegisterShapeElementClasses();

} // namespace kuv
