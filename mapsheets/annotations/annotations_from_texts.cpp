// Labels made from the hand-placed texts and leader lines of an older drawing.
#include "mapsheets/annotations/annotations_from_texts.h"

#include "editing/snapping.h"
#include "exchange/dired_elements.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"
#include "mapsheets/annotations/text_annotations.h"
#include "mapsheets/annotations/text_rectangles.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/locale_text.h"
#include "platform/ui_service.h"

#include <memory>
#include <unordered_set>
#include <vector>

namespace kuv {

namespace {

// Lets every child go without freeing it.
void releaseChildren(TEntity* entity) {
  // Goes from the last child to the first, so a removal never shifts an index still to come.
  for (int i = entity->Count() - 1; i >= 0; --i) entity->RemoveElementIndex(i);
}

// An owner-less scratch entity freed after its children were let go.
void freeScratch(TEntity* owner, TEntity* scratch) {
  // A nil scratch is accepted. The children go first, so that freeing the scratch cannot take
  // lines, labels or features with it.
  if (!scratch) return;
  releaseChildren(scratch);
  owner->FreeElement(scratch);
}

// The first vertex and the last vertex of a line.
bool lineEnds(TGeometry* line, double& px, double& py, double& qx, double& qy) {
  auto* poly = As<TPolyElement>(line);
  if (!poly || poly->GetCoordsCount() < 2) return false;
  px = poly->GetX(0);
  py = poly->GetY(0);
  qx = poly->GetX(poly->GetCoordsCount() - 1);
  qy = poly->GetY(poly->GetCoordsCount() - 1);
  return true;
}

} // namespace

// The working state of one ProcessTexts.
struct TCreateTextAnnotationFromTextsAndLines::TPasses {
  TPasses(TCreateTextAnnotationFromTextsAndLines& owner, TGeometryAnnotationCollection* labels,
          TEntity* features)
      : tool(owner), layer(labels), input(features) {}

  TCreateTextAnnotationFromTextsAndLines& tool;
  TGeometryAnnotationCollection* layer;
  TEntity* input;
  // Geometries of the lines already turned into leaders. They are offered to no further label and
  // stay out of NSL.
  TEntity* SL = nullptr;
  TFindRectEntityInQTreeByXY finder;
  std::unique_ptr<TPointLineSnapTool> snap;

  // The feature of the tree at the point; nil for none.
  TElement* findAt(TRectEntityQTree* tree, double x, double y) {
    if (!tree) return nullptr;
    finder.SetInput(tree);
    finder.SetX(x);
    finder.SetY(y);
    // Cleared before the search, so that a hit of an earlier call cannot be returned when this one
    // finds nothing.
    finder.SetOutput(nullptr);
    finder.DoIt();
    return finder.GetOutput();
  }
  bool matches(TElement* feature, const std::string& s) {
    return feature && LocaleSameText(feature->GetPropertyStringByName(tool.FPropertyName), s);
  }
  // A new visible label at the text's place, in its kind and direction;
  // the text leaves TXT.
  TGeometryTextAnnotation* labelFrom(TDiredTextElement* T) {
    // Callers settle the match first, because this call takes the text out of TXT and so out of
    // the later passes; they also add the anchor afterwards. The rectangle runs towards larger x
    // and y whatever the direction: a start of (100, 50), a width of 12 and a height of 3 give
    // 100, 50, 112, 53.
    auto* A = new TGeometryTextAnnotation;
    layer->AddElement(A);
    TCoordinate* start = T->GetStartPoint();
    const double x = start->GetX(), y = start->GetY();
    A->SetByDoubleRect({x, y, x + T->GetWidth(), y + T->FHeight});
    A->SetAbsRef(x, y);
    A->FStyle = T->FDruh;
    A->FVisible = true;
    A->FAngle = T->FDirection;
    tool.GetTXT()->RemoveElement(T);
    return A;
  }
  bool inSL(TElement* line) { return SL->IndexOf(line) >= 0; }
  // The candidate lines of the last snap, those not used as leaders yet.
  std::vector<TGeometry*> candidates() {
    std::vector<TGeometry*> lines;
    TQuickEntity* found = snap->GetSnapLines();
    for (int i = 0; i < found->Count(); ++i)
      if (auto* line = As<TGeometry>(found->At(i)); line && !inSL(line)) lines.push_back(line);
    return lines;
  }
  // Far end P, near end Q of the line as seen from (cx, cy).
  static bool farAndNear(TGeometry* line, double cx, double cy, double& px, double& py, double& qx,
                         double& qy) {
    if (!lineEnds(line, px, py, qx, qy)) return false;
    // Ends at equal distance keep the order of the vertices. Seen from (0, 0), a line from (2, 0)
    // to (10, 0) is swapped, since 10 > 2: P becomes (10, 0), the end looked up in the features,
    // and Q becomes (2, 0).
    if (PointDistance(qx, qy, cx, cy) > PointDistance(px, py, cx, cy)) {
      std::swap(px, qx);
      std::swap(py, qy);
    }
    return true;
  }

