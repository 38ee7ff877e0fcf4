// The binary element store: the value encoding of element files, their writer and their reader.
#include "model/element_store.h"

#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "platform/application.h"
#include "platform/code_pages.h"
#include "platform/extended_real.h"
#include "platform/file_io.h"
#include "platform/handles.h"
#include "platform/number_text.h"
#include "platform/utf8.h"

#include <bit>
#include <climits>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace kuv {

// --- sinks ---------------------------------------------------------------------------------

void TStringSink::Overwrite(uint64_t offset, const char* data, size_t size) {
  if (offset > Bytes.size() || size > Bytes.size() - offset)
    throw EBadStream("overwriting past the end of the written bytes");
  Bytes.replace(static_cast<size_t>(offset), size, data, size);
}

TFileSink::TFileSink(const std::string& fileName) {
  try {
    FFile = std::make_unique<TReplacingFile>(fileName);
  } catch (const ENelpa& e) {
    throw EBadStream(e.what());
  }
}

TFileSink::~TFileSink() = default;

void TFileSink::Append(const char* data, size_t size) {
  try {
    FFile->Write(data, size);
  } catch (const ENelpa& e) {
    throw EBadStream(e.what());
  }
}

void TFileSink::Overwrite(uint64_t offset, const char* data, size_t size) {
  try {
    FFile->WriteAt(offset, data, size);
  } catch (const ENelpa& e) {
    throw EBadStream(e.what());
  }
}

void TFileSink::Commit() {
  try {
    FFile->Commit();
  } catch (const ENelpa& e) {
    throw EBadStream(e.what());
  }
}

// --- writing values --------------------------------------------------------------------------

TValueWriter::TValueWriter(TByteSink& sink) : FSink(sink), FBuffer(new char[kBufferSize]) {}

void TValueWriter::Flush() {
  if (FUsed == 0) return;
  FSink.Append(FBuffer.get(), FUsed);
  FFlushed += FUsed;
  FUsed = 0;
}

void TValueWriter::putBytes(const void* data, size_t size) {
  auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    if (FUsed == kBufferSize) Flush();
    size_t n = std::min(size, kBufferSize - FUsed);
    std::memcpy(FBuffer.get() + FUsed, bytes, n);
    FUsed += n;
    bytes += n;
    size -= n;
  }
}

namespace {

void littleEndian(char* out, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out[i] = static_cast<char>(value >> (8 * i));
}

} // namespace

void TValueWriter::WriteInteger(int32_t value) {
  char* out = room(5);
  if (value >= -128 && value <= 127) {
    out[0] = vaInt8;
    out[1] = static_cast<char>(value);
    FUsed += 2;
  } else if (value >= -32768 && value <= 32767) {
    out[0] = vaInt16;
    littleEndian(out + 1, static_cast<uint16_t>(value), 2);
    FUsed += 3;
  } else {
    out[0] = vaInt32;
    littleEndian(out + 1, static_cast<uint32_t>(value), 4);
    FUsed += 5;
  }
}

uint64_t TValueWriter::WriteIntegerPlaceholder() {
  char bytes[5] = {vaInt32, 0, 0, 0, 0};
  uint64_t at = Position() + 1;
  putBytes(bytes, 5);
  return at;
}

void TValueWriter::Patch(uint64_t position, int32_t value) {
  char bytes[4];
  littleEndian(bytes, static_cast<uint32_t>(value), 4);
  if (position >= FFlushed)
    std::memcpy(FBuffer.get() + (position - FFlushed), bytes, 4);
  else
    FSink.Overwrite(position, bytes, 4);
}

void TValueWriter::WriteFloat(double value) {
  unsigned char bytes[1 + kExtendedSize];
  bytes[0] = vaExtended;
  DoubleToExtended(value, bytes + 1);
  putBytes(bytes, sizeof bytes);
}

void TValueWriter::WriteString(std::string_view utf8) {
  char head[5];
  // UTF-16 units of well-formed UTF-8: one per lead byte, two for a 4-byte form.
  size_t units = 0;
  bool ascii = true;
  for (char ch : utf8) {
    auto b = static_cast<unsigned char>(ch);
    ascii = ascii && b < 0x80;
    units += (b & 0xC0) != 0x80;
    units += b >= 0xF0;
  }
  if (!utf8.empty() && ascii) {
    if (utf8.size() <= 14) { // small and common: straight into the buffer
      char* out = room(16);
      out[0] = vaString;
      out[1] = static_cast<char>(utf8.size());
      for (size_t i = 0; i < utf8.size(); ++i) out[2 + i] = utf8[i];
      FUsed += 2 + utf8.size();
      return;
    }
    if (utf8.size() <= 255) {
      head[0] = vaString;
      head[1] = static_cast<char>(utf8.size());
      putBytes(head, 2);
    } else {
      head[0] = vaLString;
      littleEndian(head + 1, utf8.size(), 4);
      putBytes(head, 5);
    }
    putBytes(utf8.data(), utf8.size());
    return;
  }
  if (utf8.size() < 2 * units) {
    head[0] = vaUTF8String;
    littleEndian(head + 1, utf8.size(), 4);
    putBytes(head, 5);
    putBytes(utf8.data(), utf8.size());
    return;
  }
  std::u16string wide = Utf8ToUtf16(utf8);
  head[0] = vaWString;
  littleEndian(head + 1, wide.size(), 4);
  putBytes(head, 5);
  for (char16_t u : wide) {
    char b[2];
    littleEndian(b, u, 2);
    putBytes(b, 2);
  }
}

void TValueWriter::WriteChar(uint32_t unit) {
  unit &= 0xFFFF;
  if (unit < 0x80) {
    char bytes[3] = {vaString, 1, static_cast<char>(unit)};
    putBytes(bytes, 3);
    return;
  }
  char bytes[7] = {vaWString, 1, 0, 0, 0};
  littleEndian(bytes + 5, unit, 2);
  putBytes(bytes, 7);
}

// --- reading values --------------------------------------------------------------------------

TValueReader::TValueReader(std::string_view bytes, std::string fileName)
    : FData(bytes), FFileName(std::move(fileName)) {}

void TValueReader::FailAt(size_t position, const std::string& what) const {
  throw EBadStream(FFileName + ", byte " + std::to_string(position) + ": " + what);
}

std::string_view TValueReader::ReadRaw(size_t count, const char* what) {
  if (count > FData.size() - FPos) {
    // What is left cannot be read any more: later reads meet the end too.
    size_t at = FPos;
    FPos = FData.size();
    FailAt(at, std::string("the file ends inside ") + what + " (" + std::to_string(count) +
                   " bytes needed, " + std::to_string(FData.size() - at) + " left)");
  }
  std::string_view bytes = FData.substr(FPos, count);
  FPos += count;
  return bytes;
}

uint8_t TValueReader::readTag(const char* what) {
  if (AtEnd()) Fail(std::string("the file ends where ") + what + " was expected");
  return static_cast<uint8_t>(FData[FPos++]);
}

template <class T> T TValueReader::readLittle(const char* what) {
  std::string_view bytes = ReadRaw(sizeof(T), what);
  uint64_t value = 0;
  for (size_t i = 0; i < sizeof(T); ++i)
    value |= uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return static_cast<T>(value);
}

uint8_t TValueReader::PeekTag() {
  if (AtEnd()) Fail("the file ends inside a list");
  return static_cast<uint8_t>(FData[FPos]);
}

