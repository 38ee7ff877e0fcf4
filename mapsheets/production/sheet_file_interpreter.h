// The sheet-file interpreter: the .M3C or .MSC file that finishes a map
// sheet's desktop, one statement a line.
#pragma once

#include "model/tools.h"

#include <string>
#include <vector>

namespace kuv {

class TEntity;

// Name is the sheet file, Input the desktop. A line "target=value" sets a
// property of a named child ("NAME.Property") or of the desktop, or runs a
// tool class on the element that the value finds; a line "QUERYTEXTDLG"
// asks for the texts marked "?:". A value may start with prefixes, words
// before a colon: "?" marks a question, "!" an expression on the desktop,
// "LIST" with "!" a list. Faulty lines are reported and skipped.
class TMSCInterpret : public TTool {
  KUV_CLASS(TMSCInterpret)
public:
  static TMSCInterpret* CreateAll(const std::string& aName);
  void DoIt() override;

  TEntity* GetEntity() const;
  const std::vector<std::string>& GetLines() const { return FLines; }
  void InterpretLines();
  void QueryTextDialog();

private:
  // "Čtení souboru ..." with the line number and the particular text.
  void report(size_t lineNumber, const std::string& text);
  void interpretLine(const std::string& line);

  std::vector<std::string> FLines; // while DoIt runs
};

} // namespace kuv
