// The binary element store: the writer and the reader of element files.
#pragma once

#include "model/element_store_values.h"
#include "model/elements.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

class TNelpaClasses;

// What a save or a load tells: text messages 8 and progress. The tools
// route it to their own progress and messages; this default posts text
// messages 8 without sender and receiver (the main tool gets them), shows no
// progress and pumps pending messages through the application.
class TStoreReport {
public:
  virtual ~TStoreReport() = default;
  virtual void Text(const std::string& text);
  virtual void StartProgress(const std::string& text, int64_t maximum);
  virtual void Progress(int64_t position);
  virtual void ProgressText(const std::string& text);
  virtual void EndProgress();
  virtual void PumpMessages();
};

// The writer and the reader report a class's property that is stored but
// lacks a getter or a setter (" is Read or Write Only!"; the reader also when
// a file holds a value for such a property that is not stored), or that is an
// object of no element class (" is not Element!"): that is a fact about the
// class, told once per class and property while the program runs, not at
// every save and load. This forgets what was told (the next save or load of
// such a class tells again).
void ForgetReportedClassFaults();

// A class that a file listed: its name and its properties with their kinds
// as the file gave them (a stored 2 read as 9).
struct TStoredClass {
  std::string Name;
  std::vector<std::pair<std::string, int>> Properties;
};

// How a reader takes the kinds of a class record: a stored 2 as 9.
void RemapStoredCharKinds(TStoredClass& record);

// What a loader changes in a load (the reader of 3.0 files does). Without
// hooks the reader remaps the kinds of each class record and sets every
// element reference as stored.
class TStoreReadHooks {
public:
  virtual ~TStoreReadHooks() = default;
  // A class record as the file gives it (kinds as stored), before the
  // reader takes it; the hook may rename the class and settle the kinds.
  virtual void LoadClass(TStoredClass& record) = 0;
  // An element reference read for a property of element, before it is set
  // (also when the property is lost or of another kind now). True when the
  // hook dealt with the value: the property is then not set.
  virtual bool SetProperty(TElement* element, const std::string& property, TElement* value) = 0;
};

// One value kept for a property of a class the program does not know:
// position in the stored class's list, stored kind, and the value of that
// kind. A reference is kept as the element's handle, so a freed element reads nil.
struct TStoredValue {
  int32_t Position = 0;
  int32_t Kind = 0;
  int64_t Ordinal = 0; // kinds 1, 3, 6 and the character kinds
  double Float = 0;
  std::string Text;
  uint64_t Element = 0;
};

// An element of a class that the program does not know, created by the
// reader and owned like any owner entity. It keeps its children, its Name
// and every other value it was stored with; the writer writes it back under
// its stored class with those values, so loading and saving loses nothing.
class TUnknownClassEntity : public TOwnerEntity {
  KUV_CLASS(TUnknownClassEntity)
public:
  std::shared_ptr<const TStoredClass> StoredClass;
  std::vector<TStoredValue> StoredValues; // in file order, one per position at most
  // The element a kept reference names, nil when it was freed.
  static TElement* ElementOf(const TStoredValue& value);
};

// Writes element trees in the binary format. Made, used and freed by its
// caller (the TSave tool holds one); it keeps nothing between saves (but
// the class faults it told, see ForgetReportedClassFaults). Trees and
// chains of references go to any depth: it walks them with stacks of its
// own, not the C++ stack.
class TElementStoreWriter {
public:
  explicit TElementStoreWriter(TStoreReport* report = nullptr);
  ~TElementStoreWriter();
  TElementStoreWriter(const TElementStoreWriter&) = delete;
  TElementStoreWriter& operator=(const TElementStoreWriter&) = delete;

  bool NoGandalf = false;
  std::string Comment = "No comment";
  // The file name that the progress texts show.
  std::string FileName;

  // Writes the tree below root: signature, header, element list, end marker
  // and trailer; a nil root writes only the trailer. Raises what the tree or
  // the sink raises; the sink then holds a partial file.
  void Write(TElement* root, TByteSink& sink);
  // Writes the file whole under a temporary name and renames it over the
  // target only when complete: a failed save leaves the previous file.
  void WriteFile(TElement* root, const std::string& fileName);

private:
  TStoreReport* FReport;
};

// Reads element files. Made, used and freed by its caller (the TLoad tool
// holds one). The loaded tree belongs to the caller from Load's result on;
// elements of the file that end up neither in that tree, nor in
// ContainerEntity, nor referenced by a loaded element are freed, and after a
// failed load every element it created is freed. An element that code run
// by the load frees meanwhile (a setter, an AddElement) is left alone from
// then on. Files nest to any depth: the reader keeps its own stack.
class TElementStoreReader {
public:
  explicit TElementStoreReader(TStoreReport* report = nullptr);
  ~TElementStoreReader();
  TElementStoreReader(const TElementStoreReader&) = delete;
  TElementStoreReader& operator=(const TElementStoreReader&) = delete;

  // When set, every loaded element is added to it as a child, in load order.
  TEntity* ContainerEntity = nullptr;
  // Reads files of the old stream format ("TPF0"); without it they are refused.
  std::function<TElement*(const std::string& fileName)> OldFormatLoader;
  // When set, see TStoreReadHooks; not owned.
  TStoreReadHooks* Hooks = nullptr;

  // Reads the file ("Chybné jméno souboru", "Soubor ... neexistuje!",
  // unknown signature and read errors raise) and answers the loaded root.
  TElement* LoadFile(const std::string& fileName);
  TElement* Load(std::string_view bytes, const std::string& fileName);

  // The class table of the last load: one TNelpaClass per class record, in
  // file order, each with a TNelpaClassProperty per listed property. The
  // reader owns it until TakeClassTable.
  TNelpaClasses* ClassTable() const { return FClassTable; }
  TNelpaClasses* TakeClassTable();
  // The scratch list of the elements loaded so far (during a load only).
  TQuickEntity* Container() const { return FContainer; }

private:
  friend class TStoreLoading;
  TElement* load(TValueReader& reader);
  TStoreReport* FReport;
  TNelpaClasses* FClassTable = nullptr;
  TQuickEntity* FContainer = nullptr;
};

// What a load did with each element it created (bits).
enum : uint8_t {
  kLoadParented = 1,   // added as a child of an element of the same load
  kLoadReferenced = 2, // set into an element property by the load
  kLoadKept = 4,       // handed to an outside entity (the reader's Input or ContainerEntity)
};

// After a load: frees the created elements that nothing keeps (nil entries,
// elements freed meanwhile, are left out). It walks everything; a reader
// calls it only when some element may be held by nothing. Kept are the
// result, what the load handed out, elements with owners the load did not
// give them, and everything these reach through children and element
// properties; a kept element that is the child of a freed one is taken out
// of its list first.
void FreeUnreachableElements(const std::vector<TElement*>& loaded,
                             const std::vector<uint8_t>& marks, TElement* result);

// Frees a set of elements that a load created, safely whatever links the
// file made among them: each of them is first taken out of the child lists
// of the others (with the owners told), then each one still alive is freed
// with what it holds of its own.
void FreeElementsApart(TElement* const* elements, size_t count);

} // namespace kuv
