// Condition and expression tables: each row a text with its value or its error, run against fixture
// elements.
#include "script/cond_creator.h"

#include "model/tests/test_support.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/locale_text.h"
#include "script/operators.h"
#include "script/syntax.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>

namespace kuv {
namespace {

enum class TColour : uint8_t { Red, Green };
// The position in the list is the value of the enumerator, so the order must follow TColour: Green
// is 1 and reads as "clGreen". The class registration keeps a pointer to this list, which
// therefore lives as long as the program.
const std::vector<std::string> colourNames = {"clRed", "clGreen"};

// A parcel with published properties of every kind a property read knows,
// and attributes that only GetPropertyStringByName answers (names "ATR...").
class TTestParcel : public TOwnerEntity {
  KUV_CLASS(TTestParcel)
public:
  int32_t FPlocha = 0;
  std::string FNazev, FKod, FPoznamka;
  double FCena = 0;
  uint8_t FVek = 0;
  uint8_t FPismeno = 0;
  bool FAktivni = false;
  TColour FBarva = TColour::Green;
  int64_t FVelky = 0;
  uint32_t FVolby = 0;
  // Refers to the neighbour without owning it; in the fixture holder owns both parcels.
  TElement* FSoused = nullptr;
  int32_t FHidden = 0;

  void SetWriteOnly(int32_t v) { FHidden = v; }

  // The name is looked up without regard to case, and names not in the table go on to the base
  // class. The values are texts chosen to differ as numbers: with a decimal comma or point, with a
  // trailing letter, too large for 32 bits, or with leading blanks.
  std::string GetPropertyStringByName(std::string_view name) override {
    static const std::map<std::string, std::string> attributes = {
        {"ATR12", "12"},          {"ATRF", "12,5"},  {"ATRD", "12.5"},    {"ATRS", "12a"},
        {"ATRBIG", "3000000000"}, {"ATRHEX", "$1F"}, {"ATRBLANK", "  7"},
    };
    auto found = attributes.find(AsciiUpperCase(name));
    if (found != attributes.end()) return found->second;
    return TOwnerEntity::GetPropertyStringByName(name);
  }
};

KUV_IMPLEMENT_CLASS(TTestParcel, TOwnerEntity, "tests") {
  using T = TTestParcel;
  b.FieldInteger<&T::FPlocha>("Plocha");
  b.FieldString<&T::FNazev>("Nazev");
  b.FieldString<&T::FKod>("Kod");
  b.FieldString<&T::FPoznamka>("Poznamka");
  b.FieldFloat<&T::FCena>("Cena");
  b.FieldInteger<&T::FVek>("Vek", TOrdType::otUByte);
  b.FieldChar<&T::FPismeno>("Pismeno");
  b.FieldBoolean<&T::FAktivni>("Aktivni");
  b.FieldEnumeration<&T::FBarva>("Barva", &colourNames);
  b.FieldInt64<&T::FVelky>("Velky");
  b.FieldSet<&T::FVolby>("Volby", 4);
  b.FieldObject<TElement, &T::FSoused>("Soused");
  // No getter is given, so the property exists by name but has nothing to read it with.
  b.Integer<nullptr, &T::SetWriteOnly>("WriteOnly");
}

// A descendant, for the class tests.
class TTestArea : public TTestParcel {
  KUV_CLASS(TTestArea)
};

// The descendant registers no properties of its own; it differs from TTestParcel by its class
// alone.
KUV_IMPLEMENT_CLASS(TTestArea, TTestParcel, "tests") {}

// One row of a table file.
struct TRow {
  int line = 0;
  std::string text;
  std::string expected;
};

// The text of a row: as written, or between backquotes taken exactly.
std::string rowText(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  size_t start = text.find_first_not_of(' ');
  // A row of blanks alone has no first character to start from, and substr would throw on npos, so
  // it becomes an empty string.
  text = start == std::string::npos ? std::string() : text.substr(start);
  // Blanks are trimmed outside the backquotes only, so those inside survive, and a pair with
  // nothing between them stands for an empty text. The length check keeps a single backquote from
  // serving as both ends.
  if (text.size() >= 2 && text.front() == '`' && text.back() == '`')
    text = text.substr(1, text.size() - 2);
  return text;
}

// The world, a parcel "P1" with a neighbour "Soused" and a child path
// Detail\Hluboko, an area "A1", and global and local variables.
class ConditionTables : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    world = new TWorld;
    world->SetUID("svet-1");
    SetWorld(world);