  void firstPass();
  bool linkToMaster(TDiredTextElement* T, const std::string& s, double cy);
  void leaderSearch(TDiredTextElement* T, const std::string& s, double cx, double cy);
  void secondPass(TEntity* PSL);
  void thirdPass(TEntity* PSL);
  void fourthPass();
};

// Looks for a master label just right of the text. False leaves the text in TXT for the other ways
// of firstPass, so all tests come before labelFrom.
bool TCreateTextAnnotationFromTextsAndLines::TPasses::linkToMaster(TDiredTextElement* T,
                                                                   const std::string& s,
                                                                   double cy) {
  const double tolerance = tool.FLinkTolerance;
  // The probe goes past the text's right edge, at half its height: with a tolerance of 2 and a
  // right edge at 110 it is at x = 114.
  auto* M =
      As<TGeometryTextAnnotation>(findAt(tool.FLinkQT.Get(), T->GetMaxX() + 2 * tolerance, cy));
  // The master's lower left corner must also lie near the text's lower right one, so a label that
  // merely covers the probe is refused.
  if (!M || !PointsAreNear(M->GetMinX(), M->GetMinY(), T->GetMaxX(), T->GetMinY(), tolerance))
    return false;
  TElement* anchor = nullptr;
  for (int i = 0; i < M->Count() && !anchor; ++i)
    if (As<TGeometry>(M->At(i))) anchor = M->At(i);
  if (!anchor) return false;
  // The feature of the anchor: the first feature above it that is a child of Input.
  TElement* feature = FindUpwards(
      anchor, [this](TElement* e) { return As<TGeometryElement>(e) && IsOwnedBy(e, input); });
  if (!matches(feature, s)) return false;
  TGeometryTextAnnotation* A = labelFrom(T);
  A->FNoFous = true;
  // The label is now a child of the master as well as of the layer. It then gets the master's own
  // geometries, not copies, so both hang on the same anchors.
  M->AddElement(A);
  for (int i = 0; i < M->Count(); ++i)
    if (auto* g = As<TGeometry>(M->At(i))) A->AddElement(g);
  return true;
}

// Tries the unused lines near the text's centre and keeps the best of those that lead into a
// feature with the text's string. Without one the text stays in TXT.
void TCreateTextAnnotationFromTextsAndLines::TPasses::leaderSearch(TDiredTextElement* T,
                                                                   const std::string& s, double cx,
                                                                   double cy) {
  snap->SetX(cx);
  snap->SetY(cy);
  snap->DoIt();
  if (!snap->GetSnapped()) return;
  const double sx = snap->GetSnapX(), sy = snap->GetSnapY();
  // The start value is also the limit: with a snap distance of 30, d1 + d2 must stay under 300. On
  // a tie the line met first is kept.
  double best = 10 * tool.FLinSnapDistance;
  TGeometryElement* E = nullptr;
  TGeometry* S = nullptr;
  double bpx = 0, bpy = 0, bqx = 0, bqy = 0;
  TRectEntityQTree* level = tool.FLevelQT.Get();
  for (TGeometry* line : candidates()) {
    double px, py, qx, qy;
    if (!farAndNear(line, cx, cy, px, py, qx, qy)) continue;
    TElement* found = findAt(level, px, py);
    if (!found) {
      // A far end that lies in no feature is prolonged away from Q, first by a quarter and then by
      // half of the distance between the ends. With P at (100, 0) and Q at (60, 0), x = 110 is
      // tried, then 120, and the leader will end at the point that hit. A far end inside a feature
      // with another string is not prolonged.
      for (double part : {4.0, 2.0}) {
        const double x = px + (px - qx) / part, y = py + (py - qy) / part;
        if ((found = findAt(level, x, y))) {
          px = x;
          py = y;
          break;
        }
      }
    }
    if (!found) {
      // Only when the prolonged ends hit nothing either do the ends change roles and the near end
      // is looked up.
      std::swap(px, qx);
      std::swap(py, qy);
      found = findAt(level, px, py);
    }
    auto* feature = As<TGeometryElement>(found);
    if (!feature || !matches(feature, s)) continue;
    bool onSegment = false;
    double fx = 0, fy = 0, d1 = 0;
    // d1 is taken from the straight line through both ends, d2 from the near end. The sum favours
    // a line that begins at the snapped point over one that only passes it: 0 + 3 beats 0 + 20.
    ProjectPointOnLine(sx, sy, px, py, qx, qy, onSegment, fx, fy, d1);
    const double d2 = PointDistance(qx, qy, sx, sy);
    if (d1 + d2 < best) {
      best = d1 + d2;
      E = feature;
      S = line;
      bpx = px;
      bpy = py;
      bqx = qx;
      bqy = qy;
    }
  }
  if (!E) return;
  // The text is taken out of TXT only once its anchor is known, so a failure here leaves it for
  // fourthPass.
  TGeometry* G = E->GetSimpleGeometryByXY(bpx, bpy, 0);
  if (!G) return;
  TGeometryTextAnnotation* A = labelFrom(T);
  auto* leader = new TAnnotationAbscissa;
  leader->FX1 = bpx;
  leader->FY1 = bpy;
  leader->FX2 = bqx;
  leader->FY2 = bqy;
  leader->ResetAndUpdate();
  // The leader goes directly before its anchor; thirdPass reads this order to tell whether an
  // anchor already has a leader.
  A->AddElement(leader);
  A->AddElement(G);
  SL->AddElement(S);
}

// Three ways are tried in turn: a master label beside the text, a matching feature under its
// centre, then a leader line. The first that works takes the text.
void TCreateTextAnnotationFromTextsAndLines::TPasses::firstPass() {
  // A copy of the list, because labelFrom removes texts from TXT during the loop.
  std::vector<TElement*> texts;
  TRectEntity* TXT = tool.GetTXT();
  for (int i = 0; i < TXT->Count(); ++i) texts.push_back(TXT->At(i));
  TRectEntityQTree* level = tool.FLevelQT.Get();
  for (size_t k = texts.size(); k-- > 0;) {
    tool.SetProgress(static_cast<int32_t>(texts.size() - k));
    auto* T = static_cast<TDiredTextElement*>(texts[k]);
    const std::string s = T->GetText();
    const double cx = T->GetCenterX(), cy = T->GetCenterY();
    if (tool.FLink && linkToMaster(T, s, cy)) continue;
    if (auto* E = As<TGeometryElement>(findAt(level, cx, cy)); E && matches(E, s)) {
      if (TGeometry* G = E->GetSimpleGeometryByXY(cx, cy, 0)) {
        labelFrom(T)->AddElement(G);
        continue;
      }
    }
    // With NoFous no line tree is built and the snap tool is not set up, so the leader search must
    // not run.
    if (tool.FNoFous) continue;
    leaderSearch(T, s, cx, cy);
  }
}

// Searches leaders for the labels of the layer, those just made and those already there. A find is
// at first only a claim in PSL, since a nearer label may still take the line; thirdPass carries
// out the claims that last.
void TCreateTextAnnotationFromTextsAndLines::TPasses::secondPass(TEntity* PSL) {
  TRectEntityQTree* level = tool.FLevelQT.Get();
  for (int i = 0; i < layer->Count(); ++i) {
    auto* A = As<TGeometryTextAnnotation>(layer->At(i));
    if (!A) continue;
    const std::string s = A->GetText();
    TElement* TE = A->GetTextElement();
    const double ax = A->GetCenterX(), ay = A->GetCenterY();
    snap->SetX(ax);
    snap->SetY(ay);
    snap->DoIt();
    if (!snap->GetSnapped()) continue;
    for (TGeometry* S : candidates()) {
      double px, py, qx, qy;
      if (!farAndNear(S, ax, ay, px, py, qx, qy)) continue;
      const double dq = PointDistance(qx, qy, ax, ay);
      TElement* E = findAt(level, px, py);
      // Without FreeFous the line must end in the label's own text element; with it, another
      // feature with the same string will do.
      if (!E || !(tool.FFreeFous || E == TE) || !matches(E, s)) continue;
      TAnnotationAbscissa* O = nullptr;
      for (int o = 0; o < S->GetOwnersCount() && !O; ++o)
        O = As<TAnnotationAbscissa>(S->GetOwnerEntity(o));
      if (O) {
        TElement* B = O->Count() > 1 ? O->At(1) : nullptr;
        auto* label = As<TRectEntity>(B);
        // The label nearer to its end of the line gets it. If the earlier label is 5 away, a new
        // one at 7 is passed over, while one at 5 or less takes the line.
        if (label && dq > PointDistance(O->FX2, O->FY2, label->GetCenterX(), label->GetCenterY()))
          continue;
        freeScratch(PSL, O);
      }
      O = new TAnnotationAbscissa;
      O->FX1 = px;
      O->FY1 = py;
      O->FX2 = qx;
      O->FY2 = qy;
      PSL->AddElement(O);
      // thirdPass reads these children by position: line at 0, label at 1, feature at 2.
      O->AddElement(S);
      O->AddElement(A);
      O->AddElement(E);
    }
  }
}

void TCreateTextAnnotationFromTextsAndLines::TPasses::thirdPass(TEntity* PSL) {
  for (int i = 0; i < PSL->Count(); ++i) {
    auto* O = As<TAnnotationAbscissa>(PSL->At(i));
    if (!O || O->Count() < 3) continue;
    TElement* S = O->At(0);
    auto* A = As<TGeometryTextAnnotation>(O->At(1));
    auto* E = As<TGeometryElement>(O->At(2));
    if (!A || !E) continue;
    TGeometry* G = E->GetSimpleGeometryByXY(O->FX1, O->FY1, 0);
    if (!G) continue;
    if (const int g = A->IndexOf(G); g >= 0) {
      // An anchor directly behind a leader already has one. The claim is dropped, and as its line
      // is not entered in SL it can still go to NSL.
      if (g > 0 && A->At(g - 1)->ClassType() == &TAnnotationAbscissa::StaticClass()) continue;
      // The anchor is appended again at once, behind its leader: no lost
      // anchor is left, which the final run would re-anchor a second time.
      const bool noAnchor = A->FNoAnchor;
      A->FNoAnchor = true;
      A->RemoveElement(G);
      A->FNoAnchor = noAnchor;
    }
    auto* leader = new TAnnotationAbscissa;
    leader->FX1 = O->FX1;
    leader->FY1 = O->FY1;
    leader->FX2 = O->FX2;
    leader->FY2 = O->FY2;
    leader->ResetAndUpdate();
    A->AddElement(leader);
    A->AddElement(G);
    SL->AddElement(S);
  }
}

// Last attempt for the texts still in TXT: a nearby geometry of a matching feature becomes the
// anchor, without a leader.
void TCreateTextAnnotationFromTextsAndLines::TPasses::fourthPass() {
  TRectEntity* TXT = tool.GetTXT();
  if (TXT->Count() == 0) return;
  std::vector<TElement*> texts;
  for (int i = 0; i < TXT->Count(); ++i) texts.push_back(TXT->At(i));
  tool.SetProgress(0);
  tool.SetMaxProgress(static_cast<int32_t>(texts.size()));
  const double grow = 2 * tool.FLinSnapDistance;
  for (size_t k = texts.size(); k-- > 0;) {
    tool.SetProgress(static_cast<int32_t>(texts.size() - k));
    auto* T = static_cast<TDiredTextElement*>(texts[k]);
    const std::string s = T->GetText();
    const double cx = T->GetCenterX(), cy = T->GetCenterY();
    // Vertices 1000 or more from the text's centre do not count, however wide the search margin
    // is.
    double nearest = 1000;
    TGeometry* free = nullptr;
    TGeometry* labelled = nullptr;
    // Distances go to vertices, not to edges, or to the reference point of a geometry without
    // vertices. A text beside the middle of a long edge is thus judged by the ends of that edge.
    auto consider = [&](TGeometry* g) {
      bool isLabelled = false;
      for (int o = 0; o < g->GetOwnersCount() && !isLabelled; ++o) {
        TEntity* owner = g->GetOwnerEntity(o);
        isLabelled = As<TGeometryTextAnnotation>(owner) && IsOwnedBy(owner, layer);
      }
      auto vertex = [&](double x, double y) {
        const double d = PointDistance(cx, cy, x, y);
        if (d >= nearest) return;
        nearest = d;
        (isLabelled ? labelled : free) = g;
      };
      if (auto* poly = As<TPolyElement>(g))
        for (int v = 0; v < poly->GetCoordsCount(); ++v) vertex(poly->GetX(v), poly->GetY(v));
      else
        vertex(g->GetAbsRefX(), g->GetAbsRefY());
    };
    TQTreeWalker walker;
    for (TElement* e = walker.GetFirstElementForRectangle(
             tool.FLevelQT.Get(), T->GetMinX(), T->GetMinY(), T->GetMaxX(), T->GetMaxY(), grow);
         e; e = walker.GetNextElement()) {
      auto* E = As<TGeometryElement>(e);
      if (!E || !matches(E, s)) continue;
      TGeometry* G = E->GetGeometry();
      if (!G) continue;
      // The parts compete singly, so that the label is anchored to one part and not to the whole
      // area.
      if (As<TMultiAreaElement>(G)) {
        for (int p = 0; p < G->Count(); ++p)
          if (auto* part = As<TGeometry>(G->At(p))) consider(part);
      } else {
        consider(G);
      }
    }
    TGeometry* chosen = free ? free : labelled;
    // The text stays in TXT, which after the run holds the texts that found no feature.
    if (!chosen) continue;
    TGeometryTextAnnotation* A = labelFrom(T);
    A->AddElement(chosen);
    A->FNoFous = true;
  }
}

// --- the tool ----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCreateTextAnnotationFromTextsAndLines, TCreateTextAnnotation,
                    "t_TextAnnotations") {
  using T = TCreateTextAnnotationFromTextsAndLines;
  b.Object<TEntity, &T::GetTexts, &T::SetTexts>("Texts");
  b.FieldFloat<&T::FLinSnapDistance>("LinSnapDistance");
  b.FieldFloat<&T::FLinkTolerance>("LinkTolerance");
  b.FieldBoolean<&T::FNoFous>("NoFous");
  b.FieldBoolean<&T::FFreeFous>("FreeFous");
}

