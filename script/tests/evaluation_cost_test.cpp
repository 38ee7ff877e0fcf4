// What evaluating a compiled condition costs: no allocation for numeric and Boolean results, a
// property name looked up once per class.
#include "script/operator_tree.h"

#include "model/tests/test_support.h"
#include "script/cond_creator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Every allocation of this test program goes through these; they are
// counted while `counting` is set.
std::atomic<bool> counting{false};
std::atomic<uint64_t> allocations{0};

void* allocate(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}

// Out of line, so that the compiler does not pair a free with a new it
// inlined.
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }

} // namespace

void* operator new(std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace kuv {
namespace {

// A stand with numeric, Boolean and text properties.
class TCostStand : public TOwnerEntity {
  KUV_CLASS(TCostStand)
public:
  int32_t FPlocha = 0;
  double FZasoba = 0;
  uint8_t FVek = 0;
  bool FChranena = false;
  std::string FNazev;
};

KUV_IMPLEMENT_CLASS(TCostStand, TOwnerEntity, "tests") {
  using T = TCostStand;
  b.FieldInteger<&T::FPlocha>("Plocha");
  b.FieldFloat<&T::FZasoba>("Zasoba");
  b.FieldInteger<&T::FVek>("Vek", TOrdType::otUByte);
  b.FieldBoolean<&T::FChranena>("Chranena");
  b.FieldString<&T::FNazev>("Nazev");
}

// The same properties under another class (declared in another order).
class TCostParcel : public TOwnerEntity {
  KUV_CLASS(TCostParcel)
public:
  bool FChranena = false;
  uint8_t FVek = 0;
  double FZasoba = 0;
  int32_t FPlocha = 0;
};

KUV_IMPLEMENT_CLASS(TCostParcel, TOwnerEntity, "tests") {
  using T = TCostParcel;
  b.FieldBoolean<&T::FChranena>("Chranena");
  b.FieldInteger<&T::FVek>("Vek", TOrdType::otUByte);
  b.FieldFloat<&T::FZasoba>("Zasoba");
  b.FieldInteger<&T::FPlocha>("Plocha");
}

// Every numeric and Boolean operator over the four properties.
const char* const numericCondition =
    "(Plocha > 100 AND Zasoba * 2 <= 5000.5 AND NOT Chranena) OR "
    "(ROUND(Plocha / 3) MOD 2 = 1 AND TRUNC(Zasoba) DIV 7 <> 3) OR "
    "(ABS(-Vek) + SQR(Vek) - SQRT(Zasoba) >= LN(Plocha + 1) * EXP(0)) AND "
    "(ODD(Vek) OR FRAC(Zasoba) < 0.5 OR COS(0) = 1 OR SIN(0) > ARCTAN(1)) AND "
    "TOBOOLEAN(TOBYTE(Vek)) AND TOFLOAT(Plocha) > TOINTEGER(Zasoba) - 1000";

class EvaluationCost : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    holder = new TEntity;
    for (int i = 0; i < 50; ++i) {
      auto* stand = new TCostStand;
      stand->FPlocha = 60 + i * 7;
      stand->FZasoba = 1000.25 + i * 31.5;
      stand->FVek = static_cast<uint8_t>(i);
      stand->FChranena = i % 3 == 0;
      stand->FNazev = "Porost " + std::to_string(i);
      holder->AddElement(stand);
      auto* parcel = new TCostParcel;
      parcel->FPlocha = 90 + i;
      parcel->FZasoba = i * 0.5;
      parcel->FVek = static_cast<uint8_t>(i + 1);
      parcel->FChranena = i % 2 == 0;
      holder->AddElement(parcel);
    }
  }
  void TearDown() override {
    delete holder;
    ModelTest::TearDown();
  }

  TCondition* compile(const char* text) {
    TCondCreator creator;
    creator.SetCommand(text);
    creator.DoIt();
    return static_cast<TCondition*>(creator.GetOutput());
  }

  // Evaluates the condition for every element; the number of true answers.
  int evaluateAll(TCondition* condition) {
    int trueCount = 0;
    for (int i = 0; i < holder->Count(); ++i) {
      condition->SetParamItem(0, holder->At(i));
      trueCount += condition->IsTrue() ? 1 : 0;
    }
    return trueCount;
  }

  TEntity* holder = nullptr;
};

TEST_F(EvaluationCost, NumericAndBooleanResultsAllocateNothingOnceWarm) {
  TCondition* condition = compile(numericCondition);
  int warm = evaluateAll(condition); // the first runs make each node's result elements
  EXPECT_GT(warm, 0);
  EXPECT_LT(warm, holder->Count());

  allocations = 0;
  counting = true;
  int total = 0;
  for (int round = 0; round < 20; ++round) total += evaluateAll(condition);
  counting = false;
  EXPECT_EQ(allocations.load(), 0u);
  EXPECT_EQ(total, 20 * warm);
  delete condition;
}

TEST_F(EvaluationCost, ExpressionResultAllocatesNothingOnceWarm) {
  TExpressionCreator creator;
  creator.SetCommand("Plocha * 2 + Vek - TRUNC(Zasoba / 3)");
  creator.DoIt();
  auto* root = static_cast<TOperator*>(creator.GetOutput());
  for (int i = 0; i < holder->Count(); ++i) { // warm: result elements, class records
    root->SetParamItem(0, holder->At(i));
    root->DoIt();
    root->CleanData();
  }

  allocations = 0;
  counting = true;
  int64_t sum = 0;
  for (int i = 0; i < holder->Count(); ++i) {
    root->SetParamItem(0, holder->At(i));
    root->DoIt();
    sum += static_cast<TTypeElement*>(root->GetOutput())->GetAsInteger();
    root->CleanData();
  }
  counting = false;
  EXPECT_EQ(allocations.load(), 0u);
  EXPECT_NE(sum, 0);
  delete root;
}

TEST_F(EvaluationCost, PropertyNamesAreLookedUpOncePerClass) {
  // Fourteen property reads, elements of two classes met alternately: each
  // read looks its name up once per class, however many elements it meets.
  TCondition* condition = compile(numericCondition);
  uint64_t before = PropertyNameLookups();
  for (int round = 0; round < 10; ++round) evaluateAll(condition);
  EXPECT_EQ(PropertyNameLookups() - before, 14u * 2);
  delete condition;
}

TEST_F(EvaluationCost, PathStepsAreLookedUpOncePerClass) {
  // "Soused" of a stand is its child; each step and the last name is looked
  // up once for the class it meets.
  for (int i = 0; i < holder->Count(); ++i)
    if (auto* stand = As<TCostStand>(holder->At(i))) {
      auto* child = new TCostParcel;
      child->SetName("Soused");
      child->FPlocha = i;
      stand->AddElement(child);
    }
  TCondition* condition = compile("Soused.Plocha >= 0");
  uint64_t before = PropertyNameLookups();
  int found = 0;
  for (int round = 0; round < 10; ++round) found += evaluateAll(condition);
  EXPECT_EQ(found, 10 * 50);
  // SOUSED in both classes (a child of stands, nothing in parcels), PLOCHA
  // in the child's class.
  EXPECT_EQ(PropertyNameLookups() - before, 3u);
  delete condition;
}

} // namespace
} // namespace kuv