void TValueReader::readListBeginSlow() {
  size_t at = FPos;
  uint8_t tag = readTag("a list start");
  if (tag != vaList)
    FailAt(at, "a list start (tag 1) expected, tag " + std::to_string(tag) + " found");
}

void TValueReader::readListEndSlow() {
  size_t at = FPos;
  uint8_t tag = readTag("a list end");
  if (tag != vaNull)
    FailAt(at, "a list end (tag 0) expected, tag " + std::to_string(tag) + " found");
}

int32_t TValueReader::readIntegerSlow() {
  size_t at = FPos;
  switch (uint8_t tag = readTag("an integer")) {
  case vaInt8:
    return readLittle<int8_t>("an integer");
  case vaInt16:
    return readLittle<int16_t>("an integer");
  case vaInt32:
    return readLittle<int32_t>("an integer");
  default:
    FailAt(at, "an integer (tag 2, 3 or 4) expected, tag " + std::to_string(tag) + " found");
  }
}

double TValueReader::ReadFloat() {
  size_t at = FPos;
  switch (uint8_t tag = readTag("a float")) {
  case vaExtended: {
    std::string_view bytes = ReadRaw(kExtendedSize, "a float");
    return ExtendedToDouble(reinterpret_cast<const unsigned char*>(bytes.data()));
  }
  case vaDouble:
    return std::bit_cast<double>(readLittle<uint64_t>("a float"));
  case vaInt64:
    return static_cast<double>(readLittle<int64_t>("an integer"));
  case vaInt8:
    return readLittle<int8_t>("an integer");
  case vaInt16:
    return readLittle<int16_t>("an integer");
  case vaInt32:
    return readLittle<int32_t>("an integer");
  default:
    FailAt(at,
           "a float (tag 5, 21, 19, 2, 3 or 4) expected, tag " + std::to_string(tag) + " found");
  }
}

namespace {

std::string ansiToUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);
  return CodePageToUtf8(bytes, TCodePage::Windows1250);
}

// UTF-8 from a file: kept as it is when well formed, each malformed byte U+FFFD.
std::string cleanUtf8(std::string_view bytes) {
  bool wellFormed = true;
  for (size_t i = 0; i < bytes.size() && wellFormed;) {
    size_t at = i;
    // U+FFFD stands for a malformed byte unless the file spelled it out.
    if (Utf8Next(bytes, i) == kReplacementCharacter && bytes.substr(at, 3) != "\xEF\xBF\xBD")
      wellFormed = false;
  }
  if (wellFormed) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) Utf8Append(text, Utf8Next(bytes, i));
  return text;
}

} // namespace

std::string TValueReader::readStringSlow() {
  size_t at = FPos;
  switch (uint8_t tag = readTag("a string")) {
  case vaString: {
    uint8_t length = readLittle<uint8_t>("a string length");
    return ansiToUtf8(ReadRaw(length, "a string"));
  }
  case vaLString:
    return ansiToUtf8(ReadRaw(readLittle<uint32_t>("a string length"), "a string"));
  case vaUTF8String:
    return cleanUtf8(ReadRaw(readLittle<uint32_t>("a string length"), "a string"));
  case vaWString: {
    uint32_t count = readLittle<uint32_t>("a string length");
    std::string_view bytes =
        ReadRaw(uint64_t{count} * 2 > SIZE_MAX ? SIZE_MAX : count * size_t{2}, "a UTF-16 string");
    std::u16string units(count, u'\0');
    for (uint32_t i = 0; i < count; ++i)
      units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return Utf16ToUtf8(units);
  }
  default:
    FailAt(at, "a string (tag 6, 12, 18 or 20) expected, tag " + std::to_string(tag) + " found");
  }
}

uint32_t TValueReader::ReadChar() {
  size_t at = FPos;
  std::u16string units;
  uint8_t tag = PeekTag();
  if (tag == vaWString) {
    ++FPos;
    uint32_t count = readLittle<uint32_t>("a string length");
    if (count > 2)
      FailAt(at,
             "a character expected, a string of " + std::to_string(count) + " UTF-16 units found");
    std::string_view bytes = ReadRaw(count * size_t{2}, "a UTF-16 string");
    for (uint32_t i = 0; i < count; ++i)
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                            static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  } else {
    units = Utf8ToUtf16(ReadString());
  }
  bool pair = units.size() == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 &&
              units[1] <= 0xDFFF;
  if (units.size() > 1 && !pair)
    FailAt(at, "a character expected, a string of " + std::to_string(units.size()) +
                   " characters found");
  return units.empty() ? 0 : units[0];
}

// --- reports -------------------------------------------------------------------------------------

void TStoreReport::Text(const std::string& text) {
  auto* message = new TNelpaTextMessage;
  message->SetMessage(tm_AddToProtocol);
  message->SetText(text);
  message->Post();
}
void TStoreReport::StartProgress(const std::string&, int64_t) {}
void TStoreReport::Progress(int64_t) {}
void TStoreReport::ProgressText(const std::string&) {}
void TStoreReport::EndProgress() {}
void TStoreReport::PumpMessages() { ProcessMessages(); }

