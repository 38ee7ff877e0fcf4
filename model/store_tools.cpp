// The tools of the element store: TSave and TLoad, the XML saver and loader, LoadElementFile.
#include "model/store_tools.h"

#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/xml_store.h"
#include "platform/application.h"
#include "platform/paths.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace kuv {

namespace {

// Where this system keeps a file that a script or a stored file names the
// Windows way; an empty name stays empty (the readers report it).
std::string storePath(const std::string& fileName) {
  return fileName.empty() ? fileName : ResolvePath(fileName);
}

} // namespace

namespace {

// A plain cast could turn a large file size negative; here 3000000000 becomes 2147483647.
// Positions and maximum are cut alike, so the progress stays within its range.
int32_t clampToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Reports of a save or load as the tool's own progress and text messages 8.
class TToolReport : public TStoreReport {
public:
  // Keeps a reference only, so the tool must outlive the report; the DoIt methods ensure this by
  // holding the report as a local.
  explicit TToolReport(TTool& tool) : FTool(tool) {}
  void Text(const std::string& text) override {
    FTool.PostTextMsg(tm_AddToProtocol, text, nullptr);
  }
  void StartProgress(const std::string& text, int64_t maximum) override {
    // Runs before the tool's own start of progress, so whatever OnStart sets is in place by then.
    // It is optional, and calling an empty std::function would throw.
    if (OnStart) OnStart();
    FTool.StartProgress(text, 0, clampToInt32(maximum));
  }
  void Progress(int64_t position) override { FTool.SetProgress(clampToInt32(position)); }
  void ProgressText(const std::string& text) override { FTool.SetProgressText(text); }
  void EndProgress() override { FTool.EndProgress(); }

  std::function<void()> OnStart;

private:
  TTool& FTool;
};

} // namespace

// --- savers ----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNelpaSaver, TRecursor, "NelpaStream") {
  using T = TNelpaSaver;
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  b.Boolean<&T::GetNoGandalf, &T::SetNoGandalf>("NoGandalf");
}

// Whatever its position, an argument sets FileName.
std::string TNelpaSaver::NumberToPropertyName(int32_t) { return "FileName"; }

KUV_IMPLEMENT_CLASS(TStreamSaver, TNelpaSaver, "NelpaStream") {}

void TStreamSaver::DoIt() {
  // Declared before the writer, which gets its address, and therefore destroyed after it.
  TToolReport report(*this);
  TElementStoreWriter writer(&report);
  writer.NoGandalf = FNoGandalf;
  writer.Comment = Comment;
  // The writer gets the name as it was given, while the file written is the resolved path.
  writer.FileName = FFileName;
  writer.WriteFile(GetInput(), storePath(FFileName));
}

KUV_IMPLEMENT_CLASS(TSave, TStreamSaver, "NelpaStream") {}

// The caller owns the saver and still has to set its Input; nothing is written before DoIt.
TSave* TSave::CreateAll(const std::string& fileName) {
  auto* saver = new TSave;
  saver->SetFileName(fileName);
  return saver;
}

KUV_IMPLEMENT_CLASS(TNelpaXMLSaver, TNelpaSaver, "NelpaXML") {}

// Goes the same way as TStreamSaver::DoIt with the XML writer, but hands over no Comment.
void TNelpaXMLSaver::DoIt() {
  TToolReport report(*this);
  TXmlStoreWriter writer(&report);
  writer.NoGandalf = FNoGandalf;
  writer.FileName = FFileName;
  writer.WriteFile(GetInput(), storePath(FFileName));
}

// --- loaders ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TNelpaLoader, TTool, "NelpaStream") {
  using T = TNelpaLoader;
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  b.Object<TQuickEntity, &T::Get_Container, nullptr>("_Container");
  b.Object<TEntity, &T::GetContainerEntity, &T::SetContainerEntity>("ContainerEntity")
      .Stored(false);
}

std::string TNelpaLoader::NumberToPropertyName(int32_t number) {
  return number == 0 ? "FileName" : "ContainerEntity";
}

// The loader holds one class table at a time and frees the former one first, so table must not be
// the one already held. Null just drops the former table.
void TNelpaLoader::AdoptClassTable(TNelpaClasses* table) {
  if (FClassTable) FreeElement(FClassTable);
  FClassTable = table;
  if (table) AddElement(table);
}

