// Desktops, map sheets, multi-page desktops, views and view projections.
#include "drawing/desktop.h"

#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/property_access.h"
#include "model/tools.h"
#include "platform/number_text.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kuv {

namespace {

// The colour bytes of both constants are equal, so they read the same whichever end red is stored
// at.
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kSilver = 0xC0C0C0;

// The named element of the entity when it is of class T.
template <class T> T* childByName(TEntity* entity, const std::string& name) {
  return As<T>(entity->FindElementName(name));
}

} // namespace

// --- TDesktop ------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDesktop, TDrawRectangle, "Desktop") {}

TDesktop::TDesktop() { FBrushColor = kWhite; }

// The reference counts only while its element is still a child of the desktop. After the element
// has been removed the getter answers nil, even if the reference itself still points somewhere.
TElement* TDesktop::GetMapSpace() const {
  TElement* space = FMapSpace.Get();
  return space && IndexOf(space) >= 0 ? space : nullptr;
}

// The map space being replaced is freed, not merely detached as TView::SetModel does with its
// model.
void TDesktop::SetMapSpace(TElement* value) {
  if (TElement* present = GetMapSpace()) {
    // Cleared before the freeing, so GetMapSpace answers nil while the old element goes away.
    FMapSpace = nullptr;
    FreeElement(present);
  }
  FMapSpace = value;
  // A value that is already a child is only appointed, not added a second time.
  if (value && IndexOf(value) < 0) AddElement(value);
}

KUV_IMPLEMENT_CLASS(TMapSheetTemplate, TDesktop, "Desktop") {}

// --- TmapSheet -----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TmapSheet, TMapSheetTemplate, "Desktop") {
  b.String<&TmapSheet::GetSave, &TmapSheet::SetSave>("Save");
}

void TmapSheet::SetSave(const std::string& value) {
  UI().Beep();
  FSaveStr = value;
}

TView* TmapSheet::GetViewByName(const std::string& aName) {
  return childByName<TView>(this, aName);
}

TText* TmapSheet::GetTextByName(const std::string& aName) {
  return childByName<TText>(this, aName);
}

KUV_IMPLEMENT_CLASS(TMapSheets, TOwnerEntity, "Desktop") {}

KUV_IMPLEMENT_CLASS(TDeskTopFile, TFileElement, "Desktop") {
  b.FieldFloat<&TDeskTopFile::FDeltaX>("DeltaX");
  b.FieldFloat<&TDeskTopFile::FDeltaY>("DeltaY");
}

// --- TMultiPageDesktop ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TMultiPageDesktop, TRectEntity, "Desktop") {
  using T = TMultiPageDesktop;
  b.Object<TDesktop, &T::GetActualPage, &T::SetActualPage>("ActualPage").Stored(false);
  b.FieldString<&T::FLeftNumberTextName>("LeftNumberTextName");
  b.FieldString<&T::FRightNumberTextName>("RightNumberTextName");
  b.FieldString<&T::FNumberTextName>("NumberTextName");
  b.FieldString<&T::FTopNumberTextName>("TopNumberTextName");
  b.FieldString<&T::FBottomNumberTextName>("BottomNumberTextName");
  b.FieldString<&T::FNoNumberText>("NoNumberText");
  b.FieldFloat<&T::FOverlap>("Overlap");
  b.FieldFloat<&T::FRealOverlap>("RealOverlap");
  // A property with a setter and no getter serves as a command: assigning it runs the setter's
  // action. PageNumberToDelete and FillNumbers below work the same way.
  b.Integer<nullptr, &T::SetFIndPageNumber>("FIndPageNumber").Stored(false);
  b.Integer<&T::GetActualNumber, nullptr>("ActualNumber").Stored(false);
  b.Integer<&T::GetActualLeftNumber, nullptr>("ActualLeftNumber").Stored(false);
  b.Integer<&T::GetActualRightNumber, nullptr>("ActualRightNumber").Stored(false);
  b.Integer<&T::GetActualTopNumber, nullptr>("ActualTopNumber").Stored(false);
  b.Integer<&T::GetActualBottomNumber, nullptr>("ActualBottomNumber").Stored(false);
  b.Integer<nullptr, &T::SetPageNumberToDelete>("PageNumberToDelete").Stored(false);
  b.Boolean<nullptr, &T::SetFillNumbers>("FillNumbers").Stored(false);
}

