// The making and keeping of the labels of a feature layer.
#include "mapsheets/annotations/annotation_tools.h"

#include "drawing/device.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "mapsheets/annotations/text_annotations.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/ui_service.h"
#include "symbology/bgi_text.h"
#include "symbology/stroke_font.h"

#include <unordered_set>
#include <vector>

namespace kuv {

namespace {

// Creates the labels of a feature layer and keeps them in step with it on later runs. A base tool
// supplies the font and text settings, made on demand, with which labels are measured. The label
// tool reuses the annotation layer in Output and takes it through fixed passes: dropping stray
// geometries, finding lost anchors again, labelling what has no label yet, and checking style,
// rectangle and leaders. Each pass relies on the one before, so their order matters. With a link
// layer set, a label also hangs under a master label there and takes its position from it.
const char* const toolsUnitName = "t_TextAnnotations";

// The first label among the owners of `anchor`, or above them, that is a child of `layer`.
TGeometryTextAnnotation* labelIn(TElement* anchor, const TEntity* layer) {
  return static_cast<TGeometryTextAnnotation*>(FindUpwards(anchor, [layer](TElement* e) {
    return As<TGeometryTextAnnotation>(e) && IsOwnedBy(e, layer);
  }));
}

// Leaders, lost anchors and linked labels only: a label with nothing to show.
bool hasNoAnchor(TGeometryTextAnnotation* A) {
  // A label without children counts as having no anchor too. A lost anchor does not save a label,
  // so one that reanchor leaves unresolved lets checkLabels free it.
  for (int i = 0; i < A->Count(); ++i) {
    TElement* child = A->At(i);
    if (!As<TAnnotationAbscissa>(child) && !As<TAnnotationLostAnchor>(child) &&
        !As<TGeometryTextAnnotation>(child))
      return false;
  }
  return true;
}

} // namespace

TRectEntityQTree* QTreeOver(TEntity* source) {
  // The new tree is handed to the caller without an owner; reanchor adds it to the tool and frees
  // it at the end.
  auto* tree = new TRectEntityQTree;
  TAddEntityToQTree adder;
  adder.SetNoProgress(true);
  adder.SetInput(source);
  adder.SetOutput(tree);
  adder.DoIt();
  return tree;
}

// --- TBGIFTool -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TBGIFTool, TTool, toolsUnitName) {
  using T = TBGIFTool;
  b.Object<TDevice, &T::GetDevice, &T::SetDevice>("Device").Stored(false);
  b.String<&T::GetComment, &T::SetComment>("Comment");
}

std::string TBGIFTool::NumberToPropertyName(int32_t number) {
  switch (number) {
  case 0:
    return "Device";
  case 1:
    return "Comment";
  default:
    return TTool::NumberToPropertyName(number);
  }
}

void TBGIFTool::SetDevice(TDevice* value) {
  // The device is stored first, so that a font made by this very call already finds it; an
  // existing font gets it from the second line.
  FDevice = value;
  GetBGIF()->SetDevice(value);
}

TBGIFont* TBGIFTool::GetBGIF() {
  if (!FBGIF) {
    auto* font = new TBGIFont;
    // The text settings are a child of the tool, see GetTextInfo, so the font must not free them.
    font->SetFreeTextInfo(false);
    AddElement(font);
    FBGIF = font;
    if (TDevice* device = FDevice.Get()) font->SetDevice(device);
  }
  return FBGIF.Get();
}

TBGIText* TBGIFTool::GetTextInfo() {
  if (!FTextInfo) {
    auto* info = new TBGIText;
    AddElement(info);
    FTextInfo = info;
  }
  return FTextInfo.Get();
}

