// The XML element store: element trees as indented XML-like text, written and read back.
#include "model/xml_store.h"

#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/loading_scope.h"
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

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace kuv {

namespace {

// --- text --------------------------------------------------------------------------------------

const std::unordered_map<char32_t, char>& ansiBytes() {
  static const std::unordered_map<char32_t, char> bytes = [] {
    std::unordered_map<char32_t, char> m;
    for (int b = 0x80; b < 0x100; ++b)
      m.emplace(CodePageCharacter(static_cast<unsigned char>(b), TCodePage::cpWindows),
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
      IsAscii(bytes) ? std::string(bytes) : CodePageToUtf8(bytes, TCodePage::cpWindows);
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
  return IsAscii(utf8) ? std::string(utf8) : Utf8ToCodePage(utf8, TCodePage::cpWindows);
}

// --- floats --------------------------------------------------------------------------------------

constexpr uint64_t kSignBit = uint64_t{1} << 63;
constexpr uint64_t kFractionBits = (uint64_t{1} << 52) - 1;
constexpr uint64_t kQuietNaN = uint64_t{1} << 51; // the fraction of the plain NaN

// Floats in their shortest form that reads back as the same double; the
// values without a number as "INF", "-INF", "NAN" and "-NAN", a NaN with any
// other payload as "NAN(0x...)" with its fraction bits. Every double comes
// back bit for bit, as from the binary store.
std::string floatText(double v) {
  uint64_t bits = std::bit_cast<uint64_t>(v);
  if (std::isnan(v)) {
    std::string text = (bits & kSignBit) ? "-NAN" : "NAN";
    uint64_t fraction = bits & kFractionBits;
    if (fraction != kQuietNaN) {
      char hex[32];
      auto result = std::to_chars(hex, hex + sizeof hex, fraction, 16);
      text += "(0x" + std::string(hex, result.ptr) + ")";
    }
    return text;
  }
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
  std::string text(buffer, result.ptr);
  for (char& ch : text)
    if (ch == '.') ch = RegionalSettings().DecimalSeparator;
  return text;
}

// The value of a float text without a number ("INF", "-NAN(0x1)" ... in any
// letter case), or nothing for any other text.
std::optional<double> specialFloat(std::string_view text) {
  uint64_t sign = 0;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    if (text[0] == '-') sign = kSignBit;
    text.remove_prefix(1);
  }
  if (AsciiSameText(text, "INF")) return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52));
  if (text.size() < 3 || !AsciiSameText(text.substr(0, 3), "NAN")) return std::nullopt;
  uint64_t fraction = kQuietNaN;
  std::string_view rest = text.substr(3);
  if (!rest.empty()) {
    if (rest.size() < 5 || rest.back() != ')' || !AsciiSameText(rest.substr(0, 3), "(0x"))
      return std::nullopt;
    std::string_view digits = rest.substr(3, rest.size() - 4);
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fraction, 16);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
      return std::nullopt;
    fraction &= kFractionBits;
    if (fraction == 0) fraction = kQuietNaN;
  }
  return std::bit_cast<double>(sign | (uint64_t{0x7FF} << 52) | fraction);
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

// Lines are indented by the walk level up to this level; deeper lines are
// indented as this one, so that a deep tree does not grow with the square
// of its depth (the reader ignores the indentation).
constexpr int kMaxIndentLevel = 32;

// Writes the tree with a stack of its own: one frame per element being
// written, whatever the depth.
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
    write(root, 1);
    if (!O.NoGandalf) {
      TYouShallNotPass marker;
      write(&marker, 1);
      marker.SetID(-1);
    }
    flush();
    if (FInProgress) R.EndProgress();
  }

  void EndProgress() {
    if (FInProgress) R.EndProgress();
    FInProgress = false;
  }

  // The element being written.
  TElement* Current() const { return FStack.empty() ? nullptr : FStack.back().element; }