bool TCreateTextAnnotationFromTextsAndLines::CHeckTextRectangle(TElement* T) {
  if (!GetDevice()) return false;
  return MeasureDiredText(*GetBGIF(), *GetTextInfo(), T, false, false);
}

// The kind is tested before the measuring, so texts of other kinds are not fitted. A text that
// cannot be measured is left out, while lines are taken whatever their kind.
void TCreateTextAnnotationFromTextsAndLines::FindTextAndLines() {
  TEntity* texts = FTexts.Get();
  TRectEntity* TXT = FTXT.Get();
  TRectEntity* LIN = FLIN.Get();
  for (int i = 0; i < texts->Count(); ++i) {
    TElement* e = texts->At(i);
    if (auto* T = As<TDiredTextElement>(e)) {
      const int32_t kind = T->FDruh;
      if ((kind == FStyle || kind == FAltStyle || kind == FStyle1 || kind == FAltStyle1) &&
          CHeckTextRectangle(T))
        TXT->AddAndUpdateRect(T);
    } else if (As<TDiredLineElement>(e)) {
      LIN->AddElement(e);
    }
  }
}

// Must follow FindTextAndLines, since the line tree is built over LIN as it stands now.
void TCreateTextAnnotationFromTextsAndLines::PrepareQTree() {
  auto adopt = [this](TElementRef<TRectEntityQTree>& field, TEntity* source, const char* name) {
    TRectEntityQTree* tree = QTreeOver(source);
    tree->SetName(name);
    ExchangeFieldElement(field, tree);
  };
  adopt(FLevelQT, As<TEntity>(GetInput()), "LEVEL QT");
  if (FLink) adopt(FLinkQT, GetLinkToCollection(), "LINK QT");
  if (!FNoFous) adopt(FLinQT, FLIN.Get(), "Lin QT");
}