// --- TCreateTextAnnotation ---------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCreateTextAnnotation, TBGIFTool, toolsUnitName) {
  using T = TCreateTextAnnotation;
  b.FieldString<&T::FElementClassName>("ElementClassName");
  b.FieldBoolean<&T::FGProperty>("GProperty");
  b.FieldString<&T::FPropertyName>("PropertyName");
  b.FieldString<&T::FAltPropertyName>("AltPropertyName");
  b.FieldInteger<&T::FStyle>("Style");
  b.FieldInteger<&T::FAltStyle>("AltStyle");
  b.FieldInteger<&T::FStyle1>("Style1");
  b.FieldInteger<&T::FAltStyle1>("AltStyle1");
  b.FieldBoolean<&T::FCheckStyle1>("CheckStyle1");
  b.FieldInteger<&T::FCHeckValue>("CHeckValue");
  b.FieldBoolean<&T::FNoGeometry>("NoGeometry");
  b.Object<TGeometryElementCollection, &T::GetLinkToCollection, &T::SetLinkToCollection>(
      "LinkToCollection");
  b.FieldFloat<&T::FLinkDistance>("LinkDistance");
  b.FieldBoolean<&T::FByText>("ByText");
}

TQuickEntity* TCreateTextAnnotation::GetQ() {
  if (!FQ) {
    auto* q = new TQuickEntity;
    AddElement(q);
    FQ = q;
  }
  return FQ.Get();
}

void TCreateTextAnnotation::stepProgress(int index) {
  // Messages are processed only at indexes 0, 50, 100 and so on, which keeps long loops fast.
  if (index % 50 != 0) return;
  SetProgress(index);
  ProcessMessages();
}

TGeometryAnnotationCollection* TCreateTextAnnotation::prepareLayer(bool linkNeedsChildren) {
  // Walked backwards because removal shifts the later children. The layer in Output is taken out
  // but not deleted, as it is added again below.
  for (int i = Count() - 1; i >= 0; --i) {
    auto* earlier = As<TGeometryAnnotationCollection>(At(i));
    if (!earlier) continue;
    RemoveElement(earlier);
    if (earlier->GetOwnersCount() == 0 && earlier != GetOutput()) delete earlier;
  }
  if (!GetOutput()) SetOutput(new TGeometryAnnotationCollection);
  // An Output of another class ends the run: DoIt stops on nil.
  auto* layer = As<TGeometryAnnotationCollection>(GetOutput());
  if (!layer) return nullptr;
  TGeometryElementCollection* links = FLinkToCollection.Get();
  // DoIt passes false, so an empty link layer still switches linking on.
  FLink = As<TGeometryAnnotationCollection>(links) && (!linkNeedsChildren || links->Count() > 0);
  AddElement(layer);
  // The tool's settings overwrite those of a reused layer on each run.
  layer->SetElementClassName(FElementClassName);
  layer->FGProperty = FGProperty;
  layer->FPropertyName = FPropertyName;
  layer->FAltPropertyName = FAltPropertyName;
  layer->FStyle = FStyle;
  layer->FNoGeometry = FNoGeometry;
  layer->FByText = FByText;
  return layer;
}

void TCreateTextAnnotation::DoIt() {
  auto* input = As<TEntity>(GetInput());
  if (!input) return;
  if (!GetDevice()) {
    UI().ShowMessage("Create Annotation: No Device!");
    return;
  }
  TGeometryAnnotationCollection* layer = prepareLayer(false);
  if (!layer) return;
  TToolProgressRun run(this);
  StartProgress(FComment, 0, layer->Count() - 1);
  // Anchors must be found again before features are labelled: labelItem skips an anchor that a
  // label of the layer owns, so a feature regained too late would get a second label. The check
  // comes last, to free labels still without an anchor and to measure the rest.
  unanchorStrays(layer, input);
  reanchor(layer, input);
  labelFeatures(layer, input);
  checkLabels(layer);
  EndProgress();
  layer->Update();
}

