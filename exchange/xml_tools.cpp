// The XML reader and writer tools.
#include "exchange/xml_tools.h"

#include "exchange/dtd_model.h"
#include "exchange/xml_documents.h"
#include "exchange/xml_tokenizer.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/code_pages.h"
#include "platform/file_io.h"
#include "platform/in_out_error.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "platform/utf8.h"

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

namespace kuv {

namespace {

// Progress is reported (and pending messages handled) once per this many bytes.
constexpr size_t kProgressStep = 64 * 1024;

bool hasNonBlank(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return !TXMLByteReader::IsBlank(c); });
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Whether the XML declaration names UTF-8 as its encoding.
bool declaresUtf8(std::string_view header) {
  const std::string upper = AsciiUpperCase(header);
  size_t at = upper.find("ENCODING");
  if (at == std::string::npos) return false;
  // Either kind of quote may open the value, and the same kind has to close it; a declaration with
  // a quote missing counts as not UTF-8.
  at = upper.find_first_of("\"'", at);
  if (at == std::string::npos) return false;
  const size_t end = upper.find(upper[at], at + 1);
  if (end == std::string::npos) return false;
  const std::string value = upper.substr(at + 1, end - at - 1);
  return value == "UTF-8" || value == "UTF8";
}

// UTF-8 text as Windows-1250 bytes; a character the page lacks becomes a numeric reference.
std::string toWindows1250(std::string_view text) {
  // Built once, on the first call, by decoding all 256 byte values; emplace keeps the lowest byte
  // if two give the same character.
  static const std::unordered_map<char32_t, char> table = [] {
    std::unordered_map<char32_t, char> t;
    for (int b = 0; b < 256; ++b)
      t.emplace(CodePageCharacter(static_cast<unsigned char>(b), TCodePage::cpWindows),
                static_cast<char>(b));
    return t;
  }();
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char32_t cp = Utf8Next(text, i);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    // A Greek alpha, code 945, is not in the page and is written as "&#945;". The result must not
    // be escaped again afterwards, or that "&" would be turned into "&amp;".
    auto it = table.find(cp);
    if (it != table.end())
      out += it->second;
    else
      out += "&#" + std::to_string(static_cast<uint32_t>(cp)) + ";";
  }
  return out;
}

} // namespace

// --- TXMLTool -----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TXMLTool, TTool, "t_XML") {
  using T = TXMLTool;
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  b.String<&T::GetComment, &T::SetComment>("Comment");
}

std::string TXMLTool::StrToXML(const std::string& Value) { return EscapeXMLText(Value); }

std::string TXMLTool::XMLToStr(const std::string& Value) { return ResolveXMLReferences(Value); }

std::string TXMLTool::NumberToPropertyName(int32_t number) {
  return number == 0 ? "FileName" : "Comment";
}

// --- TXMLLoader ---------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TXMLLoader, TXMLTool, "t_XML") {
  using T = TXMLLoader;
  b.Integer<&T::GetXMLSize, nullptr>("XMLSize");
}

void TXMLLoader::ProcessElement(TElement*) {}
// Returning null here makes readElement collect the attributes in a temporary list and hand that
// to ProcessElement; a descendant that returns an element builds a tree instead.
TElement* TXMLLoader::CreateSubElement(const std::string&, TElement*) { return nullptr; }
void TXMLLoader::SetElementText(TElement*, const std::string&) {}
void TXMLLoader::SetXMLHeader(const std::string&) {}

// Fits the temporary lists of readElement; for an element of another class the attribute is
// dropped.
void TXMLLoader::AddParam(TElement* aElement, const std::string& aName, const std::string& aParam) {
  if (auto* list = As<TStringListElement>(aElement)) list->AddNameString(aName, aParam);
}

void TXMLLoader::CreateOutput() {
  auto* output = new TOwnerEntity;
  output->SetName("XML");
  SetOutput(output);
}

std::string TXMLLoader::decode(std::string_view bytes) const {
  // Without a sign of UTF-8 the bytes are taken as Windows-1250. The flag can still change while
  // the declaration is read, so bytes are decoded piece by piece and not all at once.
  if (!FUtf8) return CodePageToUtf8(bytes, TCodePage::cpWindows);
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) Utf8Append(out, Utf8Next(bytes, i));
  return out;
}

