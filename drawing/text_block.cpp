// Text blocks and legend tables.
#include "drawing/text_block.h"

#include "drawing/desktop.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/sorted_entities.h"
#include "model/typed_values.h"
#include "platform/code_pages.h"
#include "platform/file_io.h"
#include "platform/locale_text.h"
#include "platform/paths.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace kuv {

// --- TTextBlock ----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTextBlock, TText, "TextBlock") {
  using T = TTextBlock;
  // The setter-backed properties act as soon as they are set, so the order of assignment matters:
  // Delimiter must be set before LinesPlus, which joins with it at once.
  b.FieldFloat<&T::FLineHeight>("LineHeight");
  b.FieldFloat<&T::FTextHeight>("TextHeight");
  // Lines is marked as not stored while FileName is; setting FileName reads the lines from the
  // file again.
  b.Object<TStringListElement, &T::GetLines, &T::SetLines>("Lines").Stored(false);
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  b.FieldString<&T::FDelimiter>("Delimiter");
  b.Boolean<&T::GetSorted, &T::SetSorted>("Sorted").Stored(false);
  b.Object<TStringListElement, nullptr, &T::SetLinesPlus>("LinesPlus").Stored(false);
  b.Integer<&T::GetLinesCount, nullptr>("LinesCount").Stored(false);
}

TTextBlock::~TTextBlock() { delete FLines; }

// Creates the list on first use, so callers need no nil check. GetLinesCount and SetLinesPlus test
// FLines directly and therefore create nothing.
TStringListElement* TTextBlock::GetLines() {
  if (!FLines) FLines = new TStringListElement;
  return FLines;
}

void TTextBlock::SetLines(TStringListElement* value) {
  if (value == FLines) return;
  auto* lines = new TStringListElement;
  if (value)
    for (const std::string& line : value->CreateStringList()) lines->AddString(line);
  // The old list goes only after the copy is complete. A pointer taken earlier from GetLines is
  // invalid from here on, unlike after SetFileName, which refills the same list object.
  delete FLines;
  FLines = lines;
  if (FSorted) sortLines();
}

void TTextBlock::SetLinesPlus(TStringListElement* value) {
  // Joining pairs the lists by index, so unequal counts leave every line as it was. With Delimiter
  // "; ", lines "A" and "B" become "A; B".
  if (!FLines || !value || FLines->Count() != value->Count()) return;
  for (int i = 0; i < FLines->Count(); ++i)
    FLines->SetString(i, FLines->GetString(i) + FDelimiter + value->GetString(i));
}

int TTextBlock::GetLinesCount() const { return FLines ? FLines->Count() : 0; }

void TTextBlock::SetFileName(const std::string& value) {
  // The name is kept even when nothing can be read. An empty name, a missing file or a directory
  // then leaves the present lines untouched, and the error code overload keeps a failed lookup
  // from throwing.
  FFileName = value;
  std::error_code error;
  if (value.empty() || !std::filesystem::is_regular_file(ResolvePath(value), error)) return;
  TStringListElement* lines = GetLines();
  lines->FreeAll();
  // A file that cannot be read leaves the lines empty and is not reported.
  std::string bytes;
  if (ReadWholeFile(ResolvePath(value), bytes))
    for (const std::string& line : SplitTextLines(DecodeTextFileBytes(bytes)))
      lines->AddString(line);
  if (FSorted) sortLines();
}

// Switching on sorts the present lines at once. Switching off only stops later sorting: the
// earlier order is not kept anywhere and does not come back.
void TTextBlock::SetSorted(bool value) {
  FSorted = value;
  if (FSorted && FLines) sortLines();
}

// Needs an existing FLines; the callers make sure of that. It sorts a copy by the locale's order
// and writes the strings back by index, so the list object and its count stay the same.
void TTextBlock::sortLines() {
  std::vector<std::string> lines = FLines->CreateStringList();
  // The stable sort keeps lines that compare equal in their previous relative order.
  std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    return LocaleCompareText(a, b) < 0;
  });
  for (int i = 0; i < static_cast<int>(lines.size()); ++i)
    FLines->SetString(i, lines[static_cast<size_t>(i)]);
}

