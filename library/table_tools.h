// Script library: dBase tables from field definitions, field lists of tables, and palette colour
// numbers.
#pragma once

#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

class TStringListElement;

// Result: the colour number (red + 256 green + 65536 blue) of the colour
// code aColor, or with WinDired its direct code as a signed 16-bit number.
class TPaletteColorToRGB : public TResultTool {
  KUV_CLASS(TPaletteColorToRGB)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  int32_t FaColor = 0;
  bool FWinDired = false;
};

// Output: a new list of field definitions (the caller's) read from the
// ".DBF" or ".CRT" file FileName; nil for other extensions.
class TDBTableDefinitionFromFile : public TTool {
  KUV_CLASS(TDBTableDefinitionFromFile)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FFileName;
};

// Creates the empty table TableName from the fields given as
// "NAME,TYPE,WIDTH[,DECIMALS]" texts (NextFieldDef: every positional
// argument after the first), or from the definition file CRTFileName (a
// ".CRT" or ".DBF" name, resolved against the root folder). Result and
// Error: "0" created, "1" no table name or no fields, "2" definition file
// failed, "3" a field text refused (nothing is created then).
class TCreateTable : public TResultTool {
  KUV_CLASS(TCreateTable)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  void SetNextFieldDef(const std::string& value);
  // The child "DBF_Def" holding the definitions, made on first use.
  TStringListElement* Definitions();
  std::string FTableName, FCRTFileName;

protected:
  void ForgetChild(TElement* child) override;

private:
  TStringListElement* FDefinitions = nullptr;
};

} // namespace kuv