// Counts the error for the summary at the end of DoIt and posts it to the protocol. The message
// goes through the world's main tool when there is one, otherwise through this tool.
void TXMLLoader::reportError(const std::string& text) {
  ++FErrorCount;
  TWorld* world = World();
  TTechnology* main = world ? world->GetMainTool() : nullptr;
  (main ? static_cast<TElement*>(main) : this)->PostTextMsg(tm_AddToProtocol, text, main);
}

// Takes the data from a text input if there is one, otherwise from the file, settles the encoding
// as far as the first bytes tell, and lets readAll build the output. Errors in the XML are counted
// and reading goes on; only a file that cannot be read raises here.
void TXMLLoader::DoIt() {
  TXMLTool::DoIt();
  FErrorCount = 0;
  FUtf8 = false;
  std::string data;
  if (auto* text = As<TStringElement>(GetInput())) {
    data = text->GetAsString();
    // Text held by an element is already UTF-8, whatever encoding its XML declaration names.
    FUtf8 = true;
  } else if (!ReadWholeFile(ResolvePath(FFileName), data)) {
    throw EInOutError(2, "Soubor nenalezen: " + FFileName);
  }
  size_t bom = 0;
  // The byte order mark is looked at before parsing. UTF-16 has to be converted first, because the
  // tokenizer looks for single bytes such as "<". Without a mark the flag keeps its value, and the
  // declaration may still set it.
  switch (DetectBom(data, &bom)) {
  case TTextEncoding::Utf8:
    data.erase(0, bom);
    FUtf8 = true;
    break;
  case TTextEncoding::Utf16LE:
  case TTextEncoding::Utf16BE:
    data = DecodeTextFileBytes(data);
    FUtf8 = true;
    break;
  case TTextEncoding::Ansi:
    break;
  }
  // The size is kept in 32 bits, so larger data are shown as the largest int32_t; parsing still
  // covers all of data.
  FXMLSize = static_cast<int32_t>(
      std::min<size_t>(data.size(), static_cast<size_t>(std::numeric_limits<int32_t>::max())));
  if (data.size() > 256) {
    StartProgress("xml", 0, FXMLSize);
    SetProgressText(FFileName);
  }
  // Made only after the data have been obtained, so a missing file raises before a new output is
  // set. The reader below only refers to data, which therefore has to outlive it.
  CreateOutput();
  TXMLByteReader reader(data);
  try {
    readAll(reader);
  } catch (...) {
    // The progress display is closed on this way out too, then the exception goes on to the
    // caller.
    EndProgress();
    throw;
  }
  EndProgress();
  if (FErrorCount > 0)
    UI().ShowMessage("Při načítání souboru " + FFileName + " nastalo chyb: " +
                     std::to_string(FErrorCount) + " (podrobnosti v protokolu)");
}

namespace {

// The token may already hold the whole comment, as in "!--x-->", and then nothing more is read.
// For "!--" alone, or "!--a>" cut at its first ">", the rest is skipped up to "-->". The search
// starts after the opening mark, so its own dashes do not count as the end.
void skipComment(TXMLByteReader& reader, std::string_view token) {
  const size_t at = token.find("!--");
  if (at != std::string_view::npos && token.find("-->", at + 3) != std::string_view::npos) return;
  std::string ignored;
  reader.ReadUntil("-->", ignored);
}

} // namespace

