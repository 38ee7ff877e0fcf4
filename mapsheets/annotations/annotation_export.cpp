// The export of finished labels as DireD texts and lines, and the thinning of stand labels.
#include "mapsheets/annotations/annotation_export.h"

#include "drawing/device.h"
#include "exchange/dired_elements.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "mapsheets/annotations/text_annotations.h"
#include "mapsheets/annotations/text_rectangles.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "platform/application.h"
#include "platform/code_pages.h"
#include "platform/locale_text.h"
#include "platform/ui_service.h"
#include "symbology/bgi_text.h"
#include "symbology/stroke_font.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace kuv {

namespace {

// Turns laid-out labels into DireD elements, and thins the labels of a stand to one. Both tools
// walk the annotation layer given as Input and keep what they produce in collections under the
// tool itself. The exporter lays each visible label out with the font and text settings inherited
// from TBGIFTool and builds its text from those shared settings. The thinning tool builds a fresh
// result entity first, then climbs from a label's geometry to its stand and judges that stand once
// as a whole. Messages are processed between labels, so both loops check that the layer is still
// the Input.
const char* const exportUnitName = "t_AnnotationExport";

void exportProtocol(TElement* sender, const std::string& text) {
  sender->PostTextMsg(tm_AddToProtocol, text, nullptr);
}

// The classes of the forest model, which lies above this library: reached by registered name.
const TClass* forestClass(const char* name) { return GetRegisteredClass(name); }

// The stand of a stand group: the stand that owns the group's collection "Skupiny".
TElement* standOf(TElement* group) {
  // Climbs two owner steps, from the group to an owner named "Skupiny" and on to an owner of the
  // stand class, so other owners of the group do no harm. An unregistered class gives nil.
  const TClass* standClass = forestClass("Tgis_Porost");
  if (!standClass) return nullptr;
  for (int i = 0; i < group->GetOwnersCount(); ++i) {
    TEntity* items = group->GetOwnerEntity(i);
    if (!items || !LocaleSameText(items->GetName(), "Skupiny")) continue;
    for (int j = 0; j < items->GetOwnersCount(); ++j)
      if (TEntity* stand = items->GetOwnerEntity(j); stand && stand->InheritsFrom(standClass))
        return stand;
  }
  return nullptr;
}

} // namespace

// --- TCreateTextsAndLinesFromTextAnnotation --------------------------------------------------

KUV_IMPLEMENT_CLASS(TCreateTextsAndLinesFromTextAnnotation, TBGIFTool, exportUnitName) {
  using T = TCreateTextsAndLinesFromTextAnnotation;
  b.Object<TGeometryElementCollection, &T::GetTexts, nullptr>("Texts");
  b.Object<TGeometryElementCollection, &T::GetLines, nullptr>("Lines");
  b.FieldInteger<&T::FLineGroup>("LineGroup");
  b.FieldInteger<&T::FLineColor>("LineColor");
  b.FieldInteger<&T::FLineSymbol>("LineSymbol");
}

TGeometryElementCollection* TCreateTextsAndLinesFromTextAnnotation::GetTexts() {
  // Made again whenever the reference is empty. Output is set only here, not at the start of DoIt.
  if (!FTexts) {
    auto* texts = new TTextCollection;
    texts->SetName("T");
    AddElement(texts);
    FTexts = texts;
    SetOutput(texts);
  }
  return FTexts.Get();
}

TGeometryElementCollection* TCreateTextsAndLinesFromTextAnnotation::GetLines() {
  if (!FLines) {
    auto* lines = new TPolyLineCollection;
    lines->SetName("L");
    AddElement(lines);
    FLines = lines;
  }
  return FLines.Get();
}

void TCreateTextsAndLinesFromTextAnnotation::DoIt() {
  auto* input = As<TEntity>(GetInput());
  if (!input) return;
  if (!GetDevice()) {
    UI().ShowMessage("Create Annotation: No Device!");
    return;
  }
  if (input->Count() == 0) return;
  TToolProgressRun run(this);
  StartProgress(FComment, 0, input->Count() - 1);
  for (int i = 0; i < input->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    // The comparison comes before Count, so that a layer the tool has let go of is not read.
    if (GetInput() != input || i >= input->Count()) break; // freed or replaced meanwhile
    Process(input->At(i));
  }
}

