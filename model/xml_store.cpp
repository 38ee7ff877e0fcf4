// The XML element store: element trees as indented XML-like text, written and read back.
#include "model/xml_store.h"

#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/property_access.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/code_pages.h"
#include "platform/file_io.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "platform/utf8.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

namespace kuv {

namespace {

// --- text --------------------------------------------------------------------------------------

const std::unordered_map<char32_t, char>& ansiBytes() {
  static const std::unordered_map<char32_t, char> bytes = [] {
    std::unordered_map<char32_t, char> m;
    for (int b = 0x80; b < 0x100; ++b)
      m.emplace(CodePageCharacter(static_cast<unsigned char>(b), TCodePage::Windows1250),
                static_cast<char>(b));
    return m;
  }();
  return bytes;
}

// UTF-8 text as escaped Windows-1250 bytes (see the header).
std::string escapeText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  char previous = 0; // the last byte written
  auto reference = [&](char32_t c) {
    out += "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
    previous = ';';
  };
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = Utf8Next(utf8, i);
    const char* named = nullptr;
    switch (c) {
    case '&':
      named = "&amp;";
      break;
    case '"':
      named = "&quot;";
      break;
    case '\'':
      named = "&apos;";
      break;
    case '<':
      named = "&lt;";
      break;
    case '>':
      named = "&gt;";
      break;
    default:
      break;
    }
    if (named) {
      out += named;
      previous = ';';
    } else if (c < 0x20 || c == 0x7F || (c == ' ' && previous == ' ')) {
      reference(c); // the reader folds runs of white space into one character
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      previous = static_cast<char>(c);
    } else if (auto it = ansiBytes().find(c); it != ansiBytes().end()) {
      out += it->second;
      previous = it->second;
    } else {
      reference(c);
    }
  }
  return out;
}

// Bytes of the file as UTF-8 with the character references resolved.
std::string unescapeText(std::string_view bytes) {
  std::string text =
      IsAscii(bytes) ? std::string(bytes) : CodePageToUtf8(bytes, TCodePage::Windows1250);
  if (text.find('&') == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '&') {
      out += text[i++];
      continue;
    }
    size_t semi = text.find(';', i);
    if (semi == std::string::npos || semi - i > 12) {
      out += text[i++];
      continue;
    }
    std::string_view entity(text.data() + i + 1, semi - i - 1);
    char32_t c = 0;
    bool known = true;
    if (entity == "amp")
      c = '&';
    else if (entity == "quot")
      c = '"';
    else if (entity == "apos")
      c = '\'';
    else if (entity == "lt")
      c = '<';
    else if (entity == "gt")
      c = '>';
    else if (entity.size() > 1 && entity[0] == '#') {
      bool hex = entity[1] == 'x' || entity[1] == 'X';
      std::string_view digits = entity.substr(hex ? 2 : 1);
      uint32_t value = 0;
      auto [end, error] =
          std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
      known = !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
      c = value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF) ? kReplacementCharacter
                                                                   : char32_t(value);
    } else {
      known = false;
    }
    if (!known) {
      out += text[i++];
      continue;
    }
    Utf8Append(out, c);
    i = semi + 1;
  }
  return out;
}

std::string plainBytes(std::string_view utf8) {
  return IsAscii(utf8) ? std::string(utf8) : Utf8ToCodePage(utf8, TCodePage::Windows1250);
}

// Floats in their shortest form that reads back as the same double.
std::string floatText(double v) {
  if (!std::isfinite(v)) return FloatToStrGeneral(v);
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  std::string text(buffer, result.ptr);
  for (char& ch : text)
    if (ch == '.') ch = RegionalSettings().DecimalSeparator;
  return text;
}

// A property that a file may set: read and written, stored, and of a kind
// whose value travels as text.
bool isDataProperty(const TPropInfo& info) {
  return info.HasGetter() && info.HasSetter() && info.IsStoredByClass() && info.Kind != tkMethod &&
         info.Kind != tkWString && info.Kind != tkUnknown;
}

std::string unitText(uint32_t unit) {
  std::string text;
  Utf8Append(text, unit >= 0xD800 && unit <= 0xDFFF ? kReplacementCharacter : char32_t(unit));
  return text;
}

// --- writing -------------------------------------------------------------------------------------

class TXmlSaving {
public:
  TXmlSaving(TByteSink& sink, TStoreReport& report, const TXmlStoreWriter& options)
      : S(sink), R(report), O(options) {}