    holder = new TEntity;
    // The neighbour is made before the parcel, which points to it through FSoused.
    neighbour = add(new TTestParcel, "Soused");
    neighbour->FPlocha = 80;
    neighbour->FNazev = "Louka";

    parcel = add(new TTestParcel, "P1");
    parcel->FPlocha = 150;
    parcel->FNazev = "Porost 12";
    parcel->FKod = "12";
    parcel->FPoznamka = "první řádek\ndruhý řádek";
    parcel->FCena = 12.5;
    parcel->FVek = 7;
    parcel->FPismeno = 'K';
    parcel->FAktivni = true;
    parcel->FVelky = 5;
    parcel->FVolby = 3;
    parcel->FSoused = neighbour;
    auto* detail = new TTestParcel;
    detail->SetName("Detail");
    detail->FPlocha = 5;
    auto* deep = new TTestParcel;
    deep->SetName("Hluboko");
    deep->FPlocha = 9;
    // Ownership follows the path: the parcel owns Detail and Detail owns Hluboko, so deleting
    // holder frees the whole branch.
    detail->AddElement(deep);
    parcel->AddElement(detail);

    // The cast back is sound because add returns the very object it was given.
    area = static_cast<TTestArea*>(add(new TTestArea, "A1"));
    area->FPlocha = 1000;

    vars = new TEntity;
    vars->AddElement(TIntegerElement::CreateAll("LIMIT", 100));
    vars->AddElement(TStringElement::CreateAll("Jmeno", "Globalni"));
    vars->AddElement(TStringElement::CreateAll("GLOBALNI", "jen globalni"));
    vars->AddElement(TPointerElement::CreateAll("SOUSED_PTR", neighbour));
    localVars = new TEntity;
    // Has the same name as the global "Jmeno" apart from case, so the tables can tell which list
    // is searched first. GLOBALNI exists in the global list only.
    localVars->AddElement(TStringElement::CreateAll("JMENO", "Lokalni"));
  }

  void TearDown() override {
    // Frees the parcels, the area and their children in one step. The world is deleted after the
    // elements and the variables.
    delete holder;
    delete vars;
    delete localVars;
    delete world;
    ModelTest::TearDown();
  }

  TTestParcel* add(TTestParcel* e, const char* name) {
    e->SetName(name);
    holder->AddElement(e);
    return e;
  }

  // Null is a proper answer for "none" and "nil". An unknown name also yields null, but records a
  // failure first, so a misspelt row can't pass as a null element.
  TElement* elementNamed(const std::string& name) {
    if (name == "none" || name == "nil") return nullptr;
    if (name == "parcel" || name == "P1") return parcel;
    if (name == "area" || name == "A1") return area;
    if (name == "Soused") return neighbour;
    ADD_FAILURE() << "no fixture element " << name;
    return nullptr;
  }

  void runTable(const std::string& fileName);
  void checkRow(const TRow& row, TElement* element);
  void checkValue(TTypeElement* result, const std::string& expected);

  TWorld* world = nullptr;
  TEntity* holder = nullptr; // owns the parcels and the area
  TTestParcel* parcel = nullptr;
  TTestParcel* neighbour = nullptr;
  TTestArea* area = nullptr;
  TEntity* vars = nullptr;
  TEntity* localVars = nullptr;
};

