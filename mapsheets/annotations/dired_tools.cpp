// DireD texts and point symbols turned into lines and shapes, and label texts cleaned up.
#include "mapsheets/annotations/dired_tools.h"

#include "drawing/device.h"
#include "exchange/dired_elements.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "mapsheets/annotations/polyline_device.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/application.h"
#include "symbology/bgi_text.h"
#include "symbology/point_symbols.h"
#include "symbology/stroke_font.h"
#include "symbology/symbol_files.h"

#include <string_view>

namespace kuv {

namespace {

const char* const diredToolsUnit = "t_DiredTools";

// Lets every child go without freeing it.
void letChildrenGo(TEntity* entity) {
  for (int i = entity->Count() - 1; i >= 0; --i) entity->RemoveElementIndex(i);
}

// The output of a conversion: Output, made when nil (a new layer, a child of
// the tool); nil when it is no entity.
TEntity* conversionOutput(TTool* tool) {
  // A layer made here stays the tool's Output, so the next run adds to it.
  if (!tool->GetOutput()) {
    auto* layer = new TGeometryElementCollection;
    tool->SetOutput(layer);
    tool->AddElement(layer);
  }
  return As<TEntity>(tool->GetOutput());
}

// A closed line through the four corners, its rectangle and label point
// computed, as the single boundary of a new area.
TPolyLineAreaElement* shapeThrough(const TDoubleCoord (&corners)[4]) {
  // The corners must be listed in the order in which they follow each other round the ring. The
  // first is added again to close it, so four corners give five vertices.
  auto* line = new TPolyLineElement;
  for (const TDoubleCoord& c : corners) line->AddXY(c.X, c.Y);
  line->AddXY(corners[0].X, corners[0].Y);
  line->RecalculateRect();
  line->CalculateLabelProps();
  auto* area = new TPolyLineAreaElement;
  area->AddPolyLine(line, true);
  area->RecalculateRect();
  return area;
}

// The area, or a feature of it with the source as its attributes, named and appended.
void appendShape(TEntity* output, TPolyLineAreaElement* area, TElement* source,
                 const std::string& name, bool asFeature) {
  if (!asFeature) {
    area->SetName(name);
    output->AddElement(area);
    return;
  }
  auto* feature = new TPropertyGeometryElement;
  feature->SetGeometry(area);
  feature->SetProperties(source);
  feature->SetName(name);
  output->AddElement(feature);
}

// A run over the children of Input with progress beyond 50 of them.
template <class Each>
void overChildren(TTool* tool, TEntity* input, const std::string& comment, Each each) {
  const int count = input->Count();
  TToolProgressRun run(tool);
  if (count > 50) tool->StartProgress(comment, 0, count);
  // The count is read afresh each time, because the work on a child and the message loop can
  // change the children.
  for (int i = 0; i < input->Count(); ++i) {
    if (i % 50 == 0) {
      tool->SetProgress(i);
      ProcessMessages();
      // Input is compared first, so the stored pointer is asked for its count only while it is
      // still the tool's input.
      if (tool->GetInput() != input || i >= input->Count()) break; // freed meanwhile
    }
    each(input->At(i));
  }
}

bool isBlankOrNul(char c) { return c == ' ' || c == '\0'; }
bool isDashOrUnderscore(char c) { return c == '-' || c == '_'; }

} // namespace

// --- the recording ---------------------------------------------------------------------------

TLineRecording::TLineRecording(TTool* owner, TDevice* device) : FOwner(owner) {
  FDevice = new TPolyLine_Device;
  FLines = new TGeometryElementCollection;
  owner->AddElement(FDevice);
  owner->AddElement(FLines);
  FDevice->SetLines(FLines);
  FDevice->SetDevice(device);
}

TLineRecording::~TLineRecording() {
  FDevice->SetLines(nullptr);
  FOwner->FreeElement(FDevice);
  letChildrenGo(FLines);
  FOwner->FreeElement(FLines);
}

// Hands the recorded polylines to new DireD lines, the last one first, and leaves FLines empty for
// the destructor.
void TLineRecording::MakeDiredLines(TEntity* output) {
  for (int i = FLines->Count() - 1; i >= 0; --i) {
    auto* poly = As<TPolyLineElement>(FLines->At(i));
    if (!poly) continue;
    auto* line = new TDiredLineElement;
    line->SetGeometry(poly);
    line->FDruh = 1;
    line->FBarva = 13;
    line->FZnacka = 0;
    output->AddElement(line);
  }
  // The polylines are now the geometries of the DireD lines, so FLines only has to let go of them,
  // not free them.
  letChildrenGo(FLines);
  if (auto* rect = As<TRectEntity>(output)) rect->Update();
}

// --- TDiredTextToLines ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredTextToLines, TCheckDiredTextRectangle, diredToolsUnit) {}

std::string TDiredTextToLines::NumberToPropertyName(int32_t number) {
  if (number == 2) return "Output";
  // Numbers above 2 go straight to TTool and pass over the direct base class, which still answers
  // 0 and 1.
  if (number > 2) return TTool::NumberToPropertyName(number);
  return TCheckDiredTextRectangle::NumberToPropertyName(number);
}

// The error stands at 1 until all conditions hold. Device and input are tested before
// conversionOutput, so a run that lacks one of them makes no output layer.
TEntity* TDiredTextToLines::startRun() {
  SetError(1);
  auto* input = As<TEntity>(GetInput());
  if (!GetDevice() || !input || !conversionOutput(this)) return nullptr;
  SetError(0);
  return input;
}

void TDiredTextToLines::DoIt() {
  TEntity* input = startRun();
  if (!input) return;
  TEntity* output = As<TEntity>(GetOutput());
  TLineRecording recording(this, GetDevice());
  TBGIFont* font = GetBGIF();
  font->SetDevice(recording.Device());
  recording.Device()->Reset();
  overChildren(this, input, FComment, [&](TElement* child) {
    // ZobrazText is given no text: it relies on the state in which CHeckRectangle leaves the font.
    // A text that fails the check is not drawn.
    if (!As<TDiredTextElement>(child) || !CHeckRectangle(child)) return;
    font->ZobrazText();
  });
  recording.Device()->Close();
  // The font gets the real device back before the recording goes out of scope and frees its own;
  // otherwise it would keep a pointer to a freed device.
  font->SetDevice(GetDevice());
  recording.MakeDiredLines(output);
}

// --- TDiredTextToShapes --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredTextToShapes, TDiredTextToLines, diredToolsUnit) {
  b.FieldBoolean<&TDiredTextToShapes::FCreateGeometryElements>("CreateGeometryElements");
}