// --- TGeometryElementTable -----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGeometryElementTable, TText, "TextBlock") {
  using T = TGeometryElementTable;
  // Setting Entity builds the whole legend at once from the other fields, so sizes, properties,
  // delimiters and sort keys must be set before it. Changing them later has no effect until Entity
  // is set again.
  b.Object<TEntity, nullptr, &T::SetEntity>("Entity").Stored(false);
  b.FieldFloat<&T::FImageWidth>("ImageWidth");
  b.FieldFloat<&T::FImageHeight>("ImageHeight");
  b.FieldFloat<&T::FImageScale>("ImageScale");
  b.FieldFloat<&T::FImageVirtualScale>("ImageVirtualScale");
  b.FieldFloat<&T::FTextHeight>("TextHeight");
  b.FieldFloat<&T::FMargins>("Margins");
  b.FieldString<&T::FProperty1>("Property1");
  b.FieldString<&T::FProperty2>("Property2");
  b.FieldString<&T::FProperty3>("Property3");
  b.FieldString<&T::FDelimiter1>("Delimiter1");
  b.FieldString<&T::FDelimiter2>("Delimiter2");
  b.FieldString<&T::FDelimiter3>("Delimiter3");
  b.FieldString<&T::FSortBy1>("SortBy1");
  b.FieldString<&T::FSortBy2>("SortBy2");
  b.FieldString<&T::FSortBy3>("SortBy3");
}

TEntity* TGeometryElementTable::GetGES() {
  TEntity* ges = FGES.Get();
  // The remembered entity counts only while it is still a child of this table; otherwise a new one
  // is made, added and remembered.
  if (ges && IndexOf(ges) >= 0) return ges;
  ges = new TSortedEntity;
  ges->SetName("GES");
  FGES = ges;
  AddElement(ges);
  return ges;
}

// Runs in a fixed order: the old groups are freed, group() makes one entry per distinct key with a
// sample feature inside, and layOut() turns each entry into a row and takes the sample out again.
void TGeometryElementTable::SetEntity(TEntity* value) {
  if (!value) return;
  GetGES()->FreeAll();
  group(value);
  layOut();
}

void TGeometryElementTable::group(TEntity* layer) {
  TEntity* ges = GetGES();
  for (int i = 0; i < layer->Count(); ++i) {
    auto* feature = As<TGeometryElement>(layer->At(i));
    if (!feature) continue;
    std::string label;
    const std::pair<const std::string*, const std::string*> parts[] = {
        {&FProperty1, &FDelimiter1}, {&FProperty2, &FDelimiter2}, {&FProperty3, &FDelimiter3}};
    // Each delimiter stands before its property's value, and an empty property drops its delimiter
    // too. With Delimiter1 empty, Delimiter2 " - " and values "5" and "12", the label is "5 - 12".
    for (const auto& [property, delimiter] : parts)
      if (!property->empty()) label += *delimiter + feature->GetPropertyStringByName(*property);
    std::string key;
    for (const std::string* sortBy : {&FSortBy1, &FSortBy2, &FSortBy3})
      if (!sortBy->empty()) key += feature->GetPropertyStringByName(*sortBy);
    // The first feature with a key supplies both label and sample; later features with the same
    // key are skipped. Two features that differ only in label properties therefore share the first
    // one's label.
    if (ges->FindElementName(key)) continue;
    auto* grouped = new TStringEntity;
    // The key becomes the entry's name, which the lookup above searches, and the label travels as
    // its value until layOut() writes it out.
    grouped->SetName(key);
    grouped->SetValue(label);
    ges->AddElement(grouped);
    // The sample stays in the entry only until layOut() has read its properties.
    grouped->AddElement(feature);
  }
}