namespace {

TStoreReport& defaultReport() {
  static TStoreReport report;
  return report;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

bool isStringKind(int kind) { return kind == tkString || kind == tkLString || kind == tkUString; }

// The kind that class records carry for a running kind.
int storedKind(int kind) {
  if (kind == tkUString) return tkLString;
  if (kind == tkWChar) return tkChar;
  return kind;
}

// Kinds whose values the writer writes.
bool isWrittenKind(int kind) {
  switch (kind) {
  case tkInteger:
  case tkEnumeration:
  case tkSet:
  case tkChar:
  case tkWChar:
  case tkFloat:
  case tkString:
  case tkUString:
  case tkClass:
    return true;
  default:
    return false;
  }
}

enum class TCompat { Apply, Convert, Incompatible };

// How a value stored under kind s reaches a running property of kind r.
TCompat compatibility(int s, int r) {
  if (s == r) return TCompat::Apply;
  if (r == tkInt64 && s == tkInteger) return TCompat::Apply;
  // The writer stores both character kinds as 2, which reads as 9.
  if ((r == tkWChar && s == tkChar) || (r == tkChar && s == tkWChar)) return TCompat::Apply;
  if (isStringKind(r)) {
    if (s == tkString || s == tkLString) return TCompat::Apply;
    if (s == tkClass) return TCompat::Incompatible;
    return TCompat::Convert;
  }
  if (r != tkClass && (s == tkString || s == tkLString)) return TCompat::Convert;
  return TCompat::Incompatible;
}

std::string unitText(uint32_t unit) {
  std::string text;
  Utf8Append(text, unit >= 0xD800 && unit <= 0xDFFF ? kReplacementCharacter : char32_t(unit));
  return text;
}

// Sets an ordinal value, refusing an enumeration ordinal that names no member.
void setOrdinal(TElement* element, const TPropInfo& info, int64_t value) {
  if (info.Kind == tkEnumeration && info.EnumNames &&
      (value < 0 || value >= static_cast<int64_t>(info.EnumNames->size())))
    throw EConvertError("ordinal " + std::to_string(value) + " out of range");
  if (info.Kind == tkChar) value &= 0xFF;
  if (info.Kind == tkWChar) value &= 0xFFFF;
  info.SetOrd(element, value);
}

// --- class defaults --------------------------------------------------------------------------

// The values of a freshly constructed instance of a class, for the
// properties whose values the writer may omit.
struct TClassDefaults {
  std::vector<uint8_t> Known; // by property index
  std::vector<int64_t> Ordinals;
  std::vector<std::string> Texts;
  std::vector<uint8_t> ObjectSet;
};

const TClassDefaults& classDefaults(const TClass* cls) {
  static std::unordered_map<const TClass*, std::unique_ptr<TClassDefaults>> cache;
  auto& slot = cache[cls];
  if (slot) return *slot;
  slot = std::make_unique<TClassDefaults>();
  TClassDefaults& d = *slot;
  size_t n = static_cast<size_t>(cls->PropCount());
  d.Known.assign(n, 0);
  d.Ordinals.assign(n, 0);
  d.Texts.assign(n, std::string());
  d.ObjectSet.assign(n, 0);
  TObject* fresh = nullptr;
  try {
    fresh = cls->CreateInstance();
  } catch (...) {
    fresh = nullptr;
  }
  if (!fresh) return d;
  for (size_t i = 0; i < n; ++i) {
    const TPropInfo& p = cls->Prop(static_cast<int>(i));
    try {
      if (p.GetOrd && (p.Kind == tkInteger || p.Kind == tkEnumeration || p.Kind == tkSet)) {
        d.Ordinals[i] = static_cast<int32_t>(p.GetOrd(fresh));
        d.Known[i] = 1;
      } else if (p.GetStr && isStringKind(p.Kind)) {
        d.Texts[i] = p.GetStr(fresh);
        d.Known[i] = 1;
      } else if (p.GetObj && p.Kind == tkClass) {
        d.ObjectSet[i] = p.GetObj(fresh) != nullptr;
        d.Known[i] = 1;
      }
    } catch (...) {
      d.Known[i] = 0;
    }
  }
  try {
    delete fresh;
  } catch (...) {
  }
  return d;
}

// --- the writer ---------------------------------------------------------------------------------

// The class has no descendants: the exact class tells.
bool isUnknown(const TElement* e) { return e->ClassType() == &TUnknownClassEntity::StaticClass(); }

// IDs during a save, besides the element indexes: an element whose children
// are being collected is kEnteredBase - its depth, a collected tree element
// waiting to be written kPendingBase - its rank.
constexpr int32_t kEnteredBase = -40000;
constexpr int32_t kMaxCollectDepth = 1000000;
constexpr int32_t kPendingBase = kEnteredBase - kMaxCollectDepth;

struct TPropPlan {
  int Position;
  const TPropInfo* Info; // nil: a kept value of an unknown class goes here
  int Kind;
  bool Predicate;
  bool HasDefault;
  int64_t DefaultOrdinal;
  std::string DefaultText;
  bool DefaultObjectSet;
};

struct TClassPlan {
  int32_t Number = 0;
  std::vector<TPropPlan> Props; // in position order
  int PositionCount = 0;
};

class TStoreSaving {
public:
  TStoreSaving(TValueWriter& writer, TStoreReport& report, const TElementStoreWriter& options)
      : W(writer), R(report), O(options) {}

  void Run(TElement* root);

private:
  bool isWritten(const TElement* e) const {
    int32_t id = e->GetID();
    return id >= 0 && static_cast<size_t>(id) < FWritten.size() && FWritten[id] == e;
  }
  bool isPending(const TElement* e) const {
    int32_t id = e->GetID();
    if (id > kPendingBase) return false;
    size_t rank = static_cast<size_t>(int64_t{kPendingBase} - id);
    return rank < FOrder.size() && FOrder[rank] == e;
  }
  void collect(TElement* root);
  void writeElement(TElement* e, bool tree);
  TClassPlan& planFor(TElement* e);
  void writeClassRecord(TElement* e, const std::string& name, const TClassPlan& plan,
                        const std::vector<std::pair<std::string, int>>& list);
  void writeProperties(TElement* e, const TClassPlan& plan);
  void writeLiveValue(TElement* e, const TPropPlan& p);
  void writeKeptValue(const TStoredValue& v);
  void writeReference(TElement* target);
  void writeNested(TElement* target);
  void writeChildren(TElement* e);

  TValueWriter& W;
  TStoreReport& R;
  const TElementStoreWriter& O;
  bool FInProgress = false;
  TElement* FRoot = nullptr;
  std::vector<TElement*> FOrder;   // the tree, children before their entity
  std::vector<TElement*> FWritten; // by element index
  std::vector<uint8_t> FWrittenTree;
  std::unordered_map<TElement*, std::vector<uint64_t>> FForward;
  std::unordered_set<TElement*> FNestedOpen;
  std::unordered_map<const void*, TClassPlan> FPlans;
  const void* FLastKey = nullptr;
  TClassPlan* FLastPlan = nullptr;
  int32_t FNextClass = 0;
  int FDepth = 0;
};

void TStoreSaving::Run(TElement* root) {
  if (!root) return;
  FRoot = root;
  collect(root);
  // The entity's whole count: every element below it, each once.
  int64_t total = As<TEntity>(root) ? static_cast<int64_t>(FOrder.size()) - 1 : 500;
  if (total > 500) {
    R.StartProgress("Ukládání modelu do souboru " + O.FileName + " -celkem " +
                        std::to_string(total) + " Elementů",
                    total);
    FInProgress = true;
  }
  W.WriteRaw("NEL0");
  W.WriteString("KUV");
  W.WriteString("4.0 BETA");
  W.WriteString(O.Comment.empty() ? std::string("No comment") : O.Comment);
  W.WriteListBegin();
  for (TElement* e : FOrder)
    if (!isWritten(e)) writeElement(e, true);
  if (!O.NoGandalf) {
    TYouShallNotPass marker;
    writeElement(&marker, false);
    marker.SetID(-1);
  }
  W.WriteListEnd();
  for (auto& [element, positions] : FForward) // cannot happen: every waiting element is written
    for (uint64_t at : positions) W.Patch(at, -1);
  if (FInProgress) R.EndProgress();
}

void TStoreSaving::collect(TElement* root) {
  // Children before their entity, each element once. An element is known as
  // collected or as being collected only by its ID together with the list
  // that holds it, so no ID left over from elsewhere is mistaken for either.
  struct Frame {
    TElement* element;
    TEntity* entity;
    int next, count;
  };
  std::vector<Frame> stack;
  auto entered = [&](const TElement* e) {
    int32_t id = e->GetID();
    if (id > kEnteredBase || id <= kPendingBase) return false;
    auto depth = static_cast<size_t>(int64_t{kEnteredBase} - id);
    return depth < stack.size() && stack[depth].element == e;
  };
  auto enter = [&](TElement* e) {
    if (isPending(e) || entered(e)) return; // collected, or an entity that contains itself
    if (stack.size() >= static_cast<size_t>(kMaxCollectDepth))
      throw EBadStream(O.FileName + ": the tree is deeper than " +
                       std::to_string(kMaxCollectDepth) + " levels");
    e->SetID(kEnteredBase - static_cast<int32_t>(stack.size()));
    TEntity* entity = e->NoElements() ? nullptr : As<TEntity>(e);
    stack.push_back({e, entity, 0, entity ? entity->Count() : 0});
  };
  enter(root);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.count && f.next < f.entity->Count()) {
      TElement* child = f.entity->At(f.next++);
      if (child) enter(child);
      continue;
    }
    TElement* e = f.element;
    stack.pop_back();
    e->SetID(kPendingBase - static_cast<int32_t>(FOrder.size()));
    FOrder.push_back(e);
  }
}

