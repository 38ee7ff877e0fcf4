// Renderers configured through their properties.
#include "symbology/general_interprets.h"

#include "drawing/canvas_device.h"
#include "drawing/device.h"
#include "drawing/page.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/tools.h"
#include "platform/graphics/canvas.h"
#include "platform/number_text.h"
#include "platform/regional_settings.h"
#include "script/command_line.h"
#include "symbology/color_palette.h"
#include "symbology/formatted_text.h"

#include <cmath>
#include <exception>
#include <vector>

namespace kuv {

namespace {

// Draws elements as text whose place, size, font and content come from fixed values or from
// properties of the element named in the settings. A renderer can be set up by a script run on it,
// and its class filters decide which elements it processes and enters. Process wraps the private
// draw step: a property that does not read as a number throws, and Process catches it and leaves
// the element out. Drawing first sets the device's font, then measures text with it and writes, so
// that order must stay.
const char* const unitName = "GeneralInterprets";

// Ends the drawing of one element.
class EQuietEnd : public ENelpa {
public:
  using ENelpa::ENelpa;
};

// The element's property read as a number in the user's format.
double numberProperty(TElement* element, const std::string& name) {
  double value = 0;
  // The whole setting depends on the user's decimal separator, so the same property text can be a
  // number under one setting and not under another. Infinities and NaN are refused too, before
  // they can reach the projection.
  if (!TryStrToFloatText(element->GetPropertyStringByName(name),
                         RegionalSettings().DecimalSeparator, value) ||
      !std::isfinite(value))
    throw EQuietEnd("no number: " + name);
  return value;
}

int32_t integerProperty(TElement* element, const std::string& name) {
  int32_t value = 0;
  if (!TryStrToInt32Text(element->GetPropertyStringByName(name), value))
    throw EQuietEnd("no integer: " + name);
  return value;
}

// The device's font with that face, colour and character height in pixels
// (the font's size in points at the canvas's resolution).
void setFont(TCanvasDevice* device, const std::string& name, TColor color, int32_t pixels) {
  TFont font;
  // Starts from the device's present font, so attributes other than name, colour and size carry
  // over.
  if (const TFont* present = device->GetFont()) font = *present;
  font.Name = name;
  font.Color = color;
  const int32_t dpi = device->GetCanvas() ? device->GetCanvas()->PixelsPerInchY() : 96;
  // One point is 1/72 inch: 16 pixels at 96 pixels per inch give 16 × 72 / 96 = 12 points. A
  // resolution of 0 or less counts as 96, which also avoids a division by zero.
  font.Size = static_cast<int32_t>(std::lround(pixels * 72.0 / (dpi > 0 ? dpi : 96)));
  device->SetFont(font);
}

// The items of a comma list, blanks trimmed; a comma inside an
// apostrophe-quoted item belongs to the item.
std::vector<std::string> commaItems(const std::string& text) {
  std::vector<std::string> items;
  std::string item;
  bool quoted = false;
  for (char c : text) {
    // A doubled apostrophe flips the state twice, so it does not end the quoted item. The
    // apostrophes stay in the item, because AssembleText tells a literal by its first character.
    if (c == '\'') quoted = !quoted;
    if (c == ',' && !quoted) {
      items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  // The last item has no comma after it. An empty text therefore gives one empty item, and "A,,B"
  // gives three with an empty one in the middle.
  items.push_back(item);
  for (std::string& s : items) {
    const size_t first = s.find_first_not_of(' ');
    const size_t last = s.find_last_not_of(' ');
    // An item of blanks only becomes empty. Blanks inside the apostrophes survive, because the
    // trimming stops at the apostrophe.
    s = first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
  }
  return items;
}

// The text of an apostrophe-quoted literal: up to the closing apostrophe,
// doubled apostrophes read as one.
std::string dequoted(const std::string& item) {
  std::string text;
  // Starts behind the opening apostrophe. 'it''s' gives it's; anything after the closing
  // apostrophe is dropped, and without a closing one the text runs to the end.
  for (size_t i = 1; i < item.size(); ++i) {
    if (item[i] == '\'') {
      if (i + 1 < item.size() && item[i + 1] == '\'') {
        text += '\'';
        ++i;
        continue;
      }
      break;
    }
    text += item[i];
  }
  return text;
}

} // namespace

// --- TGeneralInterpret ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGeneralInterpret, TRectInterpret, unitName) {
  using T = TGeneralInterpret;
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  b.String<&T::GetInsideClassName, &T::SetInsideClassName>("InsideClassName");
  b.String<&T::GetProcessClassName, &T::SetProcessClassName>("ProcessClassName");
  b.FieldString<&T::FSymbolsFile>("SymbolsFile");
}

TCommandLine* TGeneralInterpret::GetCommandLine() {
  // Created on first use and added as a child; later calls return the same interpreter while it
  // lives.
  if (!FCommandLine.Get()) {
    auto* interpreter = new TCommandLine;
    AddElement(interpreter);
    FCommandLine = interpreter;
  }
  return FCommandLine.Get();
}

void TGeneralInterpret::SetFileName(const std::string& value) {
  // Setting the name runs the script, so an empty name and a value set during loading are ignored.
  if (value.empty() || IsLoadUnderWay()) return;
  TCommandLineUse interpreter(new TCommandLine, true);
  // The renderer must be the active element before DoIt, so that the script's commands apply to
  // it. This interpreter is separate from the one GetCommandLine keeps.
  interpreter->SetActiveElement(this);
  interpreter->SetFileName(value);
  interpreter->DoIt();
}

std::string TGeneralInterpret::GetInsideClassName() const {
  return FInsideClass ? FInsideClass->Name() : std::string();
}

void TGeneralInterpret::SetInsideClassName(const std::string& value) {
  // The class is kept, not the text; the getter reads the name back from the class.
  FInsideClass = GetRegisteredClass(value);
}

std::string TGeneralInterpret::GetProcessClassName() const {
  return FProcessClass ? FProcessClass->Name() : std::string();
}

void TGeneralInterpret::SetProcessClassName(const std::string& value) {
  FProcessClass = GetRegisteredClass(value);
}

bool TGeneralInterpret::IsItsClass(TElement* element) {
  // Without a process class no element matches. Elements of derived classes match as well.
  return FProcessClass && element && element->InheritsFrom(FProcessClass);
}

bool TGeneralInterpret::QProcessBefore(TElement* element) { return IsItsClass(element); }

bool TGeneralInterpret::QGoInside(TElement* element) {
  // Independent of the process class: an element may be entered without being processed itself, or
  // the other way round.
  return FInsideClass && element && element->InheritsFrom(FInsideClass);
}

// --- TGeneralColorInterpret, TGeneralXYInterpret ----------------------------------------------

KUV_IMPLEMENT_CLASS(TGeneralColorInterpret, TGeneralInterpret, unitName) {
  using T = TGeneralColorInterpret;
  b.FieldInteger<&T::FColor>("Color");
  b.FieldBoolean<&T::FUseColor>("UseColor");
  b.FieldBoolean<&T::FColorByDired>("ColorByDired");
  b.FieldString<&T::FPropColor>("PropColor");
  b.FieldObject<TResultTool, &T::FToolColor>("ToolColor");
  b.Object<TColorPalette, &T::GetPalette, &T::SetPalette>("Palette");
  b.FieldBoolean<&T::FColorByPalette>("ColorByPalette");
}

void TGeneralColorInterpret::SetPalette(TColorPalette* value) {
  // Goes through the same exchange helper as the style of a formatted run, rather than a plain
  // assignment to the field.
  ExchangeFieldElement(FPalette, value);
}

KUV_IMPLEMENT_CLASS(TGeneralXYInterpret, TGeneralColorInterpret, unitName) {
  using T = TGeneralXYInterpret;
  b.FieldFloat<&T::FValX>("ValX");
  b.FieldFloat<&T::FValY>("ValY");
  b.FieldString<&T::FPropX>("PropX");
  b.FieldString<&T::FPropY>("PropY");
  b.FieldObject<TResultTool, &T::FToolX>("ToolX");
  b.FieldObject<TResultTool, &T::FToolY>("ToolY");
  b.FieldFloat<&T::FValHeight>("ValHeight");
  b.FieldString<&T::FPropHeight>("PropHeight");
  b.FieldObject<TResultTool, &T::FToolHeight>("ToolHeight");
}

// --- TGeneralTextInterpret --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGeneralTextInterpret, TGeneralXYInterpret, unitName) {
  using T = TGeneralTextInterpret;
  b.FieldString<&T::FPropText>("PropText");
  b.FieldString<&T::FPropFont>("PropFont");
  b.FieldString<&T::FValFont>("ValFont");
  b.FieldBoolean<&T::FAbsSize>("AbsSize");
  b.FieldBoolean<&T::FDontCenter>("DontCenter");
}

std::string TGeneralTextInterpret::AssembleText(TElement* element) {
  std::string text;
  for (const std::string& item : commaItems(FPropText)) {
    // An item starting with an apostrophe is literal text, and another item is the name of a
    // property of the element. With NAME reading Oak, the list NAME, 'no. 5' gives "Oak no. 5 ".
    text +=
        !item.empty() && item[0] == '\'' ? dequoted(item) : element->GetPropertyStringByName(item);
    // The blank follows the last item too, so it counts in the width that draw centres by.
    text += ' ';
  }
  return text;
}

void TGeneralTextInterpret::Process(TElement* element) {
  try {
    draw(element);
  } catch (const std::exception&) {
    // the element is left undrawn
  }
}

void TGeneralTextInterpret::draw(TElement* element) {
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (!element || !projection) return;
  // Only a canvas device gets a font here; for other devices the height, font and colour settings
  // are not read.
  if (auto* canvas = As<TCanvasDevice>(device)) {
    const double h = FPropHeight.empty() ? FValHeight : numberProperty(element, FPropHeight);
    // Written as a negation so that NaN is refused along with zero and negative heights.
    if (!(h > 0)) return;
    // The factor turns the height into a model length, which the projection then turns into
    // pixels.
    const double factor = FAbsSize ? projection->GetScale() : projection->GetVirtualScale();
    const int32_t pixels = projection->GetPageLengthVert1(h * factor);
    const std::string font =
        FPropFont.empty() ? FValFont : element->GetPropertyStringByName(FPropFont);
    const TColor color = FPropColor.empty() ? FColor : integerProperty(element, FPropColor);
    setFont(canvas, font, color, pixels);
  }
  const std::string text = AssembleText(element);
  std::vector<TDoubleCoord> places;
  auto* feature = As<TGeometryElement>(element);
  // A multi-area feature is labelled once per part, at the part's reference point, and PropX and
  // PropY are not read for it. Parts that are no TRectEntity get no text.
  if (auto* multi = feature ? As<TMultiAreaElement>(feature->GetGeometry()) : nullptr) {
    for (int i = 0; i < multi->Count(); ++i)
      if (auto* part = As<TRectEntity>(multi->Get(i)))
        places.push_back({part->GetAbsRefX(), part->GetAbsRefY()});
  } else {
    places.push_back({numberProperty(element, FPropX), numberProperty(element, FPropY)});
  }
  for (TDoubleCoord at : places) {
    // The point is where the text's upper left corner goes, and model Y grows upwards. Text 40
    // wide and 10 high centred on (100, 50) starts at (80, 55).
    if (!FDontCenter) {
      at.X -= device->TextModelWidth(text) / 2;
      at.Y += device->TextModelHeight(text) / 2;
    }
    device->TextOut(at.X, at.Y, text);
  }
}

// --- TGeneralFormatedTextBlockInterpret -------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGeneralFormatedTextBlockInterpret, TGeneralXYInterpret, unitName) {
  using T = TGeneralFormatedTextBlockInterpret;
  b.Object<TFormatedTextBlock, &T::GetTextBlock, &T::SetTextBlock>("TextBlock");
  b.FieldBoolean<&T::FAbsSize>("AbsSize");
}