private:
  enum class TPhase : uint8_t { Start, Properties, KeptValues, Children };
  struct TFrame {
    TElement* element;
    int level;
    TPhase phase;
    int next; // the property, kept value or child to go on with
  };

  bool isWritten(const TElement* e) const {
    int32_t id = e->GetID();
    return id >= 0 && static_cast<size_t>(id) < FWritten.size() && FWritten[id] == e;
  }
  void line(int level, std::string_view text) {
    FBuffer.append(static_cast<size_t>(std::min(level, kMaxIndentLevel)) + 1, ' ');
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
  static const TStoredClass* storedClass(TElement* e) {
    auto* unknown = As<TUnknownClassEntity>(e);
    return unknown ? unknown->StoredClass.get() : nullptr;
  }
  // The tag of the element: its class, or the stored class of an element of
  // an unknown class.
  static std::string tagOf(TElement* e) {
    const TStoredClass* stored = storedClass(e);
    return plainBytes(stored ? stored->Name : e->ClassType()->Name());
  }

  // Writes the element and everything below it.
  void write(TElement* root, int level) {
    FStack.push_back({root, level, TPhase::Start, 0});
    while (!FStack.empty()) {
      switch (FStack.back().phase) {
      case TPhase::Start:
        start();
        break;
      case TPhase::Properties:
        properties();
        break;
      case TPhase::KeptValues:
        keptValues();
        break;
      case TPhase::Children:
        children();
        break;
      }
    }
  }

  // The start line, or the SHORTCUT line of an element written before.
  void start() {
    TFrame& f = FStack.back();
    TElement* e = f.element;
    if (isWritten(e)) {
      line(f.level, "<?SHORTCUT " + std::to_string(e->GetID()) + " ?>");
      FStack.pop_back();
      return;
    }
    auto index = static_cast<int32_t>(FWritten.size());
    e->SetID(index);
    FWritten.push_back(e);
    if ((index + 1) % 100 == 0) {
      if (FInProgress) R.Progress(index + 1);
      R.PumpMessages();
    }
    if (!storedClass(e)) {
      const TClass* cls = e->ClassType();
      if (!GetRegisteredClass(cls->Name())) {
        R.Text(cls->Name() + " - Unknown class !");
        RegisterElementClass(cls);
      }
    }
    std::string text = "<" + tagOf(e) + " ID=\"" + std::to_string(index) + "\"";
    std::string name = e->GetName();
    if (name != e->ClassName()) text += " NAME='" + escapeText(name) + "'";
    line(f.level, text);
    f.phase = TPhase::Properties;
    f.next = 2; // ID and Name are in the start line
  }

  // The property lines from f.next on; an element-valued property hands
  // over to the frame of its element.
  void properties() {
    TFrame& f = FStack.back();
    TElement* e = f.element;
    const TClass* cls = e->ClassType();
    while (f.next < cls->PropCount()) {
      const TPropInfo& info = cls->Prop(f.next++);
      if (!isDataProperty(info)) continue;
      TElement* target = nullptr;
      try {
        if (!info.IsStored(e)) continue;
        if (info.Kind == tkClass) {
          try {
            target = As<TElement>(info.GetObj(e));
          } catch (...) {
            continue; // an unreadable reference is skipped
          }
          if (!target) continue;
        } else {
          std::string text;
          if (info.Kind == tkFloat) {
            text = floatText(info.GetFloat(e));
          } else if (info.Kind == tkString || info.Kind == tkLString || info.Kind == tkUString) {
            text = info.GetStr(e);
          } else {
            (void)info.GetOrd(e); // raises where the getter fails
            text = GetPropStringByInfo(e, &info);
          }
          line(f.level, "  " + info.Name + "=\"" + escapeText(text) + "\"");
          continue;
        }
      } catch (const std::exception&) {
        propertyFailed(e, info.Name);
        continue;
      }
      reference(info.Name, target, f.level);
      return;
    }
    f.phase = storedClass(e) ? TPhase::KeptValues : TPhase::Children;
    f.next = 0;
    if (f.phase == TPhase::Children) endOfStart();
  }

  // The values an element of an unknown class keeps, from f.next on.
  void keptValues() {
    TFrame& f = FStack.back();
    auto* unknown = static_cast<TUnknownClassEntity*>(f.element);
    const TStoredClass& stored = *unknown->StoredClass;
    while (f.next < static_cast<int>(unknown->StoredValues.size())) {
      const TStoredValue& v = unknown->StoredValues[static_cast<size_t>(f.next++)];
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
        if (TElement* target = TUnknownClassEntity::ElementOf(v)) {
          reference(plainBytes(name), target, f.level);
          return;
        }
        continue;
      default:
        text = v.Text;
        break;
      }
      line(f.level, "  " + plainBytes(name) + "=\"" + escapeText(text) + "\"");
    }
    f.phase = TPhase::Children;
    f.next = 0;
    endOfStart();
  }

  // Ends the start: ">" for an entity, whose children follow, else "/>".
  void endOfStart() {
    TFrame& f = FStack.back();
    if (As<TEntity>(f.element)) {
      line(f.level, ">");
      return;
    }
    line(f.level, "/>");
    FStack.pop_back();
  }

  // The children from f.next on, then the end line.
  void children() {
    TFrame& f = FStack.back();
    auto* entity = static_cast<TEntity*>(f.element);
    while (f.next < entity->Count()) {
      if (TElement* child = entity->At(f.next++)) {
        int level = f.level + 1;
        FStack.push_back({child, level, TPhase::Start, 0});
        return;
      }
    }
    line(f.level, "</" + tagOf(entity) + ">");
    FStack.pop_back();
  }

  // The lines before an element-valued property and the element itself,
  // three levels deeper.
  void reference(const std::string& property, TElement* target, int level) {
    line(level, "  <!-- Element property " + property + " -->");
    line(level, "  " + property + "=");
    FStack.push_back({target, level + 3, TPhase::Start, 0});
  }

  TByteSink& S;
  TStoreReport& R;
  const TXmlStoreWriter& O;
  std::string FBuffer;
  std::vector<TElement*> FWritten;
  std::vector<TFrame> FStack;
  bool FInProgress = false;
};