void TStoreSaving::writeElement(TElement* e, bool tree) {
  auto index = static_cast<int32_t>(FWritten.size());
  e->SetID(index);
  FWritten.push_back(e);
  FWrittenTree.push_back(tree);
  if ((index + 1) % 500 == 0) {
    if (FInProgress) {
      R.Progress(index + 1);
      R.ProgressText("Uloženo " + std::to_string(index + 1) + " elementů");
    }
    R.PumpMessages();
  }
  if (!FForward.empty()) {
    auto it = FForward.find(e);
    if (it != FForward.end()) {
      for (uint64_t at : it->second) W.Patch(at, index);
      FForward.erase(it);
    }
  }
  const TClassPlan& plan = planFor(e);
  W.WriteInteger(plan.Number);
  W.WriteInteger(index);
  writeProperties(e, plan);
  writeChildren(e);
}

TClassPlan& TStoreSaving::planFor(TElement* e) {
  auto* unknown = isUnknown(e) ? static_cast<TUnknownClassEntity*>(e) : nullptr;
  const void* key = unknown && unknown->StoredClass
                        ? static_cast<const void*>(unknown->StoredClass.get())
                        : static_cast<const void*>(e->ClassType());
  if (key == FLastKey) return *FLastPlan;
  auto found = FPlans.find(key);
  if (found != FPlans.end()) {
    FLastKey = key;
    FLastPlan = &found->second;
    return found->second;
  }
  TClassPlan& plan = FPlans[key];
  plan.Number = FNextClass++;
  const TClass* cls = e->ClassType();
  std::vector<std::pair<std::string, int>> list;
  if (unknown && unknown->StoredClass) {
    // Written back under the stored class: its own Name goes where the
    // stored class had it, every other position from the kept values.
    const TStoredClass& stored = *unknown->StoredClass;
    const TClassDefaults& defaults = classDefaults(cls);
    for (size_t i = 0; i < stored.Properties.size(); ++i) {
      const auto& [name, kind] = stored.Properties[i];
      list.emplace_back(name, kind);
      TPropPlan p{static_cast<int>(i), nullptr, kind, false, false, 0, {}, false};
      int index = cls->PropIndex(name);
      if (index >= 0) {
        const TPropInfo& info = cls->Prop(index);
        if (info.HasGetter() && info.HasSetter() && info.IsStoredByClass() &&
            isWrittenKind(info.Kind) && compatibility(kind, info.Kind) == TCompat::Apply) {
          p.Info = &info;
          p.Kind = info.Kind;
          p.Predicate = info.Stored == TStoredMode::Predicate;
          p.HasDefault = defaults.Known[static_cast<size_t>(index)];
          p.DefaultOrdinal = defaults.Ordinals[static_cast<size_t>(index)];
          p.DefaultText = defaults.Texts[static_cast<size_t>(index)];
          p.DefaultObjectSet = defaults.ObjectSet[static_cast<size_t>(index)];
        }
      }
      plan.Props.push_back(std::move(p));
    }
    plan.PositionCount = static_cast<int>(stored.Properties.size());
    for (auto& [name, kind] : list)
      if (kind == tkWChar) kind = tkChar;
    writeClassRecord(e, stored.Name, plan, list);
  } else {
    if (GetRegisteredClass(cls->Name()) != cls) {
      if (!GetRegisteredClass(cls->Name())) {
        R.Text(cls->Name() + " - Unknown class !");
        RegisterElementClass(cls);
      }
    }
    const TClassDefaults& defaults = classDefaults(cls);
    for (int i = 0; i < cls->PropCount(); ++i) {
      const TPropInfo& info = cls->Prop(i);
      list.emplace_back(info.Name, storedKind(info.Kind));
      if (!info.HasGetter() || !info.HasSetter() || !info.IsStoredByClass() ||
          !isWrittenKind(info.Kind))
        continue;
      if (info.Kind == tkClass && !(info.PropClass && info.PropClass->IsElementClass())) continue;
      auto s = static_cast<size_t>(i);
      plan.Props.push_back({i, &info, info.Kind, info.Stored == TStoredMode::Predicate,
                            defaults.Known[s] != 0, defaults.Ordinals[s], defaults.Texts[s],
                            defaults.ObjectSet[s] != 0});
    }
    plan.PositionCount = cls->PropCount();
    writeClassRecord(e, cls->Name(), plan, list);
  }
  FLastKey = key;
  FLastPlan = &plan;
  return plan;
}

void TStoreSaving::writeClassRecord(TElement* e, const std::string& name, const TClassPlan& plan,
                                    const std::vector<std::pair<std::string, int>>& list) {
  W.WriteInteger(-1);
  W.WriteString(name);
  W.WriteInteger(plan.Number);
  W.WriteListBegin();
  for (const auto& [property, kind] : list) {
    W.WriteString(property);
    W.WriteInteger(kind);
  }
  W.WriteListEnd();
  if (isUnknown(e)) return;
  const TClass* cls = e->ClassType();
  for (const TPropInfo& info : cls->Props()) {
    bool stored = false;
    try {
      stored = info.IsStored(e);
    } catch (...) {
    }
    if (!stored) continue;
    if (info.Kind == tkClass && !(info.PropClass && info.PropClass->IsElementClass()))
      R.Text(cls->Name() + " property " + quoted(info.Name) + " is not Element!");
    else if (!info.HasGetter() || !info.HasSetter())
      R.Text(cls->Name() + " property " + quoted(info.Name) + " is Read or Write Only!");
  }
}

void TStoreSaving::writeProperties(TElement* e, const TClassPlan& plan) {
  W.WriteListBegin();
  if (auto* unknown = isUnknown(e) ? static_cast<TUnknownClassEntity*>(e) : nullptr;
      unknown && unknown->StoredClass) {
    std::vector<const TStoredValue*> kept(static_cast<size_t>(plan.PositionCount), nullptr);
    for (const TStoredValue& v : unknown->StoredValues)
      if (v.Position >= 0 && v.Position < plan.PositionCount) kept[v.Position] = &v;
    for (const TPropPlan& p : plan.Props) {
      if (p.Info)
        writeLiveValue(e, p);
      else if (const TStoredValue* v = kept[p.Position])
        writeKeptValue(*v);
    }
  } else {
    for (const TPropPlan& p : plan.Props) writeLiveValue(e, p);
  }
  W.WriteListEnd();
}

void TStoreSaving::writeLiveValue(TElement* e, const TPropPlan& p) {
  const TPropInfo& info = *p.Info;
  if (p.Predicate && !info.IsStored(e)) return;
  switch (p.Kind) {
  case tkInteger:
  case tkEnumeration:
  case tkSet: {
    auto value = static_cast<int32_t>(info.GetOrd(e));
    if (p.HasDefault ? value == static_cast<int32_t>(p.DefaultOrdinal) : value == 0) return;
    W.WriteInteger(p.Position);
    W.WriteInteger(value);
    return;
  }
  case tkChar:
  case tkWChar: {
    auto unit = static_cast<uint32_t>(info.GetOrd(e)) & (p.Kind == tkChar ? 0xFFu : 0xFFFFu);
    W.WriteInteger(p.Position);
    W.WriteChar(unit);
    return;
  }
  case tkFloat:
    W.WriteInteger(p.Position);
    W.WriteFloat(info.GetFloat(e));
    return;
  case tkString:
  case tkUString: {
    std::string text = info.GetStr(e);
    if (p.HasDefault ? text == p.DefaultText : text.empty()) return;
    W.WriteInteger(p.Position);
    W.WriteString(text);
    return;
  }
  case tkClass: {
    TObject* object = nullptr;
    try {
      object = info.GetObj(e);
    } catch (...) {
      W.WriteInteger(p.Position);
      W.WriteInteger(-1);
      return;
    }
    auto* target = As<TElement>(object);
    if (!target) {
      // nil is written only where a fresh instance holds something else
      if (!object && p.DefaultObjectSet) {
        W.WriteInteger(p.Position);
        W.WriteInteger(-1);
      }
      return;
    }
    W.WriteInteger(p.Position);
    writeReference(target);
    return;
  }
  default:
    return;
  }
}