  void Run(TElement* root) {
    auto* entity = As<TEntity>(root);
    int64_t total = entity ? entity->GetWholeCount() : 500;
    if (total > 500) {
      R.StartProgress("Ukládání modelu do souboru " + O.FileName + " -celkem " +
                          std::to_string(total) + " Elementů",
                      total);
      FInProgress = true;
    }
    element(root, 1);
    if (!O.NoGandalf) {
      TYouShallNotPass marker;
      element(&marker, 1);
      marker.SetID(-1);
    }
    flush();
    if (FInProgress) R.EndProgress();
  }

  void EndProgress() {
    if (FInProgress) R.EndProgress();
    FInProgress = false;
  }

  TElement* Current = nullptr;

private:
  bool isWritten(const TElement* e) const {
    int32_t id = e->GetID();
    return id >= 0 && static_cast<size_t>(id) < FWritten.size() && FWritten[id] == e;
  }
  void line(int level, std::string_view text) {
    FBuffer.append(static_cast<size_t>(level) + 1, ' ');
    FBuffer += text;
    FBuffer += "\r\n";
    if (FBuffer.size() >= 65536) flush();
  }
  void flush() {
    S.Append(FBuffer.data(), FBuffer.size());
    FBuffer.clear();
  }
  void propertyFailed(TElement* e, const std::string& name) {
    UI().ShowMessage("CHYBA při ukládání property do \"" + O.FileName +
                     "\"\r\nActualElement.ID = " + std::to_string(e->GetID()) +
                     "\r\nProperta: " + name);
  }

  void element(TElement* e, int level) {
    if (isWritten(e)) {
      line(level, "<?SHORTCUT " + std::to_string(e->GetID()) + " ?>");
      return;
    }
    auto index = static_cast<int32_t>(FWritten.size());
    e->SetID(index);
    FWritten.push_back(e);
    if ((index + 1) % 100 == 0) {
      if (FInProgress) R.Progress(index + 1);
      R.PumpMessages();
    }
    TElement* outer = Current;
    Current = e;
    auto* unknown = As<TUnknownClassEntity>(e);
    const TClass* cls = e->ClassType();
    std::string tag;
    if (unknown && unknown->StoredClass) {
      tag = unknown->StoredClass->Name;
    } else {
      tag = cls->Name();
      if (!GetRegisteredClass(tag)) {
        R.Text(tag + " - Unknown class !");
        RegisterElementClass(cls);
      }
    }
    std::string start = "<" + plainBytes(tag) + " ID=\"" + std::to_string(index) + "\"";
    std::string name = e->GetName();
    if (name != e->ClassName()) start += " NAME='" + escapeText(name) + "'";
    line(level, start);
    for (int i = 2; i < cls->PropCount(); ++i) {
      const TPropInfo& info = cls->Prop(i);
      if (!isDataProperty(info)) continue;
      try {
        if (!info.IsStored(e)) continue;
        if (info.Kind == tkClass) {
          TElement* target = nullptr;
          try {
            target = As<TElement>(info.GetObj(e));
          } catch (...) {
            continue; // an unreadable reference is skipped
          }
          if (target) reference(info.Name, target, level);
          continue;
        }
        std::string text;
        if (info.Kind == tkFloat) {
          text = floatText(info.GetFloat(e));
        } else if (info.Kind == tkString || info.Kind == tkLString || info.Kind == tkUString) {
          text = info.GetStr(e);
        } else {
          (void)info.GetOrd(e); // raises where the getter fails
          text = GetPropStringByInfo(e, &info);
        }
        line(level, "  " + info.Name + "=\"" + escapeText(text) + "\"");
      } catch (const std::exception&) {
        propertyFailed(e, info.Name);
      }
    }
    if (unknown && unknown->StoredClass) keptValues(*unknown, level);
    auto* entity = As<TEntity>(e);
    line(level, entity ? ">" : "/>");
    if (entity) {
      for (int i = 0; i < entity->Count(); ++i)
        if (TElement* child = entity->At(i)) element(child, level + 1);
      line(level, "</" + plainBytes(tag) + ">");
    }
    Current = outer;
  }

  void reference(const std::string& property, TElement* target, int level) {
    line(level, "  <!-- Element property " + property + " -->");
    line(level, "  " + property + "=");
    element(target, level + 3);
  }