// Anchors whose feature of the layer's class is no longer a child of Input
// become lost anchors.
void TCreateTextAnnotation::unanchorStrays(TGeometryAnnotationCollection* layer, TElement* input) {
  SetProgressText("kotvení divných textů ...");
  const TClass* cls = layer->GetElementClass();
  auto featureOfInput = [cls, input](TElement* e) {
    return cls && e->InheritsFrom(cls) && IsOwnedBy(e, static_cast<TEntity*>(input));
  };
  for (int i = 0; i < layer->Count(); ++i) {
    stepProgress(i);
    auto* A = As<TGeometryTextAnnotation>(layer->At(i));
    if (!A) continue;
    // Strays are gathered first, since removing children while counting through them would skip
    // some.
    std::vector<TElement*> strays;
    for (int j = 0; j < A->Count(); ++j)
      if (As<TGeometry>(A->At(j)) && !FindUpwards(A->At(j), featureOfInput))
        strays.push_back(A->At(j));
    // The geometry of a feature deleted from the layer may be held by the
    // label alone: taken out, it is freed.
    for (TElement* g : strays) {
      A->RemoveElement(g);
      if (g->GetOwnersCount() == 0) delete g;
    }
  }
}

void TCreateTextAnnotation::reanchor(TGeometryAnnotationCollection* layer, TEntity* input) {
  SetProgressText("Hledání ztracených kotev...");
  std::vector<TAnnotationLostAnchor*> lost;
  for (int i = 0; i < layer->Count(); ++i) {
    stepProgress(i);
    if (auto* A = As<TGeometryTextAnnotation>(layer->At(i)))
      for (int j = 0; j < A->Count(); ++j)
        if (auto* l = As<TAnnotationLostAnchor>(A->At(j))) lost.push_back(l);
  }
  // The tree over all features is built only when there is an anchor to look for.
  if (lost.empty()) return;
  SetProgressText("Kotvení textů...");
  TRectEntityQTree* tree = QTreeOver(input);
  tree->SetName("AQT");
  AddElement(tree);
  TFindRectEntityInQTreeByXY finder;
  finder.SetInput(tree);
  finder.SetTolerance(0);
  TGeometryElementCollection* links = FLinkToCollection.Get();
  SetMaxProgress(static_cast<int32_t>(lost.size()));
  for (size_t k = lost.size(); k-- > 0;) {
    stepProgress(static_cast<int>(k));
    TAnnotationLostAnchor* anchor = lost[k];
    TGeometryTextAnnotation* A = nullptr;
    for (int i = 0; i < anchor->GetOwnersCount() && !A; ++i)
      A = As<TGeometryTextAnnotation>(anchor->GetOwnerEntity(i));
    if (!A) continue;
    finder.SetX(anchor->FX);
    finder.SetY(anchor->FY);
    // The earlier hit is cleared, so that a miss leaves nil and not the feature of the anchor
    // before.
    finder.SetOutput(nullptr);
    finder.DoIt();
    TElement* found = finder.GetOutput();
    if (found && !As<TGeometryElement>(found)) continue; // not a feature: the anchor stays
    if (auto* feature = As<TGeometryElement>(found)) {
      if (TGeometry* g = feature->GetSimpleGeometryByXY(anchor->FX, anchor->FY, 0)) {
        // Only the start of the leader is set here; checkLabels runs CheckFousy on the label
        // later.
        if (anchor->FFous) {
          auto* leader = new TAnnotationAbscissa;
          leader->FX1 = anchor->FX;
          leader->FY1 = anchor->FY;
          A->AddElement(leader);
        }
        A->AddElement(g);
      }
    } else if (FLink) {
      // Nothing lies at the point, so the first geometry of the master is borrowed, provided the
      // master is in the link layer.
      TGeometryTextAnnotation* master = A->GetMaster();
      if (master && IsOwnedBy(master, links))
        for (int i = 0; i < master->Count(); ++i)
          if (auto* g = As<TGeometry>(master->At(i))) {
            A->AddElement(g);
            break;
          }
    }
    // The lost anchor goes even when no replacement was found.
    A->FreeElement(anchor);
  }
  FreeElement(tree);
}