// Valid only while the page is still a child, so callers get nil for a page that was taken out of
// the desktop.
TDesktop* TMultiPageDesktop::GetActualPage() const {
  TDesktop* page = FActualPage.Get();
  return page && IndexOf(page) >= 0 ? page : nullptr;
}

// The index counts from 0 and is clamped: with three children, -1 gives the first and 7 the third.
// Nil comes back for an empty desktop or when the child at that place is no TDesktop.
TDesktop* TMultiPageDesktop::GetDesktopPage(int a) {
  if (Count() == 0) return nullptr;
  a = std::clamp(a, 0, Count() - 1);
  return As<TDesktop>(At(a));
}

// Where pages overlap, the first in child order wins.
TDesktop* TMultiPageDesktop::FindDesktopPageByXY(double aX, double aY) {
  for (int i = 0; i < Count(); ++i)
    if (auto* page = As<TDesktop>(At(i)); page && page->PointIsInside(aX, aY)) return page;
  return nullptr;
}

// Page numbers are child indexes plus 1, so 0 is free to mean "no page". It is also the answer
// while no actual page is set, even if some page contains the point.
int TMultiPageDesktop::GetpageNumberByXY(double aX, double aY) {
  if (!GetActualPage()) return 0;
  TDesktop* page = FindDesktopPageByXY(aX, aY);
  return page ? IndexOf(page) + 1 : 0;
}

int TMultiPageDesktop::GetActualNumber() const {
  TDesktop* page = GetActualPage();
  return page ? IndexOf(page) + 1 : 0;
}

// Looks for a neighbour by position, not by child order: the centre of the actual page is moved by
// whole page sizes and the page under that point is taken. For a page 200 wide centred at X 100,
// the left neighbour is sought at X -100. As the point falls near the middle of an equally large
// neighbour, a small overlap between pages does not disturb the search.
int TMultiPageDesktop::neighbour(double dx, double dy) {
  TDesktop* page = GetActualPage();
  if (!page) return 0;
  return GetpageNumberByXY(page->GetCenterX() + dx * page->GetWidth(),
                           page->GetCenterY() + dy * page->GetHeight());
}

int TMultiPageDesktop::GetActualLeftNumber() { return neighbour(-1, 0); }
int TMultiPageDesktop::GetActualRightNumber() { return neighbour(1, 0); }
// Top is the positive Y direction, as model Y grows upwards.
int TMultiPageDesktop::GetActualTopNumber() { return neighbour(0, 1); }
int TMultiPageDesktop::GetActualBottomNumber() { return neighbour(0, -1); }

// Out-of-range numbers are clamped, not refused: with four pages, 0 selects page 1 and 9 selects
// page 4. With no pages the upper limit brings n to 0, which clears the actual page.
void TMultiPageDesktop::SetFIndPageNumber(int n) {
  n = std::min(std::max(n, 1), Count());
  FActualPage = n >= 1 ? As<TDesktop>(At(n - 1)) : nullptr;
}

// The argument is ignored; any assignment renames and renumbers all pages. Children that are no
// TDesktop are skipped but still use up a number, since numbers follow the child index.
void TMultiPageDesktop::SetFillNumbers(bool) {
  for (int i = 0; i < Count(); ++i) {
    auto* page = As<TDesktop>(At(i));
    if (!page) continue;
    // The neighbour getters below start from the actual page, so each page has to become the
    // actual one before its numbers are asked for. After the loop the last page visited stays
    // actual.
    FActualPage = page;
    page->SetName("Page " + std::to_string(i + 1));
    // Runs parallel to numbers below: the text named by entry k receives number k, so both arrays
    // must keep the same order.
    const std::string* names[] = {&FNumberTextName, &FLeftNumberTextName, &FRightNumberTextName,
                                  &FTopNumberTextName, &FBottomNumberTextName};
    const int numbers[] = {i + 1, GetActualLeftNumber(), GetActualRightNumber(),
                           GetActualTopNumber(), GetActualBottomNumber()};
    for (int k = 0; k < 5; ++k) {
      auto* text = As<TText>(page->FindElementName(*names[k]));
      if (!text) continue;
      // A neighbour number of 0 means there is no page on that side, and the text then shows
      // FNoNumberText.
      text->FText = numbers[k] < 1 ? FNoNumberText : std::to_string(numbers[k]);
    }
  }
}