void ConditionTables::runTable(const std::string& fileName) {
  std::ifstream in(std::string(KUV_TEST_DATA) + "/" + fileName);
  // The assertion leaves just this function, which is enough because each test does nothing but
  // call it.
  ASSERT_TRUE(in) << fileName;
  const std::string arrow = " \xE2\x86\x92 "; // " → "
  // Rows ahead of the first [element ...] line run against the parcel. Such a line stays in force
  // until the next one.
  TElement* element = parcel;
  std::string line;
  int number = 0, rows = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("[element ", 0) == 0) {
      // The prefix is 9 characters long. In "[element A1]" the bracket stands at index 11, so two
      // characters are taken, "A1".
      element = elementNamed(line.substr(9, line.find(']') - 9));
      continue;
    }
    // Searching from the end lets the text of a row contain an arrow itself; the last one
    // separates the expectation.
    size_t at = line.rfind(arrow);
    if (at == std::string::npos) {
      ADD_FAILURE() << fileName << ":" << number << ": no arrow";
      continue;
    }
    TRow row{number, rowText(line.substr(0, at)), rowText(line.substr(at + arrow.size()))};
    SCOPED_TRACE(fileName + ":" + std::to_string(number) + ": " + row.text);
    checkRow(row, element);
    ++rows;
  }
  // A table from which no row was read would otherwise pass without having tested anything.
  EXPECT_GT(rows, 0);
}

void ConditionTables::checkValue(TTypeElement* result, const std::string& expected) {
  if (expected == "no result") {
    EXPECT_EQ(result, nullptr) << (result ? result->GetAsString() : "");
    return;
  }
  ASSERT_NE(result, nullptr) << "no result, expected " << expected;
  // The first word is the kind and the rest the value. For a lone word such as "true" find gives
  // npos, so kind is the whole text and value stays empty.
  std::string kind = expected.substr(0, expected.find(' '));
  std::string value = expected.size() > kind.size() ? expected.substr(kind.size() + 1) : "";
  if (kind == "true" || kind == "false") {
    // The type is checked before the value, so an integer 1 is not accepted where a Boolean true
    // is expected.
    ASSERT_EQ(result->GetTyp(), TType::_Boolean) << result->GetAsString();
    EXPECT_EQ(result->GetAsBoolean(), kind == "true");
  } else if (kind == "integer") {
    ASSERT_EQ(result->GetTyp(), TType::_Integer) << result->GetAsString();
    EXPECT_EQ(result->GetAsInteger(), std::stoll(value));
  } else if (kind == "byte") {
    ASSERT_EQ(result->GetTyp(), TType::_Byte) << result->GetAsString();
    EXPECT_EQ(result->GetAsByte(), std::stoi(value));
  } else if (kind == "float") {
    ASSERT_EQ(result->GetTyp(), TType::_Float) << result->GetAsString();
    double x = std::stod(value);
    // The tolerance is relative for values above 1 and an absolute 1e-12 below that, so results
    // near zero are not held to an impossibly small difference.
    EXPECT_NEAR(result->GetAsFloat(), x, 1e-12 * std::max(1.0, std::fabs(x)));
  } else if (kind == "string" || kind == "char") {
    ASSERT_EQ(result->GetTyp(), kind == "string" ? TType::_String : TType::_Char);
    // The quotes are required in the table so that blanks at either end of the expected text stay
    // visible. They are removed before comparing.
    ASSERT_TRUE(value.size() >= 2 && value.front() == '\'' && value.back() == '\'') << value;
    EXPECT_EQ(result->GetAsString(), value.substr(1, value.size() - 2));
  } else if (kind == "pointer") {
    ASSERT_EQ(result->GetTyp(), TType::_Pointer);
    // Compares identity: the result must point to the fixture's own element, and "nil" expects a
    // null pointer.
    EXPECT_EQ(result->GetAsPointer(), elementNamed(value));
  } else {
    ADD_FAILURE() << "unknown expectation " << expected;
  }
}