std::string TDiredTextToShapes::NumberToPropertyName(int32_t number) {
  if (number == 3) return "CreateGeometryElements";
  return TDiredTextToLines::NumberToPropertyName(number);
}

void TDiredTextToShapes::DoIt() {
  TEntity* input = startRun();
  if (!input) return;
  overChildren(this, input, FComment, [&](TElement* child) {
    if (As<TDiredTextElement>(child)) CreateShape(child);
  });
  if (auto* rect = As<TRectEntity>(GetOutput())) rect->Update();
}

void TDiredTextToShapes::CreateShape(TElement* text) {
  auto* TE = As<TDiredTextElement>(text);
  auto* output = As<TEntity>(GetOutput());
  if (!TE || !TE->GetGeometry() || !GetDevice() || !output) return;
  TBGIFont* font = GetBGIF();
  // The measuring leaves the text's extent in the font, from which the next call takes the four
  // corners.
  MeasureDiredText(*font, *GetTextInfo(), TE, false, false);
  TDoubleCoord a, b, c, d;
  font->OpsanyKosodelnik(a, b, c, d);
  // c and d change places because shapeThrough joins the corners as listed: the ring goes a, b, d,
  // c and back to a. Listed as a, b, c, d, its sides would cross.
  appendShape(output, shapeThrough({a, b, d, c}), TE, TE->GetText(), FCreateGeometryElements);
}