void TCreateTextAnnotationFromTextsAndLines::ProcessTexts() {
  auto* layer = As<TGeometryAnnotationCollection>(GetOutput());
  auto* input = As<TEntity>(GetInput());
  if (!layer || !input) return;
  TPasses passes(*this, layer, input);
  passes.SL = new TQuickEntity;
  passes.SL->SetName("SL");
  AddElement(passes.SL);
  passes.finder.SetTolerance(0);
  // Values below 1, the initial 0 among them, are replaced in the settings themselves: 0.5 becomes
  // 30 here and 2 in the next line, while 1 is kept.
  if (FLinSnapDistance < 1) FLinSnapDistance = 30;
  if (FLinkTolerance < 1) FLinkTolerance = 2;
  passes.snap = std::make_unique<TPointLineSnapTool>();
  if (!FNoFous) {
    passes.snap->SetFrameQT(FLinQT.Get());
    passes.snap->SetSnapToLine(true);
    passes.snap->SetSnapToLinePoint(true);
    passes.snap->SetSnapToLineBody(true);
    passes.snap->SetSnapDistance(FLinSnapDistance);
  }
  passes.firstPass();
  auto* PSL = new TOwnerEntity;
  PSL->SetName("PSL");
  AddElement(PSL);
  // When all lines are used up there is nothing to claim; PSL then stays empty and the third pass
  // does nothing.
  if (!FNoFous && passes.SL->Count() < FLIN->Count()) passes.secondPass(PSL);
  passes.thirdPass(PSL);
  // The claims let go of their lines, labels and features, so that freeing PSL removes only the
  // claims.
  for (int i = PSL->Count() - 1; i >= 0; --i)
    if (auto* O = As<TEntity>(PSL->At(i))) releaseChildren(O);
  FreeElement(PSL);
  passes.fourthPass();
  if (TElement* old = FindElementName("NSL")) FreeElement(old);
  auto* NSL = new TOwnerEntity;
  NSL->SetName("NSL");
  AddElement(NSL);
  TRectEntity* LIN = FLIN.Get();
  // SL holds geometries but LIN holds line elements, hence the comparison through the geometry.
  for (int i = 0; i < LIN->Count(); ++i)
    if (auto* line = As<TGeometryElement>(LIN->At(i)))
      if (TGeometry* g = line->GetGeometry(); g && !passes.inSL(g)) NSL->AddElement(line);
  FreeElement(passes.SL);
}

