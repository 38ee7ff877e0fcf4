// Texts that scripts build and renderers draw with the system's fonts.
#include "symbology/formatted_text.h"

#include "model/class_registry.h"
#include "model/typed_values.h"

#include <utility>
#include <vector>

namespace kuv {

namespace {

// Gives scripts the text objects that renderers draw, publishing each class's settings as named
// properties. Some properties hold state; others, such as NewStyle, NextText and
// NextParagraphName, are write-only and act like commands that build the tree of blocks,
// paragraphs and runs. Styles and runs become children of the element they are set on. A text
// block also remembers the paragraph added or found last, so a script can create a paragraph and
// then address it through ActualParagraph.
const char* const unitName = "FormatedText";

const std::vector<std::string>& fontStyleNames() {
  static const std::vector<std::string> names = {"fsBold", "fsItalic", "fsUnderline",
                                                 "fsStrikeOut"};
  return names;
}

} // namespace

KUV_IMPLEMENT_CLASS(TTextStyle, TOwnerElement, unitName) {
  using T = TTextStyle;
  b.FieldInteger<&T::FTextColor>("TextColor");
  b.FieldFloat<&T::FTextHeight>("TextHeight");
  b.FieldInteger<&T::FTextSize>("TextSize");
  b.FieldString<&T::FFontName>("FontName");
  b.FieldEnumeration<&T::FFontStyle>("FontStyle", &fontStyleNames());
}

KUV_IMPLEMENT_CLASS(TParagraphStyle, TTextStyle, unitName) {
  using T = TParagraphStyle;
  b.FieldFloat<&T::FLineHeight>("LineHeight");
  b.FieldInteger<&T::FLineSize>("LineSize");
}

// --- TPlainTextBlock --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPlainTextBlock, TFileBasedEntity, unitName) {
  using T = TPlainTextBlock;
  b.Object<TStringListElement, &T::GetLines, &T::SetLines>("Lines");
}

TStringListElement* TPlainTextBlock::GetLines() {
  // The list is created on the first call and becomes a child of the block; FLines only refers to
  // it. Going through this getter, SetLines and LoadFromFile have a list even on a new block.
  if (!FLines.Get()) {
    auto* lines = new TStringListElement;
    AddElement(lines);
    FLines = lines;
  }
  return FLines.Get();
}

void TPlainTextBlock::SetLines(TStringListElement* value) {
  TStringListElement* lines = GetLines();
  // Assigning the block's own list must stop here, since the steps below empty that list.
  if (value == lines) return;
  // Names and texts are copied out before FreeAll, so nothing is read from the given list once the
  // old lines are gone. With nil the copy stays empty and the block ends up without lines.
  std::vector<std::pair<std::string, std::string>> copy;
  for (int i = 0; value && i < value->Count(); ++i)
    copy.emplace_back(value->GetNameAtIndex(i), value->GetString(i));
  lines->FreeAll();
  for (const auto& [name, text] : copy) lines->AddNameString(name, text);
}

void TPlainTextBlock::LoadFromFile(const std::string& fileName) {
  TStringListElement* lines = GetLines();
  // Emptied before reading starts, so the former lines are not restored if the load fails.
  lines->FreeAll();
  lines->LoadFromFile(fileName);
}

// --- runs -------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPlainText, TOwnerEntity, unitName) {
  using T = TPlainText;
  b.String<&T::GetText, &T::SetText>("Text");
  b.Object<TTextStyle, &T::GetTextStyle, &T::SetTextStyle>("TextStyle");
  // Without a getter and not stored: setting it triggers an action and leaves no value to save.
  b.Boolean<nullptr, &T::SetNewStyle>("NewStyle").Stored(false);
}

TTextStyle* TPlainText::GetTextStyle() { return nullptr; }
void TPlainText::SetTextStyle(TTextStyle*) {}
void TPlainText::SetNewStyle(bool) {}

KUV_IMPLEMENT_CLASS(TFormatedText, TPlainText, unitName) {}

TTextStyle* TFormatedText::GetTextStyle() { return FTextStyle.Get(); }

void TFormatedText::SetTextStyle(TTextStyle* value) { ExchangeFieldElement(FTextStyle, value); }

void TFormatedText::SetNewStyle(bool value) {
  // createStyle is virtual, so the same property makes a TTextStyle on a run but a TParagraphStyle
  // on a paragraph or a block.
  if (value) SetTextStyle(createStyle());
}

TTextStyle* TFormatedText::createStyle() { return new TTextStyle; }

KUV_IMPLEMENT_CLASS(TVariableText, TFormatedText, unitName) {}

// --- paragraphs and blocks --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TParagraph, TFormatedText, unitName) {
  using T = TParagraph;
  b.Object<TParagraphStyle, &T::GetParagraphStyle, &T::SetParagraphStyle>("ParagraphStyle")
      .Stored(false);
  b.Object<TFormatedText, nullptr, &T::SetNextText>("NextText").Stored(false);
  b.String<nullptr, &T::SetNextTextName>("NextTextName").Stored(false);
}

TParagraphStyle* TParagraph::GetParagraphStyle() { return As<TParagraphStyle>(GetTextStyle()); }

// Shares the one style slot with TextStyle, so setting either property replaces what the other one
// set.
void TParagraph::SetParagraphStyle(TParagraphStyle* value) { SetTextStyle(value); }

TTextStyle* TParagraph::createStyle() { return new TParagraphStyle; }

void TParagraph::SetNextText(TFormatedText* value) {
  // The run itself is adopted, not a copy of it.
  if (value) AddElement(value);
}

void TParagraph::SetNextTextName(const std::string& value) {
  auto* run = new TFormatedText;
  // The new run starts with no style and empty text; its name is the handle by which it can be
  // told apart.
  run->SetName(value);
  AddElement(run);
}

KUV_IMPLEMENT_CLASS(TFormatedTextBlock, TParagraph, unitName) {
  using T = TFormatedTextBlock;
  b.String<nullptr, &T::SetNextParagraphName>("NextParagraphName").Stored(false);
  b.Object<TParagraph, nullptr, &T::SetNextParagraph>("NextParagraph").Stored(false);
  b.String<nullptr, &T::SetFindParagraphName>("FindParagraphName").Stored(false);
  b.Object<TParagraph, &T::GetActualParagraph, nullptr>("ActualParagraph").Stored(false);
}

void TFormatedTextBlock::SetNextParagraphName(const std::string& value) {
  auto* paragraph = new TParagraph;
  paragraph->SetName(value);
  AddElement(paragraph);
  FActualParagraph = paragraph;
}

void TFormatedTextBlock::SetNextParagraph(TParagraph* value) {
  // Nil leaves the actual paragraph as it was, unlike a failed search in SetFindParagraphName,
  // which clears it.
  if (!value) return;
  AddElement(value);
  FActualParagraph = value;
}

void TFormatedTextBlock::SetFindParagraphName(const std::string& value) {
  // An element of that name that is no paragraph also clears the actual paragraph.
  FActualParagraph = As<TParagraph>(FindElementName(value));
}

void RegisterFormattedTextClasses() {
  static bool done = false;
  // Repeated calls return here, so the classes are registered once.
  if (done) return;
  done = true;
  for (const TClass* cls : {&TPlainTextBlock::StaticClass(), &TFormatedText::StaticClass(),
                            &TVariableText::StaticClass(), &TParagraph::StaticClass(),
                            &TFormatedTextBlock::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
