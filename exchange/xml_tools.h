// The script tools that read XML files into the element tree and write them back: the tree
// reader and writer, the hook-driven reader and the model-driven writer.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kuv {

class TDTDModel;
class TDTDModelElement;
class TXMLByteReader;
class TXML_NodeElement;

// The base of the XML tools: the file, a comment and the escaping of texts.
class TXMLTool : public TTool {
  KUV_CLASS(TXMLTool)
public:
  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& v) { FFileName = v; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& v) { FComment = v; }

  // The five special characters as their predefined references.
  virtual std::string StrToXML(const std::string& Value);
  // The predefined and numeric references as their characters; any other
  // "&" stays as written.
  virtual std::string XMLToStr(const std::string& Value);
  virtual void Start() {}
  virtual void Finish() {}
  std::string NumberToPropertyName(int32_t number) override;

protected:
  std::string FFileName, FComment;
};

// A reader that hands each XML element to overridable hooks. It reads the
// file whole (or the text of a string Input), walks it without recursion,
// resolves the predefined and numeric references of texts and attribute
// values, decodes UTF-8 when the declaration (or a byte-order mark) says so
// and Windows-1250 otherwise, and never fetches anything the document names
// (no document type, no external entity). Attribute errors go to the
// protocol with file and line, and one message box sums them up at the end.
// The Output it makes is the caller's to free.
class TXMLLoader : public TXMLTool {
  KUV_CLASS(TXMLLoader)
public:
  int32_t GetXMLSize() const { return FXMLSize; }
  void DoIt() override;

  virtual void ProcessElement(TElement* aElement);
  virtual TElement* CreateSubElement(const std::string& aName, TElement* aElement);
  virtual void SetElementText(TElement* aElement, const std::string& aText);
  virtual void SetXMLHeader(const std::string& aHeader);
  virtual void AddParam(TElement* aElement, const std::string& aName, const std::string& aParam);
  virtual void CreateOutput();

  // The attribute errors of the last run.
  int32_t ErrorCount() const { return FErrorCount; }

protected:
  // Bytes of the data as text: UTF-8 checked, or Windows-1250.
  std::string decode(std::string_view bytes) const;
  void reportError(const std::string& text);
  void readAll(TXMLByteReader& reader);
  void readElement(TXMLByteReader& reader, const std::string& tag, TElement* parent,
                   TElementRef<TElement>& opened, bool& open);
  void readAttribute(TXMLByteReader& reader, TElement* element, std::string token);

  int32_t FXMLSize = 0;
  int32_t FErrorCount = 0;
  bool FUtf8 = false;
};

// The reader that builds a TXML_FileElement tree.
class TXMLLoad : public TXMLLoader {
  KUV_CLASS(TXMLLoad)
public:
  TElement* CreateSubElement(const std::string& aName, TElement* aElement) override;
  void SetElementText(TElement* aElement, const std::string& aText) override;
  void SetXMLHeader(const std::string& aHeader) override;
  // "ID", "VALUE" and "NAME" (any case) are kept as "@" and the name.
  void AddParam(TElement* aElement, const std::string& aName, const std::string& aParam) override;
  void CreateOutput() override;

private:
  // The attributes of the node read last, by upper-cased name: a repeated
  // one is found without a search.
  TXML_NodeElement* FParamNode = nullptr;
  std::unordered_map<std::string, int> FParamIndex;
};

// A writer of elements described by a document model. The text is gathered
// and written at Finish under a temporary name that then replaces the file,
// so a failed run leaves the old file as it was. Texts and attribute values
// are written escaped, in Windows-1250; a character that page lacks is
// written as a numeric reference.
class TXMLSaver : public TXMLTool {
  KUV_CLASS(TXMLSaver)
public:
  const std::string& GetRootElement() const { return FRootElement; }
  void SetRootElement(const std::string& v) { FRootElement = v; }
  TDTDModel* GetDTD();
  void SetDTD(TDTDModel* v);
  const std::string& GetLevelSpaceString() const { return FLevelSpaceString; }
  void SetLevelSpaceString(const std::string& v);
  bool GetXSD() const { return FXSD; }
  void SetXSD(bool v) { FXSD = v; }
  int32_t GetLevel() const { return FLevel; }
  void SetLevel(int32_t v) { FLevel = v; }

  void DoIt() override;
  void Start() override;
  void Finish() override;
  virtual void SaveHeader();
  virtual void SaveRootElement();
  virtual void SaveDTDElementSTART(TDTDModelElement* Value);
  virtual void SaveDTDElementEND(TDTDModelElement* Value);
  virtual void SaveActualDTDElementSTART();
  virtual void SaveActualDTDElementEND();

  void WriteToXML(const std::string& aText);
  void WriteLnToXML(const std::string& aText);
  // The unit repeated Level times; past MaxIndentLevels levels the
  // indentation stops growing, so a deep tree gives a file that grows with
  // its size, not with the square of its depth.
  std::string GetLevelSpace() const;
  static constexpr int32_t MaxIndentLevels = 256;
  void IncLevel() { ++FLevel; }
  void DecLevel() { --FLevel; }

protected:
  std::string FRootElement, FLevelSpaceString, FLevelSpace;
  TElementRef<TDTDModel> FDTD;
  bool FXSD = false;
  int32_t FLevel = 0;
  bool FUtf8 = false;  // the output is UTF-8 (else Windows-1250)
  bool FOpen = false;  // between Start and Finish
  std::string FOutput; // the bytes written so far
};

// The writer of a TXML_FileElement tree (the Input).
class TXMLSave : public TXMLSaver {
  KUV_CLASS(TXMLSave)
public:
  void DoIt() override;
  void SaveHeader() override;
  void SaveRootElement() override;
  virtual void SaveXMLELement(TXML_NodeElement* aELement);
};

void RegisterXMLToolClasses();

} // namespace kuv