// The inputs are checked before prepareLayer, so a run refused for lack of texts or a device
// leaves the layer alone.
void TCreateTextAnnotationFromTextsAndLines::DoIt() {
  if (!As<TEntity>(GetInput())) return;
  TEntity* texts = FTexts.Get();
  if (!texts || texts->Count() == 0) {
    UI().ShowMessage("Create Annotation: No Texts!");
    return;
  }
  if (!GetDevice()) {
    UI().ShowMessage("Create Annotation: No Device!");
    return;
  }
  if (!prepareLayer(true)) return;
  {
    TToolProgressRun run(this);
    StartProgress(FComment, 0, texts->Count());
    auto* TXT = new TRectEntity;
    TXT->SetName("TXT");
    ExchangeFieldElement(FTXT, TXT);
    auto* LIN = new TRectEntity;
    LIN->SetName("LIN");
    ExchangeFieldElement(FLIN, LIN);
    SetProgressText("Selekce a kontrola textů...");
    FindTextAndLines();
    SetProgressText("Příprava hyperprostoru...");
    PrepareQTree();
    SetProgressText("Anna a Lýza textů ...");
    ProcessTexts();
    EndProgress();
  }
  for (TElementRef<TRectEntityQTree>* tree : {&FLevelQT, &FLinkQT, &FLinQT})
    if (TRectEntityQTree* t = tree->Get()) FreeElement(t);
  // The lines belong to the drawing and must outlive LIN. TXT is kept, as its remaining texts are
  // a result of the run.
  if (TRectEntity* LIN = FLIN.Get()) freeScratch(this, LIN);
  // Labels made from texts are visible; those that the inherited run adds for the remaining
  // features are not. The setting stays on afterwards.
  FNewIsInvisible = true;
  TCreateTextAnnotation::DoIt();
}

void RegisterAnnotationsFromTextsClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCreateTextAnnotationFromTextsAndLines::StaticClass());
}

} // namespace kuv