void TStoreSaving::writeKeptValue(const TStoredValue& v) {
  switch (v.Kind) {
  case tkInteger:
  case tkEnumeration:
  case tkSet:
    W.WriteInteger(v.Position);
    W.WriteInteger(static_cast<int32_t>(v.Ordinal));
    return;
  case tkChar:
  case tkWChar:
    W.WriteInteger(v.Position);
    W.WriteChar(static_cast<uint32_t>(v.Ordinal));
    return;
  case tkFloat:
    W.WriteInteger(v.Position);
    W.WriteFloat(v.Float);
    return;
  case tkString:
  case tkLString:
  case tkUString:
    W.WriteInteger(v.Position);
    W.WriteString(v.Text);
    return;
  case tkClass: {
    W.WriteInteger(v.Position);
    if (TElement* target = TUnknownClassEntity::ElementOf(v))
      writeReference(target);
    else
      W.WriteInteger(-1);
    return;
  }
  default:
    return;
  }
}

void TStoreSaving::writeReference(TElement* target) {
  if (isWritten(target)) {
    W.WriteInteger(target->GetID());
  } else if (isPending(target) || FNestedOpen.count(target)) {
    // Written later in this file: its index is filled in when it is written.
    FForward[target].push_back(W.WriteIntegerPlaceholder());
  } else {
    writeNested(target);
  }
}

void TStoreSaving::writeNested(TElement* target) {
  if (FDepth >= kMaxStoreNesting)
    throw EBadStream(O.FileName + ": references to elements outside the tree nest deeper than " +
                     std::to_string(kMaxStoreNesting) + " (" + target->GetName() + ")");
  ++FDepth;
  const int32_t entryID = target->GetID();
  // An element of ID -2 is written by itself plus what is not written yet;
  // any other (-1, or an index of another save) with its whole subtree afresh.
  const bool afresh = entryID != -2;
  W.WriteInteger(-2);
  W.WriteListBegin();
  struct Frame {
    TElement* element;
    TEntity* entity;
    int next, count;
    bool tree;
  };
  std::vector<Frame> stack;
  std::unordered_set<TElement*> seen;
  auto enter = [&](TElement* e) {
    if (!seen.insert(e).second || FNestedOpen.count(e)) return;
    // The root stays for the outer list, where the reader looks for it last.
    if (e == FRoot) return;
    bool written = isWritten(e);
    bool tree = isPending(e) || (written && FWrittenTree[static_cast<size_t>(e->GetID())]);
    if (written && (tree || !afresh)) return;
    TEntity* entity = As<TEntity>(e);
    FNestedOpen.insert(e);
    stack.push_back({e, entity, 0, entity ? entity->Count() : 0, tree});
  };
  enter(target);
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next < f.count && f.next < f.entity->Count()) {
      TElement* child = f.entity->At(f.next++);
      if (child) enter(child);
      continue;
    }
    Frame done = f;
    stack.pop_back();
    FNestedOpen.erase(done.element);
    writeElement(done.element, done.tree);
  }
  W.WriteListEnd();
  target->SetID(entryID);
  --FDepth;
}

void TStoreSaving::writeChildren(TElement* e) {
  auto* entity = e->NoElements() ? nullptr : As<TEntity>(e);
  if (!entity) {
    W.WriteInteger(0);
    return;
  }
  W.WriteInteger(1);
  W.WriteListBegin();
  for (int i = 0; i < entity->Count(); ++i) {
    TElement* child = entity->At(i);
    if (!child) continue;
    if (!isWritten(child)) R.Text(child->GetName() + ": " + std::to_string(child->GetID()) + "\r");
    W.WriteInteger(child->GetID());
  }
  W.WriteListEnd();
}

} // namespace

// --- TUnknownClassEntity -----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TUnknownClassEntity, TOwnerEntity, "NelpaStore") {}

TElement* TUnknownClassEntity::ElementOf(const TStoredValue& value) {
  return As<TElement>(static_cast<TObject*>(ResolveHandle(value.Element)));
}

// --- TElementStoreWriter ----------------------------------------------------------------------

TElementStoreWriter::TElementStoreWriter(TStoreReport* report)
    : FReport(report ? report : &defaultReport()) {}

TElementStoreWriter::~TElementStoreWriter() = default;

void TElementStoreWriter::Write(TElement* root, TByteSink& sink) {
  TValueWriter writer(sink);
  TStoreSaving saving(writer, *FReport, *this);
  saving.Run(root);
  writer.WriteListEnd(); // the trailer
  writer.Flush();
}

void TElementStoreWriter::WriteFile(TElement* root, const std::string& fileName) {
  if (fileName.empty()) throw EBadStreamName("Chybné jméno souboru : " + fileName + " !");
  if (FileName.empty()) FileName = fileName;
  TFileSink file(fileName);
  Write(root, file);
  file.Commit();
}

// --- freeing loaded elements --------------------------------------------------------------------

void FreeUnreachableElements(const std::vector<TElement*>& loaded,
                             const std::vector<uint8_t>& marks, TElement* output) {
  // Elements that nothing holds: not the result, no parent, no owner, no reference.
  bool any = false;
  for (size_t i = 0; i < loaded.size(); ++i)
    if (loaded[i] != output && !marks[i] && loaded[i]->NoOwners()) any = true;
  if (!any) return;
  // Mark what the result and the elements owned or referenced from outside reach.
  std::unordered_map<TElement*, size_t> position;
  for (size_t i = 0; i < loaded.size(); ++i) position.emplace(loaded[i], i);
  std::vector<uint8_t> live(loaded.size(), 0);
  std::vector<size_t> work;
  auto reach = [&](TElement* e) {
    auto it = position.find(e);
    if (it == position.end() || live[it->second]) return;
    live[it->second] = 1;
    work.push_back(it->second);
  };
  if (output) reach(output);
  for (size_t i = 0; i < loaded.size(); ++i)
    if ((marks[i] & kLoadKept) || (!(marks[i] & kLoadParented) && !loaded[i]->NoOwners()))
      reach(loaded[i]);
  while (!work.empty()) {
    TElement* e = loaded[work.back()];
    work.pop_back();
    if (auto* entity = As<TEntity>(e))
      for (int i = 0; i < entity->Count(); ++i)
        if (TElement* child = entity->At(i)) reach(child);
    for (const TPropInfo& info : e->ClassType()->Props()) {
      if (info.Kind != tkClass || !info.GetObj) continue;
      try {
        if (auto* target = As<TElement>(info.GetObj(e))) reach(target);
      } catch (...) {
      }
    }
    if (auto* unknown = As<TUnknownClassEntity>(e))
      for (const TStoredValue& v : unknown->StoredValues)
        if (TElement* target = TUnknownClassEntity::ElementOf(v)) reach(target);
  }
  std::vector<TElement*> dead;
  for (size_t i = 0; i < loaded.size(); ++i)
    if (!live[i]) dead.push_back(loaded[i]);
  // A live element may be a child of a dead one: take it out of that list first.
  for (TElement* d : dead)
    if (auto* entity = As<TEntity>(d))
      for (int i = entity->Count() - 1; i >= 0; --i) {
        auto it = position.find(entity->At(i));
        if (it != position.end() && live[it->second]) entity->RemoveElementIndex(i);
      }
  FreeElementsApart(dead.data(), dead.size());
}