// Each round takes the text up to the next "<", gives it to the innermost open element and then
// handles one tag by its first characters. The stacks open and openNames grow and shrink together,
// and their first entry, the output, is not popped. Tokens shorten blanks, so parts that must stay
// exact are read with ReadUntil.
void TXMLLoader::readAll(TXMLByteReader& reader) {
  // The open elements, innermost last; the first is the output. An entry
  // may be nil (the children of an element handed to ProcessElement).
  std::vector<TElementRef<TElement>> open;
  std::vector<std::string> openNames;
  open.emplace_back(GetOutput());
  openNames.emplace_back();
  size_t nextReport = kProgressStep;
  std::string bytes;
  while (true) {
    TElement* current = open.back().Get();
    const bool found = reader.ReadUntil("<", bytes);
    // Decoding comes before the references are resolved: a reference yields UTF-8, which would be
    // garbled if it were then decoded as Windows-1250. Runs of blanks between tags are not passed
    // on.
    if (current && hasNonBlank(bytes)) SetElementText(current, XMLToStr(decode(bytes)));
    if (reader.Position() >= nextReport) {
      nextReport = reader.Position() + kProgressStep;
      SetProgress(static_cast<int32_t>(std::min<size_t>(reader.Position(), FXMLSize)));
      ProcessMessages();
    }
    // Tested only here so that text after the last tag is still delivered.
    if (!found) break;
    // The place and line are kept so that a CDATA section can be read again from its first byte.
    // ReadToken may have stopped at a blank inside it and shortened the run; going back 8 bytes
    // past the start skips "![CDATA[", and restoring the line avoids counting line feeds twice.
    const size_t tagStart = reader.Position();
    const int32_t tagLine = reader.Line();
    std::string tag = reader.ReadToken(">");
    if (startsWith(tag, "!--")) {
      skipComment(reader, tag);
    } else if (startsWith(tag, "![CDATA[")) {
      // The section's bytes exactly as they stand, up to its "]]>".
      reader.SetPosition(tagStart + 8, tagLine);
      std::string text;
      reader.ReadUntil("]]>", text);
      // No references are resolved here, since "&" has no special meaning inside a CDATA section.
      if (current) SetElementText(current, decode(text));
    } else if (startsWith(tag, "!")) {
      while (tag.find('>') == std::string::npos && !reader.AtEnd()) tag = reader.ReadToken(">");
    } else if (startsWith(tag, "?")) {
      // "?xml-stylesheet" begins the same way but has "-" at index 4, so it is skipped like other
      // processing instructions.
      const bool declaration =
          startsWith(tag, "?xml") && (tag.size() == 4 || tag[4] == '?' || tag[4] == '>');
      // The header is put together again from tokens, so each run of blanks in it becomes one.
      std::string header = "<?xml";
      while (tag.find('>') == std::string::npos && !reader.AtEnd()) {
        tag = reader.ReadToken(">");
        header += " " + tag;
      }
      if (declaration) {
        // Set before the header is decoded, and so in force for everything after it. The
        // declaration can only switch UTF-8 on; it does not undo what the byte order mark said.
        if (!As<TStringElement>(GetInput()) && declaresUtf8(header)) FUtf8 = true;
        SetXMLHeader(decode(header));
      }
    } else if (startsWith(tag, "/")) {
      // An end tag closes the innermost open element, whatever its name.
      if (open.size() > 1) {
        open.pop_back();
        openNames.pop_back();
      }
    } else if (!tag.empty() && tag[0] != '>') {
      TElementRef<TElement> opened;
      bool isOpen = false;
      readElement(reader, tag, current, opened, isOpen);
      if (isOpen) {
        // Pushed even when opened is null, so that the matching end tag removes this entry and not
        // that of an outer element.
        open.push_back(opened);
        // The tag token may still carry its end, as in "a>", which is cut off. The names serve
        // only the message about an element left open.
        openNames.push_back(decode(tag.substr(0, tag.find_first_of("/>"))));
      }
    }
  }
  if (open.size() > 1)
    reportError("CHYBA při načítání souboru " + FFileName + ": soubor končí uvnitř elementu \"" +
                openNames.back() + "\"\r\nřádek č." + std::to_string(reader.Line()));
}

