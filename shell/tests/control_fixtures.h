// Elements that the tests of the control elements fill their lists and trees from (defined in
// script_controls_test.cpp).
#pragma once

#include "model/elements.h"

#include <cstdint>
#include <string>

namespace kuv::test {

// A named entity with a number, a kind and a flag, published.
class TTestItem : public TOwnerEntity {
  KUV_CLASS(TTestItem)
public:
  int32_t GetNumber() const { return FNumber; }
  void SetNumber(int32_t value) { FNumber = value; }
  const std::string& GetKind() const { return FKind; }
  void SetKind(const std::string& value) { FKind = value; }
  bool GetActive() const { return FActive; }
  void SetActive(bool value) { FActive = value; }

private:
  int32_t FNumber = 0;
  std::string FKind;
  bool FActive = false;
};

// A descendant of the item class.
class TTestLeafItem : public TTestItem {
  KUV_CLASS(TTestLeafItem)
};

// A class that is never registered.
class TTestUnregistered : public TOwnerEntity {
  KUV_CLASS(TTestUnregistered)
};

void RegisterControlFixtureClasses();

} // namespace kuv::test
