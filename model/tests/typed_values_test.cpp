// Typed value elements: kinds, the conversion matrix, copies, references, and the integer,
// string and property lists.
#include "model/typed_values.h"

#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/tests/test_support.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <variant>

#include <unistd.h>

namespace kuv {
namespace {

namespace fs = std::filesystem;

using TypedValues = test::ModelTest;

// Deletes a free element at the end of a test.
template <class T> struct Owned {
  // Owned by this wrapper and possibly null, because a failed cast or a list that was not made
  // ends up here; deleting null does nothing.
  T* p;
  explicit Owned(T* e) : p(e) {}
  // Deletes through T, so for Owned<TTypeElement> holding a derived element the base needs a
  // virtual destructor.
  ~Owned() { delete p; }
  // A copy would delete the same element twice. createValue can still return an Owned by value
  // because its result is built directly in the caller.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* operator->() const { return p; }
  T* get() const { return p; }
};

// Creates an element through the class registry by name and casts it to the common value type. The
// result can hold null, so callers check get() with an ASSERT before they use the arrow.
Owned<TTypeElement> createValue(const char* className) {
  return Owned<TTypeElement>(As<TTypeElement>(CreateElementByClassName(className)));
}

// --- kinds --------------------------------------------------------------------------

struct KindCase {
  // Registered name, used both to create the element and as the expected answer of ClassName().
  const char* className;
  TType typ;
  const char* typName;
  const char* typeAsString;
  // A std::string and not a C string, because the zero of a char element is one NUL character,
  // which a C string would read as empty. The float zero starts with a blank in the place where a
  // minus sign would stand.
  std::string zeroText; // AsString of a new element
};

// Runs each value class through the same five reads. TPathElement reports the kind _String, so the
// kind alone does not tell it from TStringElement; the class name does.
TEST_F(TypedValues, EveryClassIsCreatedByNameWithItsKindAndTheZeroOfItsKind) {
  const KindCase cases[] = {
      {"TTypeElement", TType::_Other, "_Other", "", ""},
      {"TBooleanElement", TType::_Boolean, "_Boolean", "boolean", "false"},
      {"TCharElement", TType::_Char, "_Char", "char", std::string(1, '\0')},
      {"TByteElement", TType::_Byte, "_Byte", "byte", "0"},
      {"TFloatElement", TType::_Float, "_Float", "float", " 0.00000000000000E+0000"},
      {"TStringElement", TType::_String, "_String", "string", ""},
      {"TIntegerElement", TType::_Integer, "_Integer", "integer", "0"},
      {"TPointerElement", TType::_Pointer, "_Pointer", "pointer", "0"},
      {"TPathElement", TType::_String, "_String", "string", ""},
  };
  for (const auto& c : cases) {
    auto e = createValue(c.className);
    // ASSERT and not EXPECT: the reads below would go through a null pointer if the class were not
    // registered.
    ASSERT_NE(e.get(), nullptr) << c.className;
    EXPECT_EQ(e->ClassName(), c.className);
    EXPECT_EQ(e->GetTyp(), c.typ) << c.className;
    EXPECT_EQ(GetPropStringByName(e.get(), "Typ"), c.typName) << c.className;
    EXPECT_EQ(GetPropStringByName(e.get(), "TypeAsString"), c.typeAsString) << c.className;
    EXPECT_EQ(e->GetAsString(), c.zeroText) << c.className;
    // Holds for the pointer element too, since a new one refers to nothing.
    EXPECT_EQ(e->GetAsPointer(), nullptr) << c.className;
  }
  // The lists are handled as plain TElement, checked for creation and class name alone, and
  // deleted by hand because no Owned wraps them.
  for (const char* listClass : {"TIntegerListElement", "TStringListElement", "TPropertyList"}) {
    TElement* list = CreateElementByClassName(listClass);
    ASSERT_NE(list, nullptr) << listClass;
    EXPECT_EQ(list->ClassName(), listClass);
    delete list;
  }
}

// --- the conversion matrix ------------------------------------------------------------

enum class Acc { None, Byte, Integer, NativeInt, Char, String, Float, Boolean };

using TInput = std::variant<std::monostate, int64_t, double, std::string, bool>;
// These four helpers fix which alternative of the variant a row holds. Taking int64_t lets one
// helper serve the byte, integer, native integer and char setters, which cast the value down in
// apply.
TInput I(int64_t v) { return v; }
TInput F(double v) { return v; }
// Builds the std::string explicitly, so that a character pointer cannot end up as the bool
// alternative.
TInput S(const char* v) { return std::string(v); }
TInput B(bool v) { return v; }

// Writes the input through the accessor that acc names. The alternative held by the input must
// match the accessor: std::get throws std::bad_variant_access otherwise, which the matrix test
// reports as a failed EXPECT_NO_THROW for that row.
void apply(TTypeElement* e, Acc acc, const TInput& in) {
  switch (acc) {
  // Rows that test a read alone leave the input empty, and this case does not touch it.
  case Acc::None:
    break;
  case Acc::Byte:
    e->SetAsByte(static_cast<uint8_t>(std::get<int64_t>(in)));
    break;
  case Acc::Integer:
    e->SetAsInteger(static_cast<int32_t>(std::get<int64_t>(in)));
    break;
  case Acc::NativeInt:
    e->SetAsNativeInt(std::get<int64_t>(in));
    break;
  case Acc::Char:
    e->SetAsChar(static_cast<char16_t>(std::get<int64_t>(in)));
    break;
  case Acc::String:
    e->SetAsString(std::get<std::string>(in));
    break;
  case Acc::Float:
    e->SetAsFloat(std::get<double>(in));
    break;
  case Acc::Boolean:
    e->SetAsBoolean(std::get<bool>(in));
    break;
  }
}

// Turns the result of any accessor into text, so that one expected column can serve all the result
// types. The table therefore writes numbers as decimal digits and booleans as lower-case words.
std::string read(TTypeElement* e, Acc acc) {
  switch (acc) {
  case Acc::Byte:
    return std::to_string(e->GetAsByte());
  case Acc::Integer:
    return std::to_string(e->GetAsInteger());
  case Acc::NativeInt:
    return std::to_string(e->GetAsNativeInt());
  case Acc::Char:
    // Shown as the number of the UTF-16 code unit, so a NUL char is the text 0 and not an
    // invisible character.
    return std::to_string(static_cast<int>(e->GetAsChar()));
  case Acc::String:
    return e->GetAsString();
  case Acc::Float:
    // Formats with a dot whatever separator the elements use in their own text, so a string
    // element holding 0,5 is expected here as 0.5.
    return FloatToStrGeneral(e->GetAsFloat(), '.');
  case Acc::Boolean:
    return e->GetAsBoolean() ? "true" : "false";
  case Acc::None:
    break;
  }
  // Reached for Acc::None, which no row of the table uses as its read.
  return {};
}

// One row is one run: create className, write start if there is one, write input through set, read
// through get, compare with expected. A start value that differs from the zero of the class tells
// a rejected write, which keeps it, from one that resets the value.
struct Conversion {
  const char* className;
  // An empty text is not the same as nullptr: it is still written, as in the string row that reads
  // false from an empty value.
  const char* start; // first written through AsString; nullptr: the new element
  Acc set;
  TInput input;
  Acc get;
  // Text as read() builds it. Float texts are 23 characters wide: 1.5 gives a blank,
  // 1.50000000000000 and E+0000, while +Inf is padded with 19 blanks and Nan with 20 to reach the
  // same width.
  std::string expected;
};

// NaN and the infinities have no integer value. A float element holding NaN is expected to read 0
// as Integer but -9223372036854775808 as NativeInt; the low 32 bits of that number are 0, so the
// two results agree.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const Conversion conversions[] = {
    // Boolean
    {"TBooleanElement", nullptr, Acc::Boolean, B(true), Acc::Byte, "1"},
    {"TBooleanElement", "true", Acc::Byte, I(0), Acc::Boolean, "false"},
    {"TBooleanElement", nullptr, Acc::Byte, I(7), Acc::Boolean, "true"},
    {"TBooleanElement", "true", Acc::None, {}, Acc::String, "true"},
    {"TBooleanElement", nullptr, Acc::None, {}, Acc::String, "false"},
    {"TBooleanElement", nullptr, Acc::String, S("true"), Acc::Boolean, "true"},
    {"TBooleanElement", nullptr, Acc::String, S("True"), Acc::Boolean, "true"},
    {"TBooleanElement", nullptr, Acc::String, S("TRUE"), Acc::Boolean, "true"},
    {"TBooleanElement", "true", Acc::String, S("false"), Acc::Boolean, "false"},
    {"TBooleanElement", nullptr, Acc::String, S("yes"), Acc::Boolean, "false"},
    {"TBooleanElement", nullptr, Acc::String, S("1"), Acc::Boolean, "false"},
    {"TBooleanElement", nullptr, Acc::String, S(" true"), Acc::Boolean, "false"},
    {"TBooleanElement", "true", Acc::String, S("no"), Acc::Boolean, "true"},
    {"TBooleanElement", "true", Acc::None, {}, Acc::Integer, "0"},
    {"TBooleanElement", "true", Acc::None, {}, Acc::NativeInt, "0"},
    {"TBooleanElement", "true", Acc::None, {}, Acc::Float, "0"},
    {"TBooleanElement", "true", Acc::None, {}, Acc::Char, "0"},
    {"TBooleanElement", nullptr, Acc::Integer, I(1), Acc::Boolean, "false"},
    // Char
    {"TCharElement", nullptr, Acc::Integer, I(65), Acc::String, "A"},
    {"TCharElement", "Q", Acc::Integer, I(0), Acc::String, "Q"},
    {"TCharElement", "Q", Acc::Integer, I(256), Acc::String, "Q"},
    {"TCharElement", "Q", Acc::NativeInt, I(-1), Acc::String, "Q"},
    {"TCharElement", nullptr, Acc::NativeInt, I(255), Acc::Integer, "255"},
    {"TCharElement", nullptr, Acc::Char, I(0x10D), Acc::Byte, "13"},
    {"TCharElement", nullptr, Acc::Char, I(0x10D), Acc::NativeInt, "269"},
    {"TCharElement", nullptr, Acc::Char, I(0x10D), Acc::String, "č"},
    {"TCharElement", nullptr, Acc::Byte, I(200), Acc::String, "È"},
    {"TCharElement", "Q", Acc::String, S(""), Acc::String, "Q"},
    {"TCharElement", nullptr, Acc::String, S("Žluť"), Acc::Integer, "381"},
    {"TCharElement", nullptr, Acc::String, S("😀"), Acc::Integer, "55357"},
    {"TCharElement", nullptr, Acc::String, S("😀"), Acc::String, "\uFFFD"},
    {"TCharElement", "Q", Acc::None, {}, Acc::Float, "0"},
    {"TCharElement", "Q", Acc::None, {}, Acc::Boolean, "false"},
    // Byte
    {"TByteElement", nullptr, Acc::Integer, I(256), Acc::Byte, "0"},
    {"TByteElement", nullptr, Acc::Integer, I(-1), Acc::Byte, "255"},
    {"TByteElement", nullptr, Acc::NativeInt, I(0x1FF), Acc::Byte, "255"},
    {"TByteElement", nullptr, Acc::String, S("300"), Acc::Byte, "44"},
    {"TByteElement", nullptr, Acc::String, S("$FF"), Acc::Byte, "255"},
    {"TByteElement", "7", Acc::String, S("abc"), Acc::Byte, "7"},
    {"TByteElement", "7", Acc::String, S("2147483648"), Acc::Byte, "7"},
    {"TByteElement", nullptr, Acc::Float, F(300.7), Acc::Byte, "44"},
    {"TByteElement", nullptr, Acc::Float, F(-1.5), Acc::Byte, "255"},
    {"TByteElement", "7", Acc::Float, F(kNaN), Acc::Byte, "0"},
    {"TByteElement", "7", Acc::Float, F(1e30), Acc::Byte, "0"},
    {"TByteElement", "5", Acc::None, {}, Acc::Boolean, "true"},
    {"TByteElement", "0", Acc::None, {}, Acc::Boolean, "false"},
    {"TByteElement", nullptr, Acc::Boolean, B(true), Acc::Integer, "1"},
    {"TByteElement", "65", Acc::None, {}, Acc::Char, "65"},
    {"TByteElement", nullptr, Acc::Char, I(0x141), Acc::Byte, "65"},
    {"TByteElement", "200", Acc::None, {}, Acc::String, "200"},
    {"TByteElement", "200", Acc::None, {}, Acc::Float, "200"},
    {"TByteElement", "200", Acc::None, {}, Acc::NativeInt, "200"},
    // Float
    {"TFloatElement", nullptr, Acc::Float, F(2.9), Acc::Integer, "2"},
    {"TFloatElement", nullptr, Acc::Float, F(-2.9), Acc::Integer, "-2"},
    {"TFloatElement", nullptr, Acc::Float, F(4294967297.5), Acc::Integer, "1"},
    {"TFloatElement", nullptr, Acc::Float, F(4294967297.5), Acc::NativeInt, "4294967297"},
    {"TFloatElement", nullptr, Acc::Float, F(1e20), Acc::Integer, "0"},
    {"TFloatElement", nullptr, Acc::Float, F(1e20), Acc::NativeInt, "-9223372036854775808"},
    {"TFloatElement", nullptr, Acc::Float, F(kNaN), Acc::Integer, "0"},
    {"TFloatElement", nullptr, Acc::Float, F(kNaN), Acc::NativeInt, "-9223372036854775808"},
    {"TFloatElement", nullptr, Acc::Float, F(1.5), Acc::String, " 1.50000000000000E+0000"},
    {"TFloatElement", nullptr, Acc::Float, F(-0.001), Acc::String, "-1.00000000000000E-0003"},
    {"TFloatElement", nullptr, Acc::Float, F(kInf), Acc::String, std::string(19, ' ') + "+Inf"},
    {"TFloatElement", nullptr, Acc::Float, F(-kInf), Acc::String, std::string(19, ' ') + "-Inf"},
    {"TFloatElement", nullptr, Acc::Float, F(kNaN), Acc::String, std::string(20, ' ') + "Nan"},
    {"TFloatElement", nullptr, Acc::String, S("2,5"), Acc::Float, "2.5"},
    {"TFloatElement", nullptr, Acc::String, S("2.5"), Acc::Float, "2.5"},
    {"TFloatElement", nullptr, Acc::String, S("1e3"), Acc::Float, "1000"},
    {"TFloatElement", "7", Acc::String, S("abc"), Acc::Float, "0"},
    {"TFloatElement", nullptr, Acc::Integer, I(-7), Acc::Float, "-7"},
    {"TFloatElement", nullptr, Acc::NativeInt, I(int64_t{1} << 40), Acc::Float, "1099511627776"},
    {"TFloatElement", "1", Acc::None, {}, Acc::Boolean, "false"},
    {"TFloatElement", "65", Acc::None, {}, Acc::Byte, "0"},
    {"TFloatElement", "65", Acc::None, {}, Acc::Char, "0"},
    {"TFloatElement", "7", Acc::Boolean, B(true), Acc::Float, "7"},
    // String
    {"TStringElement", "12abc", Acc::None, {}, Acc::Integer, "0"},
    {"TStringElement", "12abc", Acc::None, {}, Acc::NativeInt, "0"},
    {"TStringElement", " 7", Acc::None, {}, Acc::Integer, "7"},
    {"TStringElement", "7 ", Acc::None, {}, Acc::Integer, "0"},
    {"TStringElement", "$FF", Acc::None, {}, Acc::Integer, "255"},
    {"TStringElement", "0x10", Acc::None, {}, Acc::Integer, "16"},
    {"TStringElement", "2147483648", Acc::None, {}, Acc::Integer, "0"},
    {"TStringElement", "2147483648", Acc::None, {}, Acc::NativeInt, "2147483648"},
    {"TStringElement", nullptr, Acc::Integer, I(-5), Acc::String, "-5"},
    {"TStringElement", nullptr, Acc::NativeInt, I(-9000000000), Acc::String, "-9000000000"},
    {"TStringElement", "0,5", Acc::None, {}, Acc::Float, "0.5"},
    {"TStringElement", "0.5", Acc::None, {}, Acc::Float, "0.5"},
    {"TStringElement", "x", Acc::None, {}, Acc::Float, "0"},
    {"TStringElement", nullptr, Acc::Float, F(1.5), Acc::String, "1,5"},
    {"TStringElement", nullptr, Acc::Float, F(0.0001), Acc::String, "0,0001"},
    {"TStringElement", nullptr, Acc::Float, F(1e20), Acc::String, "1E20"},
    {"TStringElement", nullptr, Acc::Float, F(1.5e-7), Acc::String, "1,5E-7"},
    {"TStringElement", nullptr, Acc::Float, F(0), Acc::String, "0"},
    {"TStringElement", "ANO", Acc::None, {}, Acc::Boolean, "true"},
    {"TStringElement", "ano", Acc::None, {}, Acc::Boolean, "true"},
    {"TStringElement", "TRUE", Acc::None, {}, Acc::Boolean, "true"},
    {"TStringElement", "true", Acc::None, {}, Acc::Boolean, "true"},
    {"TStringElement", "2", Acc::None, {}, Acc::Boolean, "true"},
    {"TStringElement", "0,5", Acc::None, {}, Acc::Boolean, "true"},
    {"TStringElement", "0.5", Acc::None, {}, Acc::Boolean, "true"},
    {"TStringElement", "0", Acc::None, {}, Acc::Boolean, "false"},
    {"TStringElement", "0.0", Acc::None, {}, Acc::Boolean, "false"},
    {"TStringElement", "NE", Acc::None, {}, Acc::Boolean, "false"},
    {"TStringElement", "FALSE", Acc::None, {}, Acc::Boolean, "false"},
    {"TStringElement", "", Acc::None, {}, Acc::Boolean, "false"},
    {"TStringElement", "x", Acc::None, {}, Acc::Boolean, "false"},
    {"TStringElement", nullptr, Acc::Boolean, B(true), Acc::String, "TRUE"},
    {"TStringElement", nullptr, Acc::Boolean, B(false), Acc::String, "FALSE"},
    {"TStringElement", "65", Acc::None, {}, Acc::Byte, "0"},
    {"TStringElement", "A", Acc::None, {}, Acc::Char, "0"},
    {"TPathElement", "12abc", Acc::None, {}, Acc::Integer, "0"},
    {"TPathElement", nullptr, Acc::Boolean, B(true), Acc::String, "TRUE"},
    // Integer
    {"TIntegerElement", "5", Acc::None, {}, Acc::Boolean, "true"},
    {"TIntegerElement", "0", Acc::None, {}, Acc::Boolean, "false"},
    {"TIntegerElement", "5", Acc::Boolean, B(true), Acc::Integer, "1"},
    {"TIntegerElement", "300", Acc::None, {}, Acc::Byte, "44"},
    {"TIntegerElement", "-1", Acc::None, {}, Acc::Byte, "255"},
    {"TIntegerElement", nullptr, Acc::Byte, I(200), Acc::Integer, "200"},
    {"TIntegerElement", "-7", Acc::None, {}, Acc::Float, "-7"},
    {"TIntegerElement", nullptr, Acc::Float, F(2.9), Acc::Integer, "2"},
    {"TIntegerElement", nullptr, Acc::Float, F(-2.9), Acc::Integer, "-2"},
    {"TIntegerElement", nullptr, Acc::Float, F(4294967297.0), Acc::Integer, "1"},
    {"TIntegerElement", "5", Acc::Float, F(1e20), Acc::Integer, "0"},
    {"TIntegerElement", "5", Acc::Float, F(kNaN), Acc::Integer, "0"},
    {"TIntegerElement", "-7", Acc::None, {}, Acc::String, "-7"},
    {"TIntegerElement", nullptr, Acc::String, S(" 12"), Acc::Integer, "12"},
    {"TIntegerElement", nullptr, Acc::String, S("$FFFFFFFF"), Acc::Integer, "-1"},
    {"TIntegerElement", "5", Acc::String, S("12abc"), Acc::Integer, "5"},
    {"TIntegerElement", "5", Acc::String, S("2147483648"), Acc::Integer, "5"},
    {"TIntegerElement", "-7", Acc::None, {}, Acc::NativeInt, "-7"},
    {"TIntegerElement", nullptr, Acc::NativeInt, I(4294967297), Acc::Integer, "1"},
    {"TIntegerElement", nullptr, Acc::NativeInt, I(0x80000000), Acc::Integer, "-2147483648"},
    {"TIntegerElement", "65", Acc::None, {}, Acc::Char, "0"},
};

// Builds a new element for each row, so no row depends on the one before. For example, an integer
// starting at 5 and given the text "12abc" still reads 5, while the same start given the float
// 1e20 reads 0.
TEST_F(TypedValues, ConversionMatrix) {
  for (const auto& c : conversions) {
    auto e = createValue(c.className);
    ASSERT_NE(e.get(), nullptr) << c.className;
    // The start goes through SetAsString, so it must be a text the class itself accepts; one it
    // refused would leave the zero value and make the row test something else.
    if (c.start) e->SetAsString(c.start);
    // Unusable input such as NaN or "abc" must be absorbed by the setter, not raised, and the read
    // below then shows what was kept.
    EXPECT_NO_THROW(apply(e.get(), c.set, c.input));
    // The set and get columns are printed as positions in Acc, counted from None = 0, so Float is
    // 6.
    EXPECT_EQ(read(e.get(), c.get), c.expected)
        << c.className << " start " << (c.start ? c.start : "(new)") << " set "
        << static_cast<int>(c.set) << " get " << static_cast<int>(c.get);
  }
}

// Accessors a class does not support must be harmless: writes change nothing and reads give the
// zero of their type. The base has no value to hold, and its SelfCopy gives null instead of a
// copy, so code that copies a TTypeElement has to allow for null.
TEST_F(TypedValues, TheBaseAndTheReferenceAnswerNeutrallyWhereTheyDoNotConvert) {
  TTypeElement base;
  base.SetAsInteger(5);
  base.SetAsString("x");
  base.SetAsBoolean(true);
  EXPECT_EQ(base.GetAsInteger(), 0);
  EXPECT_EQ(base.GetAsString(), "");
  EXPECT_FALSE(base.GetAsBoolean());
  EXPECT_EQ(base.SelfCopy(), nullptr);

  // Lives on the stack and outlives the reference. Deleting ref must not delete it, which shows
  // that a reference does not own its target.
  TStringElement target;
  auto* ref = TPointerElement::CreateValue(&target);
  ref->SetAsBoolean(true);
  ref->SetAsByte(3);
  ref->SetAsFloat(2.5);
  EXPECT_FALSE(ref->GetAsBoolean());
  EXPECT_EQ(ref->GetAsByte(), 0);
  EXPECT_EQ(ref->GetAsFloat(), 0.0);
  EXPECT_EQ(ref->GetAsChar(), 0);
  // The three refused writes above must not have disturbed the reference either.
  EXPECT_EQ(ref->GetAsPointer(), &target);
  delete ref;
}

// The letters č and á keep their case while r, k and a are raised, giving "SMRK čáRKA". Two names
// that differ in the case of an accented letter therefore stay different in lookups by upper name.
TEST_F(TypedValues, UpperNameChangesAsciiLettersOnly) {
  auto* e = TStringElement::CreateAll("smrk čárka", "x");
  EXPECT_EQ(e->GetUpperName(), "SMRK čáRKA");
  EXPECT_EQ(GetPropStringByName(e, "UpperName"), "SMRK čáRKA");
  delete e;
}

// --- failures of delegated accessors -----------------------------------------------------

class TRefusingByte : public TByteElement {
public:
  // Overriding this one setter makes each setter that passes its converted value on to SetAsByte
  // fail, which lets the test see how they deal with it.
  void SetAsByte(uint8_t) override { throw std::runtime_error("refused"); }
};

class TBrokenFloat : public TFloatElement {
public:
  // The integer reads of a float element start from this value, so they meet the exception.
  double GetAsFloat() const override { throw std::runtime_error("broken"); }
};

class TRefusingInteger : public TIntegerElement {
public:
  void SetAsInteger(int32_t) override { throw std::runtime_error("refused"); }
};

// E is the exception type to raise and must be constructible from a text. The type matters,
// because the byte read of an integer treats EOverflow differently from other exceptions.
template <class E> class TFailingIntegerRead : public TIntegerElement {
public:
  int32_t GetAsInteger() const override { throw E("failed"); }
};

// Setters that delegate swallow the exception and leave the old value; reads that delegate give 0.
// The byte read of an integer is narrower: it contains EOverflow and lets a std::runtime_error
// through.
TEST_F(TypedValues, DelegatingAccessorsContainTheFailureOfTheirDelegate) {
  TRefusingByte byte;
  // The qualified name bypasses the throwing override, which is the way to plant a starting value.
  // The 9 must survive the four failing writes.
  byte.TByteElement::SetAsByte(9);
  EXPECT_NO_THROW(byte.SetAsInteger(5));
  EXPECT_NO_THROW(byte.SetAsNativeInt(5));
  EXPECT_NO_THROW(byte.SetAsFloat(5.0));
  EXPECT_NO_THROW(byte.SetAsString("5"));
  EXPECT_EQ(byte.GetAsByte(), 9);

  TBrokenFloat brokenFloat;
  EXPECT_EQ(brokenFloat.GetAsInteger(), 0);
  EXPECT_EQ(brokenFloat.GetAsNativeInt(), 0);

  TRefusingInteger integer;
  // Planted past the override as above, so that the old value can be told from the zero of a new
  // element.
  integer.TIntegerElement::SetAsInteger(9);
  EXPECT_NO_THROW(integer.SetAsFloat(5.0));
  EXPECT_NO_THROW(integer.SetAsString("5"));
  EXPECT_EQ(integer.GetAsString(), "9");

  TFailingIntegerRead<EOverflow> overflowing;
  EXPECT_EQ(overflowing.GetAsByte(), 0);
  TFailingIntegerRead<std::runtime_error> failing;
  // A plain runtime_error is not contained here, so a caller of GetAsByte may still see exceptions
  // from an overridden GetAsInteger.
  EXPECT_THROW(failing.GetAsByte(), std::runtime_error);
}

// --- published properties ----------------------------------------------------------------

struct PropertyCase {
  const char* className;
  const char* property;
  TTypeKind kind;
  // Separate from the access flags: Element of TPropertyList is stored though it has no getter,
  // and Catenation is stored though it has no setter.
  bool stored;
  bool readable;
  bool writable;
};

// The typed views such as AsInteger and Text show the same value as Value does and are not stored,
// so a value class has its value marked for storing once. Changing a flag in a class means
// changing its row here.
TEST_F(TypedValues, PublishedPropertiesHaveTheirKindsAndStoredFlags) {
  const PropertyCase cases[] = {
      {"TTypeElement", "Typ", tkEnumeration, false, true, false},
      {"TTypeElement", "TypeAsString", tkUString, false, true, false},
      {"TTypeElement", "AsByte", tkInteger, false, true, true},
      {"TTypeElement", "AsInteger", tkInteger, false, true, true},
      {"TTypeElement", "AsNativeInt", tkInt64, false, true, true},
      {"TTypeElement", "AsChar", tkWChar, false, true, true},
      {"TTypeElement", "AsString", tkUString, false, true, true},
      {"TTypeElement", "AsFloat", tkFloat, false, true, true},
      {"TTypeElement", "AsBoolean", tkEnumeration, false, true, true},
      {"TTypeElement", "Text", tkUString, false, true, true},
      {"TTypeElement", "UpperName", tkUString, false, true, false},
      {"TBooleanElement", "Value", tkEnumeration, true, true, true},
      {"TCharElement", "Value", tkWChar, true, true, true},
      {"TByteElement", "Value", tkInteger, true, true, true},
      {"TFloatElement", "Value", tkFloat, true, true, true},
      {"TStringElement", "Value", tkUString, true, true, true},
      {"TStringElement", "NameIsValue", tkUString, false, true, true},
      {"TIntegerElement", "Value", tkInteger, true, true, true},
      {"TPointerElement", "aClassName", tkUString, true, true, true},
      {"TPointerElement", "_Element", tkClass, true, true, true},
      {"TIntegerListElement", "ValuesString", tkUString, false, false, true},
      {"TStringListElement", "NextValue", tkUString, false, false, true},
      {"TStringListElement", "NextStringList", tkUString, false, false, true},
      {"TStringListElement", "NamesString", tkUString, false, true, true},
      {"TStringListElement", "LoadFromFile", tkUString, false, false, true},
      {"TStringListElement", "Simple", tkEnumeration, true, true, true},
      {"TStringListElement", "Separator", tkWChar, true, true, true},
      {"TPropertyList", "Element", tkClass, true, false, true},
      {"TPropertyList", "Catenation", tkUString, true, true, false},
      {"TPropertyList", "Delimiter", tkUString, true, true, true},
  };
  for (const auto& c : cases) {
    const TClass* cls = GetRegisteredClass(c.className);
    ASSERT_NE(cls, nullptr) << c.className;
    // A negative index means that the class has no such property, so it is checked before Prop
    // uses it.
    int index = cls->PropIndex(c.property);
    ASSERT_GE(index, 0) << c.className << "." << c.property;
    const TPropInfo& p = cls->Prop(index);
    EXPECT_EQ(p.Kind, c.kind) << c.className << "." << c.property;
    EXPECT_EQ(p.IsStoredByClass(), c.stored) << c.className << "." << c.property;
    EXPECT_EQ(p.HasGetter(), c.readable) << c.className << "." << c.property;
    EXPECT_EQ(p.HasSetter(), c.writable) << c.className << "." << c.property;
  }
  // A reference publishes its target as _Element and not as Value, and the raw AsPointer accessor
  // is not published for any kind of access by name.
  EXPECT_LT(TPointerElement::StaticClass().PropIndex("Value"), 0);
  EXPECT_LT(TTypeElement::StaticClass().PropIndex("AsPointer"), 0);
}

struct StoredCopyCase {
  const char* className;
  // Written through SetAsString, so the float has a decimal comma.
  const char* value;
};

// Copies through the general CreateElementCopy, in contrast to the SelfCopy test further down,
// which expects the same result for the same values.
TEST_F(TypedValues, CopyingTheStoredPropertiesCopiesNameAndValue) {
  const StoredCopyCase cases[] = {
      {"TBooleanElement", "true"}, {"TCharElement", "ž"},       {"TByteElement", "200"},
      {"TFloatElement", "2,5"},    {"TStringElement", "Lesní"}, {"TIntegerElement", "-7"},
      {"TPathElement", "C:\\A"},
  };
  for (const auto& c : cases) {
    auto e = createValue(c.className);
    e->SetName("Smrk");
    e->SetAsString(c.value);
    Owned<TElement> copy(CreateElementCopy(e.get()));
    // Borrowed from copy, which remains the owner; it must not be deleted here.
    auto* value = As<TTypeElement>(copy.get());
    ASSERT_NE(value, nullptr) << c.className;
    EXPECT_EQ(value->ClassName(), c.className);
    EXPECT_EQ(value->GetName(), "Smrk") << c.className;
    // Compared with the text of the source and not with the case text, because a float is written
    // as 2,5 but read back in the fixed exponent format.
    EXPECT_EQ(value->GetAsString(), e->GetAsString()) << c.className;
  }
}

// Access by name has its own spelling of booleans: the property reads True where GetAsString gives
// true. Numbers are parsed as in the typed setters, so 0x10 written to Text becomes 16 in Value.
TEST_F(TypedValues, ValueIsWrittenByNameAsText) {
  auto* b = TBooleanElement::CreateValue(false);
  EXPECT_TRUE(SetPropStringByName(b, "Value", "True"));
  EXPECT_TRUE(b->GetAsBoolean());
  EXPECT_EQ(GetPropStringByName(b, "AsBoolean"), "True");
  auto* i = TIntegerElement::CreateValue(0);
  SetPropStringByName(i, "Text", "0x10");
  EXPECT_EQ(GetPropStringByName(i, "Value"), "16");
  EXPECT_EQ(GetPropStringByName(i, "AsFloat"), "16");
  delete b;
  delete i;
}

// --- copies --------------------------------------------------------------------------------

TEST_F(TypedValues, SelfCopyGivesTheSameClassNameAndValue) {
  const StoredCopyCase cases[] = {
      {"TBooleanElement", "true"}, {"TCharElement", "ž"},       {"TByteElement", "200"},
      {"TFloatElement", "2,5"},    {"TStringElement", "Lesní"}, {"TIntegerElement", "-7"},
      {"TPathElement", "C:\\A"},
  };
  // The empty name is run as well, so that a copy of a nameless element must agree with its source
  // on both StoreName and GetName.
  for (const char* name : {"Smrk", ""}) {
    for (const auto& c : cases) {
      auto e = createValue(c.className);
      e->SetName(name);
      e->SetAsString(c.value);
      // SelfCopy hands over a new element that the caller has to delete.
      Owned<TTypeElement> copy(e->SelfCopy());
      ASSERT_NE(copy.get(), nullptr);
      EXPECT_NE(copy.get(), e.get());
      EXPECT_EQ(copy->ClassName(), c.className);
      EXPECT_EQ(copy->StoreName(), e->StoreName()) << c.className;
      EXPECT_EQ(copy->GetName(), e->GetName()) << c.className;
      EXPECT_EQ(copy->GetAsString(), e->GetAsString()) << c.className;
    }
  }
}

// The copy points at the same target and does not clone it. The class name text is not carried
// over, so code that needs it must set it again on the copy.
TEST_F(TypedValues, ReferenceCopyKeepsTheReferenceButNotTheClassName) {
  TStringElement target;
  auto* ref = TPointerElement::CreateAll("Ref", &target);
  ref->SetaClassName("TStringElement");
  Owned<TPointerElement> copy(ref->SelfCopy());
  EXPECT_EQ(copy->GetAsPointer(), &target);
  EXPECT_EQ(copy->GetName(), "Ref");
  EXPECT_EQ(copy->GetaClassName(), "");
  delete ref;
}

// --- references -----------------------------------------------------------------------------

TEST_F(TypedValues, ReferenceTravelsAsItsHandleAndReadsNilOnceTheElementIsFreed) {
  // On the heap because the test frees it halfway; the reference does not own it.
  auto* target = TStringElement::CreateValue("x");
  // Taken while the target is alive, since the expected texts are built from it.
  uint64_t handle = target->Handle();
  Owned<TPointerElement> ref(TPointerElement::CreateValue(target));
  EXPECT_EQ(ref->GetAsString(), std::to_string(handle));
  EXPECT_EQ(ref->GetAsString(), ObjectToText(target));
  EXPECT_EQ(ref->GetAsNativeInt(), static_cast<int64_t>(handle));
  // An integer can hold just the low 32 bits of the handle, so two handles that differ above bit
  // 31 would read alike here. The full handle is in the text and the native integer.
  EXPECT_EQ(ref->GetAsInteger(), static_cast<int32_t>(static_cast<uint32_t>(handle)));
  EXPECT_EQ(GetPropStringByName(ref.get(), "_Element"), std::to_string(handle));
  EXPECT_EQ(ref->Get_Element(), target);

  // After this the handle no longer resolves. The reference must notice it by itself on the next
  // read, giving null and "0" rather than the address of a freed element.
  delete target;
  EXPECT_EQ(ref->GetAsPointer(), nullptr);
  EXPECT_EQ(ref->GetAsString(), "0");
  EXPECT_EQ(ref->GetAsNativeInt(), 0);
  EXPECT_EQ(GetPropStringByName(ref.get(), "_Element"), "0");
}

// Text and numbers are taken as handles and looked up, never as addresses. A text that is no
// number changes nothing, whereas a number that matches no live object clears the reference.
TEST_F(TypedValues, ReferenceReadFromANumberResolvesThroughTheHandleTable) {
  TStringElement target;
  std::string text = ObjectToText(&target);
  Owned<TPointerElement> ref(new TPointerElement);

  ref->SetAsString(text);
  EXPECT_EQ(ref->GetAsPointer(), &target);
  // The target set just before must survive, which separates a refused text from the clearing that
  // follows with "12".
  ref->SetAsString("abc");
  EXPECT_EQ(ref->GetAsPointer(), &target) << "a text that is no number leaves it";
  ref->SetAsString("12");
  EXPECT_EQ(ref->GetAsPointer(), nullptr) << "a number that names no object";
  ref->SetAsNativeInt(static_cast<int64_t>(target.Handle()));
  EXPECT_EQ(ref->GetAsPointer(), &target);
  // Also checks that a negative number clears the reference without trouble; it was set again on
  // the line before so that there is something to clear.
  ref->SetAsInteger(-1);
  EXPECT_EQ(ref->GetAsPointer(), nullptr);
  // The published property accepts the same handle text as SetAsString.
  EXPECT_TRUE(SetPropStringByName(ref.get(), "_Element", text));
  EXPECT_EQ(ref->GetAsPointer(), &target);
  EXPECT_TRUE(SetPropStringByName(ref.get(), "aClassName", "TStringElement"));
  EXPECT_EQ(ref->GetaClassName(), "TStringElement");
}

// A reference can hold any TObject. Get_Element filters by type and gives null for this one, while
// the handle text is still not "0", so a null element does not mean an empty reference.
TEST_F(TypedValues, ReferenceToAnObjectThatIsNoElementReadsNilAsElement) {
  TObject object;
  Owned<TPointerElement> ref(TPointerElement::CreateValue(&object));
  EXPECT_EQ(ref->GetAsPointer(), &object);
  EXPECT_EQ(ref->Get_Element(), nullptr);
  EXPECT_NE(ref->GetAsString(), "0");
}

// An integer element keeps the number but not the link: once cut to 32 bits the handle is not
// turned back into an object, so GetAsPointer gives null even while the target lives.
TEST_F(TypedValues, IntegerHoldsTheLow32BitsOfAReferenceAndReadsNoObject) {
  TStringElement target;
  Owned<TIntegerElement> i(new TIntegerElement);
  i->SetAsPointer(&target);
  EXPECT_EQ(i->GetAsInteger(), static_cast<int32_t>(static_cast<uint32_t>(target.Handle())));
  EXPECT_EQ(i->GetAsPointer(), nullptr);
}

// --- string values ----------------------------------------------------------------------------

struct NameIsValueCase {
  const char* text;
  const char* name; // after, starting from the name "Old" and the value "old"
  const char* value;
};

// Both parts are trimmed and the split is at the first equals, so "A=B=C" gives the value "B=C".
// If the right side is empty the left side becomes the value and the name stays, as for a text
// with no equals. If the left side is empty nothing changes, so "=B" leaves Old and old.
TEST_F(TypedValues, NameIsValueSplitsAtTheFirstEquals) {
  const NameIsValueCase cases[] = {
      {"A=B", "A", "B"},  {" A = B ", "A", "B"},   {"A=B=C", "A", "B=C"},
      {"A=", "Old", "A"}, {"A", "Old", "A"},       {"=B", "Old", "old"},
      {"", "Old", "old"}, {"  =  ", "Old", "old"}, {"Č=ž", "Č", "ž"},
  };
  for (const auto& c : cases) {
    // A new element per case, because several cases expect the old name or value to be still
    // there.
    Owned<TStringElement> e(TStringElement::CreateAll("Old", "old"));
    e->SetNameIsValue(c.text);
    EXPECT_EQ(e->GetName(), c.name) << "'" << c.text << "'";
    EXPECT_EQ(e->GetAsString(), c.value) << "'" << c.text << "'";
  }
  // The creating function parses in the same way, and for a path it keeps the drive colon and
  // backslash in the value untouched.
  Owned<TStringElement> e(TStringElement::CreateAllFromString("Smrk=12"));
  EXPECT_EQ(e->GetNameIsValue(), "Smrk=12");
  Owned<TPathElement> path(TPathElement::CreateAllFromString("PATH=C:\\Data"));
  EXPECT_EQ(path->GetName(), "PATH");
  EXPECT_EQ(path->GetAsString(), "C:\\Data");
}

struct LongIntCase {
  const char* text;
  // The integer at the start of the text, given even when more text follows: 12 for "12abc".
  int64_t value;
  bool ok;
};

// More lenient than GetAsInteger, which gives 0 for "12abc". The flag is what tells a real 0 from
// a text with no number in it.
TEST_F(TypedValues, GetLongIntGivesTheLeadingIntegerAndWhetherTheWholeTextWasOne) {
  const LongIntCase cases[] = {
      {"12abc", 12, false}, {"", 0, false},    {"-5", -5, true},
      {"0x10", 16, true},   {"abc", 0, false}, {"9000000000", 9000000000, true},
  };
  for (const auto& c : cases) {
    Owned<TStringElement> e(TStringElement::CreateValue(c.text));
    // Starts as the opposite of the expected answer, so the test fails if GetLongInt does not
    // write the flag.
    bool ok = !c.ok;
    EXPECT_EQ(e->GetLongInt(ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

// The separator here is the comma, so "2.5" fails with 0 and a false flag. GetAsFloat takes either
// separator, which makes the two reads differ for the same text.
TEST_F(TypedValues, GetDoubleReadsOnlyTheProcessDecimalSeparator) {
  bool ok = false;
  Owned<TStringElement> comma(TStringElement::CreateValue("2,5"));
  EXPECT_EQ(comma->GetDouble(ok), 2.5);
  EXPECT_TRUE(ok);
  Owned<TStringElement> point(TStringElement::CreateValue("2.5"));
  EXPECT_EQ(point->GetDouble(ok), 0.0);
  // The flag was left true by the comma case, so this also shows that a failed read resets it.
  EXPECT_FALSE(ok);
  EXPECT_EQ(point->GetAsFloat(), 2.5);
}

struct IntegerListCase {
  const char* text;
  std::vector<int32_t> values; // empty: no list
};

// Gives a new list owned by the caller, or null when no integer is found, and not an empty list.
// Commas, semicolons and blanks separate the numbers, and letters around a number are passed over,
// as in "x7y". A minus directly after a digit spoils the text: "1-2" gives no list.
TEST_F(TypedValues, CreateIntegerListReadsTheIntegersOfTheValue) {
  const IntegerListCase cases[] = {
      {"1, 2;3 -4", {1, 2, 3, -4}}, {"1-2", {}}, {"", {}}, {"abc", {}}, {"x7y", {7}},
  };
  for (const auto& c : cases) {
    Owned<TStringElement> e(TStringElement::CreateValue(c.text));
    Owned<TIntegerListElement> list(e->CreateIntegerList());
    if (c.values.empty()) {
      EXPECT_EQ(list.get(), nullptr) << c.text;
      // There is no list to read in this case; Owned deletes the null without harm.
      continue;
    }
    ASSERT_NE(list.get(), nullptr) << c.text;
    std::vector<int32_t> got;
    for (int i = 0; i < list->Count(); ++i) got.push_back(list->GetInteger(i));
    EXPECT_EQ(got, c.values) << c.text;
  }
}

// --- integer lists ----------------------------------------------------------------------------

std::vector<int32_t> integersOf(TIntegerListElement& list) {
  std::vector<int32_t> values;
  for (int i = 0; i < list.Count(); ++i) values.push_back(list.GetInteger(i));
  return values;
}

struct AddIntegerCase {
  bool sorted;
  bool duplicates;
  std::vector<int32_t> added;
  std::vector<int32_t> held;
};

// Sorted without duplicates turns 5, 1, 3, 3, 9, 1 into 1, 3, 5, 9, dropping the second 3 and the
// second 1. The first case has duplicates off as well and still keeps both 3s, so that flag has no
// effect on an unsorted list.
TEST_F(TypedValues, AddIntegerKeepsOrderAndDuplicatesAsTheFlagsSay) {
  const AddIntegerCase cases[] = {
      {false, false, {5, 1, 3, 3}, {5, 1, 3, 3}},
      {true, false, {5, 1, 3, 3, 9, 1}, {1, 3, 5, 9}},
      {true, true, {5, 1, 3, 3, 5}, {1, 3, 3, 5, 5}},
  };
  for (const auto& c : cases) {
    TIntegerListElement list;
    // Both flags are set while the list is empty, so they apply to each number as it is added.
    list.SetSorted(c.sorted);
    list.SetDuplicates(c.duplicates);
    for (int32_t v : c.added) list.AddInteger(v);
    EXPECT_EQ(integersOf(list), c.held);
    EXPECT_TRUE(list.ValueExists(c.held.front()));
    // 42 is in none of the cases, so one value serves them all as the missing number.
    EXPECT_FALSE(list.ValueExists(42));
  }
}

// Setting the text adds to the list and does not replace it. Parts that are no 32-bit integer are
// skipped without an error.
TEST_F(TypedValues, IntegerValuesStringAddsTheIntegerPartsAndSkipsTheRest) {
  TIntegerListElement list;
  EXPECT_TRUE(list.GetNoValue());
  EXPECT_TRUE(SetPropStringByName(&list, "ValuesString", "1, x, 3"));
  EXPECT_EQ(integersOf(list), (std::vector<int32_t>{1, 3}));
  // An empty text neither adds an item nor clears the list.
  list.SetValuesString("");
  // 2147483648 is one above the largest 32-bit integer and is skipped, $10 is hexadecimal for 16,
  // and the empty part after the last comma adds nothing.
  list.SetValuesString("2147483648,$10,");
  EXPECT_EQ(integersOf(list), (std::vector<int32_t>{1, 3, 16}));
  list.SetInteger(0, 7);
  EXPECT_EQ(list.GetInteger(0), 7);
  EXPECT_FALSE(list.GetNoValue());
}

// Reads and writes by index both raise, for an index past the end as well as a negative one.
TEST_F(TypedValues, AnIndexOutsideAListRaisesAListError) {
  TIntegerListElement integers;
  TStringListElement strings;
  // Two items make 2 the first index past the end, which is where a wrong bounds check would show.
  strings.AddString("a");
  strings.AddString("b");
  const std::function<void()> calls[] = {
      [&] { integers.GetInteger(0); },
      [&] { integers.SetInteger(0, 1); },
      [&] { strings.GetString(2); },
      [&] { strings.SetString(-1, "x"); },
      [&] { strings.GetNameAtIndex(5); },
      [&] { strings.SetNameAtIndex(2, "x"); },
      [&] { strings.GetUpperNameAtIndex(2); },
      [&] { strings.GetStringElement(2); },
      [&] { strings.SetStringElement(2, nullptr); },
  };
  for (const auto& call : calls) EXPECT_THROW(call(), EListError);
}

// --- string lists ----------------------------------------------------------------------------

std::vector<std::string> itemsOf(TStringListElement& list) {
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) {
    auto* item = As<TStringElement>(list.GetStringElement(i));
    items.push_back((item->StoreName() ? item->GetName() : "") + "=" + item->GetAsString());
  }
  return items;
}

using TItems = std::vector<std::string>;

// A new list has separator 0, and building a joined text replaces it with a comma. These reads
// therefore change the list, and the checks of the separator before and after the join depend on
// their order.
TEST_F(TypedValues, JoinsUseTheSeparatorWhichBecomesACommaWhenItIsNul) {
  TStringListElement list;
  // Even with nothing to join the read sets the separator, as the next check shows.
  EXPECT_EQ(list.GetValuesString(), "");
  EXPECT_EQ(list.GetSeparator(), u',');

  TStringListElement ab;
  ab.AddNameString("A", "1");
  ab.AddNameString("B", "2");
  EXPECT_EQ(ab.GetSeparator(), 0);
  EXPECT_EQ(GetPropStringByName(&ab, "ValuesString"), "1,2");
  EXPECT_EQ(ab.GetSeparator(), u',');
  EXPECT_EQ(ab.GetNamesString(), "A,B");
  // Once set, the separator is kept as it is; the mark is one UTF-16 unit outside ASCII.
  ab.SetSeparator(u'§');
  EXPECT_EQ(ab.GetNameIsValueString(), "A=1§B=2");
}

// The setter adds nothing for an empty text but, like the reading joins, leaves the comma behind.
TEST_F(TypedValues, SettingAnEmptyJoinStillFixesTheSeparator) {
  TStringListElement list;
  list.SetNamesString("");
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.GetSeparator(), u',');
}

struct ValuesCase {
  const char* text;
  TItems items;
};

// Parts are matched to items by position, so names stay and values change. From A=1 and B=2, the
// text "x,y,z" sets x and y and appends z without a name; "x" alone leaves B at 2. A trailing
// separator counts as one more, empty part, so "x," empties B, but a wholly empty text changes
// nothing.
TEST_F(TypedValues, ValuesStringOverwritesItemsInOrderAndAppendsTheRest) {
  const ValuesCase cases[] = {
      {"x", {"A=x", "B=2"}},       {"x,y,z", {"A=x", "B=y", "=z"}},
      {" x , y ", {"A=x", "B=y"}}, {"x,", {"A=x", "B="}},
      {"", {"A=1", "B=2"}},
  };
  for (const auto& c : cases) {
    TStringListElement list;
    list.AddNameString("A", "1");
    list.AddNameString("B", "2");
    list.SetValuesString(c.text);
    EXPECT_EQ(itemsOf(list), c.items) << "'" << c.text << "'";
  }
}

// In contrast to ValuesString, these two setters append. The trailing comma in "a, b," adds a
// third item with no name.
TEST_F(TypedValues, NamesAndNameIsValueStringsAppendItems) {
  TStringListElement names;
  names.SetNamesString("a, b,");
  EXPECT_EQ(itemsOf(names), (TItems{"a=", "b=", "="}));

  TStringListElement pairs;
  pairs.SetSeparator(u';');
  // The part B has no equals and is skipped. The part "=4" does add an item, but with the left
  // side empty neither name nor value is taken, so it stays empty.
  pairs.SetNameIsValueString("A=1;B;C = 3;=4");
  EXPECT_EQ(itemsOf(pairs), (TItems{"A=1", "C=3", "="}))
      << "a part with an equals adds an item even when its name is empty";
}

// A line without equals becomes a name with an empty value here, whereas AddNameIsValue skips such
// a text.
TEST_F(TypedValues, AddStringListSkipsEmptyLinesAndNamesLinesWithoutEquals) {
  TStringListElement list;
  list.AddStringList({"A=1", "B", "", "C = 3 "});
  EXPECT_EQ(itemsOf(list), (TItems{"A=1", "B=", "C=3"}));

  TStringListElement fromText;
  // The property takes one text and splits it at CR LF; the doubled line end makes an empty line,
  // which is skipped.
  SetPropStringByName(&fromText, "NextStringList", "A=1\r\nB\r\n\r\nC=3");
  EXPECT_EQ(itemsOf(fromText), (TItems{"A=1", "B=", "C=3"}));

  Owned<TStringListElement> created(TStringListElement::CreateFromStringList({"X=1", "Y"}));
  EXPECT_EQ(itemsOf(*created.get()), (TItems{"X=1", "Y="}));
  // Returns the values without the names, so the line Y contributes an empty text.
  EXPECT_EQ(created->CreateStringList(), (std::vector<std::string>{"1", ""}));
}

// "A=" has an equals and adds an item, but with an empty right side A becomes its value and the
// name stays empty. "plain" adds nothing. The properties starting with Next each append one item
// when written.
TEST_F(TypedValues, AddNameIsValueNeedsAnEquals) {
  TStringListElement list;
  list.AddNameIsValue("A=");
  list.AddNameIsValue("plain");
  SetPropStringByName(&list, "NextNameIsValue", "B=2");
  SetPropStringByName(&list, "NextValue", "v");
  SetPropStringByName(&list, "NextName", "N");
  EXPECT_EQ(itemsOf(list), (TItems{"=A", "B=2", "=v", "N="}));
}

// When names repeat, the first item wins. Accented letters are compared as they are, so "část"
// does not find ČÁST. A missing name gives an empty text, null or zero, which the typed reads do
// not tell apart from a stored zero.
TEST_F(TypedValues, LookupByNameIgnoresTheCaseOfAsciiLettersOnly) {
  TStringListElement list;
  list.AddNameString("NAME", "first");
  list.AddNameString("name", "second");
  list.AddNameString("ČÁST", "part");
  EXPECT_EQ(list.GetStringByName("name"), "first");
  EXPECT_EQ(list.GetStringByName("část"), "");
  EXPECT_EQ(list.GetStringByName("ČÁST"), "part");
  EXPECT_EQ(list.GetStringElementByName("missing"), nullptr);
  EXPECT_EQ(list.GetIntegerByName("missing"), 0);
  EXPECT_FALSE(list.GetBooleanByName("missing"));
  EXPECT_EQ(list.GetDoubleByName("missing"), 0.0);
}

// The integer read by name accepts leading digits, giving 12 for "12abc", unlike GetAsInteger of a
// string element, which gives 0.
TEST_F(TypedValues, TypedReadsByName) {
  TStringListElement list;
  list.AddNameString("Code", "12abc");
  list.AddNameString("Flag", "ano");
  list.AddNameString("Ratio", "2,5");
  EXPECT_EQ(list.GetIntegerByName("code"), 12);
  EXPECT_TRUE(list.GetBooleanByName("FLAG"));
  EXPECT_EQ(list.GetDoubleByName("ratio"), 2.5);
}

// The name is looked up first and an item is appended if none is found. An update keeps the place
// and the spelling of the existing name, so writing "x" changes X. The integer may be wider than
// 32 bits.
TEST_F(TypedValues, SetByNameAppendsOnceThenUpdates) {
  TStringListElement list;
  list.SetIntegerByName("X", 5);
  EXPECT_EQ(itemsOf(list), (TItems{"X=5"}));
  list.SetIntegerByName("x", 9000000000);
  EXPECT_EQ(itemsOf(list), (TItems{"X=9000000000"}));
  list.SetDoubleByName("D", 1.5);
  list.SetStringByName("S", "text");
  // Finds the item D written as a number above and replaces its text; the items have no type of
  // their own that would resist it.
  list.SetStringByName("d", "again");
  EXPECT_EQ(itemsOf(list), (TItems{"X=9000000000", "D=again", "S=text"}));
}

// Moves the part before the first equals out of the value and into the name, trimming both. An
// item whose value has no equals keeps its name and value.
TEST_F(TypedValues, ParamToNamesSplitsItemsWhoseValueHasAnEquals) {
  TStringListElement list;
  list.AddString(" X = 1 ");
  list.AddNameString("Keep", "plain");
  list.AddString("Y=a=b");
  list.ParamToNames();
  EXPECT_EQ(itemsOf(list), (TItems{"X=1", "Keep=plain", "Y=a=b"}));
  // Needed beside the list comparison, because a name "Y=a" with the value "b" would print the
  // same text.
  EXPECT_EQ(list.GetStringByName("Y"), "a=b");
}

TEST_F(TypedValues, IndexedItemAccess) {
  TStringListElement list;
  list.AddNameString("smrk", "1");
  list.SetString(0, "2");
  list.SetNameAtIndex(0, "borovice");
  EXPECT_EQ(list.GetString(0), "2");
  EXPECT_EQ(list.GetNameAtIndex(0), "borovice");
  EXPECT_EQ(list.GetUpperNameAtIndex(0), "BOROVICE");
}

// An element may belong to several lists. Replacing it takes this list off its owners and frees it
// if no owner is left, so a pointer to a replaced item may be dangling.
TEST_F(TypedValues, ReplacingAnItemKeepsTheOwnerListsInStep) {
  TNameEntity other;
  // On the heap so that the test can delete it and then look at what survives.
  auto* list = new TStringListElement;
  TStringElement* shared = list->AddNameString("shared", "1");
  // Gives the element a second owner, which is why it outlives both the replacement and the list.
  other.AddElement(shared);
  TStringElement* alone = list->AddNameString("alone", "2");
  // Saved because the pointer may not be used after the element is freed; looking up the handle
  // can show the freeing without touching it.
  uint64_t aloneHandle = alone->Handle();

  auto* first = TStringElement::CreateValue("a");
  auto* second = TStringElement::CreateValue("b");
  list->SetStringElement(0, first);
  list->SetStringElement(1, second);
  EXPECT_EQ(list->GetStringElement(0), first);
  EXPECT_TRUE(first->IsMyOwner(list));
  EXPECT_FALSE(shared->IsMyOwner(list));
  EXPECT_TRUE(shared->IsMyOwner(&other));
  EXPECT_EQ(HandleToObject(aloneHandle), nullptr) << "the item the list alone held is freed";

  delete list; // frees first and second; shared lives on in other
  EXPECT_EQ(other.Count(), 1);
  EXPECT_EQ(shared->GetOwnersCount(), 1);
}

// A published property takes precedence, so writing Simple sets the flag and adds no item. An
// unknown name becomes an item, found again without regard to ASCII case.
TEST_F(TypedValues, PropertyAccessByNameFallsBackToItems) {
  TStringListElement list;
  list.SetPropertyStringByName("Simple", "True");
  EXPECT_TRUE(list.GetSimple());
  EXPECT_EQ(list.Count(), 0);

  list.SetPropertyStringByName("Colour", "red");
  list.SetPropertyStringByName("COLOUR", "green");
  EXPECT_EQ(itemsOf(list), (TItems{"Colour=green"}));
  EXPECT_EQ(list.GetPropertyStringByName("colour"), "green");
  EXPECT_EQ(list.GetPropertyStringByName("ValuesString"), "green");
  // Added directly as an item, because writing that name through SetPropertyStringByName would
  // reach the property instead.
  list.AddNameString("NextValue", "item");
  EXPECT_EQ(list.GetPropertyStringByName("NextValue"), "item")
      << "a property that reads empty falls back to the item";
  EXPECT_EQ(list.GetPropertyStringByName("Missing"), "");
}

// --- files -------------------------------------------------------------------------------------

class StringListFiles : public test::ModelTest {
protected:
  // The process id and the test name go into the folder name, so tests running side by side do not
  // share files. A folder left over from an earlier run is removed first, since several tests
  // count the files in it.
  void SetUp() override {
    ModelTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = fs::temp_directory_path() /
             ("kuv_strlist_" + std::to_string(getpid()) + "_" + info->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    path = (folder / "List.txt").string();
  }
  void TearDown() override {
    fs::remove_all(folder);
    ModelTest::TearDown();
  }
  // Binary mode writes CR LF and the 1250 bytes unchanged. The stream closes at the end of the
  // function, so the bytes are in the file before the test loads it.
  void writeFile(const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  // Reads raw bytes, so the tests see the encoding and the line ends as they are on disk.
  std::string readFile() {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Counts direct entries, which shows whether a save left an extra file beside the target.
  size_t filesInFolder() {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
  }

  fs::path folder;
  std::string path;
};

// In Windows-1250 the letters í and ú are the single bytes ED and FA. Each line ends with CR LF,
// the last one too. With Simple set, the names alone are written, without equals or value.
TEST_F(StringListFiles, SaveWritesWindows1250WithCrLfReplacingTheFile) {
  // Longer than the new contents, so that writing over it without cutting the file would leave a
  // visible tail.
  writeFile("old contents that are longer than the new ones\r\n");
  TStringListElement list;
  list.AddNameString("Lesní", "úsek");
  list.AddNameString("B", "");
  list.SaveToFile(path);
  EXPECT_EQ(readFile(), "Lesn\xED=\xFAsek\r\nB=\r\n");
  list.SetSimple(true);
  list.SaveToFile(path);
  EXPECT_EQ(readFile(), "Lesn\xED\r\nB\r\n");
  EXPECT_EQ(filesInFolder(), 1u);
}

// Without a byte order mark the bytes are read as Windows-1250, where C8 is Č and 9E is ž. The
// empty line is skipped and the last line counts although it has no line end.
TEST_F(StringListFiles, LoadAddsTheLinesAfterThePresentItems) {
  writeFile("A=1\r\nB\r\n\r\n\xC8=\x9E");
  TStringListElement list;
  list.AddNameString("X", "0");
  list.LoadFromFile(path);
  EXPECT_EQ(itemsOf(list), (TItems{"X=0", "A=1", "B=", "Č=ž"}));
}

// EF BB BF marks UTF-8, and it must not become part of the first name. Line ends of LF alone are
// accepted as well.
TEST_F(StringListFiles, LoadReadsTheEncodingOfAByteOrderMark) {
  writeFile("\xEF\xBB\xBFŽ=ť\nB=2\n");
  TStringListElement list;
  SetPropStringByName(&list, "LoadFromFile", path);
  EXPECT_EQ(itemsOf(list), (TItems{"Ž=ť", "B=2"}));
}

// The value contains a comma, the default separator of the joined texts; files are split by lines,
// so it comes back in one piece.
TEST_F(StringListFiles, SavedListLoadsBackAsItWas) {
  TStringListElement list;
  list.AddNameString("Č", "ž, ť");
  list.AddNameString("N", "0");
  SetPropStringByName(&list, "SaveToFile", path);
  TStringListElement loaded;
  loaded.LoadFromFile(path);
  EXPECT_EQ(itemsOf(loaded), (TItems{"Č=ž, ť", "N=0"}));
}

// Neither a missing file nor a folder given as the file raises an error, so a caller cannot tell a
// failed load from an empty file by the item count.
TEST_F(StringListFiles, LoadOfAMissingFileAddsNothing) {
  TStringListElement list;
  list.LoadFromFile((folder / "missing.txt").string());
  list.LoadFromFile(folder.string());
  EXPECT_EQ(list.Count(), 0);
}

// The parent folder does not exist and is not created. Saving directly raises ENelpa; saving
// through the property reports the failure as a message to the user interface instead, so a caller
// by name gets no exception.
TEST_F(StringListFiles, SaveThatCannotWriteRaisesAndLeavesNothingBehind) {
  TStringListElement list;
  list.AddNameString("A", "1");
  std::string target = (folder / "no such folder" / "List.txt").string();
  EXPECT_THROW(list.SaveToFile(target), ENelpa);
  EXPECT_EQ(filesInFolder(), 0u);

  SetPropStringByName(&list, "SaveToFile", target);
  // ASSERT, because the next line reads the first message.
  ASSERT_EQ(ui.Texts().size(), 1u);
  EXPECT_EQ(ui.Texts()[0], "Error filling property SaveToFile by string " + target);
}

// --- property lists --------------------------------------------------------------------------

struct CopiedProperty {
  // Name of the property to copy; a leading dash asks for the opposite sign.
  const char* item;
  std::string value;
};

// Setting Element fills each item with the source value of the same name, taken from a property
// such as Name or from an item such as Level. For a dashed name the sign is changed: -2 becomes 2
// and 5 becomes -5. A missing value is empty, so its dashed form is a lone dash. The 300 digits
// fit no integer type, so the sign has to be handled as text.
TEST_F(TypedValues, ElementCopiesNamedPropertiesChangingTheSignOfDashedOnes) {
  TStringListElement source;
  source.SetName("Porost");
  source.AddNameString("Level", "-2");
  source.AddNameString("Area", "5");
  source.AddNameString("Long", "-" + std::string(300, '7'));
  const CopiedProperty cases[] = {
      {"Name", "Porost"}, {"-Level", "2"}, {"-Area", "-5"},
      {"-Missing", "-"},  {"Missing", ""}, {"-Long", std::string(300, '7')},
  };
  TPropertyList list;
  // The old value must be replaced in each item, even by an empty text when the source lacks the
  // property.
  for (const auto& c : cases) list.AddNameString(c.item, "old");
  EXPECT_TRUE(SetPropStringByName(&list, "Element", ObjectToText(&source)));
  for (int i = 0; i < list.Count(); ++i)
    EXPECT_EQ(list.GetString(i), cases[i].value) << cases[i].item;
}

// The items decide what is copied, so a list without any takes nothing from the source, and a null
// source leaves the old values instead of emptying them.
TEST_F(TypedValues, ElementNilOrAnEmptyListChangesNothing) {
  TPropertyList list;
  list.AddNameString("Name", "old");
  list.SetElement(nullptr);
  EXPECT_EQ(list.GetString(0), "old");
  TPropertyList empty;
  empty.SetElement(&list);
  EXPECT_EQ(empty.Count(), 0);
}

// The delimiter is empty at first, so 1, an empty value and 3 join to 13. With a delimiter set,
// the empty value still keeps its place, which gives two delimiters with nothing between them.
TEST_F(TypedValues, CatenationJoinsTheValuesWithTheDelimiter) {
  TPropertyList list;
  EXPECT_EQ(list.GetCatenation(), "");
  list.AddNameString("A", "1");
  list.AddNameString("B", "");
  list.AddNameString("C", "3");
  EXPECT_EQ(GetPropStringByName(&list, "Catenation"), "13");
  SetPropStringByName(&list, "Delimiter", " | ");
  EXPECT_EQ(list.GetCatenation(), "1 |  | 3");
}

} // namespace
} // namespace kuv