namespace {

// A DireD area covering the view with a margin of 100 model metres, in the
// colour and symbol of the sample; nil when that feature class is absent.
TElement* areaSampleModel(TGeometryElement* sample, TView* view) {
  auto* area = As<TGeometryElement>(CreateElementByClassName("TDiredAreaElement"));
  if (!area) return nullptr;
  for (const char* property : {"Barva", "Znacka", "Druh", "Presnost"})
    area->SetPropertyStringByName(property, sample->GetPropertyStringByName(property));
  // The view must already have its rectangle and scales, because the area is sized from the model
  // rectangle it shows. A range of 0 to 50 gives an outline from -100 to 150, which keeps the
  // outline itself out of sight.
  const TDoubleRect r = view->GetModelRectBoundary();
  auto* line = new TPolyLineElement;
  line->AddXY(r.MinX - 100, r.MinY - 100);
  line->AddXY(r.MaxX + 100, r.MinY - 100);
  line->AddXY(r.MaxX + 100, r.MaxY + 100);
  line->AddXY(r.MinX - 100, r.MaxY + 100);
  // The first corner is repeated to close the ring.
  line->AddXY(r.MinX - 100, r.MinY - 100);
  line->ResetAndUpdate();
  auto* geometry = new TPolyLineAreaElement;
  geometry->AddAndUpdateRect(line);
  area->SetGeometry(geometry);
  return area;
}

} // namespace

void TGeometryElementTable::layOut() {
  TEntity* ges = GetGES();
  const double x0 = GetMinX() + FMargins;
  // y is the bottom edge of the current row's image. With a top edge of 1, margins of 0.01 and an
  // image height of 0.05, the rows start at 0.94, 0.88 and so on downwards.
  double y = GetMaxY() - FMargins - FImageHeight;
  for (int i = 0; i < ges->Count(); ++i) {
    auto* grouped = As<TStringEntity>(ges->At(i));
    if (!grouped) continue;
    auto* view = new TView;
    view->SetMinX(x0);
    view->SetMinY(y);
    view->SetMaxX(x0 + FImageWidth);
    view->SetMaxY(y + FImageHeight);
    view->SetScale(FImageScale);
    view->SetVirtualScale(FImageVirtualScale);
    view->FPenStyle = psSolid;
    view->FPenColor = 0;
    grouped->AddElement(view);

    auto* frame = new TDrawRectangle;
    frame->SetMinX(x0);
    frame->SetMinY(y);
    frame->SetMaxX(x0 + FImageWidth);
    frame->SetMaxY(y + FImageHeight);
    // The frame has the same rectangle as the view, so its brush is clear to leave the sample
    // visible.
    frame->FBrushStyle = bsClear;
    frame->FPenStyle = psSolid;
    frame->FPenColor = 0;
    grouped->AddElement(frame);

    if (auto* sample =
            As<TGeometryElement>(grouped->FindElementClass(&TGeometryElement::StaticClass()))) {
      // Only area features of this class get a sample model; for others the view stays without
      // one, but the row keeps its frame and label.
      if (InheritsFromRegistered(sample, "TDiredAreaElement"))
        if (TElement* model = areaSampleModel(sample, view)) view->SetModel(model);
      grouped->RemoveElement(sample);
    }

    auto* label = new TText;
    label->SetX(view->GetMaxX() + FMargins);
    // Centres the label on the image: an image height of 0.05 and a text height of 0.01 raise it
    // 0.02 above the row's bottom edge.
    label->SetY(y + (FImageHeight - FTextHeight) / 2);
    label->FText = grouped->GetValue();
    label->SetHeight(FTextHeight);
    label->FOrientation = FOrientation;
    label->FFontName = FFontName;
    label->FFontStyle = FFontStyle;
    label->FColor = FColor;
    label->FCharset = FCharset;
    grouped->AddElement(label);

    y = y - FMargins - FImageHeight;
  }
}

void RegisterTextBlockClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TTextBlock::StaticClass());
  RegisterElementClass(&TGeometryElementTable::StaticClass());
}

} // namespace kuv