void TCreateTextsAndLinesFromTextAnnotation::Process(TElement* element) {
  auto* A = As<TGeometryTextAnnotation>(element);
  if (!A) return;
  TBGIFont* font = GetBGIF();
  TBGIText* info = GetTextInfo();
  // Tested before visibility, so a font error is reported once for each label, hidden ones
  // included.
  if (font->GetChybaFontu()) {
    exportProtocol(this, "Create Annotation Text - FontError !");
    return;
  }
  if (!A->FVisible) return;
  TGeometryAnnotationCollection* layer = A->GetGACollection();
  if (!layer) {
    exportProtocol(this, "Create Annotation Text - Lost collection !");
    return;
  }
  try {
    LayoutAnnotation(A, *font, *info);
  } catch (const std::exception&) {
  }
  // The sentence's CP852 bytes, one character a byte.
  TDiredTextElement* T = DiredTextOfSettings(
      *info, CodePageToUtf8(info->GetVeta(), TCodePage::cpWindows), TCodePage::cpLatin2);
  // The text is built from settings shared by all labels, so it must be made before the next label
  // is laid out.
  GetTexts()->AddAndUpdateRect(T);
  if (layer->FNoGeometry) return;
  for (int i = 0; i < A->Count(); ++i) {
    TElement* child = A->At(i);
    // The exact class is compared: geometries, linked labels and classes derived from
    // TAnnotationAbscissa give no line.
    if (child->ClassType() != &TAnnotationAbscissa::StaticClass()) continue;
    auto* leader = static_cast<TAnnotationAbscissa*>(child);
    auto* poly = new TPolyLineElement;
    poly->AddXY(leader->FX1, leader->FY1);
    poly->AddXY(leader->FX2, leader->FY2);
    // Both points must be in the polyline before its rectangle and label properties are worked
    // out.
    poly->RecalculateRect();
    poly->CalculateLabelProps();
    auto* line = new TDiredLineElement;
    line->SetGeometry(poly);
    // The 32-bit settings are narrowed to 16 bits; values beyond -32768 to 32767 do not come
    // through unchanged.
    line->FDruh = static_cast<int16_t>(FLineGroup);
    line->FBarva = static_cast<int16_t>(FLineColor);
    line->FZnacka = static_cast<int16_t>(FLineSymbol);
    GetLines()->AddAndUpdateRect(line);
  }
}

// --- TSetPorostTextVisibility ------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSetPorostTextVisibility, TTool, exportUnitName) {
  using T = TSetPorostTextVisibility;
  b.Object<TElement, &T::GetGACollection, &T::SetGACollection>("GACollection");
  b.FieldString<&T::FOutputText>("OutputText");
  b.FieldString<&T::FSolvedText>("SolvedText");
  b.FieldString<&T::FTouchedText>("TouchedText");
  b.FieldString<&T::FComment>("Comment");
}

bool TSetPorostTextVisibility::Prepare() {
  // An earlier result is freed only when it is a child of this tool; an Output set from elsewhere
  // is left alone.
  if (auto* previous = As<TEntity>(GetOutput()); previous && IndexOf(previous) >= 0)
    FreeElement(previous);
  auto* result = new TOwnerEntity;
  result->SetName(FOutputText.empty() ? "Set porost text visibility" : FOutputText);
  SetOutput(result);
  AddElement(result);
  auto* layer = As<TGeometryAnnotationCollection>(GetInput());
  if (!layer) {
    // On failure the result entity stays as the Output and its name carries the message.
    result->SetName("Chybí vrstva autotextů");
    return false;
  }
  if (layer->Count() == 0) {
    result->SetName("Vrstva autotextů je prázdná");
    return false;
  }
  auto* solved = new TGeometryElementCollection;
  solved->SetName(FSolvedText.empty() ? "Solved" : FSolvedText);
  result->AddElement(solved);
  FSolved = solved;
  auto* touched = new TGeometryElementCollection;
  touched->SetName(FTouchedText.empty() ? "Touched" : FTouchedText);
  result->AddElement(touched);
  FTouched = touched;
  auto* done = new TOwnerEntity;
  done->SetName("Done");
  // A new list of judged stands for each run, kept outside the result entity.
  ExchangeFieldElement(FEDone, static_cast<TEntity*>(done));
  return true;
}