// Creates the element for a start tag whose first token is already read, then takes its attributes
// up to ">" or "/>". On return, open tells whether an end tag is to follow, and opened is the
// element for the children, or null when there is none to hold them.
void TXMLLoader::readElement(TXMLByteReader& reader, const std::string& tag, TElement* parent,
                             TElementRef<TElement>& opened, bool& open) {
  bool empty = false;
  open = false;
  std::string name = tag;
  // Tested before ">", which is also found in "/>". With <a/> or <a> the whole tag is in this
  // token and the attribute loop does not run.
  if (size_t at = tag.find("/>"); at != std::string::npos) {
    empty = true;
    name = tag.substr(0, at);
  } else if (size_t gt = tag.find('>'); gt != std::string::npos) {
    open = true;
    name = tag.substr(0, gt);
  }
  const std::string elementName = decode(name);
  TElement* element = CreateSubElement(elementName, parent);
  bool temporary = false;
  if (!element) {
    auto* list = new TStringListElement;
    list->SetName(elementName);
    element = list;
    temporary = true;
  } else if (auto* entity = As<TEntity>(parent)) {
    // Joined to the parent before the attributes are read, so AddParam already sees the element in
    // its place. Whether it was taken in is checked at the end through NoOwners.
    entity->AddElement(element);
  }
  while (!empty && !open && !reader.AtEnd()) {
    // Stopping at "=" leaves the reader in front of the value. readAttribute then takes the quoted
    // part whole, so a ">" inside the quotes does not end the tag.
    const std::string token = reader.ReadToken("=>");
    std::string kept;
    if (token.find("!--") != std::string::npos) {
      skipComment(reader, token);
      continue;
    }
    if (size_t at = token.find("/>"); at != std::string::npos) {
      empty = true;
      kept = token.substr(0, at);
    } else if (size_t gt = token.find('>'); gt != std::string::npos) {
      open = true;
      kept = token.substr(0, gt);
      if (kept == "?") kept.clear();
    } else if (token.find('=') != std::string::npos) {
      readAttribute(reader, element, token);
      continue;
    } else {
      // A name with a blank before its "=", as in a = "1", arrives alone; readAttribute then reads
      // the "=" itself. A blank before the name gives an empty token, which is ignored below.
      kept = token;
    }
    if (!kept.empty()) readAttribute(reader, element, kept);
  }
  if (!empty && !open)
    reportError("CHYBA při načítání souboru " + FFileName + ": soubor končí uvnitř značky \"" +
                elementName + "\"\r\nřádek č." + std::to_string(reader.Line()));
  // ProcessElement runs once the attributes are complete but before the children and text are
  // read. The list is destroyed right after, so an override must not keep the pointer.
  if (temporary) {
    ProcessElement(element);
    DestroyElement(element);
    opened = nullptr;
  } else if (element->NoOwners()) {
    // Nothing took it in: it cannot hold children either.
    DestroyElement(element);
    opened = nullptr;
  } else {
    opened = element;
  }
}

// Accepts the name with or without its "=", moves on to the opening quote and passes the value to
// AddParam. When a quote is missing, the error is reported and the attribute dropped; the search
// has by then used up the rest of the data.
void TXMLLoader::readAttribute(TXMLByteReader& reader, TElement* element, std::string token) {
  std::string name;
  if (size_t eq = token.find('='); eq != std::string::npos) {
    name = token.substr(0, eq);
  } else {
    name = token;
    reader.ReadToken("=");
  }
  name = decode(name);
  char quote = 0;
  while (!reader.AtEnd()) {
    const char c = reader.NextChar();
    if (c == '"' || c == '\'' || c == '<') {
      quote = c;
      break;
    }
  }
  if (!quote) {
    reportError("CHYBA při načítání atributu \"" + name +
                "\", nenalezen úvodní apostrof nebo uvozovka\r\nřádek č." +
                std::to_string(reader.Line()) + " (" + FFileName + ")");
    return;
  }
  std::string value;
  // Read as raw bytes, so blanks and line breaks inside the value stay as written, and the other
  // kind of quote may occur in it.
  if (!reader.ReadUntil(std::string(1, quote), value)) {
    reportError("CHYBA při načítání atributu \"" + name + "\"\r\nřádek č." +
                std::to_string(reader.Line()) + " (" + FFileName + ")");
    return;
  }
  // Decoded first and resolved second, for the same reason as the text in readAll.
  AddParam(element, name, XMLToStr(decode(value)));
}

// --- TXMLLoad -----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TXMLLoad, TXMLLoader, "t_XML") {}

void TXMLLoad::CreateOutput() {
  // The index belongs to a node of the previous load; a new node could get the same address and be
  // taken for it.
  FParamNode = nullptr;
  FParamIndex.clear();
  auto* file = new TXML_FileElement;
  file->SetName(FFileName);
  SetOutput(file);
}