// Unlike SetFIndPageNumber, a number outside 1..Count is ignored, so a wrong number cannot delete
// the nearest page instead.
void TMultiPageDesktop::SetPageNumberToDelete(int n) {
  if (n < 1 || n > Count()) return;
  if (n == GetActualNumber()) SetFIndPageNumber(n - 1);
  FreeElementIndex(n - 1);
  // The pages behind the deleted one have moved up by one: after deleting page 2 of 4, the former
  // page 3 has to be renamed "Page 2" and the neighbour numbers worked out anew.
  SetFillNumbers(true);
  // With no pages left the renumbering loop does not run, so the reference is cleared here.
  if (Count() == 0) FActualPage = nullptr;
}

// --- TViewProjection -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TViewProjection, TProjection, "Desktop") {}

namespace {

// The width and height of the view's rectangle (0 without a view).
void viewSize(TView* view, double& w, double& h) {
  w = h = 0;
  if (!view) return;
  w = view->GetMaxX() - view->GetMinX();
  h = view->GetMaxY() - view->GetMinY();
}

} // namespace

// Derives the linear mapping between view and model from centre, scale and view size. The size is
// read at the time of the call, so the offsets fit a resized view only after another call.
void TViewProjection::ChangeProjection(const TDoubleCoord& aCenterPoint, double aScale,
                                       TView* aView) {
  // The view already held is tested, not aView. Without one nothing is computed, which is why
  // SetView stores its view before calling, and why SetCenterPoint and SetScale store their value
  // again afterwards.
  if (!FView.Get()) return;
  FCenterPoint = aCenterPoint;
  FScale = aScale;
  FView = aView;
  FMultX = FMultY = aScale;
  double w, h;
  viewSize(aView, w, h);
  // The model coordinate at view position 0. With centre 500, scale 2 and a view 100 wide it is
  // 500 - 50 * 2 = 400; GetViewX then maps model 400 to 0 and model 600 to 100.
  FAddX = aCenterPoint.X - (w / 2) * FMultX;
  FAddY = aCenterPoint.Y - (h / 2) * FMultY;
}

void TViewProjection::SetView(TView* value) {
  FView = value;
  ChangeProjection(FCenterPoint, FScale, value);
}

void TViewProjection::ChangeProjectionByRect(const TDoubleRect& aModelRect, TView* aView) {
  // The view comes first, because SetModelView takes the size to fit into from FView.
  SetView(aView);
  SetModelView(aModelRect);
}

void TViewProjection::SetCenterPoint(const TDoubleCoord& value) {
  ChangeProjection(value, FScale, FView.Get());
  // Keeps the value when ChangeProjection returned early for want of a view, so a later SetView
  // can use it.
  FCenterPoint = value;
}

void TViewProjection::SetCenter_X(double value) { SetCenterPoint({value, FCenterPoint.Y}); }

void TViewProjection::SetCenter_Y(double value) { SetCenterPoint({FCenterPoint.X, value}); }

void TViewProjection::SetScale(double value) {
  ChangeProjection(FCenterPoint, value, FView.Get());
  FScale = value;
}

TDoubleRect TViewProjection::GetModelView() {
  if (FScale == 0) return {};
  double w, h;
  viewSize(FView.Get(), w, h);
  return GetModelRect(0, 0, w, h);
}

// Centres the view on the rectangle. An empty rectangle or a view without area leaves the
// projection as it was.
void TViewProjection::SetModelView(const TDoubleRect& value) {
  double W, H;
  viewSize(FView.Get(), W, H);
  const double w = value.MaxX - value.MinX, h = value.MaxY - value.MinY;
  if (W <= 0 || H <= 0 || w <= 0 || h <= 0) return;
  const double sx = w / W, sy = h / H;
  // The larger ratio wins, so the whole rectangle fits and the other direction shows more than
  // asked. A 400 x 100 rectangle in a 100 x 50 view gives ratios 4 and 2; scale 4 shows 400 x 200.
  const double scale = sy < sx ? sx : sy;
  ChangeProjection({value.MinX + w / 2, value.MinY + h / 2}, scale, FView.Get());
}