// --- reading -------------------------------------------------------------------------------------

bool isWhite(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads the text with a stack of its own: one frame per element whose start
// tag or content is being read, whatever the depth.
class TXmlLoading {
public:
  TXmlLoading(std::string_view text, const std::string& fileName, TStoreReport& report,
              TXmlStoreReader& owner)
      : T(text), FFileName(fileName), R(report), O(owner) {}

  TElement* Run() {
    R.StartProgress("Načítání modelu ze souboru " + FFileName, static_cast<int64_t>(T.size()));
    R.PumpMessages();
    FLook = readRaw();
    parse();
    if (FElements.empty())
      throw EBadStream(FFileName + ", line " + std::to_string(FLine) + ": no element in the file");
    TElement* output = FElements[0];
    if (TEntity* container = O.ContainerEntity) {
      // An entity other than a scratch list becomes an owner of what it
      // holds: an element without owner list that has an entity already
      // would be freed by both.
      bool owning = !container->Is<TQuickEntity>();
      for (size_t i = 0; i < FElements.size(); ++i) {
        if (owning && (FMarks[i] & (kLoadParented | kLoadKept)) &&
            FElements[i]->GetOwnersCount() == 0)
          continue;
        container->AddElement(FElements[i]);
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
  // One element being read: its start tag (until closed or opened) or its
  // content. The bottom frame is the content of the top level, for Input.
  struct TFrame {
    int64_t index; // in FElements, -1 for the top level
    size_t tagAt;  // where the tag's name begins in the text
    int line;      // the line of its start tag
    bool content;
    bool closed;
    bool opened;
  };
  static constexpr int64_t kTop = -1;

  bool eof() const { return FLook < 0; }
  std::string where() const { return "\r\nřádek č." + std::to_string(FLine); }
  std::string at() const { return FFileName + ", line " + std::to_string(FLine); }
  TElement* elementOf(const TFrame& f) const {
    return f.index == kTop ? O.Input : FElements[static_cast<size_t>(f.index)];
  }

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

  // The file ended while the frame's element is open: the load fails.
  [[noreturn]] void incomplete(const TFrame& f) {
    size_t end = f.tagAt;
    while (end < T.size() && !isWhite(static_cast<unsigned char>(T[end])) && T[end] != '>' &&
           T[end] != '/' && T[end] != '=')
      ++end;
    std::string tag = unescapeText(T.substr(f.tagAt, end - f.tagAt));
    throw EBadStream(at() + ": the file ends inside element " + tag + " (line " +
                     std::to_string(f.line) + ")");
  }

  void parse() {
    FStack.push_back({kTop, 0, 0, true, false, false});
    for (;;) {
      TFrame& f = FStack.back();
      if (f.content) {
        if (!content(f)) return;
      } else if (f.closed) {
        FStack.pop_back();
      } else if (f.opened) {
        f.content = true;
      } else {
        startTag(f);
      }
    }
  }

  // Reads content of the frame's element up to and including the next tag;
  // false at the end of the top level.
  bool content(TFrame& f) {
    TElement* parent = elementOf(f);
    int64_t parentIndex = f.index;
    std::string chars;
    while (!eof() && FLook != '<') chars += static_cast<char>(step());
    bool text = false;
    for (char c : chars)
      if (!isWhite(static_cast<unsigned char>(c))) text = true;
    if (text) addText(parent, parentIndex, chars);
    if (eof()) {
      if (parentIndex != kTop) incomplete(f);
      return false;
    }
    step(); // "<"
    if (FLook == '/') {
      token(">");
      if (parentIndex != kTop) FStack.pop_back(); // the content ends; the name is not checked
    } else {
      tag(parentIndex, nullptr);
    }
    return true;
  }

  // Reads the tag after a "<" and does what it says: a comment, a
  // declaration, a processing instruction or a start tag, the last two for
  // the parent's property when there is one.
  void tag(int64_t parentIndex, const std::string* property) {
    size_t tagAt = FPos - 1;
    int line = FLine;
    std::string t = token(">");
    if (t.starts_with("!--"))
      comment(t);
    else if (t.starts_with("!"))
      declaration(t);
    else if (t.starts_with("?"))
      instruction(t, parentIndex, property);
    else
      beginElement(t, tagAt, line, parentIndex, property);
  }

  // Reads one more piece of the frame's start tag: an attribute, a comment,
  // or its end.
  void startTag(TFrame& f) {
    if (eof()) incomplete(f);
    int64_t index = f.index;
    std::string t = token("=>");
    if (t.find("!--") != std::string::npos) {
      comment(t);
      return;
    }
    if (size_t p = t.find("/>"); p != std::string::npos) {
      f.closed = true;
      t.resize(p);
    } else if (size_t q = t.find('>'); q != std::string::npos) {
      f.opened = true;
      t.resize(q);
    } else if (t.find('=') != std::string::npos) {
      attribute(t, index);
      return;
    }
    if (!t.empty()) attribute(t, index);
  }

  void addText(TElement* parent, int64_t parentIndex, const std::string& chars) {
    if (!As<TEntity>(parent)) return;
    auto* text = new TStringElement;
    text->SetName("TEXT");
    text->SetAsString(unescapeText(chars));
    append(text);
    attachChild(parentIndex, FElements.size() - 1);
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

  // Creates the element of a start tag and gives it to its parent (as a
  // child, or as the value of the property when there is one); its frame
  // reads the rest of the tag.
  void beginElement(const std::string& tag, size_t tagAt, int line, int64_t parentIndex,
                    const std::string* property) {
    bool closed = false, opened = false;
    std::string name = tag;
    if (size_t p = tag.find("/>"); p != std::string::npos) {
      closed = true;
      name = tag.substr(0, p);
    } else if (size_t q = tag.find('>'); q != std::string::npos) {
      opened = true;
      name = tag.substr(0, q);
    }
    append(create(name));
    size_t index = FElements.size() - 1;
    if (property)
      attachProperty(parentIndex, *property, index);
    else
      attachChild(parentIndex, index);
    FStack.push_back({static_cast<int64_t>(index), tagAt, line, false, closed, opened});
  }

  void notApplied(TElement* e, const std::string& property) {
    R.Text(e->ClassName() + " property \"" + property + "\" is not a stored property, ignored (" +
           at() + ")");
  }

  void loaderError(const std::string& what) { R.Text("Loader Error: " + at() + ": " + what); }

  // Sets the element at index as the value of the parent's property.
  void attachProperty(int64_t parentIndex, const std::string& property, size_t index) {
    if (parentIndex == kTop) return;
    TElement* parent = FElements[static_cast<size_t>(parentIndex)];
    TElement* e = FElements[index];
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
    // A reference upwards is common and harmless, unless the setter adopts
    // the element as a child: that would make the parent its own descendant.
    bool upwards = e == parent || holds(e, parent);
    try {
      info.SetObj(parent, e);
      FMarks[index] |= kLoadReferenced;
    } catch (...) {
      R.Text("Loader Property Set Error: " + cls->Name() + " " + info.Name);
    }
    if (upwards && holds(parent, parent)) {
      if (auto* entity = As<TEntity>(parent))
        while (entity->IndexOf(e) >= 0) entity->RemoveElement(e);
      loaderError("an element cannot contain itself");
    }
  }

  // Adds the element at index to the parent's children, unless that would
  // give an element without owner list a second entity or make an element
  // its own descendant.
  void attachChild(int64_t parentIndex, size_t index) {
    TElement* parent = parentIndex == kTop ? O.Input : FElements[static_cast<size_t>(parentIndex)];
    auto* entity = As<TEntity>(parent);
    if (!entity) return;
    TElement* e = FElements[index];
    if ((FMarks[index] & (kLoadParented | kLoadKept)) && e->GetOwnersCount() == 0) {
      loaderError("element " + std::to_string(index) + " (" + e->ClassName() +
                  ") keeps no list of its owners and already has an entity");
      return;
    }
    if (e == parent || holds(e, parent)) {
      loaderError("an element cannot contain itself");
      return;
    }
    entity->AddElement(e);
    if (parentIndex == kTop) {
      FMarks[index] |= kLoadKept;
      return;
    }
    FMarks[index] |= kLoadParented;
  }

  // Whether the element lies below `top` through child lists (of whatever
  // making: a setter may have added children too). An element with no
  // children yet, as every element of a start tag, holds nothing.
  static bool holds(TElement* top, TElement* wanted) {
    auto* entity = As<TEntity>(top);
    if (!entity || entity->Count() == 0) return false;
    std::vector<TEntity*> work{entity};
    std::unordered_set<TElement*> seen{top};
    while (!work.empty()) {
      TEntity* e = work.back();
      work.pop_back();
      for (TElement* child : e->Elements()) {
        if (child == wanted) return true;
        if (!child || !seen.insert(child).second) continue;
        if (auto* sub = As<TEntity>(child); sub && sub->Count() > 0) work.push_back(sub);
      }
    }
    return false;
  }

  void attribute(const std::string& t, int64_t index) {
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
      tag(index, &name);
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
    apply(FElements[static_cast<size_t>(index)], name, unescapeText(value));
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
      if (info.Kind == tkFloat) {
        if (std::optional<double> special = specialFloat(value)) {
          info.SetFloat(e, *special);
          return;
        }
      }
      SetPropStringByInfo(e, &info, value);
      return;
    }
    if (auto* list = As<TStringListElement>(e)) list->AddNameString(name, value);
  }

  void instruction(const std::string& tag, int64_t parentIndex, const std::string* property) {
    std::string t = tag;
    if (tag == "?SHORTCUT") {
      t = token(">");
      std::string number = t.substr(0, t.find('?'));
      int32_t target = -1;
      if (TryStrToInt32Text(number, target) && target >= 0 &&
          static_cast<size_t>(target) < FElements.size()) {
        if (property)
          attachProperty(parentIndex, *property, static_cast<size_t>(target));
        else
          attachChild(parentIndex, static_cast<size_t>(target));
      } else {
        UI().ShowMessage("SHORTCUT ERROR \r\n" + std::to_string(FLine));
      }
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
  std::vector<TFrame> FStack;
  std::vector<TElement*> FElements;
  std::vector<uint8_t> FMarks;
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
    TElement* current = saving.Current();
    UI().ShowMessage("CHYBA při ukládání do \"" + FileName + "\"\r\n" +
                     (current ? std::to_string(current->GetID()) : std::string()));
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
  TLoadScope loading;
  XMLSize = static_cast<int64_t>(text.size());
  TXmlLoading load(text, fileName, *FReport, *this);
  TElement* output = nullptr;
  try {
    output = load.Run();
  } catch (...) {
    load.FreeAll();
    FReport->EndProgress();
    throw;
  }
  FReport->EndProgress();
  return output;
}

} // namespace kuv
