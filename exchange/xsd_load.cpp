// The XML schema loader.
#include "exchange/xsd_load.h"

#include "exchange/dtd_model.h"
#include "exchange/xml_documents.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/paths.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kuv {

namespace fs = std::filesystem;

namespace {

// The file's path with every link and "." or ".." resolved; empty when that fails.
std::string canonicalPath(const std::string& path) {
  // A relative path is first made absolute against the current directory. The weak form accepts a
  // path whose last parts do not exist, so a missing include still gets a path that can be
  // compared and reported.
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? std::string() : p.string();
}

// Whether path lies in folder or below it (both canonical).
bool insideFolder(const std::string& path, const std::string& folder) {
  // An empty folder means its path could not be resolved; nothing counts as inside it.
  if (folder.empty()) return false;
  // The closing slash keeps sibling folders apart: with folder "/s/xsd", the file "/s/xsd2/a.xsd"
  // would match the bare name but does not match "/s/xsd/".
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  return path.compare(0, prefix.size(), prefix) == 0;
}

std::string folderOf(const std::string& file) {
  // A bare name such as "main.xsd" has no parent path and gives ".", the current directory.
  const fs::path parent = fs::path(file).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// The value of the node's attribute of that name (without regard to case).
bool nodeAttribute(TXML_NodeElement* node, const char* name, std::string& value) {
  // On false, value keeps what it held before; it is written just when the attribute is found.
  if (node->GetNoAttributes()) return false;
  TStringElement* item = node->GetAttributes()->GetStringElementByName(name);
  if (!item) return false;
  value = item->GetAsString();
  return true;
}

int32_t toInt32(const std::string& text) {
  // Clamped before the narrowing, so 5000000000 becomes 2147483647 instead of wrapping to an
  // unrelated number.
  const int64_t v = StrToInt64Val(TrimSpaces(text));
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

KUV_IMPLEMENT_CLASS(TXSDLoad, TXMLTool, "t_XML") {
  using T = TXSDLoad;
  b.String<&T::GetRootElementName, &T::SetRootElementName>("RootElementName");
}

// Numbers 0 and 1 name properties of the base class, 2 the one added here; any other number gives
// an empty string.
std::string TXSDLoad::NumberToPropertyName(int32_t number) {
  switch (number) {
  case 0:
    return "FileName";
  case 1:
    return "Comment";
  case 2:
    return "RootElementName";
  default:
    return std::string();
  }
}

void TXSDLoad::reportError(const std::string& text) {
  ++FErrorCount;
  TWorld* world = World();
  // Without a world or a main tool the message is posted through the loader itself, and the error
  // is counted either way.
  TTechnology* main = world ? world->GetMainTool() : nullptr;
  (main ? static_cast<TElement*>(main) : this)->PostTextMsg(tm_AddToProtocol, text, main);
}

void TXSDLoad::DoIt() {
  TXMLTool::DoIt();
  FErrorCount = 0;
  // Paths left from an earlier run would make loadInclude skip those files as already read.
  FRead.clear();
  StartProgress(FComment, 0, 0);
  SetProgressText("xsd loading...");
  ProcessMessages();
  const std::string file = ResolvePath(FFileName);
  FxsdPath = IncludePathDelimiter(folderOf(file));
  // This folder is the limit for includes at every depth, so it must be set before ProcessXML
  // starts to follow them.
  FRootFolder = canonicalPath(folderOf(file));
  TXML_FileElement* schema = nullptr;
  try {
    schema = LoadXML(file);
  } catch (...) {
    EndProgress();
    throw;
  }
  // The first schema is entered too, so an include that leads back to it is not read a second
  // time.
  FRead.insert(canonicalPath(file));
  AddElement(schema);
  SetProgressText("xsd processing...");
  ProcessMessages();
  ProcessXML(schema);
  EndProgress();
  if (FErrorCount > 0)
    UI().ShowMessage("Při načítání schématu " + FFileName + " nastalo chyb: " +
                     std::to_string(FErrorCount) + " (podrobnosti v protokolu)");
}

TXML_FileElement* TXSDLoad::LoadXML(const std::string& aFileName) {
  auto* reader = new TXMLLoad;
  AddElement(reader);
  reader->SetFileName(aFileName);
  reader->SetComment(FComment);
  reader->SetNoProgress(true);
  TElement* output = nullptr;
  try {
    reader->DoIt();
    // The tree is taken from the reader before the reader is freed. It has no owner yet; the
    // callers add it to the loader's children.
    output = reader->GetOutput();
  } catch (...) {
    // After a failed read the partly built tree has no other holder, so it is destroyed here
    // before the error goes on.
    DestroyElement(reader->GetOutput());
    FreeElement(reader);
    throw;
  }
  FreeElement(reader);
  return As<TXML_FileElement>(output);
}

TXML_FileElement* TXSDLoad::loadInclude(const std::string& folder, const std::string& location,
                                        const std::string& includer) {
  const std::string where = "Schéma " + includer + ": vložené schéma \"" + location + "\"";
  if (location.find("://") != std::string::npos) {
    reportError(where + " se ze sítě nenačítá");
    return nullptr;
  }
  // The location is relative to the including file, not to the first schema. With the root "/s",
  // "../b.xsd" named from "/s/a/" becomes "/s/b.xsd" and passes, while "../../b.xsd" becomes
  // "/b.xsd" and is reported. A path that cannot be resolved is empty and is reported as outside
  // too.
  const std::string path = canonicalPath(ResolvePath(ExpandRelativePath(folder, location)));
  if (!insideFolder(path, FRootFolder)) {
    reportError(where + " leží mimo složku schématu");
    return nullptr;
  }
  // The path is entered before the file is looked for, so a missing file named by several includes
  // is reported once.
  if (!FRead.insert(path).second) return nullptr; // read already
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    reportError(where + " nenalezeno");
    return nullptr;
  }
  TXML_FileElement* doc = LoadXML(path);
  // The walk in ProcessXML keeps plain pointers into this tree, so the loader must hold it until
  // the walk ends.
  if (doc) AddElement(doc);
  return doc;
}

void TXSDLoad::ProcessXML(TXML_FileElement* aXL) {
  auto* model = new TDTDModel;
  // Set before the null check, so a null document still leaves an empty model as the Output.
  SetOutput(model);
  if (!aXL) return;
  // The nodes to walk, each with the element and attribute declarations
  // its parent left and the folder of its schema file; no recursion.
  struct TFrame {
    TElement* Node;
    // The element or complex type that nested declarations are added to; null at the top of each
    // schema file.
    TDTDModelElement* E;
    // The attribute or simple type that nested facets and types apply to; null when there is none.
    Txs_Attribute* A;
    std::string Folder;
    std::string File;
  };
  std::vector<TFrame> stack;
  stack.push_back(
      {aXL, nullptr, nullptr, IncludePathDelimiter(folderOf(aXL->GetName())), aXL->GetName()});
  while (!stack.empty()) {
    TFrame frame = std::move(stack.back());
    stack.pop_back();
    TDTDModelElement* E = frame.E;
    Txs_Attribute* A = frame.A;
    TXML_FileElement* included = nullptr;
    if (auto* node = As<TXML_NodeElement>(frame.Node)) {
      const std::string name = node->GetName();
      const size_t colon = name.find(':');
      // Any prefix will do: "xs:element" and "xsd:element" both give "element". A name without a
      // colon gives an empty string and declares nothing, but its children are still walked.
      const std::string local =
          colon == std::string::npos ? std::string() : TrimSpaces(name.substr(colon + 1));
      std::string value;
      if (local == "element") {
        std::string declared;
        const bool byRef = nodeAttribute(node, "ref", declared);
        // The tree reader stores NAME and VALUE attributes with a leading "@", hence "@name" here
        // and "@value" below, but plain "ref" and "type".
        if (byRef || nodeAttribute(node, "@name", declared)) {
          TDTDElements* all = model->GetDTDElements();
          // Declarations are shared by name across all the files, so a ref met before its
          // definition creates the entry that the definition later finds.
          TDTDModelElement* d = all->FindDeclarationOf(declared, &TDTDModelElement::StaticClass());
          if (!d) {
            d = new TDTDModelElement;
            d->SetName(declared);
            all->AddElement(d);
          }
          if (!E) {
            E = d;
          } else {
            E->GetDTDElements()->AddElement(d);
            // A nested definition becomes the parent of what lies inside it. A ref just adds the
            // child, and E stays with the enclosing declaration.
            if (!byRef) E = d;
          }
          if (nodeAttribute(node, "type", value)) d->Setxs_Type(model->GetComplexType(value));
        }
      } else if (local == "include") {
        if (nodeAttribute(node, "schemaLocation", value))
          included = loadInclude(frame.Folder, value, frame.File);
      } else if (local == "complexType") {
        // A named type collects its content itself; an unnamed one leaves E at the element around
        // it.
        if (nodeAttribute(node, "@name", value)) E = model->GetComplexType(value);
      } else if (local == "attribute") {
        if (nodeAttribute(node, "@name", value) && E) {
          A = E->GetAttributes()->AddAttribute(value, "");
          if (nodeAttribute(node, "type", value)) A->Setxs_AType(model->AddSimleType(value));
        } else {
          A = nullptr; // nothing to hold what it declares
        }
      } else if (local == "union") {
        if (A) {
          auto* u = new Txs_Union;
          A->Setxs_AType(u);
          // If A did not take the union, nobody owns it and it must be destroyed here; otherwise
          // the member types below go to the union.
          if (u->NoOwners())
            DestroyElement(u);
          else
            A = u;
        }
      } else if (local == "simpleType") {
        if (nodeAttribute(node, "@name", value)) {
          Txs_AttributeType* named = model->AddSimleType(value);
          // Under a union the named type is attached to it and A stays the union; elsewhere A
          // moves to the named type.
          if (As<Txs_Union>(A))
            A->Setxs_AType(named);
          else
            A = named;
        } else if (A) {
          auto* t = new Txs_AttributeType;
          t->SetName("simpleType");
          A->Setxs_AType(t);
          if (t->NoOwners())
            DestroyElement(t);
          else if (!As<Txs_Union>(A))
            A = t;
        }
      } else if (A && nodeAttribute(node, local == "restriction" ? "base" : "@value", value)) {
        // The restriction is requested just for the facets handled below, so other elements with a
        // value attribute leave A untouched.
        Txs_Restriction* r = nullptr;
        if (local == "restriction" || local == "enumeration" || local == "pattern" ||
            local == "length" || local == "minLength" || local == "maxLength" ||
            local == "minInclusive" || local == "maxInclusive")
          r = A->GetRestriction();
        if (!r) {
        } else if (local == "restriction") {
          r->Setbase(value);
        } else if (local == "enumeration") {
          r->AddEnumeration(value);
        } else if (local == "pattern") {
          r->SetPattern(value);
          r->SetUsePattern(true);
        } else if (local == "length") {
          // The flag beside the number tells a length of 0 from no length given.
          r->Set_Length(toInt32(value));
          r->SetUse_Length(true);
        } else if (local == "minLength") {
          r->SetminLength(toInt32(value));
          r->SetuseminLength(true);
        } else if (local == "maxLength") {
          r->SetmaxLength(toInt32(value));
          r->SetusemaxLength(true);
        } else if (local == "minInclusive") {
          // Bounds stay text, unlike the lengths, because a schema may bound decimals or dates as
          // well as integers.
          r->SetminInclusive(value);
          r->SetUseminInclusive(true);
        } else if (local == "maxInclusive") {
          r->SetmaxInclusive(value);
          r->SetUsemaxInclusive(true);
        }
      }
    }
    // Children are pushed last to first, so they are popped in document order, each subtree
    // finished before the next sibling. Each frame has its own E and A, so changes reach
    // descendants but not siblings.
    if (auto* entity = As<TEntity>(frame.Node))
      for (int i = entity->Count() - 1; i >= 0; --i)
        stack.push_back({entity->At(i), E, A, frame.Folder, frame.File});
    // Pushed last and so walked next, before the rest of the including file, with no enclosing
    // declaration carried over.
    if (included)
      stack.push_back({included, nullptr, nullptr,
                       IncludePathDelimiter(folderOf(included->GetName())), included->GetName()});
  }
  // The root is looked up after the walk because its declaration may come from any of the included
  // files.
  const std::string rootName = FRootElementName.empty() ? "DATAISLH" : FRootElementName;
  model->SetRootElement(model->GetDTDElements()->FindDeclaration(rootName));
}

void RegisterXSDLoadClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // The base class TXMLTool belongs to the XML tools, so they are registered first; repeated calls
  // return above.
  RegisterXMLToolClasses();
  RegisterElementClass(&TXSDLoad::StaticClass());
}

} // namespace kuv
