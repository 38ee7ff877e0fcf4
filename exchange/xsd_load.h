// The XML schema loader: an XSD file with the schemas it includes turned into a document model.
#pragma once

#include "exchange/xml_tools.h"

#include <set>
#include <string>

namespace kuv {

class TDTDModel;
class TXML_FileElement;

// Reads a schema and builds a new TDTDModel (its Output, the caller's to
// free). The schema documents read stay children of the loader. An include
// is resolved against the folder of the schema that names it, read once
// however often it is named (so a cycle of includes ends), and only when it
// lies inside the folder tree of the first schema: a location outside it or
// one naming a network resource is not read. Such an include, or one that
// is missing, goes to the protocol, and one message box sums them up.
class TXSDLoad : public TXMLTool {
  KUV_CLASS(TXSDLoad)
public:
  const std::string& GetRootElementName() const { return FRootElementName; }
  void SetRootElementName(const std::string& v) { FRootElementName = v; }
  const std::string& xsdPath() const { return FxsdPath; }
  std::string NumberToPropertyName(int32_t number) override;

  void DoIt() override;
  // Reads one schema file with the tree reader; file errors propagate.
  TXML_FileElement* LoadXML(const std::string& aFileName);
  void ProcessXML(TXML_FileElement* aXL);

  // The include problems of the last run.
  int32_t ErrorCount() const { return FErrorCount; }

private:
  // The schema document of an include, or nil (reported) when it is not to be read.
  TXML_FileElement* loadInclude(const std::string& folder, const std::string& location,
                                const std::string& includer);
  void reportError(const std::string& text);

  std::string FRootElementName, FxsdPath, FRootFolder;
  std::set<std::string> FRead; // the schema files read, canonical
  int32_t FErrorCount = 0;
};

void RegisterXSDLoadClasses();

} // namespace kuv
