// A text field that takes one pointer while it is empty.
#pragma once

#include <string>

namespace kuv {

inline const std::string kNoText;

// The identities (UUID, user id) of geometries and features: most of the
// millions of them carry none, so an empty text is a nil pointer and only a
// set one takes memory. Reads give the text as a string ("" when empty).
class TShortText {
public:
  TShortText() = default;
  TShortText(const TShortText&) = delete;
  TShortText& operator=(const TShortText&) = delete;
  ~TShortText() { delete FText; }

  const std::string& Get() const { return FText ? *FText : kNoText; }
  void Set(const std::string& value) {
    if (value.empty()) {
      delete FText;
      FText = nullptr;
    } else if (FText) {
      *FText = value;
    } else {
      FText = new std::string(value);
    }
  }

private:
  std::string* FText = nullptr;
};

} // namespace kuv
