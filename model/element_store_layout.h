// What the writer and the reader of element files share: how property kinds
// are stored and converted, the values of a fresh instance of a class, and
// the reports about classes. Internal to the element store.
#pragma once

#include "model/element_store.h"
#include "model/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv::store {

// The report that posts text messages 8 to the main tool.
TStoreReport& defaultReport();

std::string quoted(const std::string& s);

bool isStringKind(int kind);

// The kind that class records carry for a running kind.
int storedKind(int kind);

// Kinds whose values the writer writes.
bool isWrittenKind(int kind);

enum class TCompat { Apply, Convert, Incompatible };

// How a value stored under kind s reaches a running property of kind r.
TCompat compatibility(int s, int r);

// The values of a freshly constructed instance of a class, for the
// properties whose values the writer may omit.
struct TClassDefaults {
  std::vector<uint8_t> Known; // by property index
  std::vector<int64_t> Ordinals;
  std::vector<std::string> Texts;
  std::vector<uint8_t> ObjectSet;
};

const TClassDefaults& classDefaults(const TClass* cls);

// What reportClassFault tells after the class and property.
constexpr const char* kReadOrWriteOnly = " is Read or Write Only!";
constexpr const char* kNotElement = " is not Element!";

// Tells class + " property " + the quoted property + fault, unless that was
// told before (see ForgetReportedClassFaults).
void reportClassFault(TStoreReport& report, const std::string& className,
                      const std::string& property, const char* fault);

// An element of a class the program does not know (the class has no
// descendants: the exact class tells).
inline bool isUnknown(const TElement* e) {
  return e->ClassType() == &TUnknownClassEntity::StaticClass();
}

} // namespace kuv::store