void TCreateTextAnnotation::labelFeatures(TGeometryAnnotationCollection* layer, TEntity* input) {
  SetProgressText("Kontrola a doplnění textů...");
  SetMaxProgress(input->Count() - 1);
  const TClass* cls = layer->GetElementClass();
  if (!cls) return;
  for (int i = 0; i < input->Count(); ++i) {
    stepProgress(i);
    TElement* child = input->At(i);
    auto* E = As<TGeometryElement>(child);
    // The class must match exactly here, whereas unanchorStrays also accepts derived classes.
    if (!E || child->ClassType() != cls) continue;
    TGeometry* G = E->GetGeometry();
    if (!G) {
      if (FNoGeometry) labelItem(layer, E, nullptr);
    } else if (As<TMultiAreaElement>(G)) {
      std::vector<TGeometry*> parts;
      for (int j = 0; j < G->Count(); ++j)
        if (auto* part = As<TGeometry>(G->At(j))) parts.push_back(part);
      // A feature of three parts gets three labels, but a single one in a NoGeometry layer, placed
      // by its first part.
      if (FNoGeometry && !parts.empty())
        labelItem(layer, E, parts.front());
      else
        for (TGeometry* part : parts) labelItem(layer, E, part);
    } else {
      labelItem(layer, E, G);
    }
  }
}

void TCreateTextAnnotation::labelItem(TGeometryAnnotationCollection* layer, TGeometryElement* E,
                                      TGeometry* G) {
  // In a NoGeometry layer the label holds the feature itself, otherwise the geometry.
  TRectEntity* anchor = FNoGeometry ? static_cast<TRectEntity*>(E) : G;
  if (FNoGeometry && !E->GetIsValid()) return;
  // An anchor already labelled in this layer is left alone, which makes repeated runs add only
  // what is new. Labels of other layers do not count.
  for (int i = 0; i < anchor->GetOwnersCount(); ++i) {
    TEntity* owner = anchor->GetOwnerEntity(i);
    if (As<TGeometryTextAnnotation>(owner) && IsOwnedBy(owner, layer)) return;
  }
  auto* A = new TGeometryTextAnnotation;
  A->FVisible = !FNewIsInvisible;
  layer->AddElement(A);
  A->AddElement(anchor);
  A->SetByDoubleRect({anchor->GetMinX(), anchor->GetMinY(), anchor->GetMaxX(), anchor->GetMaxY()});
  TGeometryTextAnnotation* master = nullptr;
  if (FLink) master = labelIn(anchor, FLinkToCollection.Get());
  if (master) {
    A->FNoFous = true;
    if (!FNewIsInvisible) A->FVisible = master->FVisible;
    if (master->IndexOf(A) < 0) master->AddElement(A);
    // The label takes on all geometries of its master. Further parts of the same feature then stop
    // at the owner test above and get no second linked label.
    for (int i = 0; i < master->Count(); ++i)
      if (auto* g = As<TGeometry>(master->At(i)); g && A->IndexOf(g) < 0) A->AddAndUpdateRect(g);
  }
  double x = 0, y = 0;
  if (FNoGeometry) {
    x = G ? G->GetAbsRefX() : E->GetCenterX();
    y = G ? G->GetAbsRefY() : E->GetCenterY();
    A->FStyle = FStyle;
  } else {
    x = G->GetAbsRefX();
    y = G->GetAbsRefY();
    // With CHeckValue 10, a leading number of 10 or 12 gives Style1, while 9 leaves the style as
    // it was.
    if (FCheckStyle1 && LeadingNumber(A->GetText()) >= FCHeckValue) A->FStyle = FStyle1;
  }
  if (master) {
    x = master->GetAbsRefX() - FLinkDistance;
    y = master->GetAbsRefY();
  }
  A->SetAbsRef(x, y);
  placeNewLabel(A, master);
}

