// XML documents in the element tree: a file element with the XML declaration and one node per
// XML element with its attributes and text.
#pragma once

#include "model/elements.h"

#include <string>

namespace kuv {

class TStringListElement;

// An XML file as read: Name is the file it came from, Header its XML
// declaration; its node children are the document's elements, the first
// one being the root element.
class TXML_FileElement : public TOwnerEntity {
  KUV_CLASS(TXML_FileElement)
public:
  const std::string& GetHeader() const { return FHeader; }
  void SetHeader(const std::string& v) { FHeader = v; }

private:
  std::string FHeader;
};

// One XML element: Name is the element's name, the children its child
// elements in document order. The attribute list is made on first read and
// held by the node outside its children (freed with it); its items are the
// attributes (item name = attribute name), kept apart from the list's own
// properties.
class TXML_NodeElement : public TOwnerEntity {
  KUV_CLASS(TXML_NodeElement)
public:
  ~TXML_NodeElement() override;

  TStringListElement* GetAttributes();
  bool GetNoAttributes() const;
  // True frees the list.
  void SetNoAttributes(bool v);
  std::string GetNextAttribute() const { return std::string(); }
  // "name=value": split at the first "=", both parts trimmed; a value in
  // double quotes or apostrophes is unquoted (doubled quotes made single);
  // a text without "=" appends the trimmed text as a name with no value.
  void SetNextAttribute(const std::string& v);
  const std::string& GetText() const { return FText; }
  void SetText(const std::string& v) { FText = v; }

private:
  TStringListElement* FAttributes = nullptr;
  std::string FText;
};

void RegisterXMLDocumentClasses();

} // namespace kuv