double TViewProjection::GetViewX(double ModelX) const {
  // A multiplier of 0 has no inverse; 0 is returned instead of dividing by it.
  return FMultX != 0 ? (ModelX - FAddX) / FMultX : 0;
}

double TViewProjection::GetViewY(double ModelY) const {
  return FMultY != 0 ? (ModelY - FAddY) / FMultY : 0;
}

double TViewProjection::GetViewLength(double ModelLength) const {
  // The X multiplier serves lengths in every direction, since ChangeProjection sets both
  // multipliers to the same scale.
  return FMultX != 0 ? ModelLength / FMultX : 0;
}

TDoubleRect TViewProjection::GetViewRect(double MinX, double MinY, double MaxX, double MaxY) const {
  return {GetViewX(MinX), GetViewY(MinY), GetViewX(MaxX), GetViewY(MaxY)};
}

TDoubleRect TViewProjection::GetModelRect(double MinX, double MinY, double MaxX,
                                          double MaxY) const {
  return {GetModelX(MinX), GetModelY(MinY), GetModelX(MaxX), GetModelY(MaxY)};
}

// --- TView ---------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TView, TDrawRectangle, "Desktop") {
  using T = TView;
  b.Object<TElement, &T::GetModel, &T::SetModel>("Model").Stored(false);
  b.Object<TEntity, &T::GetModelScriptElement, nullptr>("ModelScript").Stored(false);
  b.Float<&T::GetModelCenterX, &T::SetModelCenterX>("ModelCenterX");
  b.Float<&T::GetModelCenterY, &T::SetModelCenterY>("ModelCenterY");
  b.Float<&T::GetModelMinX, nullptr>("ModelMinX").Stored(false);
  b.Float<&T::GetModelMaxX, nullptr>("ModelMaxX").Stored(false);
  b.Float<&T::GetModelMinY, nullptr>("ModelMinY").Stored(false);
  b.Float<&T::GetModelMaxY, nullptr>("ModelMaxY").Stored(false);
  b.Float<&T::GetScale, &T::SetScale>("Scale");
  b.Float<&T::GetAngle, &T::SetAngle>("Angle");
  b.Float<&T::GetRotateCenterX, &T::SetRotateCenterX>("RotateCenterX");
  b.Float<&T::GetRotateCenterY, &T::SetRotateCenterY>("RotateCenterY");
  b.Float<&T::GetVirtualScale, &T::SetVirtualScale>("VirtualScale");
  b.FieldString<&T::FControlViewName>("ControlViewName");
  b.FieldFloat<&T::FDeltaX>("ModelDeltaX");
  b.FieldFloat<&T::FDeltaY>("ModelDeltaY");
  b.FieldBoolean<&T::FReadAfter>("ReadAfter");
  b.FieldString<&T::FDataDirectory>("DataDirectory");
  b.FieldBoolean<&T::FNoMIND>("NoMIND");
  b.Boolean<nullptr, &T::SetReadModel>("ReadModel").Stored(false);
}

// A view owns a projection from the start. The one made here is only provisional during a load:
// AddElement exchanges it for the projection that is read.
TView::TView() {
  auto* projection = new TViewProjection;
  FProjection = projection;
  AddElement(projection);
  projection->SetView(this);
  FBrushColor = kWhite;
  FBrushStyle = bsClear;
  FPenStyle = psDot;
  FPenColor = kSilver;
}

// While a load is under way, an arriving TViewProjection takes the place of the present one, so
// that the view does not end up with two. In every other case the element is simply added.
void TView::AddElement(TElement* element) {
  auto* stored = As<TViewProjection>(element);
  TViewProjection* present = FProjection.Get();
  if (!stored || !present || stored == present || IndexOf(present) < 0 || !IsLoadUnderWay()) {
    TDrawRectangle::AddElement(element);
    return;
  }
  TDrawRectangle::AddElement(stored);
  FProjection = stored;
  // From now on until the load ends, SetModelCenterX and SetModelCenterY ignore their values, so
  // the centre properties do not overwrite that of the loaded projection.
  FStoredProjection = true;
  FreeElement(present);
  stored->SetView(this);
}

TElement* TView::CreateSubjectModel() {
  auto* model = new TRectEntity;
  // Czech for "subject of interest".
  model->SetName("Předmět zájmu");
  SetModel(model);
  return model;
}

void TView::SetReadModel(bool value) {
  if (value) ReadGraphics();
}