void TNelpaLoader::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  // Clears the pointer when the table leaves the loader, so AdoptClassTable does not free it
  // again.
  if (child && child == FClassTable) FClassTable = nullptr;
}

KUV_IMPLEMENT_CLASS(TStreamLoader, TNelpaLoader, "NelpaStream") {}

void TStreamLoader::DoIt() {
  TToolReport report(*this);
  TElementStoreReader reader(&report);
  reader.ContainerEntity = FContainerEntity;
  reader.OldFormatLoader = [this](const std::string& fileName) { return UseOldLoader(fileName); };
  // The scratch list is visible as _Container from the start of the load on.
  report.OnStart = [this, &reader] { FContainer = reader.Container(); };
  struct THooks : TStoreReadHooks {
    // Passes the reader's questions on to the loader's virtual methods, so a descendant steers the
    // load by overriding LoadClass and SetProperty without touching the reader.
    explicit THooks(TStreamLoader& loader) : Loader(loader) {}
    void LoadClass(TStoredClass& record) override { Loader.LoadClass(record); }
    bool SetProperty(TElement* element, const std::string& property, TElement* value) override {
      return Loader.SetProperty(element, property, value);
    }
    TStreamLoader& Loader;
  } hooks(*this);
  reader.Hooks = &hooks;
  TElement* output = nullptr;
  try {
    output = reader.LoadFile(storePath(FFileName));
  } catch (...) {
    // The container belongs to the reader's run, so the reference is dropped before the reader
    // goes out of scope. The class table is taken over even from a failed load; Output keeps its
    // former value because SetOutput is not reached.
    FContainer = nullptr;
    AdoptClassTable(reader.TakeClassTable());
    throw;
  }
  FContainer = nullptr;
  AdoptClassTable(reader.TakeClassTable());
  SetOutput(output);
}

TElement* TStreamLoader::UseOldLoader(const std::string& fileName) {
  // The old format's loader is looked up by name, so this unit needs no link to it. When no such
  // class is registered, the load ends with EBadStream.
  const TClass* cls = GetRegisteredClass("TLoader");
  auto* loader = cls ? As<TTool>(cls->CreateInstance()) : nullptr;
  if (!loader) throw EBadStream(fileName + " ... starý formát (TPF0) tento program nenačítá");
  struct Free {
    TTool* tool;
    // Deletes the loader on return and on an exception alike. The return value is read before this
    // runs, so GetOutput still has a living loader.
    ~Free() { delete tool; }
  } free{loader};
  // This loader takes the file name through its Name, not through a FileName property.
  loader->SetName(fileName);
  loader->DoIt();
  return loader->GetOutput();
}

// An override that does not call this one also loses the remapping of the character kinds.
void TStreamLoader::LoadClass(TStoredClass& record) { RemapStoredCharKinds(record); }

bool TStreamLoader::SetProperty(TElement*, const std::string&, TElement*) { return false; }

KUV_IMPLEMENT_CLASS(TLoad, TStreamLoader, "NelpaStream") {}

TLoad* TLoad::CreateAll(const std::string& fileName) {
  auto* loader = new TLoad;
  loader->SetFileName(fileName);
  return loader;
}

KUV_IMPLEMENT_CLASS(TNelpaXMLLoader, TNelpaLoader, "NelpaXML") {
  b.Integer<&TNelpaXMLLoader::GetXMLSize, nullptr>("XMLSize");
}

void TNelpaXMLLoader::DoIt() {
  TToolReport report(*this);
  TXmlStoreReader reader(&report);
  reader.Input = GetInput();
  reader.ContainerEntity = FContainerEntity;
  TElement* output = reader.LoadFile(storePath(FFileName));
  // Reached only after a successful load; an exception leaves both XMLSize and Output as they
  // were.
  FXMLSize = reader.XMLSize;
  SetOutput(output);
}

// Turns every exception into a null result, so a caller cannot tell a failed load from one that
// gave no element. Output is fetched before the loader is deleted.
TElement* LoadElementFile(const std::string& fileName) {
  TLoad* loader = TLoad::CreateAll(fileName);
  TElement* output = nullptr;
  try {
    loader->DoIt();
    output = loader->GetOutput();
  } catch (...) {
    output = nullptr;
  }
  delete loader;
  return output;
}

void RegisterStoreToolsClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSave::StaticClass());
  RegisterElementClass(&TLoad::StaticClass());
}

} // namespace kuv