  void keptValues(const TUnknownClassEntity& e, int level) {
    const TStoredClass& stored = *e.StoredClass;
    for (const TStoredValue& v : e.StoredValues) {
      if (v.Position < 0 || static_cast<size_t>(v.Position) >= stored.Properties.size()) continue;
      const std::string& name = stored.Properties[static_cast<size_t>(v.Position)].first;
      std::string text;
      switch (v.Kind) {
      case tkInteger:
      case tkEnumeration:
      case tkSet:
        text = std::to_string(v.Ordinal);
        break;
      case tkChar:
      case tkWChar:
        text = unitText(static_cast<uint32_t>(v.Ordinal));
        break;
      case tkFloat:
        text = floatText(v.Float);
        break;
      case tkClass:
        if (TElement* target = TUnknownClassEntity::ElementOf(v)) reference(name, target, level);
        continue;
      default:
        text = v.Text;
        break;
      }
      line(level, "  " + plainBytes(name) + "=\"" + escapeText(text) + "\"");
    }
  }

  TByteSink& S;
  TStoreReport& R;
  const TXmlStoreWriter& O;
  std::string FBuffer;
  std::vector<TElement*> FWritten;
  bool FInProgress = false;
};

// --- reading -------------------------------------------------------------------------------------

bool isWhite(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class TXmlLoading {
public:
  TXmlLoading(std::string_view text, const std::string& fileName, TStoreReport& report,
              TXmlStoreReader& owner)
      : T(text), FFileName(fileName), R(report), O(owner) {}

  TElement* Run() {
    R.StartProgress("Načítání modelu ze souboru " + FFileName, static_cast<int64_t>(T.size()));
    R.PumpMessages();
    FLook = readRaw();
    while (!eof()) content(O.Input, 0);
    if (FElements.empty())
      throw EBadStream(FFileName + ", line " + std::to_string(FLine) + ": no element in the file");
    TElement* output = FElements[0];
    if (O.ContainerEntity) {
      for (size_t i = 0; i < FElements.size(); ++i) {
        O.ContainerEntity->AddElement(FElements[i]);
        FMarks[i] |= kLoadKept;
      }
    }
    FreeUnreachableElements(FElements, FMarks, output);
    return output;
  }

  // After a failure: nothing the load made is handed out.
  void FreeAll() {
    if (auto* input = As<TEntity>(O.Input))
      for (size_t i = 0; i < FElements.size(); ++i)
        if (FMarks[i] & kLoadKept) input->RemoveElement(FElements[i]);
    FreeElementsApart(FElements.data(), FElements.size());
    FElements.clear();
  }

private:
  bool eof() const { return FLook < 0; }
  std::string where() const { return "\r\nřádek č." + std::to_string(FLine); }

  int readRaw() {
    if (FPos >= T.size()) return -1;
    auto c = static_cast<unsigned char>(T[FPos++]);
    if (c == '\r') ++FLine;
    size_t reached = FPos / 102400 * 102400;
    if (reached > FLastGauge) {
      FLastGauge = reached;
      R.Progress(static_cast<int64_t>(reached));
      R.PumpMessages();
    }
    return c;
  }

  // The look-ahead character; a run of white space reads as its first character.
  int step() {
    int c = FLook;
    FLook = readRaw();
    if (isWhite(c))
      while (FLook >= 0 && isWhite(FLook)) FLook = readRaw();
    return c;
  }

  std::string token(std::string_view stops) {
    std::string t;
    while (!eof()) {
      int c = step();
      if (isWhite(c)) break;
      t += static_cast<char>(c);
      if (stops.find(static_cast<char>(c)) != std::string_view::npos) break;
    }
    return t;
  }

  void comment(const std::string& t) {
    size_t open = t.find("!--");
    if (open != std::string::npos && t.size() >= open + 6 && t.ends_with("-->")) return;
    std::string window;
    while (!eof()) {
      window += static_cast<char>(step());
      if (window.size() > 3) window.erase(0, 1);
      if (window == "-->") return;
    }
  }

  void declaration(const std::string& t) {
    if (t.find('>') != std::string::npos) return;
    while (!eof())
      if (token(">").find('>') != std::string::npos) return;
  }

  void content(TElement* parent, int depth) {
    for (;;) {
      std::string chars;
      while (!eof() && FLook != '<') chars += static_cast<char>(step());
      bool text = false;
      for (char c : chars)
        if (!isWhite(static_cast<unsigned char>(c))) text = true;
      if (text) addText(parent, chars);
      if (eof()) return;
      step(); // "<"
      std::string tag = token(">");
      if (tag.starts_with("!--"))
        comment(tag);
      else if (tag.starts_with("!"))
        declaration(tag);
      else if (tag.starts_with("?"))
        instruction(tag, parent, {});
      else if (tag.starts_with("/"))
        return;
      else
        startTag(tag, parent, {}, depth + 1);
    }
  }

  void addText(TElement* parent, const std::string& chars) {
    auto* entity = As<TEntity>(parent);
    if (!entity) return;
    auto* text = new TStringElement;
    text->SetName("TEXT");
    text->SetAsString(unescapeText(chars));
    append(text);
    attach(parent, {}, text, FElements.size() - 1);
  }

  void append(TElement* e) {
    FElements.push_back(e);
    FMarks.push_back(0);
  }

  TElement* create(const std::string& name) {
    for (const std::string& candidate : {name, "T" + name}) {
      const TClass* cls = GetRegisteredClass(candidate);
      if (!cls || !cls->IsElementClass()) continue;
      try {
        if (TObject* o = cls->CreateInstance()) return static_cast<TElement*>(o);
      } catch (...) {
      }
    }
    auto* list = new TStringListElement;
    list->SetName(unescapeText(name));
    return list;
  }

  void notApplied(TElement* e, const std::string& property) {
    R.Text(e->ClassName() + " property \"" + property + "\" is not a stored property, ignored (" +
           FFileName + ", line " + std::to_string(FLine) + ")");
  }

  // Makes e the value of the parent's property (with a property name) or a
  // child of the parent.
  void attach(TElement* parent, const std::string& property, TElement* e, size_t index) {
    if (!parent) return;
    if (!property.empty()) {
      const TClass* cls = parent->ClassType();
      int i = cls->PropIndex(property);
      if (i < 0) return;
      const TPropInfo& info = cls->Prop(i);
      if (!isDataProperty(info) || info.Kind != tkClass) {
        notApplied(parent, info.Name);
        return;
      }
      if (info.PropClass && !e->InheritsFrom(info.PropClass)) {
        R.Text("Loader Property Set Error: " + cls->Name() + " " + info.Name);
        return;
      }
      try {
        info.SetObj(parent, e);
        FMarks[index] |= kLoadReferenced;
      } catch (...) {
        R.Text("Loader Property Set Error: " + cls->Name() + " " + info.Name);
      }
      return;
    }
    auto* entity = As<TEntity>(parent);
    if (!entity) return;
    // Adding an element that is being read around this point would make an
    // entity contain itself.
    if (e == parent || std::find(FOpen.begin(), FOpen.end(), e) != FOpen.end()) {
      R.Text("Loader Error: " + FFileName + ", line " + std::to_string(FLine) +
             ": an element cannot contain itself");
      return;
    }
    entity->AddElement(e);
    FMarks[index] |= parent == O.Input ? kLoadKept : kLoadParented;
  }

  void startTag(const std::string& tag, TElement* parent, const std::string& property, int depth) {
    if (depth > kMaxXmlNesting)
      throw EBadStream(FFileName + ", line " + std::to_string(FLine) + ": tags nest deeper than " +
                       std::to_string(kMaxXmlNesting));
    bool closed = false, opened = false;
    std::string name = tag;
    if (size_t p = tag.find("/>"); p != std::string::npos) {
      closed = true;
      name = tag.substr(0, p);
    } else if (size_t q = tag.find('>'); q != std::string::npos) {
      opened = true;
      name = tag.substr(0, q);
    }
    TElement* e = create(name);
    append(e);
    attach(parent, property, e, FElements.size() - 1);
    while (!closed && !opened) {
      if (eof()) {
        UI().ShowMessage("CHYBA při načítání elementu \"" + unescapeText(name) +
                         "\", neočekávaný konec souboru" + where());
        break;
      }
      std::string t = token("=>");
      if (t.find("!--") != std::string::npos) {
        comment(t);
        continue;
      }
      if (size_t p = t.find("/>"); p != std::string::npos) {
        closed = true;
        t.resize(p);
      } else if (size_t q = t.find('>'); q != std::string::npos) {
        opened = true;
        t.resize(q);
      } else if (t.find('=') != std::string::npos) {
        attribute(t, e, depth);
        continue;
      }
      if (!t.empty()) attribute(t, e, depth);
    }
    if (opened) {
      FOpen.push_back(e);
      content(e, depth);
      FOpen.pop_back();
    }
  }

  void attribute(const std::string& t, TElement* e, int depth) {
    std::string name;
    if (size_t eq = t.find('='); eq != std::string::npos) {
      name = unescapeText(t.substr(0, eq));
    } else {
      name = unescapeText(t);
      token("="); // read and dropped
    }
    int quote = 0;
    while (!eof()) {
      int c = step();
      if (c == '"' || c == '\'' || c == '<') {
        quote = c;
        break;
      }
    }
    if (!quote) {
      UI().ShowMessage("CHYBA při načítání atributu \"" + name +
                       "\", nenalezen úvodní apostrof nebo uvozovka" + where());
      return;
    }
    if (quote == '<') {
      std::string tag = token(">");
      if (tag.starts_with("!--"))
        comment(tag);
      else if (tag.starts_with("!"))
        declaration(tag);
      else if (tag.starts_with("?"))
        instruction(tag, e, name);
      else
        startTag(tag, e, name, depth + 1);
      return;
    }
    std::string value;
    bool ended = false;
    while (!eof()) {
      int c = step();
      if (c == quote) {
        ended = true;
        break;
      }
      value += static_cast<char>(c);
    }
    if (!ended) {
      UI().ShowMessage("CHYBA při načítání atributu \"" + name + "\"" + where());
      return;
    }
    apply(e, name, unescapeText(value));
  }

  void apply(TElement* e, const std::string& name, const std::string& value) {
    if (AsciiSameText(name, "ID")) return; // the writer's own numbering
    const TClass* cls = e->ClassType();
    int i = cls->PropIndex(name);
    if (i >= 0) {
      const TPropInfo& info = cls->Prop(i);
      if (!isDataProperty(info) || info.Kind == tkClass) {
        notApplied(e, info.Name);
        return;
      }
      SetPropStringByInfo(e, &info, value);
      return;
    }
    if (auto* list = As<TStringListElement>(e)) list->AddNameString(name, value);
  }

  void instruction(const std::string& tag, TElement* parent, const std::string& property) {
    std::string t = tag;
    if (tag == "?SHORTCUT") {
      t = token(">");
      std::string number = t.substr(0, t.find('?'));
      int32_t index = -1;
      if (TryStrToInt32Text(number, index) && index >= 0 &&
          static_cast<size_t>(index) < FElements.size())
        attach(parent, property, FElements[static_cast<size_t>(index)], static_cast<size_t>(index));
      else
        UI().ShowMessage("SHORTCUT ERROR \r\n" + std::to_string(FLine));
    }
    while (t.find("?>") == std::string::npos && !eof()) t = token(">");
  }

  std::string_view T;
  std::string FFileName;
  TStoreReport& R;
  TXmlStoreReader& O;
  size_t FPos = 0;
  int FLook = -1;
  int FLine = 1;
  size_t FLastGauge = 0;
  std::vector<TElement*> FElements;
  std::vector<uint8_t> FMarks;
  std::vector<TElement*> FOpen;
};

TStoreReport& xmlDefaultReport() {
  static TStoreReport report;
  return report;
}

} // namespace

