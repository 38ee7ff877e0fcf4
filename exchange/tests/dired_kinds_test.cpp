/*
 * Checks how a catalogue of kinds is filled from the table znacky.dbf and how a kind is then
 * looked up. The fixture writes a small table into its own folder, and setting the catalogue's DBF
 * path reads it at once. Rows of type L, B and P go to a collection for their type, while the rest
 * stay in the catalogue itself. Searches through the catalogue set its current kind, which a new
 * read clears. A missing table is reported to the user and keeps the old content, but a missing
 * column throws.
 */
#include "exchange/dired_kinds.h"

#include "exchange/register_classes.h"
#include "model/property_access.h"
#include "model/tests/test_support.h"
#include "platform/dbase_file.h"
#include "platform/tests/test_folder.h"

#include <filesystem>

namespace kuv {
namespace {

class DiredKinds : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    RegisterExchangeClasses();
    dir = test::MakeTestFolder("kuv_druhy_");
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    ModelTest::TearDown();
  }
  // znacky.dbf with rows of NAZEV, KOD_OBJEKT, DISP_BARVA, DISP_ZNAC,
  // TYP_OBJEKT, TRIDA and REZERVA; `without` leaves one column out.
  void writeKinds(const std::vector<std::vector<std::string>>& rows,
                  const std::string& without = "") {
    std::vector<TDbfField> fields = {{"NAZEV", 'C', 30, 0},     {"KOD_OBJEKT", 'N', 6, 0},
                                     {"DISP_BARVA", 'N', 4, 0}, {"DISP_ZNAC", 'N', 6, 0},
                                     {"TYP_OBJEKT", 'C', 1, 0}, {"TRIDA", 'C', 10, 0},
                                     {"REZERVA", 'N', 4, 0}};
    // Columns after the removed one move up by one place, while the row values are still written
    // by position. A test that leaves out a column must therefore give rows without that value;
    // for REZERVA, the last column, the rows simply end one value earlier.
    std::erase_if(fields, [&](const TDbfField& f) { return f.Name == without; });
    const std::string path = (dir / "znacky.dbf").string();
    WriteEmptyDbfTable(path, fields);
    TDbfTable table;
    table.SetTableName(path);
    table.Open();
    for (const auto& row : rows) {
      table.Append();
      // Both bounds are checked, so a row may be shorter than the table and leaves its last fields
      // unset.
      for (size_t i = 0; i < row.size() && i < fields.size(); ++i)
        table.SetFieldAsString(static_cast<int>(i), row[i]);
      table.Post();
    }
  }
  std::filesystem::path dir;
};

TEST_F(DiredKinds, KindsGoToTheirTypesCollection) {
  // Code 12 appears for both a line and an area kind, so a search must stay within its type. Type
  // T and the empty type have no collection of their own.
  writeKinds({{"Les", "12", "3", "101", "L", "A", "7"},
              {"Studna", "3", "5", "202", "B", "", "0"},
              {"Popis", "40", "1", "0", "T", "", "0"},
              {"Louka", "12", "2", "0", "P", "", "0"},
              {"Prázdný", "41", "1", "0", "", "", "0"}});
  TDiredDruhy druhy;
  druhy.SetDBFPath(dir.string()); // without a trailing separator
  ASSERT_EQ(1, druhy.GetL()->Count());
  ASSERT_EQ(1, druhy.GetB()->Count());
  ASSERT_EQ(1, druhy.GetP()->Count());
  // Two unsorted kinds and three collections make 5; the kinds inside the collections are not
  // counted.
  EXPECT_EQ(5, druhy.Count()); // Popis, Prázdný and the three collections
  auto* les = As<TDiredDruh>(druhy.GetL()->At(0));
  EXPECT_EQ("Les", les->GetName());
  EXPECT_EQ(12, les->FKOD);
  EXPECT_EQ(3, les->FBarva);
  EXPECT_EQ(101, les->FZnacka);
  EXPECT_EQ('L', les->FTyp);
  EXPECT_EQ("A", les->FTrida);
  EXPECT_EQ(7, les->FZaloha);

  // The search selects within the L collection and makes the result the catalogue's current kind
  // as well. The area kind with the same code 12 is not considered.
  druhy.SetFindLDruhKod(12);
  EXPECT_EQ(les, druhy.GetL()->GetActualDruh());
  EXPECT_EQ(les, druhy.GetActualDruh());
  EXPECT_EQ(12, druhy.GetActualDruhKod());
  // Code 3 exists, but as Studna in the B collection. A failed search clears the earlier selection
  // in both places instead of keeping Les.
  druhy.SetFindLDruhKod(3); // a point kind's code
  EXPECT_EQ(nullptr, druhy.GetL()->GetActualDruh());
  EXPECT_EQ(nullptr, druhy.GetActualDruh());
  // Without a current kind the name is a single space, not an empty string.
  EXPECT_EQ(" ", druhy.GetActualDruhName());
  // The search is also reachable as a named property, and it ignores case: STUDNA finds Studna.
  SetPropStringByName(&druhy, "FindBDruhName", "STUDNA");
  EXPECT_EQ("Studna", druhy.GetActualDruhName());
  druhy.GetP()->SetFindDruhName("louka");
  EXPECT_EQ(12, druhy.GetP()->GetActualDruhKod());
  druhy.SetFindDruhKod(40); // the catalogue itself selects nothing
  // Still Studna: selecting Louka directly in the P collection did not change the catalogue's
  // current kind, and neither did the search for 40.
  EXPECT_EQ("Studna", druhy.GetActualDruhName());

  // Read again (with a trailing separator): the same content, the old kinds gone.
  druhy.SetDBFPath(dir.string() + "/");
  EXPECT_EQ(5, druhy.Count());
  EXPECT_EQ(nullptr, druhy.GetActualDruh());
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(DiredKinds, MissingTableKeepsTheCatalogue) {
  writeKinds({{"Les", "12", "3", "101", "L", "A", "7"}});
  TDiredDruhy druhy;
  druhy.SetDBFPath(dir.string());
  // The second path has no table. The user gets one message with the full file name, and Les from
  // the first read stays.
  druhy.SetDBFPath((dir / "none").string());
  ASSERT_EQ(1u, ui.Shown.size());
  EXPECT_EQ("Soubor " + (dir / "none").string() +
                "/znacky.dbf asi neexistuje... nelze načíst druhy z DireDu",
            ui.Shown[0].text);
  EXPECT_EQ(1, druhy.GetL()->Count());
}

TEST_F(DiredKinds, MissingColumnStopsTheReadWithTheRowsBefore) {
  writeKinds({{"Les", "12", "3", "101", "L", "A"}, {"Pole", "13", "3", "101", "L", "A"}},
             "REZERVA");
  TDiredDruhy druhy;
  EXPECT_THROW(druhy.SetDBFPath(dir.string()), EDbfFieldNotFound);
  EXPECT_EQ(0, druhy.GetL()->Count()); // the first row already lacks the column
}

} // namespace
} // namespace kuv