// Gives each XML element a node, so the temporary lists of readElement are not used here; joining
// the node to its parent is left to readElement.
TElement* TXMLLoad::CreateSubElement(const std::string& aName, TElement*) {
  auto* node = new TXML_NodeElement;
  node->SetName(aName);
  return node;
}

// A later run of text in the same node replaces the earlier one: for <a>x<b/>y</a> the text of a
// ends as "y".
void TXMLLoad::SetElementText(TElement* aElement, const std::string& aText) {
  if (auto* node = As<TXML_NodeElement>(aElement)) node->SetText(aText);
}

void TXMLLoad::SetXMLHeader(const std::string& aHeader) {
  if (auto* file = As<TXML_FileElement>(GetOutput())) file->SetHeader(aHeader);
}

// Adds an attribute or, when the name is there already in any case, replaces its value: a="1"
// A="2" leaves one item named a with the value 2. An index of the current node's names spares a
// walk through the list for each attribute.
void TXMLLoad::AddParam(TElement* aElement, const std::string& aName, const std::string& aParam) {
  auto* node = As<TXML_NodeElement>(aElement);
  if (!node) return;
  const bool marked =
      AsciiSameText(aName, "ID") || AsciiSameText(aName, "VALUE") || AsciiSameText(aName, "NAME");
  // The three names are stored with "@" in front, such as "@ID", to keep them apart from the
  // list's own properties; startTag takes the mark off again when saving.
  const std::string name = marked ? "@" + aName : aName;
  TStringListElement* list = node->GetAttributes();
  // A different size means that the list was changed in some other way, so the stored positions
  // can no longer be relied on.
  if (node != FParamNode || FParamIndex.size() != static_cast<size_t>(list->Count())) {
    FParamNode = node;
    FParamIndex.clear();
    for (int i = 0; i < list->Count(); ++i)
      FParamIndex.emplace(AsciiUpperCase(list->At(i)->GetName()), i);
  }
  // Items are set directly, so an attribute never reaches a property of the list.
  auto [at, added] = FParamIndex.emplace(AsciiUpperCase(name), list->Count());
  if (!added) {
    if (auto* item = As<TStringElement>(list->At(at->second))) item->SetAsString(aParam);
    return;
  }
  // The index already holds the count from before this call as the new item's position, so exactly
  // one item has to be appended here.
  list->AddNameString(name, aParam);
}

// --- TXMLSaver ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TXMLSaver, TXMLTool, "t_XML") {
  using T = TXMLSaver;
  b.String<&T::GetRootElement, &T::SetRootElement>("RootElement");
  b.Object<TDTDModel, &T::GetDTD, &T::SetDTD>("DTD");
  b.String<&T::GetLevelSpaceString, &T::SetLevelSpaceString>("LevelSpaceString");
  b.Boolean<&T::GetXSD, &T::SetXSD>("XSD");
}

// Makes an empty model on first use, so callers need not test the result for null.
TDTDModel* TXMLSaver::GetDTD() {
  if (!FDTD.Get()) SetDTD(new TDTDModel);
  return FDTD.Get();
}

void TXMLSaver::SetDTD(TDTDModel* v) { ExchangeFieldElement(FDTD, v); }

// Turns a list separated by commas into the indent of one level. An item with "#" gives the
// character of that code, and other items give one blank per character, whatever they are: "#9,**"
// is a tab and two blanks. Blanks around an item are trimmed and do not count.
void TXMLSaver::SetLevelSpaceString(const std::string& v) {
  FLevelSpaceString = v;
  FLevelSpace.clear();
  size_t start = 0;
  while (start <= v.size()) {
    size_t comma = v.find(',', start);
    if (comma == std::string::npos) comma = v.size();
    const std::string item = TrimSpaces(std::string_view(v).substr(start, comma - start));
    if (!item.empty() && item[0] == '#') {
      // At most eight digits are accepted, so the code fits into 32 bits.
      bool ok = item.size() > 1 && item.size() < 10;
      uint32_t code = 0;
      for (size_t i = 1; ok && i < item.size(); ++i) {
        ok = item[i] >= '0' && item[i] <= '9';
        code = code * 10 + static_cast<uint32_t>(item[i] - '0');
      }
      // Only the low byte is used: "#300" gives character 44.
      Utf8Append(FLevelSpace, ok ? (code & 0xFFu) : 20u);
    } else {
      FLevelSpace.append(Utf8Length(item), ' ');
    }
    start = comma + 1;
  }
}

