// The base of the map window's interactive editors.
#include "editing/graphic_editor.h"

#include "drawing/input_events.h"
#include "drawing/page.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "model/worlds.h"
#include "platform/locale_text.h"
#include "shell/nelpa_dialog.h"

#include <cctype>
#include <string_view>

namespace kuv {

// Runs an interactive editor in two phases and turns textual element paths into entities.
// Activation makes the select tool, if there is one, the active sub-tool that receives the
// messages; the element it reports becomes Input, leaves its owners and becomes the edited Output,
// after which the editor takes messages itself. Without a select tool, activation starts the
// editor at once. Path lookup parses the whole text into steps before it walks any element, so a
// malformed path reaches nothing, and the reporting and the silent lookups share that one
// resolver.
const std::vector<std::string>& GraphicEditorStatusNames() {
  // The position in the list is the ordinal, so index 2 is gesEdit; a new status has to go to the
  // same place here and in the enum.
  static const std::vector<std::string> names{"gesPrepare", "gesSelect", "gesEdit", "gesAdd",
                                              "gesSetup"};
  return names;
}

KUV_IMPLEMENT_CLASS(TGraphicEditor, TFrameTool, "t_GraphicEditors") {
  using T = TGraphicEditor;
  b.Integer<&T::GetColor, &T::SetColor>("Color");
  b.Boolean<&T::GetModified, &T::SetModified>("Modified").Stored(false);
  b.Boolean<&T::GetCanCreateNewObject, &T::SetCanCreateNewObject>("CanCreateNewObject");
  b.Object<TInterfaceTool, &T::GetSelectTool, &T::SetSelectTool>("SelectTool").Stored(false);
  b.Object<TTool, &T::GetStoreTool, &T::SetStoreTool>("StoreTool").Stored(false);
  // No setter: the value is computed, true while Input is null.
  b.Boolean<&T::GetNewObject, nullptr>("NewObject").Stored(false);
  b.Object<TNelpaDialog, &T::GetDialog, &T::SetDialog>("Dialog");
  b.String<&T::GetConfirmText, &T::SetConfirmText>("ConfirmText");
}

// The three setters go through exchangeTool, which lets ExchangeFieldTool work on a plain pointer
// and writes the outcome back; assigning the field directly would skip that exchange.
void TGraphicEditor::SetSelectTool(TInterfaceTool* value) { exchangeTool(FSelectTool, value); }
void TGraphicEditor::SetStoreTool(TTool* value) { exchangeTool(FStoreTool, value); }
void TGraphicEditor::SetDialog(TNelpaDialog* value) { exchangeTool(FDialog, value); }

TFindRectEntityInQTreeByXY* TGraphicEditor::GetQTFinder() {
  if (TFindRectEntityInQTreeByXY* finder = FQTFinder) return finder;
  auto* finder = new TFindRectEntityInQTreeByXY;
  AddElement(finder);
  FQTFinder = finder;
  return finder;
}

void TGraphicEditor::setEdited(TElement* element) { ExchangeFieldElement(FOutput, element); }

// Keeps Output from naming an element that is no longer a child of the editor.
void TGraphicEditor::ForgetChild(TElement* child) {
  TFrameTool::ForgetChild(child);
  if (child && child == FOutput.Get()) FOutput = nullptr;
}

void TGraphicEditor::HandleMessage(TNelpaMessage*& message, bool& handled) {
  handled = false;
  if (!message) return;
  if (TInterfaceTool* sub = FActiveSubTool) {
    switch (message->GetMessage()) {
    case tm_ElementSelected:
      // A selection message from a sender other than the select tool stays unhandled and is not
      // passed to the sub-tool either.
      On_tm_ElementSelected(message, handled);
      return;
    case tm_Cursor:
      On_tm_Cursor(message, handled);
      return;
    default:
      sub->HandleMessage(message, handled);
      return;
    }
  }
  TFrameTool::HandleMessage(message, handled);
  // The message is a reference to a pointer that the base may have cleared, so it is tested again.
  if (handled || !message) return;
  if (message->GetMessage() == tm_ElementSelected) On_tm_ElementSelected(message, handled);
}

void TGraphicEditor::On_tm_Cursor(TNelpaMessage*& message, bool& handled) {
  // Each owner sees the message itself, first owner first.
  for (int i = 0; message && i < GetOwnersCount(); ++i)
    if (TEntity* owner = GetOwnerEntity(i)) {
      // Each owner gets its own flag: one that claims the message does not stop the next, and the
      // caller's flag stays as it was.
      bool ownerHandled = false;
      owner->HandleMessage(message, ownerHandled);
    }
  (void)handled;
}

bool TGraphicEditor::MouseModelPoint(TNelpaMessage* message, double& x, double& y) const {
  auto* mouse = As<TNelpaMouseEvent>(message);
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  // x and y are written only on success, so the result must be tested before they are used.
  if (!mouse || !projection) return false;
  x = projection->GetModelX(mouse->GetX());
  y = projection->GetModelY(mouse->GetY());
  return true;
}

void TGraphicEditor::On_Activate() {
  SetActive(true);
  SetInput(nullptr);
  // With a select tool the base activation is put off until On_tm_ElementSelected. The sub-tool is
  // set before its own activation, so messages arriving meanwhile already go to it.
  if (TInterfaceTool* select = FSelectTool) {
    FActiveSubTool = select;
    select->SetDevice(GetDevice());
    if (auto* frameTool = As<TFrameTool>(select)) frameTool->SetFrameSelector(GetFrameSelector());
    select->On_Activate();
    return;
  }
  TFrameTool::On_Activate();
  if (FCanCreateNewObject) CreateNewObject();
  FActiveSubTool = nullptr;
  XORDraw();
}

// gesPrepare is the initial status, so the answer is no until the status has been changed.
bool TGraphicEditor::IsPossibleToDeactivate() { return FEditorStatus != gesPrepare; }

void TGraphicEditor::StartFlashTool() {}

// XOR feedback is erased by drawing it a second time, so a derived XORDraw must repeat exactly the
// shape that is on the screen.
void TGraphicEditor::BeforeFlashReview() { XORDraw(); }

void TGraphicEditor::EndFlashTool() {
  XORDraw();
  // With -1 in the field, setting index 0 is a change of value even if 0 was already current.
  FCursorIndex = -1;
  SetCursorIndex(0);
}

void TGraphicEditor::XORDraw() {}
void TGraphicEditor::StartEditing() {}
void TGraphicEditor::CreateNewObject() {}
void TGraphicEditor::ExecuteDialog() {}

TElement* TGraphicEditor::CreateObjectCopy() { return CreateElementCopy(GetInput()); }

void TGraphicEditor::On_tm_ElementSelected(TNelpaMessage*& message, bool& handled) {
  TInterfaceTool* select = FSelectTool;
  if (!select || message->GetSender() != select) return;
  handled = true;
  SetInput(message->GetData());
  // Owners go before setEdited makes the element a child of the editor; in the other order it
  // would be taken out of the editor too.
  if (TElement* input = GetInput()) RemoveElementOwners(input);
  setEdited(GetInput());
  // Cleared before the editor starts, so that messages from here on reach the editor and not the
  // select tool.
  FActiveSubTool = nullptr;
  TFrameTool::On_Activate();
  StartEditing();
  XORDraw();
}

void TGraphicEditor::RemoveElementOwners(TElement* element) {
  if (!element) return;
  // Downwards, so a removal does not shift the entries still to come. With three owners, if the
  // first removal takes two entries away, i = 1 is skipped and i = 0 is still visited.
  for (int i = element->GetOwnersCount() - 1; i >= 0; --i) {
    // Removing may take more than one entry away; the count is read anew.
    if (i >= element->GetOwnersCount()) continue;
    if (TEntity* owner = element->GetOwnerEntity(i)) owner->RemoveElement(element);
  }
}

// --- element paths -------------------------------------------------------------------------------

namespace {

// The casts keep bytes above 127 valid for std::isspace, which is undefined for negative values.
// Text of blanks alone gives an empty string.
std::string trimmed(std::string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
  return std::string(text.substr(a, b - a));
}

// A name of a path segment, as the script interpreter reads a word of a path:
// any text without the characters that end its words (quotes, parentheses,
// comma, full stop, colon) or make a statement of it (an assignment, a braced
// expression), blanks inside included ("Level 1", "katastr Bylany_vfk"); the
// segment is trimmed before.
bool isName(const std::string& name) {
  // Rejecting the empty name is what makes "A..B", "A." and an empty path no path at all.
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (c < ' ' ||
        std::string_view("\"'(),.:={}").find(static_cast<char>(c)) != std::string_view::npos)
      return false;
  return true;
}

// "A$Usr.B" becomes "AUSR.B"; a "$US" at the end of the text is copied unchanged.
std::string replaceUsr(const std::string& path) {
  std::string out;
  for (size_t i = 0; i < path.size();) {
    if (path[i] == '$' && i + 4 <= path.size() && std::toupper((unsigned char)path[i + 1]) == 'U' &&
        std::toupper((unsigned char)path[i + 2]) == 'S' &&
        std::toupper((unsigned char)path[i + 3]) == 'R') {
      out += "USR";
      i += 4;
    } else {
      out += path[i++];
    }
  }
  return out;
}

// A property comes before a child of the same name, but one that is null or holds no element falls
// through to the children. The element must not be null.
TElement* stepInto(TElement* element, const std::string& name) {
  const TClass* cls = element->ClassType();
  const int index = cls->PropIndex(name);
  if (index >= 0) {
    const TPropInfo& p = cls->Prop(index);
    if (p.Kind == tkClass && p.GetObj)
      if (auto* held = As<TElement>(p.GetObj(element))) return held;
  }
  if (auto* entity = As<TEntity>(element)) return entity->FindElementName(name);
  return nullptr;
}

} // namespace

namespace {

// One step of a pure path: a name (a property holding an element, or a
// child), or a search among an entity's children (FINDELEMENTBYNAME).
struct TPathStep {
  std::string Name;
  bool Search = false;
};

// The steps of a pure path, false when the text is none. A search names the
// child in quotes (any text but that quote, full stops included) or bare.
bool pathSteps(std::string_view path, std::vector<TPathStep>& steps) {
  constexpr std::string_view kSearch = "FINDELEMENTBYNAME";
  size_t at = 0;
  auto blanks = [&] {
    while (at < path.size() && std::isspace(static_cast<unsigned char>(path[at]))) ++at;
  };
  for (;;) {
    blanks();
    TPathStep step;
    // A bare name up to the character that ends it (or the end of the path).
    auto bareName = [&](char end) {
      const size_t close = std::min(path.find(end, at), path.size());
      step.Name = trimmed(path.substr(at, close - at));
      at = close;
      return isName(step.Name);
    };
    // Only an opening parenthesis after the word makes a search; without it the word is read as a
    // plain name. open may lie past the end, hence the bounds tests.
    size_t open = at + kSearch.size();
    while (open < path.size() && std::isspace(static_cast<unsigned char>(path[open]))) ++open;
    if (AsciiSameText(path.substr(at, kSearch.size()), kSearch) && open < path.size() &&
        path[open] == '(') {
      at = open + 1;
      blanks();
      step.Search = true;
      if (at < path.size() && (path[at] == '\'' || path[at] == '"')) {
        // The closing quote must match the opening one. Quoted text is neither trimmed nor checked
        // by isName.
        const size_t close = path.find(path[at], at + 1);
        if (close == std::string_view::npos) return false;
        step.Name = std::string(path.substr(at + 1, close - at - 1));
        at = close + 1;
        blanks();
      } else if (!bareName(')')) {
        return false;
      }
      if (at >= path.size() || path[at] != ')') return false;
      ++at;
      blanks();
    } else if (!bareName('.')) {
      return false;
    }
    steps.push_back(std::move(step));
    if (at >= path.size()) return true;
    if (path[at] != '.') return false;
    ++at;
  }
}

} // namespace

// A null result with pure true means a well-formed path that reached no entity.
TEntity* ResolvePureElementPath(TElement* start, const std::string& path, bool& pure) {
  std::vector<TPathStep> steps;
  pure = pathSteps(path, steps);
  if (!pure) return nullptr;
  TElement* element = start;
  for (size_t i = 0; element && i < steps.size(); ++i) {
    const TPathStep& step = steps[i];
    if (step.Search) {
      auto* entity = As<TEntity>(element);
      element = entity ? entity->FindElementName(step.Name) : nullptr;
      continue;
    }
    // Only a first plain step means the world; later, WORLD is an ordinary name.
    if (i == 0 && step.Name.size() == 5 && AsciiSameText(step.Name, "WORLD")) {
      element = World();
      continue;
    }
    element = stepInto(element, step.Name);
  }
  return As<TEntity>(element);
}

std::vector<std::string> SplitLevelNames(const std::string& text) {
  std::vector<std::string> names;
  size_t from = 0;
  // The text A, "x,y",,B gives three names: A, "x,y" with its quotes, and B. An unclosed quote
  // runs to the end of the text.
  while (from <= text.size()) {
    // A comma inside quotes (a quoted name of a search) parts nothing.
    size_t comma = from;
    for (char quote = 0; comma < text.size() && (quote || text[comma] != ','); ++comma)
      if (text[comma] == '\'' || text[comma] == '"')
        quote = quote == text[comma] ? 0 : quote ? quote : text[comma];
    size_t a = from, b = comma;
    while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
    while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
    if (b > a) names.emplace_back(text.substr(a, b - a));
    from = comma + 1;
  }
  return names;
}

TEntity* FindLevelByPath(const std::string& path) {
  bool pure = false;
  TEntity* world = World();
  return world ? ResolvePureElementPath(world, replaceUsr(path), pure) : nullptr;
}

TEntity* TGraphicEditor::FindLevel(const std::string& path) {
  return FindLevelInEntity(World(), replaceUsr(path));
}

// The path is taken literally here; "$USR" is replaced only by FindLevel and FindLevelByPath.
TEntity* TGraphicEditor::FindLevelInEntity(TEntity* anEntity, const std::string& path) {
  bool pure = false;
  TEntity* level = anEntity ? ResolvePureElementPath(anEntity, path, pure) : nullptr;
  // The first text covers a path that led nowhere or a missing start, the second a text that is no
  // path.
  if (!level)
    PostTextMsg(tm_AddToProtocol,
                std::string(pure || !anEntity ? "Nenalezena hladina: " : "Není cesta k hladině: ") +
                    path,
                nullptr);
  return level;
}

} // namespace kuv