// --- TSeparateNoNumberTexts ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSeparateNoNumberTexts, TCheckDiredTextRectangle, diredToolsUnit) {
  using T = TSeparateNoNumberTexts;
  b.FieldInteger<&T::FStyle>("Style");
  b.FieldInteger<&T::FStyle1>("Style1");
  b.FieldInteger<&T::FAltStyle>("AltStyle");
  b.FieldInteger<&T::FAltStyle1>("AltStyle1");
  b.FieldInteger<&T::FNStyle>("NStyle");
  b.FieldInteger<&T::FNAltStyle>("NAltStyle");
  b.FieldFloat<&T::FLinkDistance>("LinkDistance");
  b.FieldInteger<&T::FNModify>("NModify");
  b.Object<TEntity, &T::GetLins, nullptr>("Lins");
}

std::string TSeparateNoNumberTexts::NumberToPropertyName(int32_t) { return {}; }

TEntity* TSeparateNoNumberTexts::GetLins() {
  // Made on first use and then kept, so the dashes of a later run join those already there.
  if (!FLins) {
    auto* lins = new TOwnerEntity;
    lins->SetName("LIN");
    AddElement(lins);
    FLins = lins;
  }
  return FLins.Get();
}

// The error is 1 without an input, 2 without a device and 3 when the input is no entity.
void TSeparateNoNumberTexts::DoIt() {
  TElement* in = GetInput();
  if (!in) return SetError(1);
  if (!GetDevice()) return SetError(2);
  auto* input = As<TEntity>(in);
  if (!input) return SetError(3);
  SetError(0);
  FNModify = 0;
  FInfoByDruh = true;
  {
    TToolProgressRun run(this);
    if (input->Count() > 100) StartProgress(FComment, 0, input->Count());
    // Process appends letter pieces to this same input, so the loop reaches them too. They are
    // passed over unless NStyle or NAltStyle is itself one of the four kinds, and even then
    // letters alone are not split again.
    for (int i = 0; i < input->Count(); ++i) {
      if (i % 50 == 0) {
        SetProgress(i);
        ProcessMessages();
        if (GetInput() != input) return; // freed or replaced meanwhile
      }
      auto* TE = As<TDiredTextElement>(input->At(i));
      if (!TE) continue;
      const int32_t kind = TE->FDruh;
      if (kind == FStyle || kind == FStyle1 || kind == FAltStyle || kind == FAltStyle1)
        Process(TE, input);
    }
  }
  // Texts emptied by Process are freed only now, so that the loop above never loses its place.
  // Empty DireD texts of other kinds go too.
  for (int i = input->Count() - 1; i >= 0; --i)
    if (auto* TE = As<TDiredTextElement>(input->At(i)); TE && TE->GetText().empty())
      input->FreeElement(TE);
}