std::string TXMLSaver::GetLevelSpace() const {
  std::string out;
  // Deeper levels keep the indent of the limit, which bounds the line length; a negative level
  // gives no indent.
  const int32_t levels = std::min(FLevel, MaxIndentLevels);
  out.reserve(FLevelSpace.size() * static_cast<size_t>(std::max(levels, 0)));
  for (int32_t i = 0; i < levels; ++i) out += FLevelSpace;
  return out;
}

// The fixed order of a save, with the header and root steps open to descendants. The text is
// gathered in FOutput and reaches the disk only in Finish, so an exception before that leaves the
// file as it was.
void TXMLSaver::DoIt() {
  TXMLTool::DoIt();
  Start();
  SaveHeader();
  SaveRootElement();
  Finish();
}

void TXMLSaver::Start() {
  FOutput.clear();
  FOpen = true;
  FLevel = 0;
}

void TXMLSaver::Finish() {
  // A second Finish, or one without Start, must not overwrite the file with an empty text.
  if (!FOpen) return;
  FOpen = false;
  WriteWholeFile(ResolvePath(FFileName), FOutput);
  FOutput.clear();
}

// The one place where text gets its target encoding, so FOutput holds finished bytes. FUtf8 has to
// be settled before the first write, or the two encodings would be mixed.
void TXMLSaver::WriteToXML(const std::string& aText) {
  FOutput += FUtf8 ? aText : toWindows1250(aText);
}

void TXMLSaver::WriteLnToXML(const std::string& aText) { WriteToXML(aText + "\r\n"); }

void TXMLSaver::SaveHeader() { WriteLnToXML("<?xml version=\"1.0\" encoding=\"Windows-1250\" ?>"); }

void TXMLSaver::SaveRootElement() { WriteLnToXML("<" + FRootElement + "/>"); }

// Writes the start tag with the attribute values escaped. The level rises only for an element that
// is not empty, and SaveDTDElementEND lowers it by the same test, so the empty state must not
// change between the two calls.
void TXMLSaver::SaveDTDElementSTART(TDTDModelElement* Value) {
  if (!Value) return;
  std::string line = GetLevelSpace() + "<" + Value->GetName();
  if (!Value->GetNoAttributes()) {
    Txs_Attributes* list = Value->GetAttributes();
    for (int i = 0; i < list->Count(); ++i)
      if (auto* a = As<Txs_Attribute>(list->At(i)))
        line += " " + a->GetName() + "=\"" + StrToXML(a->GetValue()) + "\"";
  }
  if (Value->GetEmpty()) {
    line += "/>";
  } else {
    line += ">";
    IncLevel();
  }
  WriteLnToXML(line);
}

void TXMLSaver::SaveDTDElementEND(TDTDModelElement* Value) {
  if (!Value || Value->GetEmpty()) return;
  // Lowered before the line is built, so that the end tag lines up with its start tag.
  DecLevel();
  WriteLnToXML(GetLevelSpace() + "</" + Value->GetName() + ">");
}

void TXMLSaver::SaveActualDTDElementSTART() {
  TDTDModelElement* actual = GetDTD()->GetActualElement();
  if (!actual) {
    SetError(2);
    return;
  }
  SaveDTDElementSTART(actual);
}

void TXMLSaver::SaveActualDTDElementEND() {
  if (TDTDModelElement* actual = GetDTD()->GetActualElement()) SaveDTDElementEND(actual);
}

// --- TXMLSave -----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TXMLSave, TXMLSaver, "t_XML") {}

