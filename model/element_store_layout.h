// What the writer and the reader of element files share: how property kinds
// are stored and converted, the values of a fresh instance of a class, and
// the reports about classes. Internal to the element store.
#pragma once

#include "model/element_store.h"
#include "model/object.h"

#include <cstdint>
#include <string>
#include <unordered_map>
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

// Watches the elements of a load while it is under way (TElementWatch): an
// element that code run by the load frees (a setter replacing a field, an
// AddElement replacing a child) becomes nil in the load's list, and in the
// scratch list beside it, so the load never touches it again. Lives on the
// stack of the load; when it ends, the previous watch of the thread is back.
// The survivors keep their flag (clearing it would cost a walk over them
// all): a later watch that is told of one finds it is not its own.
class TLoadWatch final : public TElementWatch {
public:
  // elements: the load's list by position; scratch: a list kept beside it
  // (same positions), or nil.
  TLoadWatch(std::vector<TElement*>& elements, TEntity* scratch);
  ~TLoadWatch();
  TLoadWatch(const TLoadWatch&) = delete;
  TLoadWatch& operator=(const TLoadWatch&) = delete;

  // Watches an element of the list.
  static void Watch(TElement* element) { element->SetFlag(TElement::flagWatched, true); }
  // Stops watching; what the list holds then is alive.
  void End();
  // How many elements of the list died while watched.
  size_t Deaths() const { return FDeaths; }
  void ElementDestroyed(TElement* element) override;

private:
  std::vector<TElement*>& FElements;
  TEntity* FScratch;
  std::unordered_map<const TElement*, size_t> FPositions; // made at the first death
  size_t FIndexed = 0;                                    // positions entered so far
  size_t FDeaths = 0;
  TElementWatch* FOuter;
  bool FEnded = false;
};

} // namespace kuv::store
