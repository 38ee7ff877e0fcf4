// The attribute table of a shapefile (the dBase file beside it, row n for record n) and the
// shapefile variants of the register of imported objects.
#pragma once

#include "exchange/dired_dbf_table.h"
#include "exchange/registers.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kuv {

class TDbfTable;
enum class TCodePage : uint8_t;

// How the texts of a shapefile's table are written: UTF-8 or an 8-bit page.
struct TShapeTextEncoding {
  bool Utf8 = false;
  TCodePage Page{};
};

// The encoding that the text of a ".cpg" side file names ("UTF-8", "1250",
// "CP852", "ISO-8859-2", "ANSI 1250", ...); nothing for a name we do not know.
std::optional<TShapeTextEncoding> ShapeEncodingFromCpg(const std::string& text);
// The ".cpg" file beside a table or shapefile path (either letter case of the
// extension); empty when there is none.
std::string FindCpgFile(const std::string& path);

// Opens the table (named already) and sets its texts' encoding: the one its
// ".cpg" side file (beside path, as scripts write it) names, else the one of
// its language driver byte, else the program's code page option.
void OpenTableWithTextEncoding(TDbfTable& table, const std::string& path);

// The table element of a shapefile object register, created on first use by
// the register (read-only) or by the export; it lives as long as its owner.
// It reopens its table only when asked for another file, and moves its
// cursor relative to the row it knows it stands on, so a layer read in
// record order costs one row step a feature. Texts are decoded by the
// table's ".cpg" side file, else its language driver byte, else the
// program's code page option.
class TShapeDBFTable : public TDatasetElement {
  KUV_CLASS(TShapeDBFTable)
public:
  // Field names are matched ignoring case.
  bool FieldExists(const std::string& name);
  std::string GetFieldAsString(const std::string& name);
  void SetFieldAsString(const std::string& name, const std::string& value);
  void FieldAsStringAndInteger(const std::string& name, std::string& text, int32_t& value,
                               bool& ok);
  std::string IntegerFieldAsFormatedString(const std::string& name, const std::string& format);
  bool SetForName(const std::string& path);
  bool SetForNameRecNo(const std::string& path, int32_t recNo);
  bool LocateRecNo(int32_t recNo);
  // Opens the table (when closed) with the text encoding of its file.
  void OpenShapeTable();

  int32_t FRecNo = 0;
  int32_t ActualRecNo = -1;

private:
  bool switchTo(const std::string& path);
};

// The register of one shapefile: its object registers make shapefile slots
// and reach the file's table.
class TShapeBlockRegister : public TBlockRegister {
  KUV_CLASS(TShapeBlockRegister)
protected:
  TObjectRegister* CreateObjectRegister() override;
};

class TShapeObjectRegister : public TObjectRegister {
  KUV_CLASS(TShapeObjectRegister)
public:
  // A read-only TShapeDBFTable, made on first read.
  TDatasetElement* GetDBF() override;
  TObjectOwner* CreateObjectOwner() override;
};

// A slot named by the record number (RecNo) of its head feature.
class TShapeObjectOwner : public TObjectOwner {
  KUV_CLASS(TShapeObjectOwner)
public:
  std::string GetName() const override;
};

void RegisterShapeTableClasses();

} // namespace kuv
