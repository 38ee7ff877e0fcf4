// The world of the DireD dialog tests: a kind catalogue read from a small znacky.dbf in the
// object model, a fixed clock and user.
#pragma once

#include "editing/register_classes.h"
#include "exchange/dired_kinds.h"
#include "exchange/register_classes.h"
#include "platform/clock.h"
#include "platform/dbase_file.h"
#include "platform/gui/gui_controls.h"
#include "shell/tests/main_tool_support.h"
#include "symbology/color_palette.h"

#include <functional>
#include <string>
#include <vector>

namespace kuv::test {

inline double diredDialogClock() { return 46001.25; }

// Line kinds 5, 7, 9 and 11 in that order; point kinds 8 and 12.
class DiredCatalogueTest : public MainToolTest {
protected:
  void SetUp() override {
    MainToolTest::SetUp();
    RegisterEditingClasses();
    RegisterExchangeClasses();
    ResetColorPalette();
    SetClock(&diredDialogClock);
    World()->SetUID("TESTER");
    writeCatalogue({{"Hranice", "5", "3", "101", "L"},
                    {"Studna", "8", "2", "300", "B"},
                    {"Cesta", "7", "4", "202", "L"},
                    {"Potok", "9", "9", "303", "L"},
                    {"Pomnik", "12", "1", "310", "B"},
                    {"Plot", "11", "1", "404", "L"}});
    catalogue = new TDiredDruhy;
    World()->GetObjectModel()->AddElement(catalogue);
    catalogue->SetDBFPath(folder.string());
  }
  void TearDown() override {
    SetClock(nullptr);
    MainToolTest::TearDown();
  }
  void writeCatalogue(const std::vector<std::vector<std::string>>& rows) {
    const std::vector<TDbfField> fields = {{"NAZEV", 'C', 30, 0},     {"KOD_OBJEKT", 'N', 6, 0},
                                           {"DISP_BARVA", 'N', 4, 0}, {"DISP_ZNAC", 'N', 6, 0},
                                           {"TYP_OBJEKT", 'C', 1, 0}, {"TRIDA", 'C', 10, 0},
                                           {"REZERVA", 'N', 4, 0}};
    const std::string path = (folder / "znacky.dbf").string();
    WriteEmptyDbfTable(path, fields);
    TDbfTable table;
    table.SetTableName(path);
    table.Open();
    for (const auto& row : rows) {
      table.Append();
      for (size_t i = 0; i < row.size(); ++i) table.SetFieldAsString(static_cast<int>(i), row[i]);
      table.Post();
    }
  }
  // Runs `act` on the dialog's form when it shows and answers the form's
  // modal result.
  void onShow(std::function<void()> act) {
    ui.OnShowModal = [this, act](TGuiForm* shown) {
      act();
      ui.ModalAnswers.push_back(shown->GetModalResult());
    };
  }

  TDiredDruhy* catalogue = nullptr;
};

} // namespace kuv::test