// --- TXmlStoreWriter -------------------------------------------------------------------------

TXmlStoreWriter::TXmlStoreWriter(TStoreReport* report)
    : FReport(report ? report : &xmlDefaultReport()) {}

bool TXmlStoreWriter::Write(TElement* root, TByteSink& sink) {
  if (!root) return true;
  TXmlSaving saving(sink, *FReport, *this);
  try {
    saving.Run(root);
    return true;
  } catch (const std::exception&) {
    saving.EndProgress();
    UI().ShowMessage("CHYBA při ukládání do \"" + FileName + "\"\r\n" +
                     (saving.Current ? std::to_string(saving.Current->GetID()) : std::string()));
    return false;
  }
}

bool TXmlStoreWriter::WriteFile(TElement* root, const std::string& fileName) {
  if (FileName.empty()) FileName = fileName;
  try {
    TFileSink file(fileName);
    if (!Write(root, file)) return false;
    file.Commit();
    return true;
  } catch (const EBadStream& e) {
    UI().ShowMessage("CHYBA při ukládání do \"" + fileName + "\"\r\n" + e.what());
    return false;
  }
}

// --- TXmlStoreReader -------------------------------------------------------------------------

TXmlStoreReader::TXmlStoreReader(TStoreReport* report)
    : FReport(report ? report : &xmlDefaultReport()) {}

TElement* TXmlStoreReader::LoadFile(const std::string& fileName) {
  if (fileName.empty()) throw EBadStreamName("Chybné jméno souboru : " + fileName + " !");
  std::string text;
  try {
    if (!ReadWholeFile(fileName, text)) throw EBadStream("Soubor " + fileName + " neexistuje!");
  } catch (const EBadStream&) {
    throw;
  } catch (const ENelpa& e) {
    throw EBadStream(e.what());
  }
  return Load(text, fileName);
}

TElement* TXmlStoreReader::Load(std::string_view text, const std::string& fileName) {
  XMLSize = static_cast<int64_t>(text.size());
  TXmlLoading loading(text, fileName, *FReport, *this);
  TElement* output = nullptr;
  try {
    output = loading.Run();
  } catch (...) {
    loading.FreeAll();
    FReport->EndProgress();
    throw;
  }
  FReport->EndProgress();
  return output;
}

} // namespace kuv