void FreeElementsApart(TElement* const* elements, size_t count) {
  std::vector<uint64_t> handles(count);
  TElement::Handles(elements, handles.data(), count);
  auto alive = [&](size_t i) -> TElement* {
    return As<TElement>(static_cast<TObject*>(ResolveHandle(handles[i])));
  };
  // Children that are not in the set (made by the elements themselves) stay
  // and go with their entity.
  std::unordered_set<const TElement*> members(elements, elements + count);
  for (size_t i = 0; i < count; ++i) {
    auto* entity = As<TEntity>(alive(i));
    if (!entity) continue;
    try {
      for (int k = entity->Count() - 1; k >= 0; --k)
        if (k < entity->Count() && members.count(entity->At(k))) entity->RemoveElementIndex(k);
    } catch (...) {
    }
  }
  for (size_t i = 0; i < count; ++i) {
    if (TElement* e = alive(i)) {
      try {
        delete e;
      } catch (...) {
      }
    }
  }
}

// --- the reader -----------------------------------------------------------------------------

// Raised when a file nests deeper than the store goes: ends the load at once.
class EStoreTooDeep : public EBadStream {
public:
  using EBadStream::EBadStream;
};

class TStoreLoading {
public:
  TStoreLoading(TElementStoreReader& owner, TValueReader& reader, TStoreReport& report)
      : O(owner), In(reader), R(report) {}

  TElement* Run();
  void FreeAll();

private:
  enum class TMode : uint8_t { Skip, Apply, Convert };
  struct TPropEntry {
    int S = 0; // stored kind (2 read as 9)
    int Running = 0;
    const TPropInfo* Info = nullptr;
    TMode Mode = TMode::Skip;
    bool Keep = false; // an unknown class keeps the value
    std::string Name;
  };
  struct TClassEntry {
    const TClass* Class = nullptr; // nil: unknown
    std::string Name;
    std::shared_ptr<TStoredClass> Stored;
    std::vector<TPropEntry> Props;
  };
  struct TFixup {
    int32_t Element, Target;
    int32_t ClassIndex, Position;
    int32_t Kept; // index into the unknown entity's kept values, -1 none
  };

  void loadAll(int depth);
  void loadClass();
  void addClassProperty(TClassEntry& entry, TNelpaClass* table, const std::string& name, int kind);
  TElement* newElement(int32_t number, size_t at, int32_t& classIndex);
  void loadProperties(int32_t classIndex, TElement* e, int32_t self, int depth);
  void readValue(int32_t classIndex, int32_t position, TElement* e, int32_t self, int depth);
  void applyObject(const TClassEntry& entry, const TPropEntry& p, TElement* e, TElement* target,
                   int32_t targetIndex);
  void setFailed(const TClassEntry& entry, const TPropEntry& p) {
    R.Text("Loader Property Set Error: " + entry.Name + " " + p.Name);
  }
  // Offers a reference to the hooks; true when they dealt with it (or failed trying).
  bool takenByHooks(const TClassEntry& entry, const TPropEntry& p, TElement* e, TElement* target) {
    if (!O.Hooks) return false;
    try {
      return O.Hooks->SetProperty(e, p.Name, target);
    } catch (...) {
      setFailed(entry, p);
      return true;
    }
  }
  void loadElements(TElement* e, int32_t self);
  void updateGauge();
  void resolveFixups();
  int32_t count() const { return static_cast<int32_t>(FElements.size()); }
  void append(TElement* e) {
    FElements.push_back(e);
    O.FContainer->AddElement(e);
    FMarks.push_back(0);
  }

  TElementStoreReader& O;
  TValueReader& In;
  TStoreReport& R;
  std::vector<TClassEntry> FClasses;
  std::vector<TElement*> FElements; // the container's elements, for quick access
  std::vector<uint8_t> FMarks;      // kLoad... bits by position
  std::vector<TFixup> FFixups;
  int32_t FLastIndex = -1;
  int32_t FTopLast = -1, FTopBefore = -1; // the last two records of the outer list
  size_t FLastGauge = 0;
};

TElement* TStoreLoading::Run() {
  R.StartProgress("Načítání modelu ze souboru " + In.FileName(), static_cast<int64_t>(In.Size()));
  R.PumpMessages();
  In.ReadString();
  In.ReadString();
  In.ReadString();
  loadAll(0);
  resolveFixups();
  // The root is the last element of the outer list, the end marker aside.
  // (Elements nested in the root's own record come after it in the file.)
  TElement* output = nullptr;
  if (FTopLast >= 0) {
    TElement* last = FElements[static_cast<size_t>(FTopLast)];
    if (As<TYouShallNotPass>(last)) {
      output = FTopBefore >= 0 ? FElements[static_cast<size_t>(FTopBefore)] : nullptr;
      if (static_cast<size_t>(FTopLast) + 1 == FElements.size() && !FMarks.back() &&
          last->NoOwners()) {
        O.FContainer->RemoveElementIndex(O.FContainer->Count() - 1);
        FElements.pop_back();
        FMarks.pop_back();
        delete last;
      }
    } else {
      output = last;
    }
  }
  if (O.ContainerEntity) {
    for (TElement* e : FElements) O.ContainerEntity->AddElement(e);
  } else {
    FreeUnreachableElements(FElements, FMarks, output);
  }
  return output;
}

void TStoreLoading::FreeAll() {
  FreeElementsApart(FElements.data(), FElements.size());
  FElements.clear();
}

void TStoreLoading::loadAll(int depth) {
  if (depth > kMaxStoreNesting)
    throw EStoreTooDeep(In.FileName() + ", byte " + std::to_string(In.Position()) +
                        ": reference records nest deeper than " + std::to_string(kMaxStoreNesting));
  In.ReadListBegin();
  while (!In.NextIsListEnd()) {
    size_t at = In.Position();
    int32_t number = In.ReadInteger();
    if (number == -1) {
      loadClass();
    } else {
      try {
        int32_t classIndex = -1;
        TElement* e = newElement(number, at, classIndex);
        int32_t self = count() - 1;
        if (depth == 0) {
          FTopBefore = FTopLast;
          FTopLast = self;
        }
        In.ReadInteger(); // the stored index: the position is what counts
        loadProperties(classIndex, e, self, depth);
        loadElements(e, self);
        FLastIndex = self;
      } catch (const EStoreTooDeep&) {
        throw;
      } catch (const std::exception& error) {
        R.Text(std::string("Loader Error: ") + error.what());
      }
    }
    updateGauge();
  }
  In.ReadListEnd();
}

void RemapStoredCharKinds(TStoredClass& record) {
  for (auto& [name, kind] : record.Properties)
    if (kind == tkChar) kind = tkWChar;
}