void TCreateTextAnnotation::placeNewLabel(TGeometryTextAnnotation* A,
                                          TGeometryTextAnnotation* master) {
  TBGIFont* font = GetBGIF();
  TBGIText* info = GetTextInfo();
  LayoutAnnotation(A, *font, *info);
  TRectangle* box = info->GetRect();
  double x = A->GetAbsRefX(), y = A->GetAbsRefY();
  if (master) {
    // The label ends LinkDistance left of the master: with the master at 100, distance 5 and width
    // 20, x goes from 95 to 75.
    x -= box->GetMaxX() - box->GetMinX();
  } else {
    // Centres the box on the reference point: for point (50, 40) and a box of 20 by 6, the start
    // is (40, 37).
    x -= (box->GetMaxX() - box->GetMinX()) / 2;
    y -= (box->GetMaxY() - box->GetMinY()) / 2;
  }
  info->SetVychoziBod(new T2DCoordinate(x, y));
  // The box was measured for the old start, so it is worked out again before the label takes it
  // over.
  font->CalculateOpsanyObdelnik();
  UpdateAnnotationRect(A, *info);
}

TGeometryTextAnnotation* TCreateTextAnnotation::countingMaster(TGeometryTextAnnotation* A) {
  if (!FLink) return nullptr;
  // A master outside this tool's link layer is ignored.
  TGeometryTextAnnotation* master = A->GetMaster();
  return master && IsOwnedBy(master, FLinkToCollection.Get()) ? master : nullptr;
}

void TCreateTextAnnotation::CHeckRectANdStyle(TGeometryTextAnnotation* A) {
  TGeometryTextAnnotation* master = nullptr;
  if (!FNoGeometry) {
    master = countingMaster(A);
    // The choice of the alternative style is kept while the number decides anew: with CHeckValue
    // 10, a label in AltStyle1 whose number drops from 12 to 8 changes to AltStyle.
    const bool alternative = A->FStyle == FAltStyle || (FCheckStyle1 && A->FStyle == FAltStyle1);
    A->FStyle = alternative ? FAltStyle : 0;
    if (FCheckStyle1 && LeadingNumber(A->GetText()) >= FCHeckValue)
      A->FStyle = alternative ? FAltStyle1 : FStyle1;
  }
  // Set from the master on each run, so the width subtracted below does not add up over repeated
  // runs. Without a master the label keeps its place.
  if (master) A->SetAbsRef(master->GetAbsRefX() - FLinkDistance, master->GetAbsRefY());
  // Without a device the style and reference point are still updated, but the rectangle is not.
  if (!GetDevice()) return;
  TBGIFont* font = GetBGIF();
  TBGIText* info = GetTextInfo();
  LayoutAnnotation(A, *font, *info);
  if (master) {
    TRectangle* box = info->GetRect();
    info->SetVychoziBod(
        new T2DCoordinate(A->GetAbsRefX() - (box->GetMaxX() - box->GetMinX()), A->GetAbsRefY()));
    font->CalculateOpsanyObdelnik();
  }
  UpdateAnnotationRect(A, *info);
}

void TCreateTextAnnotation::checkLabels(TGeometryAnnotationCollection* layer) {
  SetProgressText("Kontrola rektů a fousů...");
  SetMaxProgress(layer->Count() - 1);
  // Backwards, because labels are freed on the way; the test against Count covers a layer that
  // shrank while messages were processed.
  for (int i = layer->Count() - 1; i >= 0; --i) {
    stepProgress(i);
    if (i >= layer->Count()) continue;
    auto* A = As<TGeometryTextAnnotation>(layer->At(i));
    if (!A) continue;
    if (hasNoAnchor(A)) {
      layer->FreeElement(A);
      continue;
    }
    CHeckRectANdStyle(A);
    if (FNoGeometry) continue;
    CheckFousy(A);
    // The master lies in the link layer, which this loop does not walk, so its leaders are checked
    // along with its linked label.
    if (TGeometryTextAnnotation* master = countingMaster(A)) CheckFousy(master);
  }
}

void RegisterAnnotationToolClasses() {
  // Repeated calls register the class only once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCreateTextAnnotation::StaticClass());
}

} // namespace kuv