// Both checks come before any writing, so a wrong input or an empty name leaves the disk
// untouched. The encoding is taken from the stored header, which is written out again, so the
// bytes agree with what it declares.
void TXMLSave::DoIt() {
  auto* file = As<TXML_FileElement>(GetInput());
  if (!file) {
    UI().ShowMessage("xml input is not valid XML element!");
    return;
  }
  if (FFileName.empty()) {
    UI().ShowMessage("xml FileName err!: \"" + FFileName + "\"");
    return;
  }
  FUtf8 = declaresUtf8(file->GetHeader());
  TXMLSaver::DoIt();
}

void TXMLSave::SaveHeader() {
  auto* file = As<TXML_FileElement>(GetInput());
  WriteLnToXML(file ? file->GetHeader() : std::string());
}

void TXMLSave::SaveRootElement() {
  // Starting at -1 leaves the root and its direct children without indent; the next level down is
  // the first to be moved in. The line below sets two blanks per level and so replaces an indent
  // set earlier.
  FLevel = -1;
  SetLevelSpaceString("**");
  auto* file = As<TXML_FileElement>(GetInput());
  if (!file) return;
  for (int i = 0; i < file->Count(); ++i)
    if (auto* node = As<TXML_NodeElement>(file->At(i))) {
      SaveXMLELement(node);
      // Only the first node is written, because an XML document has one root element.
      return;
    }
}

namespace {

// The start tag of a node with its attributes, without its closing ">" or "/>".
std::string startTag(TXMLTool& tool, TXML_NodeElement* node) {
  std::string line = "<" + node->GetName();
  // Asked first because GetAttributes would make an empty list for a node that has none.
  if (!node->GetNoAttributes()) {
    TStringListElement* list = node->GetAttributes();
    for (int i = 0; i < list->Count(); ++i) {
      std::string name = list->GetNameAtIndex(i);
      // Removes the mark that TXMLLoad::AddParam put before ID, VALUE and NAME.
      if (!name.empty() && name[0] == '@') name.erase(0, 1);
      line += " " + name + "=\"" + tool.StrToXML(list->GetString(i)) + "\"";
    }
  }
  return line;
}

} // namespace

// Writes a node and all below it in document order. The stack on the heap takes the place of
// recursion, so deep nesting does not use up the call stack.
void TXMLSave::SaveXMLELement(TXML_NodeElement* aELement) {
  if (!aELement) return;
  // The open nodes with the index of the next child to look at; no recursion.
  struct TFrame {
    TXML_NodeElement* Node;
    int Next;
  };
  std::vector<TFrame> stack;
  auto writeNode = [&](TXML_NodeElement* node) {
    std::string line = GetLevelSpace() + startTag(*this, node);
    const std::string& text = node->GetText();
    // A node without children takes one line, <a/> or <a>text</a>, and is not pushed, so the level
    // stays as it is.
    if (node->Count() == 0) {
      line += text.empty() ? "/>" : ">" + StrToXML(text) + "</" + node->GetName() + ">";
      WriteLnToXML(line);
      return;
    }
    // With children, the text goes right after the start tag, ahead of all of them.
    WriteLnToXML(line + ">" + StrToXML(text));
    IncLevel();
    stack.push_back({node, 0});
  };
  writeNode(aELement);
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    TXML_NodeElement* child = nullptr;
    // Children of other classes are passed over. The index is kept in the frame, so the search
    // goes on from there after a child has been finished.
    while (!child && frame.Next < frame.Node->Count())
      child = As<TXML_NodeElement>(frame.Node->At(frame.Next++));
    if (child) {
      // This may push a frame and move the vector's storage, which leaves the reference frame
      // dangling; going straight to the next round fetches it anew.
      writeNode(child);
      continue;
    }
    // Copied out because pop_back ends the life of the frame.
    TXML_NodeElement* node = frame.Node;
    stack.pop_back();
    DecLevel();
    WriteLnToXML(GetLevelSpace() + "</" + node->GetName() + ">");
  }
}

// Registers the document classes along with the tools, since TXMLLoad creates them and TXMLSave
// reads them. Further calls do nothing.
void RegisterXMLToolClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterXMLDocumentClasses();
  RegisterElementClass(&TXMLLoader::StaticClass());
  RegisterElementClass(&TXMLLoad::StaticClass());
  RegisterElementClass(&TXMLSaver::StaticClass());
  RegisterElementClass(&TXMLSave::StaticClass());
}

} // namespace kuv