void TStoreLoading::loadClass() {
  TStoredClass record;
  record.Name = In.ReadString();
  In.ReadInteger(); // the class number: classes are numbered by their order
  In.ReadListBegin();
  while (!In.NextIsListEnd()) {
    std::string property = In.ReadString();
    int kind = In.ReadInteger();
    record.Properties.emplace_back(std::move(property), kind);
  }
  In.ReadListEnd();
  if (O.Hooks)
    O.Hooks->LoadClass(record);
  else
    RemapStoredCharKinds(record);
  const std::string& name = record.Name;
  TClassEntry entry;
  auto* table = new TNelpaClass;
  O.FClassTable->TEntity::AddElement(table);
  const TClass* cls = GetRegisteredClass(name);
  if (cls && cls->IsElementClass()) {
    entry.Class = cls;
    entry.Name = cls->Name();
    table->SetElementClass(cls);
  } else {
    R.Text(name + " - Unknown class !");
    entry.Name = name + " ?";
    entry.Stored = std::make_shared<TStoredClass>();
    entry.Stored->Name = name;
    table->SetElementClass(&TOwnerEntity::StaticClass());
    table->SetName(entry.Name);
  }
  for (const auto& [property, kind] : record.Properties)
    addClassProperty(entry, table, property, kind);
  FClasses.push_back(std::move(entry));
}

void TStoreLoading::addClassProperty(TClassEntry& entry, TNelpaClass* table,
                                     const std::string& name, int kind) {
  TPropEntry p;
  p.S = kind;
  p.Name = name;
  auto* child = new TNelpaClassProperty;
  child->SetName(name);
  child->FIndex = static_cast<int32_t>(entry.Props.size());
  child->FLostTypeKind = kind;
  const TClass* running = entry.Class ? entry.Class : &TUnknownClassEntity::StaticClass();
  int index = running->PropIndex(name);
  if (index < 0) {
    child->FLostProperty = true;
    child->FTrueIndex = -1;
    R.Text(entry.Name + " lost property: " + name);
  } else {
    const TPropInfo& info = running->Prop(index);
    p.Name = info.Name;
    p.Info = &info;
    p.Running = info.Kind;
    child->SetName(info.Name);
    child->FPropInfo = &info;
    child->FTrueIndex = index;
    TCompat c = compatibility(kind, info.Kind);
    std::string head = entry.Name + " property " + quoted(info.Name);
    if (c == TCompat::Convert) {
      R.Text(head + " type conv.: " + std::string(TypeKindName(kind)) + " to " +
             std::string(TypeKindName(info.Kind)));
      child->FTypeMishmash = true;
      p.Mode = TMode::Convert;
    } else if (c == TCompat::Incompatible) {
      R.Text(head + " type error: " + std::to_string(kind));
      child->FTrueIndex = -1;
    } else {
      p.Mode = TMode::Apply;
    }
    if (c != TCompat::Incompatible && info.IsStoredByClass() && kind == tkClass &&
        !(info.PropClass && info.PropClass->IsElementClass()))
      R.Text(head + " is not Element!");
    if (c != TCompat::Incompatible && info.IsStoredByClass() &&
        (!info.HasGetter() || !info.HasSetter()))
      R.Text(head + " is Read or Write Only!");
    if (!info.HasGetter() || !info.HasSetter()) p.Mode = TMode::Skip;
  }
  if (!entry.Class) {
    p.Keep = p.Mode != TMode::Apply;
    entry.Stored->Properties.emplace_back(name, kind);
  }
  table->TEntity::AddElement(child);
  entry.Props.push_back(std::move(p));
}

TElement* TStoreLoading::newElement(int32_t number, size_t at, int32_t& classIndex) {
  if (number < 0 || number >= static_cast<int32_t>(FClasses.size()))
    In.FailAt(at, "class number " + std::to_string(number) + " has no class record");
  classIndex = number;
  const TClassEntry& entry = FClasses[static_cast<size_t>(number)];
  TElement* e;
  if (entry.Class) {
    TObject* object = entry.Class->CreateInstance();
    if (!object) In.FailAt(at, "class " + entry.Name + " cannot be created");
    e = static_cast<TElement*>(object);
  } else {
    auto* unknown = new TUnknownClassEntity;
    unknown->StoredClass = entry.Stored;
    e = unknown;
  }
  append(e);
  return e;
}

void TStoreLoading::loadProperties(int32_t classIndex, TElement* e, int32_t self, int depth) {
  In.ReadListBegin();
  while (!In.NextIsListEnd()) {
    size_t at = In.Position();
    int32_t position = In.ReadInteger();
    const TClassEntry& entry = FClasses[static_cast<size_t>(classIndex)];
    if (position < 0 || position >= static_cast<int32_t>(entry.Props.size()))
      In.FailAt(at, "property position " + std::to_string(position) +
                        " is not in the class record of " + entry.Name);
    readValue(classIndex, position, e, self, depth);
  }
  In.ReadListEnd();
}

void TStoreLoading::readValue(int32_t classIndex, int32_t position, TElement* e, int32_t self,
                              int depth) {
  // FClasses may grow while a nested list is read: look the entry up again after it.
  auto entryOf = [&]() -> const TClassEntry& { return FClasses[static_cast<size_t>(classIndex)]; };
  const TPropEntry* p = &entryOf().Props[static_cast<size_t>(position)];
  auto keep = [&](TStoredValue v) {
    v.Position = position;
    v.Kind = p->S;
    auto& values = static_cast<TUnknownClassEntity*>(e)->StoredValues;
    values.push_back(std::move(v));
    return static_cast<int32_t>(values.size() - 1);
  };
  auto keepOrdinal = [&](int64_t ordinal) {
    TStoredValue value;
    value.Ordinal = ordinal;
    keep(std::move(value));
  };
  auto apply = [&](auto&& setter) {
    try {
      setter(*p->Info);
    } catch (...) {
      setFailed(entryOf(), *p);
    }
  };
  switch (p->S) {
  case tkInteger:
  case tkEnumeration:
  case tkSet: {
    int32_t v = In.ReadInteger();
    if (p->Keep) keepOrdinal(v);
    if (p->Mode == TMode::Apply)
      apply([&](const TPropInfo& info) { setOrdinal(e, info, v); });
    else if (p->Mode == TMode::Convert)
      apply([&](const TPropInfo& info) { info.SetStr(e, std::to_string(v)); });
    return;
  }
  case tkChar:
  case tkWChar: {
    uint32_t unit = In.ReadChar();
    if (p->Keep) keepOrdinal(unit);
    if (p->Mode == TMode::Apply)
      apply([&](const TPropInfo& info) { setOrdinal(e, info, unit); });
    else if (p->Mode == TMode::Convert)
      apply([&](const TPropInfo& info) { info.SetStr(e, unitText(unit)); });
    return;
  }
  case tkFloat: {
    double v = In.ReadFloat();
    if (p->Keep) {
      TStoredValue value;
      value.Float = v;
      keep(std::move(value));
    }
    if (p->Mode == TMode::Apply)
      apply([&](const TPropInfo& info) { info.SetFloat(e, v); });
    else if (p->Mode == TMode::Convert)
      apply([&](const TPropInfo& info) { info.SetStr(e, FloatToStrGeneral(v)); });
    return;
  }
  case tkString:
  case tkLString:
  case tkUString: {
    std::string text = In.ReadString();
    if (p->Mode == TMode::Apply) {
      apply([&](const TPropInfo& info) { info.SetStr(e, text); });
    } else if (p->Mode == TMode::Convert) {
      apply([&](const TPropInfo& info) {
        switch (info.Kind) {
        case tkInteger:
        case tkEnumeration:
        case tkSet: {
          int64_t number = 0;
          if (!TryStrToInt64Text(text, number)) number = 0;
          setOrdinal(e, info, number);
          break;
        }
        case tkChar:
        case tkWChar: {
          std::u16string units = Utf8ToUtf16(text);
          setOrdinal(e, info, units.empty() ? u'-' : units[0]);
          break;
        }
        case tkFloat:
          info.SetFloat(e, StrToFloatAnySep(text));
          break;
        default:
          break;
        }
      });
    }
    if (p->Keep) {
      TStoredValue value;
      value.Text = std::move(text);
      keep(std::move(value));
    }
    return;
  }
  case tkClass: {
    size_t at = In.Position();
    int32_t v = In.ReadInteger();
    TElement* target = nullptr;
    int32_t targetIndex = -1;
    if (v == -2) {
      int32_t saved = FLastIndex;
      FLastIndex = -1;
      loadAll(depth + 1);
      targetIndex = FLastIndex;
      FLastIndex = saved;
      p = &entryOf().Props[static_cast<size_t>(position)];
      if (targetIndex >= 0) {
        target = FElements[static_cast<size_t>(targetIndex)];
        target->SetID(-1);
      }
    } else if (v >= 0 && v < count()) {
      target = FElements[static_cast<size_t>(v)];
      targetIndex = v;
    } else if (v >= count()) {
      // An element written later in the file: set once the whole file is read.
      int32_t kept = p->Keep ? keep({}) : -1;
      if (p->Keep || p->Mode == TMode::Apply || O.Hooks)
        FFixups.push_back({self, v, classIndex, position, kept});
      return;
    } else if (v != -1) {
      R.Text("Loader Error: " + entryOf().Name + " ClassProperty " + p->Name + " (" +
             In.FileName() + ", byte " + std::to_string(at) + ")");
    }
    if (target && takenByHooks(entryOf(), *p, e, target)) return;
    if (p->Keep) {
      TStoredValue value;
      value.Element = target ? target->Handle() : 0;
      keep(std::move(value));
      if (targetIndex >= 0) FMarks[static_cast<size_t>(targetIndex)] |= kLoadReferenced;
    }
    if (p->Mode == TMode::Apply) applyObject(entryOf(), *p, e, target, targetIndex);
    return;
  }
  default:
    return; // no value is read for other kinds
  }
}