// Splits a text into leading dashes, letters, main part and trailing dashes, and drops blanks
// between them. "_ab 12/3-" gives _, ab, 12/3 and -; in "ab cd" the second word is the main part
// although it has no digit. Dashes go to Lins, letters become a new text in the input, and the
// original element keeps the main part.
void TSeparateNoNumberTexts::Process(TElement* text, TEntity* input) {
  auto* TE = static_cast<TDiredTextElement*>(text);
  if (!As<TTextElement>(TE->GetGeometry())) return;
  const std::string whole = TE->GetText();
  std::string_view s = whole;
  while (!s.empty() && isBlankOrNul(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlankOrNul(s.back())) s.remove_suffix(1);
  if (s.empty()) return;
  const bool hasDash = s.find_first_of("-_") != std::string_view::npos;
  // A text such as 12a, with a digit in front and no dash, is left as it is, while 12- goes on and
  // is split.
  if (s.front() >= '0' && s.front() <= '9' && !hasDash) return;
  size_t i = 0;
  // Moves i past the characters it takes. An absent part gives an empty string and leaves i where
  // it was.
  auto run = [&](auto inRun) {
    const size_t from = i;
    while (i < s.size() && inRun(s[i])) ++i;
    return std::string(s.substr(from, i - from));
  };
  auto skipBlanks = [&] {
    while (i < s.size() && s[i] == ' ') ++i;
  };
  const std::string prefix = run(isDashOrUnderscore);
  skipBlanks();
  const std::string letters =
      run([](char c) { return c != ' ' && !isDashOrUnderscore(c) && !(c >= '0' && c <= '9'); });
  skipBlanks();
  const std::string main = run([](char c) { return c != ' ' && !isDashOrUnderscore(c); });
  skipBlanks();
  const std::string suffix = run(isDashOrUnderscore);
  // In 12-3 the main part is 12 and the suffix is the dash, so the 3 is left over and this branch
  // is taken.
  if (i < s.size()) {
    // More after the suffix: the text is left as it is rather than cut short.
    PostTextMsg(tm_AddToProtocol, "Text \"" + std::string(s) + "\" ponechán beze změny", nullptr);
    return;
  }
  ++FNModify;
  SetProgressText(std::to_string(FNModify));
  ProcessMessages();
  const int16_t newKind =
      static_cast<int16_t>(TE->FDruh == FStyle || TE->FDruh == FStyle1 ? FNStyle : FNAltStyle);
  // Letters alone need no split: the element keeps its place and its whole text, takes the new
  // kind and is measured again under it.
  if (prefix.empty() && main.empty() && suffix.empty()) {
    TE->FDruh = newKind;
    CHeckRectangle(TE);
    return;
  }
  const double y = TE->GetStartPoint()->GetY();
  double x = TE->GetStartPoint()->GetX();
  auto piece = [&](const std::string& str, int16_t kind, TEntity* into) {
    auto* geometry = new TTextElement;
    geometry->SetText(str);
    auto* t = new TDiredTextElement;
    t->SetGeometry(geometry);
    t->FDruh = kind;
    t->FBarva = TE->FBarva;
    t->FDirection = TE->FDirection;
    t->FTextAtrib = TE->FTextAtrib;
    t->FCodePage = TE->FCodePage;
    t->SetStartPoint(new T2DCoordinate(x, y));
    into->AddElement(t);
    // Measured before it is returned, since the next piece is placed by the right edge of this
    // one.
    CHeckRectangle(t);
    return t;
  };
  // The gap lies beside the dashes, not between letters and main part. With x = 100, a
  // LinkDistance of 1 and widths of 2, 5 and 4, the prefix starts at 100, the letters at 103, the
  // main part at 108 and the suffix at 113.
  if (!prefix.empty()) x = piece(prefix, TE->FDruh, GetLins())->GetMaxX() + FLinkDistance;
  if (!letters.empty()) x = piece(letters, newKind, input)->GetMaxX();
  // An empty main part empties the element, which DoIt then frees after its loop.
  TE->SetText(main);
  if (!main.empty()) {
    TE->SetStartPoint(new T2DCoordinate(x, y));
    CHeckRectangle(TE);
    x = TE->GetMaxX() + FLinkDistance;
  }
  if (!suffix.empty()) piece(suffix, TE->FDruh, GetLins());
}

// --- TDiredPointToLines --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredPointToLines, TTool, diredToolsUnit) {
  using T = TDiredPointToLines;
  b.Object<TDevice, &T::GetDevice, &T::SetDevice>("Device").Stored(false);
  b.FieldString<&T::FComment>("Comment");
}

// The tool owns the symbols and deletes them in its destructor. SetDevice and startRun allow for
// their being nil.
TDiredPointToLines::TDiredPointToLines()
    : FSymbols(TDireDSymbols::CreateAll(SymbolFilePath("Fonty.txt"))) {}

TDiredPointToLines::~TDiredPointToLines() { delete FSymbols; }

