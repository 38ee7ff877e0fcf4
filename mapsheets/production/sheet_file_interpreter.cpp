// The sheet-file interpreter.
#include "mapsheets/production/sheet_file_interpreter.h"

#include "geometry/page_layout.h"
#include "mapsheets/production/text_dialogs.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "platform/code_pages.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/locale_text.h"
#include "platform/ui_service.h"

namespace kuv {

// Applies the lines of a text file to the desktop given as input. DoIt decodes the file and splits
// it into FLines, and InterpretLines runs them in order, reporting a failed line and going on with
// the next. A line sets a property of the desktop or of a named child, runs a tool, or opens the
// dialog for texts marked as questions. Later lines see what earlier ones changed, so their order
// matters.
KUV_IMPLEMENT_CLASS(TMSCInterpret, TTool, "MSCInterpret") {}

namespace {

// The first token of the text, trimmed, and the character that ended it
// ("(", ")", "." or ":"; 0 at the end) with its position.
std::string firstToken(const std::string& text, char& delimiter, size_t& at) {
  // Without a delimiter the position is npos, and substr then yields the whole text.
  at = text.find_first_of("().:");
  delimiter = at == std::string::npos ? 0 : text[at];
  return TrimSpaces(std::string_view(text).substr(0, at));
}

// A prefix is a word: a letter first, or "?" or "!"; so "12:30" and
// "1:10 000" keep their colons.
bool isPrefixWord(const std::string& token) {
  if (token == "?" || token == "!") return true;
  if (token.empty()) return false;
  // The unsigned cast matters where char is signed; bytes from 0x80 up count as letters, so words
  // may start with an accented one.
  const auto first = static_cast<unsigned char>(token[0]);
  return first >= 0x80 || (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
}

struct TPrefixes {
  bool Question = false, Expression = false, List = false;
};

// Removes the prefixes from the front of the value.
TPrefixes stripPrefixes(std::string& value) {
  TPrefixes found;
  // "?:!:LIST:abc" sets all three flags and leaves "abc", while "12:30" stops at once. Other words
  // before a colon are removed too, without setting a flag.
  for (;;) {
    char delimiter = 0;
    size_t at = 0;
    const std::string token = firstToken(value, delimiter, at);
    if (delimiter != ':' || !isPrefixWord(token)) return found;
    if (token == "?") found.Question = true;
    if (token == "!") found.Expression = true;
    if (AsciiSameText(token, "LIST")) found.List = true;
    value.erase(0, at + 1);
  }
}

// Letter case is ignored, accented letters included, and the first match wins.
TElement* childNamed(TEntity* entity, const std::string& name) {
  for (int i = 0; i < entity->Count(); ++i)
    if (TElement* child = entity->At(i);
        child && LocaleUpperCase(child->GetName()) == LocaleUpperCase(name))
      return child;
  return nullptr;
}

} // namespace

TMSCInterpret* TMSCInterpret::CreateAll(const std::string& aName) {
  auto* interpret = new TMSCInterpret;
  interpret->SetName(aName);
  return interpret;
}

TEntity* TMSCInterpret::GetEntity() const { return As<TEntity>(GetInput()); }

void TMSCInterpret::DoIt() {
  TEntity* desktop = GetEntity();
  if (!desktop) return;
  // Set before reading, so the desktop is the output even when the file cannot be read.
  SetOutput(desktop);
  try {
    std::string bytes;
    if (ReadWholeFile(GetName(), bytes)) {
      const std::string text = DecodeTextFileBytes(bytes);
      for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines are kept as well, so that an index in FLines still matches the line number
        // in the file.
        FLines.push_back(line);
        start = end + 1;
      }
      if (!FLines.empty()) InterpretLines();
    }
  } catch (const std::exception&) {
    // What escapes the lines' own reports ends the reading silently.
  }
  // Also reached after an exception, so a second run starts with no old lines.
  FLines.clear();
}

void TMSCInterpret::report(size_t lineNumber, const std::string& text) {
  UI().ShowMessage("Čtení souboru " + GetName() + "\rChyba na řádku " + std::to_string(lineNumber) +
                   ": " + text);
}

void TMSCInterpret::InterpretLines() {
  for (size_t n = 0; n < FLines.size(); ++n) {
    try {
      interpretLine(FLines[n]);
    } catch (const std::exception& e) {
      report(n + 1, e.what());
    }
  }
}

void TMSCInterpret::interpretLine(const std::string& line) {
  TEntity* desktop = GetEntity();
  std::string target, value;
  // A line that is no name and value pair is ignored unless it is the dialog command, in any
  // letter case.
  if (!SplitNameValue(line, target, value)) {
    if (AsciiUpperCase(TrimSpaces(line)) == "QUERYTEXTDLG") QueryTextDialog();
    return;
  }
  const TPrefixes prefixes = stripPrefixes(value);
  char delimiter = 0;
  size_t at = 0;
  const std::string token = firstToken(target, delimiter, at);
  TElement* element = nullptr;
  std::string property;
  // Only the first dot separates: "A.B.C" means property "B.C" of child "A".
  if (delimiter == '.') {
    element = childNamed(desktop, token);
    if (!element) throw ENelpa("neznámý objekt (" + token + ")");
    property = target.substr(at + 1);
  } else if (GetPropIndexByName(desktop, token) >= 0) {
    element = desktop;
    property = target;
  } else {
    // A token that is no property of the desktop is taken as a tool's class name, and the value is
    // evaluated to the element the tool runs on.
    TElement* input = desktop->ExecuteCommandLineToElement(value);
    if (!input) throw ENelpa("neznámý objekt (" + value + ")");
    if (!RunToolByClassName(token, input)) throw ENelpa("neznámá vlastnost (" + token + ")");
    return;
  }
  // The stripped mark is put back before the stored text, as QueryTextDialog finds its texts by a
  // leading "?:". List values do not get it.
  const std::string question = prefixes.Question ? "?:" : "";
  // LIST counts only together with "!"; without an expression the value is stored as plain text,
  // its quotes stripped.
  if (!prefixes.Expression) {
    SetPropStringByName(element, property, question + StripQuotes(value));
  } else if (prefixes.List) {
    auto* list = new TStringListElement;
    for (const std::string& item : desktop->ExecuteCommandLineToList(value)) list->AddString(item);
    SetPropObjectByName(element, property, list);
    // A property that keeps a copy (or none) leaves the list to us.
    if (list->NoOwners()) DestroyElement(list);
  } else {
    SetPropStringByName(element, property, question + desktop->ExecuteCommandLine(value));
  }
}

// Gathers the desktop's direct child texts marked with "?:" and shows them in one dialog; with
// none marked, no dialog opens.
void TMSCInterpret::QueryTextDialog() {
  TEntity* desktop = GetEntity();
  auto* asked = new TQuickEntity;
  for (int i = 0; i < desktop->Count(); ++i) {
    auto* text = As<TText>(desktop->At(i));
    if (!text) continue;
    char delimiter = 0;
    size_t at = 0;
    if (firstToken(text->FText, delimiter, at) != "?" || delimiter != ':') continue;
    // "?:Name" becomes "Name" before the dialog shows it, and a later call will not ask for this
    // text again.
    text->FText.erase(0, at + 1);
    asked->AddElement(text);
  }
  if (asked->Count() > 0) {
    auto* dialog = new TVarTextDialog;
    dialog->SetInput(asked);
    try {
      dialog->DoIt();
    } catch (...) {
      // The dialog goes first because the entity is its input.
      DestroyElement(dialog);
      asked->Clear();
      DestroyElement(asked);
      throw;
    }
    DestroyElement(dialog);
  }
  // The texts still belong to the desktop; they are taken out so that destroying the entity does
  // not reach them.
  asked->Clear();
  DestroyElement(asked);
}

} // namespace kuv
