// Texts that scripts build and renderers draw with the system's fonts: text and paragraph styles,
// runs, variable runs, paragraphs, blocks of paragraphs and plain blocks of lines from a file.
#pragma once

#include "model/element_ref.h"
#include "model/file_system_elements.h"
#include "platform/graphic_objects.h"

#include <cstdint>
#include <string>

namespace kuv {

class TStringListElement;

// The font of a run: colour, height on paper in metres (0: TextSize pixels
// apply), height in pixels, font name and one font style. Created by a run
// or a paragraph that holds it as a child and freed with it.
class TTextStyle : public TOwnerElement {
  KUV_CLASS(TTextStyle)
public:
  TColor FTextColor = clBlack;
  double FTextHeight = 0;
  int32_t FTextSize = 0;
  std::string FFontName;
  TFontStyle FFontStyle = fsBold;
};

// A text style with the distance of lines: LineHeight on paper in metres
// (paired with TextHeight), LineSize in pixels (paired with TextSize).
class TParagraphStyle : public TTextStyle {
  KUV_CLASS(TParagraphStyle)
public:
  double FLineHeight = 0;
  int32_t FLineSize = 0;
};

// A block of plain lines. Setting FileName (of the file entity) loads a
// text file into Lines: error 11 for no name, 12 for a missing file (the
// lines stay as they were), 13 when loading fails. The lines are a child
// list created on first read.
class TPlainTextBlock : public TFileBasedEntity {
  KUV_CLASS(TPlainTextBlock)
public:
  TStringListElement* GetLines();
  // The lines become a copy of the given list's lines (nil empties them).
  void SetLines(TStringListElement* value);
  // Empties the lines and reads them from the file.
  void LoadFromFile(const std::string& fileName) override;

private:
  TElementRef<TStringListElement> FLines;
};

// A text run without a style of its own: TextStyle reads nil and writing
// it, or NewStyle, does nothing.
class TPlainText : public TOwnerEntity {
  KUV_CLASS(TPlainText)
public:
  virtual TTextStyle* GetTextStyle();
  virtual void SetTextStyle(TTextStyle* value);
  virtual void SetNewStyle(bool value);

  const std::string& GetText() const { return FText; }
  void SetText(const std::string& value) { FText = value; }

protected:
  std::string FText;
};

// A run with a style: the style is a child of the run, freed with it or
// when another style replaces it.
class TFormatedText : public TPlainText {
  KUV_CLASS(TFormatedText)
public:
  TTextStyle* GetTextStyle() override;
  // Frees the present style and adopts the given one.
  void SetTextStyle(TTextStyle* value) override;
  // True frees the present style and adopts a new empty one; false does nothing.
  void SetNewStyle(bool value) override;

protected:
  // The empty style NewStyle makes.
  virtual TTextStyle* createStyle();

  TElementRef<TTextStyle> FTextStyle;
};

// A run whose Text the block renderer replaces, at every element drawn, by
// the element's property named as the run.
class TVariableText : public TFormatedText {
  KUV_CLASS(TVariableText)
};

// A paragraph: its own Text, then its TFormatedText children as further
// runs. Its style is a paragraph style.
class TParagraph : public TFormatedText {
  KUV_CLASS(TParagraph)
public:
  // The stored style as a paragraph style (nil when it is a plain text style).
  virtual TParagraphStyle* GetParagraphStyle();
  virtual void SetParagraphStyle(TParagraphStyle* value);
  // Adds the run as a child (nil is ignored).
  void SetNextText(TFormatedText* value);
  // Adds a new TFormatedText of that name.
  void SetNextTextName(const std::string& value);

protected:
  TTextStyle* createStyle() override;
};

// A block of paragraphs; its own paragraph style serves the whole block.
// Script settings address the actual paragraph, which is one of its
// children (it reads nil once that child is freed).
class TFormatedTextBlock : public TParagraph {
  KUV_CLASS(TFormatedTextBlock)
public:
  TParagraph* GetActualParagraph() const { return FActualParagraph.Get(); }
  // A new paragraph of that name, added and made actual.
  void SetNextParagraphName(const std::string& value);
  // Adds the paragraph (when there is one) and makes it actual.
  void SetNextParagraph(TParagraph* value);
  // The child paragraph of that name becomes actual; none when there is none.
  void SetFindParagraphName(const std::string& value);

private:
  TElementRef<TParagraph> FActualParagraph;
};

void RegisterFormattedTextClasses();

} // namespace kuv