void ConditionTables::checkRow(const TRow& row, TElement* element) {
  const std::string& expected = row.expected;

  if (expected.rfind("error ", 0) == 0) {
    // error "<message>" at <position>
    size_t close = expected.rfind('"');
    // The message starts after the 7 characters of error and its opening quote, and ends at the
    // last quote in the row. The position is the number after the last blank.
    std::string message = expected.substr(7, close - 7);
    int pos = std::stoi(expected.substr(expected.rfind(' ') + 1));
    TExpressionCreator creator;
    try {
      delete creator.CreateOperator(row.text);
      ADD_FAILURE() << "compiled, expected " << expected;
    } catch (const SyntaxExcept& e) {
      EXPECT_EQ(e.what(), message);
      EXPECT_EQ(e.Pos, pos);
    }
    // Both creators: no tree after a failure (an empty Command is no
    // failure, and no tree either); the condition is never true.
    bool empty = row.text.empty();
    creator.SetCommand(row.text);
    if (empty)
      EXPECT_NO_THROW(creator.DoIt());
    else
      EXPECT_THROW(creator.DoIt(), SyntaxExcept);
    EXPECT_EQ(creator.GetOutput(), nullptr);
    TCondCreator condCreator;
    condCreator.SetCommand(row.text);
    if (empty)
      EXPECT_NO_THROW(condCreator.DoIt());
    else
      EXPECT_THROW(condCreator.DoIt(), SyntaxExcept);
    // The condition is there even though DoIt has just thrown. It simply has no operator, and so
    // evaluates to false without an exception.
    auto* condition = As<TCondition>(condCreator.GetOutput());
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->GetFirstOperator(), nullptr);
    condition->SetParamItem(0, element);
    EXPECT_FALSE(condition->IsTrue());
    delete condition;
    return;
  }

  TExpressionCreator creator;
  creator.SetVars(vars);
  creator.SetLocalVars(localVars);
  creator.SetCommand(row.text);
  ASSERT_NO_THROW(creator.DoIt());
  auto* root = As<TOperator>(creator.GetOutput());
  ASSERT_NE(root, nullptr);
  // The prefix has 7 characters, and the rest of the expectation is the exact message of the
  // exception.
  bool raises = expected.rfind("raises ", 0) == 0;
  // Twice: a compiled tree gives the same answer when run again.
  for (int run = 0; run < 2; ++run) {
    root->SetParamItem(0, element);
    if (raises) {
      try {
        root->DoIt();
        ADD_FAILURE() << "no exception, expected " << expected;
      } catch (const std::exception& e) {
        EXPECT_EQ(e.what(), expected.substr(7));
      }
    } else {
      root->DoIt();
      checkValue(As<TTypeElement>(root->GetOutput()), expected);
    }
    // Runs after a raised exception too, so the second pass starts from a cleaned tree in both
    // cases.
    root->CleanData();
  }
  delete root;

  // The same text as a condition: true only for a Boolean true.
  TCondCreator condCreator;
  condCreator.SetVars(vars);
  condCreator.SetLocalVars(localVars);
  condCreator.SetCommand(row.text);
  condCreator.DoIt();
  auto* condition = As<TCondition>(condCreator.GetOutput());
  ASSERT_NE(condition, nullptr);
  EXPECT_EQ(condition->GetName(), "Condition");
  for (int run = 0; run < 2; ++run) {
    condition->SetParamItem(0, element);
    if (raises)
      EXPECT_ANY_THROW(condition->IsTrue());
    else
      EXPECT_EQ(condition->IsTrue(), expected == "true");
  }
  delete condition;
}

TEST_F(ConditionTables, Syntax) { runTable("syntax.txt"); }
TEST_F(ConditionTables, Operators) { runTable("operators.txt"); }
TEST_F(ConditionTables, NamesAndElements) { runTable("names.txt"); }

} // namespace
} // namespace kuv