TElement* TView::GetModel() const {
  TElement* model = FModel.Get();
  return model && IndexOf(model) >= 0 ? model : nullptr;
}

void TView::SetModel(TElement* value) {
  // Setting the same model again must not take it out, hence the comparison.
  if (TElement* previous = GetModel(); previous && previous != value) RemoveElement(previous);
  FModel = value;
  if (value && IndexOf(value) < 0) AddElement(value);
}

// Finds the script by class, or creates and adds one, so repeated calls give the same script. The
// class is looked up by name in the registry; the result is nil when it is not registered.
TEntity* TView::GetModelScript() {
  const TClass* scriptClass = GetRegisteredClass("TModelScript");
  if (!scriptClass) return nullptr;
  if (auto* script = As<TEntity>(FindElementClass(scriptClass))) return script;
  auto* script = As<TEntity>(CreateElementByClassName("TModelScript"));
  if (!script) return nullptr;
  script->SetName("Model Script");
  AddElement(script);
  return script;
}

// Makes and attaches a new projection when the old one is gone or no longer a child, so callers in
// this class use the result without a nil check.
TViewProjection* TView::GetProjection() {
  TViewProjection* projection = FProjection.Get();
  if (projection && IndexOf(projection) >= 0) return projection;
  projection = new TViewProjection;
  FProjection = projection;
  AddElement(projection);
  projection->SetView(this);
  return projection;
}

void TView::SetProjection(TViewProjection* value) {
  TViewProjection* previous = FProjection.Get();
  if (previous && previous != value && IndexOf(previous) >= 0) RemoveElement(previous);
  FProjection = value;
  // Nil leaves the view without a projection only until the next GetProjection, which creates one.
  if (!value) return;
  if (IndexOf(value) < 0) AddElement(value);
  value->SetView(this);
}

// The control view is sought by name in the view's owner. A view that names itself counts as
// having none.
TView* TView::GetControlView() {
  if (FControlViewName.empty()) return nullptr;
  TEntity* owner = GetOwnerEntity(0);
  if (!owner) return nullptr;
  auto* control = As<TView>(owner->FindElementName(FControlViewName));
  return control == this ? nullptr : control;
}

// Besides returning the centre, this writes it into the projections of the views that follow a
// control, so reading a centre can move them. If this view has offset 10 and its control view
// offset 5 and projection centre 100, the control shows 105, and this view's projection receives
// 115, which is returned.
double TView::shownCentre(bool x) {
  // The chain of control views, followed until it ends or comes back to a
  // view already met: the last view met shows its own centre.
  std::vector<TView*> chain{this};
  while (TView* control = chain.back()->GetControlView()) {
    if (std::find(chain.begin(), chain.end(), control) != chain.end()) break;
    chain.push_back(control);
  }
  TView* last = chain.back();
  TViewProjection* lastProjection = last->GetProjection();
  double value = (x ? lastProjection->GetCenter_X() : lastProjection->GetCenter_Y()) +
                 (x ? last->FDeltaX : last->FDeltaY);
  // Walks back from the control end to this view, leaving out the last view, whose projection
  // keeps its centre without the offset. A view without a control skips the loop.
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
    TView* view = *it;
    value += x ? view->FDeltaX : view->FDeltaY;
    if (x)
      view->GetProjection()->SetCenter_X(value);
    else
      view->GetProjection()->SetCenter_Y(value);
  }
  return value;
}

double TView::GetModelCenterX() { return shownCentre(true); }

double TView::GetModelCenterY() { return shownCentre(false); }

void TView::SetModelCenterX(double value) {
  if (FStoredProjection && IsLoadUnderWay()) return;
  // Without a control view the projection holds the centre less the offset, which shownCentre adds
  // again: 100 with offset 10 is stored as 90 and read as 100. With a control view the projection
  // holds the shown centre itself, as shownCentre writes it.
  GetProjection()->SetCenter_X(GetControlView() ? value : value - FDeltaX);
}

void TView::SetModelCenterY(double value) {
  if (FStoredProjection && IsLoadUnderWay()) return;
  GetProjection()->SetCenter_Y(GetControlView() ? value : value - FDeltaY);
}

