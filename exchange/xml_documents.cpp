// XML documents in the element tree.
#include "exchange/xml_documents.h"

#include "model/class_registry.h"
#include "model/string_utils.h"
#include "model/typed_values.h"

namespace kuv {

// Publishes the properties of the XML file and node elements and manages a node's attribute list.
// The list is made on the first GetAttributes and lives until SetNoAttributes(true) or the
// destructor. SetNextAttribute is the way to add attributes as single "name=value" texts.
KUV_IMPLEMENT_CLASS(TXML_FileElement, TOwnerEntity, "e_XML") {
  using T = TXML_FileElement;
  b.String<&T::GetHeader, &T::SetHeader>("Header");
}

KUV_IMPLEMENT_CLASS(TXML_NodeElement, TOwnerEntity, "e_XML") {
  using T = TXML_NodeElement;
  // The null setter makes the property read-only; the list is changed in place.
  b.Object<TStringListElement, &T::GetAttributes, nullptr>("Attributes");
  b.Boolean<&T::GetNoAttributes, &T::SetNoAttributes>("NoAttributes");
  b.String<&T::GetNextAttribute, &T::SetNextAttribute>("NextAttribute");
  b.String<&T::GetText, &T::SetText>("Text");
}

TXML_NodeElement::~TXML_NodeElement() { SetNoAttributes(true); }

TStringListElement* TXML_NodeElement::GetAttributes() {
  if (!FAttributes) FAttributes = new TStringListElement;
  return FAttributes;
}

// Answers without making the list, so asking here first spares a node an empty one.
bool TXML_NodeElement::GetNoAttributes() const { return !FAttributes || FAttributes->Count() == 0; }

void TXML_NodeElement::SetNoAttributes(bool v) {
  if (!v || !FAttributes) return;
  TStringListElement* list = FAttributes;
  // Cleared before the list is destroyed, so the node does not hold a pointer to a dying element.
  FAttributes = nullptr;
  DestroyElement(list);
}

namespace {

// The text between the enclosing quote characters, doubled ones made single.
std::string dequote(const std::string& text) {
  // Needs a non-empty text, which the caller checks. The text "a""b"c gives a"b: the doubled quote
  // becomes one, and what follows the closing quote is dropped.
  const char q = text[0];
  std::string out;
  size_t i = 1;
  while (i < text.size()) {
    if (text[i] == q) {
      if (i + 1 < text.size() && text[i + 1] == q) {
        out += q;
        i += 2;
        continue;
      }
      break; // the closing quote
    }
    out += text[i++];
  }
  return out;
}

} // namespace

void TXML_NodeElement::SetNextAttribute(const std::string& v) {
  std::string name, value;
  SplitNameValue(v, name, value);
  if (!value.empty() && (value[0] == '"' || value[0] == '\'')) value = dequote(value);
  GetAttributes()->AddNameString(name, value);
}

void RegisterXMLDocumentClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TXML_FileElement::StaticClass());
  RegisterElementClass(&TXML_NodeElement::StaticClass());
}

} // namespace kuv