TFormatedTextBlock* TGeneralFormatedTextBlockInterpret::GetTextBlock() {
  if (!FTextBlock.Get()) {
    auto* block = new TFormatedTextBlock;
    AddElement(block);
    FTextBlock = block;
    // Marks the block as made here, so that SetTextBlock frees it when another one replaces it.
    FOwnsBlock = true;
  }
  return FTextBlock.Get();
}

void TGeneralFormatedTextBlockInterpret::SetTextBlock(TFormatedTextBlock* value) {
  TFormatedTextBlock* present = FTextBlock.Get();
  if (present == value) return;
  // A block that was handed in belongs to someone else and is only let go, not freed. Freeing has
  // to come before the reference is overwritten.
  if (present && FOwnsBlock) FreeElement(present);
  FTextBlock = value;
  FOwnsBlock = false;
}

void TGeneralFormatedTextBlockInterpret::Process(TElement* element) {
  try {
    draw(element);
  } catch (const std::exception&) {
    // the element is left undrawn
  }
}

void TGeneralFormatedTextBlockInterpret::draw(TElement* element) {
  auto* device = As<TCanvasDevice>(GetDevice());
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  // Reads the reference directly, so drawing does not create a block where none was set.
  TFormatedTextBlock* block = FTextBlock.Get();
  if (!element || !projection || !block) return;
  // The block's own style serves all its paragraphs and runs; their own styles are not consulted
  // here.
  TTextStyle* style = block->GetTextStyle();
  if (!style) return;
  auto* paragraphStyle = As<TParagraphStyle>(style);
  // A TextHeight of 0 switches to pixel sizes, and positions and line steps are then kept in
  // pixels as well. With both sizes 0 there is nothing to draw.
  const bool pixelMode = style->FTextHeight == 0;
  if (pixelMode && style->FTextSize == 0) return;

  // Both property names must be set for the place to come from the element; otherwise ValX and
  // ValY are used together.
  const bool fromElement = !FPropX.empty() && !FPropY.empty();
  TDoubleCoord at{FValX, FValY};
  if (fromElement) at = {numberProperty(element, FPropX), numberProperty(element, FPropY)};

  const double factor = FAbsSize ? projection->GetScale() : projection->GetVirtualScale();
  int32_t pixels = 0;
  double lineStep = 0;
  if (pixelMode) {
    pixels = style->FTextSize;
    lineStep = paragraphStyle ? paragraphStyle->FLineSize : 0;
    if (fromElement) {
      // Properties give model coordinates, so they are projected to the page; ValX and ValY are
      // taken as pixels already and only rounded.
      at = {static_cast<double>(projection->GetPageX(at.X)),
            static_cast<double>(projection->GetPageY(at.Y))};
    } else {
      at = {std::nearbyint(at.X), std::nearbyint(at.Y)};
    }
  } else {
    pixels = projection->GetPageLengthVert1(style->FTextHeight * factor);
    // Paper metres become model units: a LineHeight of 0.005 with a factor of 1000 steps 5 units.
    // A plain text style has no line distance, so the step is 0.
    lineStep = paragraphStyle ? paragraphStyle->FLineHeight * factor : 0;
    // In this mode (0, 0) stands for the upper left corner of the page, converted to model
    // coordinates.
    if (at.X == 0 && at.Y == 0) {
      const TRect page = device->GetPage() ? device->GetPage()->GetRect() : TRect{};
      at = projection->GetModelPoint(page.Left, page.Top);
    }
  }
  setFont(device, style->FFontName, style->FTextColor, pixels);

  // Takes x by reference and moves it on by the width written, so runs follow one another: a run
  // 12 wide at 100 puts the next at 112. Empty text moves nothing.
  auto write = [&](double& x, double y, const std::string& text) {
    if (text.empty()) return;
    if (pixelMode) {
      device->TextOutDevice(PageCoordinate(x), PageCoordinate(y), text);
      x += device->TextWidth(text);
    } else {
      device->TextOut(x, y, text);
      x += device->TextModelWidth(text);
    }
  };
  double y = at.Y;
  for (int i = 0; i < block->Count(); ++i) {
    auto* paragraph = As<TParagraph>(block->At(i));
    // The block's children can include its style, so other kinds are passed over and use up no
    // line. A paragraph with no text still takes one.
    if (!paragraph) continue;
    double x = at.X;
    write(x, y, paragraph->GetText());
    for (int j = 0; j < paragraph->Count(); ++j) {
      auto* run = As<TFormatedText>(paragraph->At(j));
      if (!run) continue;
      // The value is written into the run itself, so it has to be fetched afresh for each element
      // before writing; otherwise the previous element's text would show.
      if (As<TVariableText>(run)) run->SetText(element->GetPropertyStringByName(run->GetName()));
      write(x, y, run->GetText());
    }
    // Pixels grow downwards, model units upwards.
    y += pixelMode ? lineStep : -lineStep;
  }
}

void RegisterGeneralInterpretClasses() {
  // The flag makes repeated calls harmless. TGeneralColorInterpret and TGeneralXYInterpret, the
  // bases of the two text renderers, are not in the list.
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TGeneralInterpret::StaticClass(), &TGeneralTextInterpret::StaticClass(),
        &TGeneralFormatedTextBlockInterpret::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