void TSetPorostTextVisibility::DoIt() {
  if (!Prepare()) return;
  auto* layer = static_cast<TGeometryAnnotationCollection*>(GetInput());
  // When the group class is not registered, each label is skipped and both lists stay empty.
  const TClass* groupClass = forestClass("Tgis_PorostniSkupina");
  TToolProgressRun run(this);
  StartProgress(FComment, 0, layer->Count() - 1);
  // Both vectors are filled and used up between two calls of ProcessMessages, so their plain
  // pointers are not kept across it.
  std::vector<TGeometry*> GL;
  std::vector<TGeometryTextAnnotation*> VL;
  TEntity* done = FEDone.Get();
  TGeometryElementCollection* solved = FSolved.Get();
  TGeometryElementCollection* touched = FTouched.Get();
  for (int i = 0; i < layer->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    if (GetInput() != layer || i >= layer->Count()) break; // freed or replaced meanwhile
    auto* label = As<TGeometryTextAnnotation>(layer->At(i));
    if (!label || !groupClass) continue;
    TElement* first = nullptr;
    for (int c = 0; c < label->Count() && !first; ++c)
      if (As<TGeometry>(label->At(c))) first = label->At(c);
    if (!first) continue;
    TElement* group =
        FindUpwards(first, [groupClass](TElement* e) { return e->InheritsFrom(groupClass); });
    TElement* stand = group ? standOf(group) : nullptr;
    // Several labels lead to the same stand: of four, the first settles it and the other three
    // stop here.
    if (!stand || done->IndexOf(stand) >= 0) continue;
    done->AddElement(stand);
    GL.clear();
    VL.clear();
    if (auto* items = As<TEntity>(GetPropObjectByName(stand, "Items")))
      for (int g = 0; g < items->Count(); ++g) {
        auto* unit = As<TGeometryElement>(items->At(g));
        TGeometry* geometry = unit ? unit->GetGeometry() : nullptr;
        if (!geometry) continue;
        // A multi-area counts by its parts, as each may carry its own label: one group of two
        // parts and one simple group give three entries.
        if (As<TMultiAreaElement>(geometry)) {
          for (int p = 0; p < geometry->Count(); ++p)
            if (auto* part = As<TGeometry>(geometry->At(p))) GL.push_back(part);
        } else {
          GL.push_back(geometry);
        }
      }
    // With fewer than two geometries there is nothing to thin, and the stand enters neither list.
    if (GL.size() <= 1) continue;
    bool isTouched = false;
    for (TGeometry* geometry : GL) {
      auto* groupLabel =
          static_cast<TGeometryTextAnnotation*>(FindUpwards(geometry, [layer](TElement* e) {
            return As<TGeometryTextAnnotation>(e) && IsOwnedBy(e, layer);
          }));
      // A geometry without a label in this layer does not keep the stand from being thinned.
      if (!groupLabel) continue;
      if (groupLabel->FVisible && groupLabel->GetLinked()) {
        // One label may hold several geometries. Entered twice, it would be shown and then hidden
        // again by the last loop.
        if (std::find(VL.begin(), VL.end(), groupLabel) == VL.end()) VL.push_back(groupLabel);
      } else {
        // One hidden or unlinked label settles the stand as Touched. Visibility is changed only
        // after this loop, so no label has been altered yet.
        if (auto* rect = As<TRectEntity>(stand))
          touched->AddAndUpdateRect(rect);
        else
          touched->AddElement(stand);
        isTouched = true;
        break;
      }
    }
    if (isTouched) continue;
    solved->AddElement(stand);
    // Of labels A, B and C, in the order of the stand's Items, A stays visible and B and C are
    // hidden. A second run then meets the hidden B and lists the stand as Touched.
    for (size_t v = 0; v < VL.size(); ++v) VL[v]->FVisible = v == 0;
  }
}

void RegisterAnnotationExportClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCreateTextsAndLinesFromTextAnnotation::StaticClass());
  RegisterElementClass(&TSetPorostTextVisibility::StaticClass());
}

} // namespace kuv