TDoubleRect TView::GetModelRectBoundary() {
  TViewProjection* projection = GetProjection();
  if (projection->GetScale() == 0) return {};
  const double cx = GetModelCenterX(), cy = GetModelCenterY();
  // Setting the centre just read looks idle, but it makes the projection recompute its offsets for
  // the view's present size before GetModelRect uses them.
  SetModelCenterX(cx);
  SetModelCenterY(cy);
  TDoubleRect rect = projection->GetModelRect(0, 0, GetMaxX() - GetMinX(), GetMaxY() - GetMinY());
  // Without a control view the projection's centre lies the offset away
  // from the shown one.
  const double dx = cx - projection->GetCenter_X(), dy = cy - projection->GetCenter_Y();
  // With a control view the shift is 0. Without one it is the offset: a view 100 wide at scale 2
  // with projection centre 90 and offset 10 gives -10..190, moved to 0..200 around the shown
  // centre 100.
  rect.MinX += dx;
  rect.MaxX += dx;
  rect.MinY += dy;
  rect.MaxY += dy;
  return rect;
}

void TView::AddToModel(TElement* Element) {
  TElement* model = GetModel();
  if (!model) {
    auto* created = new TRectEntity;
    created->SetName("VIEWMODEL");
    model = created;
  }
  if (auto* rect = As<TRectEntity>(model))
    rect->AddAndUpdateRect(Element);
  else if (auto* entity = As<TEntity>(model))
    entity->AddElement(Element);
  // A newly created model joins the view only here, with its element already in it; for an
  // existing model this changes nothing.
  SetModel(model);
}

void TView::AddToModelScript(TElement* aElement) {
  if (TEntity* script = GetModelScript()) script->AddElement(aElement);
}

// Runs the view's model script through a creator tool and makes the output the new model. Without
// a script, a creator class or an output, the present model stays.
void TView::ReadGraphics() {
  ResetBoundary();
  const TClass* scriptClass = GetRegisteredClass("TModelScript");
  // Only searched for, unlike in GetModelScript, so reading graphics does not create an empty
  // script.
  TElement* script = scriptClass ? FindElementClass(scriptClass) : nullptr;
  if (!script) return;
  auto* creator = As<TTool>(CreateElementByClassName("TModelByScriptCreator"));
  if (!creator) return;
  TElement* output = nullptr;
  try {
    creator->SetInput(script);
    TViewProjection* projection = GetProjection();
    // Only a usable projection can give the creator limits to work within; otherwise the view is
    // centred on the result at the end.
    if (projection->GetIsOK()) {
      const TDoubleRect rect = GetModelRectBoundary();
      // The limits travel as property text, so the decimal point is fixed and does not depend on
      // the system's locale.
      SetPropStringByName(creator, "MinX", FloatToStrGeneral(rect.MinX, '.'));
      SetPropStringByName(creator, "MinY", FloatToStrGeneral(rect.MinY, '.'));
      SetPropStringByName(creator, "MaxX", FloatToStrGeneral(rect.MaxX, '.'));
      SetPropStringByName(creator, "MaxY", FloatToStrGeneral(rect.MaxY, '.'));
    }
    SetPropStringByName(creator, "CutLayer", "True");
    SetPropStringByName(creator, "Compatibility30", "True");
    creator->DoIt();
    output = creator->GetOutput();
    // The output is taken out of the creator, which would otherwise free it along with itself
    // below.
    if (output) creator->RemoveElement(output);
  } catch (...) {
    // The creator belongs to no entity, so it has to be deleted here before the exception goes on
    // to the caller.
    delete creator;
    throw;
  }
  delete creator;
  if (!output) return;
  SetModel(output);
  output->SetName("VIEWMODEL");
  TViewProjection* projection = GetProjection();
  if (!projection->GetIsOK())
    if (auto* rect = As<TRectEntity>(output)) {
      projection->SetCenter_X(rect->GetCenterX());
      projection->SetCenter_Y(rect->GetCenterY());
    }
}

void RegisterDesktopClasses() {
  // Makes repeated calls harmless: the classes are registered on the first one only.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TDesktop::StaticClass());
  RegisterElementClass(&TMultiPageDesktop::StaticClass());
  RegisterElementClass(&TDeskTopFile::StaticClass());
  RegisterElementClass(&TViewProjection::StaticClass());
  RegisterElementClass(&TView::StaticClass());
  RegisterElementClass(&TmapSheet::StaticClass());
}

} // namespace kuv
