#include "exchange/registers.h"

#include "exchange/dired_dbf_table.h"
#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/worlds.h"

#include <cctype>
#include <functional>
#include <map>
#include <vector>

namespace kuv {
namespace {

// A registered feature whose attribute row is a map, to watch the fallback.
class TRowFeature : public TRegisteredGeometryElement {
  KUV_CLASS(TRowFeature)
public:
  bool HasDBFItem(const std::string& aItem) override {
    if (aItem == "BOOM") throw ENelpa("broken table");
    return row.count(aItem) > 0;
  }
  bool SetDBFRecord() override { return rowExists; }
  std::string GetDBFFieldAsString(const std::string& aItem) override {
    if (aItem == "BOOM") throw ENelpa("broken table");
    return row.count(aItem) ? row[aItem] : "";
  }
  void SetDBFFieldAsString(const std::string& aItem, const std::string& aValue) override {
    row[aItem] = aValue;
  }
  std::map<std::string, std::string> row;
  bool rowExists = true;
};

KUV_IMPLEMENT_CLASS(TRowFeature, TRegisteredGeometryElement, "tests") {}

class Registers : public test::WorldGeometryTest {
protected:
  void SetUp() override {
    WorldGeometryTest::SetUp();
    RegisterExchangeClasses();
  }
  // A DireD line of that number and kind with a two-vertex polyline.
  static TDiredLineElement* line(int32_t cislo, int16_t druh = 1) {
    auto* feature = new TDiredLineElement;
    feature->FCislo = cislo;
    feature->FDruh = druh;
    feature->SetGeometry(test::makePoly({{0, 0}, {cislo, 1}}));
    return feature;
  }
};

TEST_F(Registers, SlotsByNumberAndSharedNumbers) {
  TDiredBlockRegister block;
  block.SetName("C:\\Data\\Block1");
  TDiredLineElement* first = line(5, 7);
  TDiredLineElement* second = line(5, 8);
  block.RegisterObject(first);
  block.RegisterObject(second);
  TObjectRegister* lines = block.GetObjectRegister("l");
  ASSERT_EQ(6, lines->Count()); // slots 0 to 5
  EXPECT_TRUE(lines->Is<TDiredObjectRegister>());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(0, As<TEntity>(lines->At(i))->Count()) << i;
  EXPECT_EQ(nullptr, lines->GetObject(0));
  EXPECT_EQ(nullptr, lines->GetObject(6));
  EXPECT_EQ(first, block.GetObject("L", 5));
  EXPECT_EQ(first, second->GetMainObject());
  EXPECT_EQ(first, first->GetMainObject()); // the head of a shared slot
  EXPECT_EQ(5, first->GetOrigNo());
  EXPECT_EQ(5, second->GetOrigNo());
  EXPECT_EQ("L5:7", lines->At(5)->GetName());
  EXPECT_EQ("C:\\Data\\Block1", second->GetBlockName());
  EXPECT_EQ(&block, second->GetBlockRegister());
  EXPECT_EQ(lines, second->GetObjectRegister());
  EXPECT_EQ(5, block.GetMaxX()); // the extent follows the features
  // A slot answers what it lacks from its head.
  EXPECT_EQ("7", lines->At(5)->GetPropertyStringByName("Druh"));
}

TEST_F(Registers, ObjectRegisterByLetterFollowsChangesToTheChildren) {
  // The object registers are found again by letter after a script moved,
  // renamed, replaced or freed them: never a freed one, never one of
  // another name, never a child that is no object register.
  TDiredBlockRegister block;
  TObjectRegister* lines = block.GetObjectRegister("L");
  TObjectRegister* areas = block.GetObjectRegister("P");
  EXPECT_EQ(lines, block.GetObjectRegister("l"));
  block.InsertElement(0, new TEntity); // every place moves on by one
  EXPECT_EQ(lines, block.GetObjectRegister("L"));
  EXPECT_EQ(areas, block.GetObjectRegister("P"));
  lines->SetName("Q");                            // renamed: "L" is made anew, "Q" is the old one
  EXPECT_EQ(areas, block.GetObjectRegister("P")); // found since the renaming
  TObjectRegister* newLines = block.GetObjectRegister("L");
  EXPECT_NE(lines, newLines);
  EXPECT_EQ("L", newLines->GetName());
  EXPECT_EQ(lines, block.GetObjectRegister("q"));
  block.FreeElement(areas); // freed: made anew, not the freed one
  TObjectRegister* newAreas = block.GetObjectRegister("P");
  EXPECT_EQ("P", newAreas->GetName());
  EXPECT_EQ(newAreas, block.GetObjectRegister("p"));
  const int place = block.IndexOf(newLines);
  block.RemoveElement(newLines); // taken out and an entity of that name put in its place
  auto* impostor = new TEntity;
  impostor->SetName("L");
  block.InsertElement(place, impostor);
  TObjectRegister* third = block.GetObjectRegister("L");
  EXPECT_NE(static_cast<TElement*>(impostor), third);
  EXPECT_EQ(block.IndexOf(third), block.Count() - 1);
  delete newLines;
  block.RegisterObject(line(3)); // filing lands in the register found
  EXPECT_EQ(1, As<TEntity>(third->At(3))->Count());
}

TEST_F(Registers, LookupsFollowEveryChangeToTheSlots) {
  // Each number is looked up again and again after each change that a
  // script or a split can make to the slots or to their order: the answer
  // is always the head the slot holds at that moment.
  TDiredBlockRegister block;
  constexpr int kCount = 2000;
  for (int n = 1; n <= kCount; ++n) block.RegisterObject(line(n));
  TObjectRegister* lines = block.GetObjectRegister("L");
  auto slot = [&](int n) { return As<TEntity>(lines->At(n)); };
  struct TCase {
    const char* change;
    std::function<void()> make;
  };
  const std::vector<TCase> cases = {
      {"nothing", [] {}},
      {"a feature inserted before the head", [&] { slot(10)->InsertElement(0, line(10)); }},
      {"the first two exchanged", [&] { slot(10)->ExchangeElementsIndex(0, 1); }},
      {"the head taken out",
       [&] {
         TElement* head = slot(11)->At(0);
         slot(11)->RemoveElement(head);
         delete head;
       }},
      {"the head freed", [&] { delete slot(12)->At(0); }},
      {"the number emptied", [&] { lines->RemoveObject(13); }},
      {"a feature filed in the emptied slot", [&] { slot(13)->AddElement(line(13)); }},
      {"the slot emptied", [&] { slot(14)->FreeAll(); }},
      {"a slot put before the others",
       [&] { lines->InsertElement(1, lines->CreateObjectOwner()); }},
      {"two slots exchanged", [&] { lines->ExchangeElementsIndex(20, 21); }},
      {"a slot freed", [&] { lines->FreeElementIndex(30); }},
      {"a piece of a split filed beside its feature",
       [&] { slot(40)->At(0)->SendMsgToOwners(tm_DivideGeometry, line(0), false); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.change);
    c.make();
    // The third round changes an unrelated list before every lookup.
    for (int round = 0; round < 3; ++round)
      for (int n = 0; n <= kCount + 1; ++n) {
        if (round == 2) delete new TEntity;
        TEntity* holder = n < lines->Count() ? slot(n) : nullptr;
        TElement* head = n > 0 && holder && holder->Count() > 0 ? holder->At(0) : nullptr;
        // Asked before the lookup: a head known ahead is never another one, and
        // with nothing changed since the first round every head is known.
        if (TGeometryElement* known = lines->KnownHead(n); known || round == 1) {
          ASSERT_EQ(head, known) << n << " known ahead in round " << round;
        }
        ASSERT_EQ(head, lines->GetObject(n)) << n << " in round " << round;
      }
  }
}

TEST_F(Registers, ObjectsKnownAheadAreTheOnesLookedUpAndNothingIsMade) {
  TDiredBlockRegister block;
  EXPECT_EQ(nullptr, block.KnownObject('L', 1));
  EXPECT_EQ(0, block.Count()) << "asking ahead made an object register";
  for (int n = 1; n <= 3; ++n) block.RegisterObject(line(n));
  TGeometryElement* second = block.GetObject('L', 2);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(second, block.KnownObject('L', 2));
  EXPECT_EQ(nullptr, block.KnownObject('B', 2));
  EXPECT_EQ(nullptr, block.KnownObject('?', 2));
  // The object register of another letter made and named meanwhile (as a
  // read of areas after the lines does) leaves the lines known.
  ASSERT_NE(nullptr, block.GetObjectRegister('P'));
  EXPECT_EQ(second, block.KnownObject('L', 2));
  EXPECT_EQ(2, block.Count());
  // Renamed, the object register is no longer the one of its letter.
  block.GetObjectRegister('L')->SetName("Q");
  EXPECT_EQ(nullptr, block.KnownObject('L', 2));
  EXPECT_EQ(2, block.Count());
}

TEST_F(Registers, LettersFollowTheGeometryClassInAnyOrder) {
  // More geometry classes than a read usually meets, filed in turn and then
  // in the reverse turn: each lands under the letter of its own class.
  struct TCase {
    std::function<TGeometry*()> make;
    const char* letter;
  };
  const std::vector<TCase> cases = {
      {[] { return new TPointElement; }, "B"},    {[] { return new TTextElement; }, "T"},
      {[] { return new TPolyLineElement; }, "L"}, {[] { return new TMultiPolyLineElement; }, "L"},
      {[] { return new TAreaElement; }, "P"},     {[] { return new TPolyLineAreaElement; }, "P"},
      {[] { return new TPolyLineString; }, "X"},  {[] { return nullptr; }, "X"},
  };
  TBlockRegister block;
  int32_t number = 0;
  for (int round = 0; round < 2; ++round)
    for (size_t k = 0; k < cases.size(); ++k) {
      const TCase& c = cases[round == 0 ? k : cases.size() - 1 - k];
      auto* feature = new TDiredLineElement; // the number's holder; the geometry decides
      if (TGeometry* geometry = c.make()) feature->SetGeometry(geometry);
      feature->FCislo = ++number;
      block.RegisterObject(feature);
      EXPECT_EQ(c.letter, ObjectTypeLetter(feature)) << number;
      EXPECT_EQ(feature, block.GetObject(c.letter, number)) << number;
    }
}

TEST_F(Registers, OneLetterLookupsMatchTheNamedOnes) {
  // A reader asks by character: the same object register as by name, made
  // under that character when missing, whatever its case or kind.
  for (const char type : {'L', 'p', 'X', '1', '#', ' '}) {
    SCOPED_TRACE(std::string(1, type));
    TDiredBlockRegister block;
    block.GetObjectRegister("Q");
    TObjectRegister* made = block.GetObjectRegister(type);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(std::string(1, type), made->GetName());
    EXPECT_EQ(2, block.Count());
    EXPECT_EQ(made, block.GetObjectRegister(std::string(1, type)));
    EXPECT_EQ(made, block.GetObjectRegister(type));
    const char other =
        static_cast<char>(std::isupper(type) ? std::tolower(type) : std::toupper(type));
    EXPECT_EQ(made, block.GetObjectRegister(other));
    TDiredLineElement* feature = line(4);
    made->RegisterObject(feature);
    EXPECT_EQ(feature, block.GetObject(type, 4));
    EXPECT_EQ(block.GetObject(std::string(1, type), 4), block.GetObject(other, 4));
    EXPECT_EQ(nullptr, block.GetObject(type, 5));
    made->SetName("Z"); // renamed: the character finds it no more
    EXPECT_NE(made, block.GetObjectRegister(type));
    EXPECT_EQ(made, block.GetObjectRegister('z'));
  }
}

TEST_F(Registers, FilingInAnyOrderFillsTheSlotsOfTheNumbers) {
  // Features filed out of the order of their numbers, twice under one
  // number, and through the reader's way with the letter known: each slot
  // holds what was filed under its number, the first its head (which the
  // reader's way tells).
  TDiredBlockRegister block;
  std::map<int32_t, std::vector<TElement*>> filed;
  int32_t round = 0;
  for (const int32_t cislo : {4, 1, 2, 2, 9, 5, 9}) {
    TDiredLineElement* feature = line(cislo, static_cast<int16_t>(++round));
    if (round % 2)
      block.RegisterObject(feature);
    else
      EXPECT_EQ(filed[cislo].empty(), block.RegisterFeature(feature, ObjectTypeChar(feature)))
          << cislo;
    filed[cislo].push_back(feature);
  }
  TObjectRegister* lines = block.GetObjectRegister('L');
  ASSERT_EQ(10, lines->Count());
  EXPECT_EQ(1, block.Count());
  for (int32_t n = 0; n < lines->Count(); ++n) {
    SCOPED_TRACE(n);
    auto* slot = As<TEntity>(lines->At(n));
    ASSERT_NE(nullptr, slot);
    const std::vector<TElement*>& expected = filed[n];
    ASSERT_EQ(static_cast<int>(expected.size()), slot->Count());
    for (size_t k = 0; k < expected.size(); ++k)
      EXPECT_EQ(expected[k], slot->At(static_cast<int>(k)));
    EXPECT_EQ(expected.empty() ? nullptr : expected[0], block.GetObject('L', n));
  }
  EXPECT_EQ("L4:1", lines->At(4)->GetName());
  EXPECT_EQ("L9:5", lines->At(9)->GetName()); // named after the first filed
  EXPECT_EQ(9, block.GetMaxX());
  EXPECT_EQ(9, lines->GetMaxX());
}

TEST_F(Registers, SlotNamesCarryTheWholeNumberAndKind) {
  TDiredBlockRegister block;
  auto* area = new TDiredAreaElement;
  area->FCislo = 500000;
  area->FDruh = -32768;
  area->SetGeometry(test::makePoly<TAreaElement>({{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
  block.RegisterObject(area);
  EXPECT_EQ("P500000:-32768", block.GetObjectRegister("P")->At(500000)->GetName());
}

TEST_F(Registers, NumbersOutsideTheRangeAreNotFiled) {
  TDiredBlockRegister block;
  for (int32_t cislo : {0, -1, 500001, INT32_MAX}) {
    TDiredLineElement* feature = line(cislo);
    block.RegisterObject(feature);
    EXPECT_FALSE(block.RegisterFeature(feature, 'L')) << cislo;
    EXPECT_EQ(-1, feature->GetOrigNo()) << cislo;
    EXPECT_EQ(nullptr, feature->GetMainObject());
    delete feature;
  }
  EXPECT_EQ(0, block.GetObjectRegister("L")->Count());
  // Not a feature: nothing filed, no register made.
  TOwnerEntity notAFeature;
  block.RegisterObject(&notAFeature);
  EXPECT_EQ(1, block.Count());
  EXPECT_THROW(block.RemoveObject("L", 1), EListError);
}

TEST_F(Registers, BlockRegistersByNameAndClass) {
  TRegister reg;
  TBlockRegister* block = reg.GetAndCreateBlockRegister("C:\\Data\\Block1", "TDiredBlockRegister");
  ASSERT_NE(nullptr, block);
  EXPECT_TRUE(block->Is<TDiredBlockRegister>());
  EXPECT_EQ(block, reg.GetBlockRegister("c:\\data\\block1"));
  EXPECT_EQ(block, reg.GetAndCreateBlockRegister("C:\\DATA\\BLOCK1", "TBlockRegister"));
  EXPECT_EQ(nullptr, reg.GetBlockRegister(""));
  EXPECT_EQ(nullptr, reg.GetAndCreateBlockRegister("other", "TNoSuchRegister"));
  EXPECT_EQ(nullptr, reg.GetAndCreateBlockRegister("other", "TRegister"));
  EXPECT_EQ(1, reg.Count());
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_EQ("TRegister", reg.GetName());
}

TEST_F(Registers, DividedFeatureFilesItsPieceUnderTheSameNumber) {
  TDiredBlockRegister block;
  TDiredLineElement* feature = line(9);
  block.RegisterObject(feature);
  TDiredLineElement* piece = line(0);
  feature->SendMsgToOwners(tm_DivideGeometry, piece, false);
  EXPECT_EQ(9, piece->GetOrigNo());
  EXPECT_EQ(feature, piece->GetMainObject());
  // Removing the number frees both (the register was their only owner).
  block.RemoveObject("L", 9);
  EXPECT_EQ(nullptr, block.GetObject("L", 9));
  EXPECT_EQ(10, block.GetObjectRegister("L")->Count());
}

TEST_F(Registers, SelectorPicksTheFeatureByTypeLetterAndNumber) {
  EXPECT_EQ(nullptr, FindRegister());
  TRegister* reg = FindOrCreateRegister();
  ASSERT_NE(nullptr, reg);
  EXPECT_EQ(reg, FindOrCreateRegister());
  TBlockRegister* block = reg->GetAndCreateBlockRegister("B1", "TDiredBlockRegister");
  TDiredLineElement* three = line(3);
  block->RegisterObject(three);
  auto* selector = As<TRegisterObjectSelector>(CreateElementByClassName("TRegisterObjectSelector"));
  ASSERT_NE(nullptr, selector);
  const struct {
    std::string block, type;
    int32_t number;
    TElement* output;
  } cases[] = {{"b1", "Lines", 3, three},
               {"B1", "L", 4, nullptr},
               {"B1", "P", 3, nullptr},
               {"B1", "", 3, selector},
               {"B2", "L", 3, selector}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block + "/" + c.type);
    selector->SetOutput(selector); // a marker: unchanged output
    SetPropStringByName(selector, "BlockName", c.block);
    SetPropStringByName(selector, "ObjectType", c.type);
    SetPropStringByName(selector, "ObjectNo", std::to_string(c.number));
    selector->DoIt();
    EXPECT_EQ(c.output, selector->GetOutput());
  }
  selector->SetOutput(nullptr);
  delete selector;
}

TEST_F(Registers, UnknownPropertiesFallBackToTheAttributeRow) {
  RegisterElementClass(&TRowFeature::StaticClass());
  TBlockRegister block;
  auto* feature = new TRowFeature;
  feature->SetGeometry(test::makePoly({{0, 0}, {1, 1}}));
  feature->row = {{"VYSKA", "12"}, {"Druh", "row"}};
  // Not filed yet: the row is not asked.
  EXPECT_FALSE(feature->HasPropertyByName("VYSKA"));
  EXPECT_EQ("", feature->GetPropertyStringByName("VYSKA"));
  block.GetObjectRegister("L")->SetObject(4, feature);
  EXPECT_EQ(4, feature->GetOrigNo());
  EXPECT_TRUE(feature->HasPropertyByName("VYSKA"));
  EXPECT_EQ("12", feature->GetPropertyStringByName("VYSKA"));
  EXPECT_FALSE(feature->HasPropertyByName("BOOM")); // a failing table answers no
  EXPECT_EQ("", feature->GetPropertyStringByName("BOOM"));
  feature->SetPropertyStringByName("VYSKA", "13");
  EXPECT_EQ("13", feature->row["VYSKA"]);
  feature->SetPropertyStringByName("IsDone", "True"); // a property of its own
  EXPECT_TRUE(feature->FIsDone);
  EXPECT_EQ(0u, feature->row.count("IsDone"));
  feature->rowExists = false;
  EXPECT_EQ("", feature->GetPropertyStringByName("VYSKA"));
  feature->SetPropertyStringByName("VYSKA", "14");
  EXPECT_EQ("13", feature->row["VYSKA"]);
}

TEST_F(Registers, DuplicateCopiesValuesButNoChildrenOrReferences) {
  TDiredLineElement* feature = line(12, 5);
  feature->FBarva = 3;
  feature->FIsDone = true;
  TRegisteredGeometryElement* copy = feature->CreateDuplicate();
  auto* dired = As<TDiredLineElement>(copy);
  ASSERT_NE(nullptr, dired);
  EXPECT_EQ(12, dired->FCislo);
  EXPECT_EQ(5, dired->FDruh);
  EXPECT_EQ(3, dired->FBarva);
  EXPECT_TRUE(dired->FIsDone);
  EXPECT_EQ(nullptr, dired->GetGeometry());
  EXPECT_NE(feature->GetRect(), dired->GetRect());
  delete copy;
  delete feature;
}

TEST_F(Registers, DiredObjectRegisterOwnsAReadOnlyTable) {
  TDiredBlockRegister block;
  TObjectRegister* lines = block.GetObjectRegister("L");
  TDatasetElement* table = lines->GetDBF();
  ASSERT_TRUE(table && table->Is<TDiredDBFTable>());
  EXPECT_TRUE(table->GetReadOnly());
  EXPECT_EQ(table, lines->GetDBF());
  TBlockRegister plain;
  EXPECT_EQ(nullptr, plain.GetObjectRegister("L")->GetDBF());
}

} // namespace
} // namespace kuv
