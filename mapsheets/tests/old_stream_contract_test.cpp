// The records of the map-sheet classes in the old stream, written by TSaver and read by TLoader,
// against what the readers of old files rely on: each record begins with its base class's.
#include "mapsheets/sheets/map_space.h"
#include "mapsheets/sheets/sheet_guide.h"
#include "mapsheets/sheets/smo_sheets.h"
#include "mapsheets/sheets/space_tree.h"
#include "mapsheets/tests/sheet_test_support.h"
#include "model/class_registry.h"
#include "platform/extended_real.h"

#include <cstring>
#include <memory>

namespace kuv {
namespace {

class OldStreamContract : public test::SheetTest {
protected:
  // Written by TSaver (the bytes) and read by TLoader from those bytes.
  TElement* load(const std::string& bytes) {
    writeFile("back.nel", bytes);
    std::unique_ptr<TLoader> loader(TLoader::CreateAll(path("back.nel")));
    loader->DoIt();
    return loader->GetOutput();
  }
  static std::string extended(double value) {
    unsigned char raw[kExtendedSize];
    DoubleToExtended(value, raw);
    return std::string(reinterpret_cast<const char*>(raw), kExtendedSize);
  }
  static std::string colRow(int32_t col, int32_t row) {
    std::string out;
    for (int32_t v : {col, row})
      for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
    return out;
  }
};

TEST_F(OldStreamContract, SmoSheetsWriteTheirColumnAndRowOnceOrTwice) {
  const struct {
    const char* className;
    double scale;
    int pairs;
  } cases[] = {{"TSMO_2", 2000, 1}, {"TSMO_5", 5000, 2}, {"TSMO", 50000, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className);
    auto* sheet = As<TSMO_2>(CreateElementByClassName(c.className));
    ASSERT_NE(sheet, nullptr);
    sheet->SetByDoubleRect({100, 200, 1350, 1200});
    sheet->SetName("List");
    sheet->SetCislo(7);
    sheet->SetZkratka("AB");
    sheet->SetSelected(true);
    sheet->SetCol(3);
    sheet->SetRow(-4);
    const std::string bytes = saveOld(sheet);
    // Cislo 7, "AB", True, the scale (extended), then the pairs.
    const std::string mapSpace = std::string("\x02\x07\x06\x02"
                                             "AB\x09",
                                             7);
    const size_t at = bytes.find(mapSpace);
    ASSERT_NE(at, std::string::npos);
    const size_t scaleAt = bytes.find(extended(c.scale), at + mapSpace.size());
    ASSERT_EQ(scaleAt, at + mapSpace.size() + 1) << "one tag byte before the extended";
    const size_t pairsAt = scaleAt + kExtendedSize;
    std::string pairs;
    for (int i = 0; i < c.pairs; ++i) pairs += colRow(3, -4);
    EXPECT_EQ(bytes.substr(pairsAt, pairs.size()), pairs);
    EXPECT_NE(bytes.substr(pairsAt + pairs.size(), 8), colRow(3, -4)) << "no further pair";

    std::unique_ptr<TElement> back(load(bytes));
    auto* sheetBack = As<TSMO_2>(back.get());
    ASSERT_NE(sheetBack, nullptr);
    EXPECT_EQ(sheetBack->ClassName(), c.className);
    EXPECT_EQ(
        std::vector<int32_t>({sheetBack->GetCol(), sheetBack->GetRow(), sheetBack->GetCislo()}),
        std::vector<int32_t>({3, -4, 7}));
    EXPECT_EQ(sheetBack->GetZkratka(), "AB");
    EXPECT_TRUE(sheetBack->GetSelected());
    EXPECT_EQ(sheetBack->GetName(), "List");
    EXPECT_EQ(sheetBack->GetMaxX(), 1350);
    delete sheet;
  }
}

TEST_F(OldStreamContract, MapSpaceRecordAsOldFilesHoldIt) {
  const struct {
    const char* what;
    const char* className;
    std::string zkratka; // as the file holds it
    bool selected;
    double storedScale; // as the file holds it
    const char* zkratkaBack;
    double scaleBack;
  } cases[] = {
      {"five characters keep four", "TUserMapSpace", "ABCDE", false, 1234, "ABCD", 1234},
      {"selected", "TUserMapSpace", "X", true, 500, "X", 500},
      {"a fixed scale ignores the stored one", "TSMO_5", "BN", true, 7777, "BN", 5000},
      {"the plain map space has none", "TMapSpace", "", false, 2500, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* space = As<TMapSpace>(CreateElementByClassName(c.className));
    ASSERT_NE(space, nullptr);
    space->SetByDoubleRect({0, 0, 10, 10});
    space->SetCislo(42);
    space->SetZkratka("QQ");
    space->SetSelected(!c.selected);
    std::string bytes = saveOld(space);
    // The record of the map space after the tree's: Cislo, Zkratka, Selected, Scale.
    const std::string written =
        std::string("\x02\x2a\x06\x02QQ", 6) + (c.selected ? "\x08" : "\x09");
    const size_t at = bytes.find(written);
    ASSERT_NE(at, std::string::npos);
    const size_t scaleAt = at + written.size();
    std::string record = std::string("\x02\x2a\x06", 3) + static_cast<char>(c.zkratka.size()) +
                         c.zkratka + (c.selected ? "\x09" : "\x08") + bytes[scaleAt] +
                         extended(c.storedScale);
    bytes.replace(at, written.size() + 1 + kExtendedSize, record);

    std::unique_ptr<TElement> back(load(bytes));
    auto* spaceBack = As<TMapSpace>(back.get());
    ASSERT_NE(spaceBack, nullptr);
    EXPECT_EQ(spaceBack->GetCislo(), 42);
    EXPECT_EQ(spaceBack->GetZkratka(), c.zkratkaBack);
    EXPECT_EQ(spaceBack->GetSelected(), c.selected);
    EXPECT_EQ(spaceBack->GetScale(), c.scaleBack);
    delete space;
  }
}

TEST_F(OldStreamContract, ATreeWithoutMatrixWritesMinusOne) {
  auto* bare = new TSpaceTree;
  bare->SetByDoubleRect({0, 0, 1, 1});
  const std::string bytes = saveOld(bare);
  EXPECT_EQ(bytes.substr(bytes.size() - 3), std::string("\x02\xff\x00", 3));
  std::unique_ptr<TElement> back(load(bytes));
  auto* tree = As<TSpaceTree>(back.get());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->HeldMatrix(), nullptr);
  EXPECT_EQ(tree->Count(), 0);
  delete bare;

  // With spaces the matrix is written first and read back as the tree's.
  auto* full = new TSpaceTree;
  for (int x = 0; x < 2; ++x) {
    auto* space = new TSpaceTree;
    space->SetByDoubleRect({double(x), 0, double(x) + 1, 1});
    full->AddSpace(space);
  }
  std::unique_ptr<TElement> fullBack(load(saveOld(full)));
  auto* treeBack = As<TSpaceTree>(fullBack.get());
  ASSERT_NE(treeBack, nullptr);
  ASSERT_NE(treeBack->HeldMatrix(), nullptr);
  EXPECT_EQ(treeBack->GetColumnCount(), 2);
  EXPECT_EQ(treeBack->FindSpaceByCoord(1.5, 0.5), treeBack->GetSpace(1, 0));
  delete full;
}

// The guide's record: the TSMO record, then the IDs of its vector drawing and of its user map
// spaces (-1 for none). A drawing written as a plain owner entity comes back as a TVectors of
// that name holding the same children, in the entity's place among the guide's children.
TEST_F(OldStreamContract, GuideRecordNamesItsDrawingAndUserSpaces) {
  const struct {
    const char* what;
    bool parts;
    const char* drawingClass; // as the file holds it
  } cases[] = {{"without parts", false, nullptr},
               {"with its parts", true, "TVectors"},
               {"an older drawing", true, "TOwnerEntity"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* guide = new TGuide;
    guide->SetByDoubleRect({0, 0, 100, 100});
    guide->SetCol(3);
    guide->SetRow(-4);
    if (c.parts) {
      TVectors* vectors = guide->GetVectors();
      vectors->SetName("Kresba");
      for (const char* name : {"line", "point"}) {
        auto* child = new TRectEntity;
        child->SetName(name);
        vectors->AddElement(child);
      }
      auto* space = new TUserMapSpace;
      space->SetByDoubleRect({10, 10, 20, 20});
      guide->AddUserMapSpace(space);
    }
    std::string bytes = saveOld(guide);
    const std::string pairs = colRow(3, -4) + colRow(3, -4);
    const size_t at = bytes.rfind(pairs);
    ASSERT_NE(at, std::string::npos);
    const std::string ids = bytes.substr(at + pairs.size(), 4);
    if (!c.parts) {
      EXPECT_EQ(ids, std::string("\x02\xff\x02\xff", 4));
    } else {
      // Each an integer of one byte (tag 2): the IDs of two elements written before the guide.
      ASSERT_EQ(ids[0], '\x02');
      ASSERT_EQ(ids[2], '\x02');
      EXPECT_GE(ids[1], 0);
      EXPECT_GE(ids[3], 0);
      EXPECT_NE(ids[1], ids[3]);
    }
    if (c.drawingClass && std::string(c.drawingClass) != "TVectors") {
      const std::string from = std::string("\x08") + "TVectors",
                        to = std::string(1, static_cast<char>(std::strlen(c.drawingClass))) +
                             c.drawingClass;
      const size_t name = bytes.find(from);
      ASSERT_NE(name, std::string::npos);
      bytes.replace(name, from.size(), to);
    }
    delete guide;

    std::unique_ptr<TElement> back(load(bytes));
    auto* loaded = As<TGuide>(back.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::vector<int32_t>({loaded->GetCol(), loaded->GetRow()}),
              std::vector<int32_t>({3, -4}));
    // Without parts the guide makes them when they are first asked for.
    if (!c.parts) continue;
    TVectors* vectors = loaded->GetVectors();
    EXPECT_EQ(vectors->ClassName(), "TVectors");
    EXPECT_EQ(vectors->GetName(), "Kresba");
    ASSERT_EQ(vectors->Count(), 2);
    EXPECT_EQ(vectors->At(0)->GetName(), "line");
    EXPECT_EQ(vectors->At(1)->GetName(), "point");
    int drawings = 0;
    for (int i = 0; i < loaded->Count(); ++i) drawings += loaded->At(i)->GetName() == "Kresba";
    EXPECT_EQ(drawings, 1) << "the older element left the guide";
    EXPECT_GE(loaded->IndexOf(vectors), 0);
    ASSERT_EQ(loaded->GetUserMapSpaces()->Count(), 1);
    EXPECT_EQ(loaded->GetUserMapSpace(15, 15), loaded->GetUserMapSpaces()->At(0));
  }
}

} // namespace
} // namespace kuv