void TStoreLoading::applyObject(const TClassEntry& entry, const TPropEntry& p, TElement* e,
                                TElement* target, int32_t targetIndex) {
  const TPropInfo& info = *p.Info;
  if (target && info.PropClass && !target->InheritsFrom(info.PropClass)) {
    setFailed(entry, p);
    return;
  }
  try {
    info.SetObj(e, target);
    if (targetIndex >= 0) FMarks[static_cast<size_t>(targetIndex)] |= kLoadReferenced;
  } catch (...) {
    setFailed(entry, p);
  }
}

void TStoreLoading::loadElements(TElement* e, int32_t self) {
  int32_t flag = In.ReadInteger();
  if ((flag & 0xFF) == 0) return;
  In.ReadListBegin();
  auto* entity = As<TEntity>(e);
  while (!In.NextIsListEnd()) {
    size_t at = In.Position();
    int32_t index = In.ReadInteger();
    if (!entity || index < 0 || index >= count()) continue;
    if (index >= self) {
      // Only elements read before their entity can be its children: anything
      // else would let a file build an entity that contains itself.
      R.Text("Loader Error: " + In.FileName() + ", byte " + std::to_string(at) + ": element " +
             std::to_string(index) + " cannot be a child of element " + std::to_string(self));
      continue;
    }
    TElement* child = FElements[static_cast<size_t>(index)];
    if ((FMarks[static_cast<size_t>(index)] & kLoadParented) && child->GetOwnersCount() == 0) {
      // An element that keeps no list of its owners would be freed by each
      // of its entities.
      R.Text("Loader Error: " + In.FileName() + ", byte " + std::to_string(at) + ": element " +
             std::to_string(index) + " (" + child->ClassName() +
             ") keeps no list of its owners and already has an entity");
      continue;
    }
    entity->AddElement(child);
    FMarks[static_cast<size_t>(index)] |= kLoadParented;
  }
  In.ReadListEnd();
}

void TStoreLoading::updateGauge() {
  // The position of a stream read through 4096-byte buffers that is a new
  // multiple of 200: every 102,400 bytes.
  size_t reached = In.Position() / 102400 * 102400;
  if (reached <= FLastGauge) return;
  FLastGauge = reached;
  R.Progress(static_cast<int64_t>(reached));
  R.ProgressText(std::to_string(reached) + " bytů z celkových " + std::to_string(In.Size()));
  R.PumpMessages();
}

void TStoreLoading::resolveFixups() {
  for (const TFixup& f : FFixups) {
    const TClassEntry& entry = FClasses[static_cast<size_t>(f.ClassIndex)];
    const TPropEntry& p = entry.Props[static_cast<size_t>(f.Position)];
    TElement* e = FElements[static_cast<size_t>(f.Element)];
    TElement* target = f.Target < count() ? FElements[static_cast<size_t>(f.Target)] : nullptr;
    if (target && takenByHooks(entry, p, e, target)) continue;
    if (f.Kept < 0 && p.Mode != TMode::Apply) continue; // waited only for the hooks
    if (!target) R.Text("Loader Error: " + entry.Name + " ClassProperty " + p.Name);
    if (f.Kept >= 0) {
      auto* unknown = static_cast<TUnknownClassEntity*>(e);
      unknown->StoredValues[static_cast<size_t>(f.Kept)].Element = target ? target->Handle() : 0;
      if (target) FMarks[static_cast<size_t>(f.Target)] |= kLoadReferenced;
    }
    if (p.Mode == TMode::Apply) applyObject(entry, p, e, target, target ? f.Target : -1);
  }
  FFixups.clear();
}

// --- TElementStoreReader ----------------------------------------------------------------------

TElementStoreReader::TElementStoreReader(TStoreReport* report)
    : FReport(report ? report : &defaultReport()) {}

TElementStoreReader::~TElementStoreReader() { delete FClassTable; }

TNelpaClasses* TElementStoreReader::TakeClassTable() {
  TNelpaClasses* table = FClassTable;
  FClassTable = nullptr;
  return table;
}

TElement* TElementStoreReader::LoadFile(const std::string& fileName) {
  if (fileName.empty()) throw EBadStreamName("Chybné jméno souboru : " + fileName + " !");
  std::string bytes;
  try {
    if (!ReadWholeFile(fileName, bytes)) throw EBadStream("Soubor " + fileName + " neexistuje!");
  } catch (const EBadStream&) {
    throw;
  } catch (const ENelpa& e) {
    throw EBadStream(e.what());
  }
  return Load(bytes, fileName);
}

TElement* TElementStoreReader::Load(std::string_view bytes, const std::string& fileName) {
  TLoadScope inert; // loading sets data: setters keep their values and act on nothing
  TValueReader reader(bytes, fileName);
  std::string_view signature = reader.ReadRaw(4, "the signature");
  if (signature == "TPF0") {
    if (!OldFormatLoader)
      throw EBadStream(fileName + " ... starý formát (TPF0) tento program nenačítá");
    return OldFormatLoader(fileName);
  }
  if (signature != "NEL0") throw EBadStream(fileName + " ... neznámý typ souboru");
  delete FClassTable;
  FClassTable = new TNelpaClasses;
  FContainer = new TQuickEntity;
  TStoreLoading loading(*this, reader, *FReport);
  TElement* output = nullptr;
  try {
    output = loading.Run();
  } catch (...) {
    FContainer->Clear();
    delete FContainer;
    FContainer = nullptr;
    loading.FreeAll();
    FReport->EndProgress();
    throw;
  }
  FContainer->Clear();
  delete FContainer;
  FContainer = nullptr;
  FReport->EndProgress();
  return output;
}

} // namespace kuv
