// Binary element files written value by value, for tests that need a file
// the writer would not write (values of properties that are not stored).
#pragma once

#include "model/element_store.h"
#include "model/object.h"

#include <string>
#include <utility>
#include <vector>

namespace kuv::test {

// The signature, the header and the start of the element list.
inline void BeginStoreFile(TValueWriter& w) {
  w.WriteRaw("NEL0");
  for (const char* header : {"KUV", "4.0 BETA", "No comment"}) w.WriteString(header);
  w.WriteListBegin();
}

// A class record: the class, its number in the file and its properties with their kinds.
inline void WriteClassRecord(TValueWriter& w, const std::string& className, int32_t number,
                             const std::vector<std::pair<std::string, int>>& properties) {
  w.WriteInteger(-1);
  w.WriteString(className);
  w.WriteInteger(number);
  w.WriteListBegin();
  for (const auto& [property, kind] : properties) {
    w.WriteString(property);
    w.WriteInteger(kind);
  }
  w.WriteListEnd();
}

// The end of the element list and the trailer.
inline void EndStoreFile(TValueWriter& w) {
  w.WriteListEnd();
  w.WriteListEnd();
  w.Flush();
}

// A file of one element of the class whose record lists the given text
// properties and gives each its value, in this order.
inline std::string OneElementFile(const std::string& className,
                                  const std::vector<std::pair<std::string, std::string>>& texts) {
  TStringSink sink;
  TValueWriter w(sink);
  BeginStoreFile(w);
  std::vector<std::pair<std::string, int>> properties;
  for (const auto& text : texts) properties.emplace_back(text.first, tkLString);
  WriteClassRecord(w, className, 0, properties);
  w.WriteInteger(0); // the element record: class 0, element 0
  w.WriteInteger(0);
  w.WriteListBegin();
  for (size_t i = 0; i < texts.size(); ++i) {
    w.WriteInteger(static_cast<int32_t>(i));
    w.WriteString(texts[i].second);
  }
  w.WriteListEnd();
  w.WriteInteger(0); // no children
  EndStoreFile(w);
  return sink.Bytes;
}

} // namespace kuv::test