void TDiredPointToLines::SetDevice(TDevice* value) {
  FDevice = value;
  if (FSymbols) FSymbols->SetDevice(value);
}

std::string TDiredPointToLines::NumberToPropertyName(int32_t number) {
  switch (number) {
  case 0:
    return "Device";
  case 1:
    return "Comment";
  case 2:
    return "Output";
  default:
    return TTool::NumberToPropertyName(number);
  }
}

TEntity* TDiredPointToLines::startRun() {
  SetError(1);
  auto* input = As<TEntity>(GetInput());
  if (!GetDevice() || !input || !FSymbols || !conversionOutput(this)) return nullptr;
  SetError(0);
  return input;
}

void TDiredPointToLines::DoIt() {
  TEntity* input = startRun();
  if (!input) return;
  TEntity* output = As<TEntity>(GetOutput());
  TLineRecording recording(this, GetDevice());
  // Until the device is set back below, the symbols draw into the recording and not on the real
  // device.
  FSymbols->SetDevice(recording.Device());
  recording.Device()->Reset();
  overChildren(this, input, FComment, [&](TElement* child) {
    auto* point = As<TDiredPointElement>(child);
    if (point && point->GetGeometry())
      FSymbols->InterpretSymbol(point->GetGeometry(), point->FZnacka);
  });
  recording.Device()->Close();
  // Set back while the recording still exists, as its destructor frees the device the symbols
  // point to.
  FSymbols->SetDevice(GetDevice());
  recording.MakeDiredLines(output);
}

// --- TDiredPointToShapes -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredPointToShapes, TDiredPointToLines, diredToolsUnit) {
  b.FieldBoolean<&TDiredPointToShapes::FCreateGeometryElements>("CreateGeometryElements");
}

std::string TDiredPointToShapes::NumberToPropertyName(int32_t number) {
  if (number == 3) return "CreateGeometryElements";
  return TDiredPointToLines::NumberToPropertyName(number);
}

// The recording serves only to measure: its lines are thrown away after each symbol and no DireD
// line is made.
void TDiredPointToShapes::DoIt() {
  TEntity* input = startRun();
  if (!input) return;
  TLineRecording recording(this, GetDevice());
  GetSymbols()->SetDevice(recording.Device());
  recording.Device()->Reset();
  overChildren(this, input, FComment, [&](TElement* child) {
    if (As<TDiredPointElement>(child)) CreateShape(child, recording);
  });
  if (auto* rect = As<TRectEntity>(GetOutput())) rect->Update();
  recording.Device()->Close();
  GetSymbols()->SetDevice(GetDevice());
}

void TDiredPointToShapes::CreateShape(TElement* element, TLineRecording& recording) {
  auto* P = As<TDiredPointElement>(element);
  auto* output = As<TEntity>(GetOutput());
  if (!P || !P->GetGeometry() || !output) return;
  TGeometryElementCollection* R = recording.Lines();
  // Lines left from an earlier symbol would widen the rectangle of this one.
  R->FreeAll();
  recording.Device()->Reset();
  GetSymbols()->InterpretSymbol(P->GetGeometry(), P->FZnacka);
  recording.Device()->Close();
  R->ResetAndUpdate();
  // Copied out before FreeAll removes the lines from which the rectangle was computed.
  const double x0 = R->GetMinX(), y0 = R->GetMinY(), x1 = R->GetMaxX(), y1 = R->GetMaxY();
  R->FreeAll();
  // The corners run round the rectangle from its smallest x and y. The name joins both numbers of
  // the point: FDruh 3 and FZnacka 27 give 3:27.
  appendShape(output, shapeThrough({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}), P,
              std::to_string(P->FDruh) + ":" + std::to_string(P->FZnacka), FCreateGeometryElements);
}

void RegisterDiredToolClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TDiredTextToLines::StaticClass(), &TDiredTextToShapes::StaticClass(),
        &TSeparateNoNumberTexts::StaticClass(), &TDiredPointToLines::StaticClass(),
        &TDiredPointToShapes::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
