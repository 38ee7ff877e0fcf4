// The georeferencing tool and its window.
#include "devices/rasters/raster_transformer.h"

#include "devices/rasters/raster_device.h"
#include "devices/serial/tablet_manager.h"
#include "drawing/input_events.h"
#include "geometry/transformations.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/string_utils.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/gui_tool_bars.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kuv {

namespace {

// Pairs points of an opened picture with points of the map, fits an affine transformation to the
// pairs and resamples the picture into a raster in map position. The form turns its buttons, check
// list and mouse into property writes and posted messages, and the tool does the work and writes
// the results back into the form. TrStatus.Status decides what a click means: a picture must be
// open before points can be taken, and each new point needs one click in the raster window and one
// on the map, in either order. Ready means that a picture is loaded, and the view code relies on
// it.
constexpr int32_t kDefaultViewWidth = 400, kDefaultViewHeight = 300;

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t roundEven(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

// While positioning or taking a point, the prompt depends on which half of the pair exists, so
// MapDone and RasDone must be up to date before showStatus() is called.
const char* statusText(const TTransformerStatus& s) {
  switch (s.Status) {
  case rtsWaitForFile:
    return "Vyberte soubor rastru pro transformaci";
  case rtsPosition:
    if (s.MapDone) return "Zkuste najít v rastru podobné místo jako na mapě";
    if (s.RasDone) return "Nalezněte nějaké pěkné místo na mapě pro Identický bod";
    return "Vyberte shodná místa na mapě a v rastru  pro Identické body";
  case rtsIDPoint:
    if (s.MapDone) return "Vytvořte odpovídající identický bod v rastru";
    if (s.RasDone) return "Vytvořte odpovídající identický bod na mapě";
    return "Vytvořte identický bod na mapě nebo v rastru";
  case rtsTransformation:
    return "Probíhá transformace ... nehýbejte se, nedýchejte, žasněte";
  }
  return "";
}

// The pen of the point marks.
TPen markPen() {
  TPen pen;
  pen.Color = clBlack;
  pen.Style = psSolid;
  pen.Width = 1;
  pen.Mode = pmCopy;
  return pen;
}

// A point mark: a cross of arms of 10 pixels and its label 5 pixels right of it.
void markOnCanvas(TCanvas& canvas, int32_t x, int32_t y, const std::string& label) {
  // The pen, brush and font are set again for each mark, so a mark does not depend on what was
  // drawn on the canvas before. The clear brush keeps the label from painting a box over the
  // picture.
  canvas.SetPen(markPen());
  canvas.MoveTo(x - 10, y);
  canvas.LineTo(x + 11, y);
  canvas.MoveTo(x, y - 10);
  canvas.LineTo(x, y + 11);
  canvas.SetBrushStyle(bsClear);
  TCanvasFont font;
  font.Name = "Arial";
  font.Height = TCanvasFont::HeightOfSize(20, canvas.PixelsPerInchY());
  font.Color = clRed;
  canvas.SetFont(font);
  canvas.TextOut(x + 5, y, label);
}

} // namespace

// --- TRasterTransformer_Form ---------------------------------------------------------------------

TRasterTransformer_Form::TRasterTransformer_Form(TRasterTransformer* tool) : FOwnerTool(tool) {
  SetTool(tool);
  // The bitmap exists even without a window, so the tool can compute its projection and draw in
  // either case.
  FView = std::make_unique<TBitmap>(kDefaultViewWidth, kDefaultViewHeight);
  FView->Clear(clBlack);
  TGuiForm* window = Window();
  // Without a window the controls are not created, which is why the setters below test their
  // control before they use it but still store the value.
  if (!window) return;
  window->SetStayOnTop(true);
  window->SetBounds(window->GetLeft(), window->GetTop(), 520, 460);
  auto* bar = PlaceControl(new TGuiControl(TGuiControlKind::Panel), window, nullptr, "Panel1", 0, 0,
                           520, 28);
  bar->SetAlign(TGuiAlign::alTop);
  auto speed = [&](TGuiSpeedButton*& button, const char* name, const char* caption,
                   const char* hint, int32_t left, std::function<void()> click) {
    button = new TGuiSpeedButton;
    PlaceControl(button, window, bar, name, left, 2, 60, 24);
    button->SetCaption(caption);
    button->SetHint(hint);
    button->OnClick = std::move(click);
  };
  speed(b_Open, "b_Open", "Otevřít", "Otevření nového souboru rastru", 2,
        [this] { b_OpenClick(); });
  speed(b_ZoomIn, "b_ZoomIn", "+", "Přiblížení pohledu ... lze použít i rolovátko myši  vpřed", 64,
        [this] { b_ZoomInClick(); });
  speed(b_ZoomOut, "b_ZoomOut", "-", "Oddálení pohledu ... lze použít i rolovátko myši vzad", 126,
        [this] { b_ZoomOutClick(); });
  speed(b_Zoom1, "b_Zoom1", "1:1", "Zobrazení v pixelovém rozlišení 1:1", 188,
        [this] { b_Zoom1Click(); });
  speed(b_ZoomAll, "b_ZoomAll", "Vše", "Zobrazí celý rastr", 250, [this] { b_ZoomAllClick(); });
  speed(b_Hand, "b_Hand", "Posun", "Posun mapy ... děje se automaticky pokud nesnímáte bod", 312,
        [this] { b_HandClick(); });
  speed(b_Point, "b_Point", "Bod", "Sejmutí dvojice transformačních bodů", 374,
        [this] { b_PointClick(); });
  // Both buttons share a group, so pressing one releases the other. SetPointDown relies on this
  // and only ever presses a button.
  b_Hand->SetGroupIndex(1);
  b_Point->SetGroupIndex(1);
  b_Hand->SetDown(true);
  speed(b_Transform, "b_Transform", "Transformuj", "", 436, [this] { b_TransformClick(); });
  b_Transform->SetVisible(false);
  lb = new TGuiCheckListBox;
  PlaceControl(lb, window, nullptr, "lb", 0, 28, 520, 90);
  lb->SetAlign(TGuiAlign::alTop);
  lb->OnClickCheck = [this] { lbClickCheck(lb->GetItemIndex()); };
  StatusBar = new TGuiStatusBar;
  PlaceControl(StatusBar, window, nullptr, "StatusBar", 0, 440, 520, 20);
  StatusBar->SetAlign(TGuiAlign::alBottom);
  StatusBar->SetSimplePanel(true);
  Gauge = new TGuiGauge;
  PlaceControl(Gauge, window, nullptr, "Gauge", 0, 424, 520, 16);
  Gauge->SetAlign(TGuiAlign::alBottom);
  Image = new TGuiImage;
  PlaceControl(Image, window, nullptr, "Image", 0, 118, 520, 306);
  Image->SetAlign(TGuiAlign::alClient);
  // The image shows the form's own bitmap without a copy, so drawing on View() needs only a
  // Refresh of the image to become visible.
  Image->SetBitmap(FView.get());
  Image->SetDragTable(true);
  // The drag flags are updated before the message is queued, so they already hold the new state
  // when the tool handles it.
  Image->OnMouse = [this](int32_t msg, int32_t button, uint32_t shift, int32_t x, int32_t y) {
    if (msg == tm_DragOver) RealyDraged = true;
    if (msg == tm_DragEnd) {
      RealyDraged = false;
      LockMouseUp = false;
    }
    post(msg, button, shift, x, y);
  };
  Image->OnResize = [this] {
    if (Window()->GetVisible()) ResizeView(Image->GetWidth(), Image->GetHeight());
  };
}

TRasterTransformer_Form::~TRasterTransformer_Form() {
  // The image holds a plain pointer to FView's bitmap, which is destroyed with this form, so it is
  // detached first.
  if (Image) Image->SetBitmap(nullptr);
}

TBitmap* TRasterTransformer_Form::View() const { return FView.get(); }

void TRasterTransformer_Form::post(int32_t msg, int32_t button, uint32_t shift, int32_t x,
                                   int32_t y) {
  // The tool is passed as the sender as well. Its handlers take a sender equal to themselves as
  // the raster window, and On_tm_MouseUp treats a click from any other sender as one on the map.
  FOwnerTool->PostMouseEvent(msg, FOwnerTool, button, shift, x, y, true);
}

void TRasterTransformer_Form::setProperty(const char* name, const char* value) {
  // Commands travel by property name, so the names used by the click methods must match those
  // registered for TRasterTransformer.
  SetPropStringByName(FOwnerTool, name, value);
}

void TRasterTransformer_Form::SetStatusText(const std::string& text) {
  FStatusText = text;
  if (StatusBar) StatusBar->SetSimpleText(text);
}

void TRasterTransformer_Form::SetTransformVisible(bool value) {
  FTransformVisible = value;
  if (b_Transform) b_Transform->SetVisible(value);
}

void TRasterTransformer_Form::SetPointDown(bool value) {
  FPointDown = value;
  if (b_Point) (value ? b_Point : b_Hand)->SetDown(true);
}

// The parameter checks must hold at least as many values as lines, since both are read with the
// same index. The list is rebuilt from empty, so a caller that wants to keep the selection has to
// set it again with SetSelected.
void TRasterTransformer_Form::SetPoints(const std::vector<std::string>& lines,
                                        const std::vector<bool>& checks) {
  FLines = lines;
  FChecks = checks;
  if (!lb) return;
  lb->Clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    const int32_t item = lb->AddItem(lines[i]);
    lb->SetChecked(item, checks[i]);
  }
}

// The value is stored even when no such row exists; only the list box is guarded by the range
// test. Readers of GetSelected() therefore check the range themselves.
void TRasterTransformer_Form::SetSelected(int32_t value) {
  FSelected = value;
  if (lb && value >= 0 && value < lb->Count()) lb->SetItemIndex(value);
}

void TRasterTransformer_Form::SetGauge(int32_t maximum, int32_t position) {
  if (!Gauge) return;
  Gauge->SetMaxValue(maximum);
  Gauge->SetProgress(position);
}

void TRasterTransformer_Form::ResizeView(int32_t width, int32_t height) {
  // An unchanged size is skipped, since it would only post a needless redraw. Sizes below 1 are
  // refused because the view's width and height are used as divisors in viewAll().
  if (width < 1 || height < 1 || (width == ImageWidth && height == ImageHeight)) return;
  FView->SetSize(width, height);
  ImageWidth = width;
  ImageHeight = height;
  // With no file open there is no picture to place again. Otherwise the tool handles tm_Resize,
  // and ProcessMessages lets that happen before this method returns.
  if (FOwnerTool->Status().Status != rtsWaitForFile) {
    FOwnerTool->PostMouseEvent(tm_Resize, FOwnerTool, 0, 0, 0, 0, true);
    ProcessMessages();
  }
}

void TRasterTransformer_Form::b_OpenClick() { setProperty("DoOpen", "true"); }
void TRasterTransformer_Form::b_ZoomInClick() { setProperty("Zoom", "IN"); }
void TRasterTransformer_Form::b_ZoomOutClick() { setProperty("Zoom", "OUT"); }
void TRasterTransformer_Form::b_Zoom1Click() { setProperty("Zoom", "1"); }
void TRasterTransformer_Form::b_ZoomAllClick() { setProperty("Zoom", "ALL"); }
void TRasterTransformer_Form::b_PointClick() { setProperty("WaitForCoords", "true"); }
void TRasterTransformer_Form::b_HandClick() { setProperty("WaitForCoords", "false"); }
void TRasterTransformer_Form::b_TransformClick() { setProperty("DoTransform", "true"); }

void TRasterTransformer_Form::lbClickCheck(int32_t index) {
  // The index must be stored before the property is written, because SetIDPointCheck receives only
  // a Boolean and reads the row from GetSelected().
  FSelected = index;
  setProperty("IDPointCheck", "true");
}

// --- TRasterTransformer --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TRasterTransformer, TInterfaceTool, "Raster") {
  using T = TRasterTransformer;
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  // The properties without a getter are commands: writing them runs an action. They are marked as
  // not stored, since they hold no value of their own.
  b.Boolean<nullptr, &T::SetDoOpen>("DoOpen").Stored(false);
  b.String<nullptr, &T::SetZoom>("Zoom").Stored(false);
  b.Boolean<nullptr, &T::SetWaitForCoords>("WaitForCoords").Stored(false);
  b.Boolean<nullptr, &T::SetDoTransform>("DoTransform").Stored(false);
  b.Boolean<nullptr, &T::SetIDPointCheck>("IDPointCheck").Stored(false);
}

TRasterTransformer::~TRasterTransformer() = default;

// Creates the form on first use and again after On_DeActivate has destroyed it. A new form has no
// picture, so Ready and the status are put back to waiting for a file. FForm is set before the
// form's setters are called.
TRasterTransformer_Form* TRasterTransformer::Form() {
  if (!FForm) {
    FForm = std::make_unique<TRasterTransformer_Form>(this);
    Ready = false;
    Drag = false;
    FForm->SetCaption("Transformace .... není vybrán žádný soubor");
    TrStatus.Status = rtsWaitForFile;
    FForm->SetStatusText("Vyberte rastrový soubor pro transformaci");
  }
  return FForm.get();
}

// Creates the transformation on first use and adds it to this tool's elements. After
// freeTransformation() the next call starts a fresh one.
TTransformation_Afinni2D* TRasterTransformer::Transformation() {
  if (!FTransformation.Get()) {
    auto* transformation = new TTransformation_Afinni2D;
    AddElement(transformation);
    FTransformation = transformation;
  }
  return FTransformation.Get();
}

TTransformationTable* TRasterTransformer::Table() {
  if (!FTransformationTable.Get()) {
    auto* table = new TTransformationTable;
    FTransformationTable = table;
    // The transformation owns its table.
    Transformation()->SetTransformationTable(table);
  }
  return FTransformationTable.Get();
}

void TRasterTransformer::freeTransformation() {
  // Before the first complete pair there may be neither object; deleting a null pointer does
  // nothing, so this can be called at any time.
  delete FTransformation.Get();
  delete FTransformationTable.Get();
}

// Here "page" is a pixel of the view bitmap and "model" a pixel of the picture, while Scale is
// picture pixels per view pixel. With Scale 2 and AddX 100, view pixel 30 is picture pixel 160,
// and GetPageX(160) gives 30 again. A Scale of 0, before any projection is set, makes the inverse
// functions return 0 instead of dividing by it.
int32_t TRasterTransformer::GetModelX(int32_t px) const { return roundEven(Scale * px + AddX); }
int32_t TRasterTransformer::GetModelY(int32_t py) const { return roundEven(Scale * py + AddY); }
int32_t TRasterTransformer::GetPageX(int32_t x) const {
  return Scale == 0 ? 0 : roundEven((x - AddX) / Scale);
}
int32_t TRasterTransformer::GetPageY(int32_t y) const {
  return Scale == 0 ? 0 : roundEven((y - AddY) / Scale);
}
int32_t TRasterTransformer::GetModelLength(int32_t l) const { return roundEven(l * Scale); }
int32_t TRasterTransformer::GetPageLength(int32_t l) const {
  return Scale == 0 ? 0 : roundEven(l / Scale);
}

// Puts picture pixel (x, y) in the middle of the view. With a view 400 wide, scale 2 and x = 500,
// AddX becomes 500 - 400 = 100, and GetPageX(500) gives 200. The offsets depend on the view's
// current size, so they have to be computed again after each resize.
void TRasterTransformer::ChangeProjection(int32_t x, int32_t y, double scale) {
  TBitmap* view = Form()->View();
  Scale = scale;
  CenterX = x;
  CenterY = y;
  AddX = CenterX - roundEven((view->Width() / 2) * Scale);
  AddY = CenterY - roundEven((view->Height() / 2) * Scale);
}

void TRasterTransformer::clearView() {
  TRasterTransformer_Form* form = Form();
  form->View()->Clear(clBlack);
  if (form->Image) form->Image->Refresh();
}

// Draws the whole picture stretched to its place in the view, then the marks over it. Nothing
// outside the picture's rectangle is erased, so a caller that has moved or scaled the picture runs
// clearView() or smartClear() first.
void TRasterTransformer::review() {
  TRasterTransformer_Form* form = Form();
  if (form->Picture) {
    const TRect r{GetPageX(0), GetPageY(0), GetPageX(form->Picture->Width()),
                  GetPageY(form->Picture->Height())};
    form->View()->Canvas().StretchDraw(r, *form->Picture);
  }
  drawPicturePoints();
}

void TRasterTransformer::smartClear() {
  // Ready guarantees a non-null Picture, which is used below without a test. SetDoOpen sets the
  // picture before Ready, and SetDoTransform clears Ready before it drops the picture.
  if (!Ready) return;
  TRasterTransformer_Form* form = Form();
  TBitmap* view = form->View();
  const int32_t w = view->Width(), h = view->Height();
  const TRect r{GetPageX(0), GetPageY(0), GetPageX(form->Picture->Width()),
                GetPageY(form->Picture->Height())};
  // The picture lies wholly outside the view, so there is no strip to work out and all of it is
  // cleared.
  if (r.Right <= 0 || r.Bottom <= 0 || r.Left >= w || r.Top >= h) {
    clearView();
    return;
  }
  TCanvas& canvas = view->Canvas();
  canvas.SetBrushColor(clBlack);
  canvas.SetBrushStyle(bsSolid);
  // Blackens only the strips that the picture leaves free, since review() covers the rest. In a
  // view 400 wide, a picture from 50 to 450 needs just the strip from 0 to 50.
  if (r.Left > 0) canvas.FillRect({0, 0, r.Left, h});
  if (r.Top > 0) canvas.FillRect({0, 0, w, r.Top});
  if (r.Right < w) canvas.FillRect({r.Right, 0, w, h});
  if (r.Bottom < h) canvas.FillRect({0, r.Bottom, w, h});
}

void TRasterTransformer::viewAll() {
  clearView();
  TRasterTransformer_Form* form = Form();
  if (!form->Picture) return;
  TBitmap* view = form->View();
  // The larger ratio makes both sides fit. A picture of 2000 x 900 in a view of 400 x 300 gives 5
  // and 3, so the scale is 5 and the picture is shown as 400 x 180.
  const double scale = std::max(form->Picture->Width() / double(view->Width()),
                                form->Picture->Height() / double(view->Height()));
  ChangeProjection(form->Picture->Width() / 2, form->Picture->Height() / 2, scale);
  review();
}

// Keeps the centre and multiplies the picture pixels per view pixel, so a factor below 1
// magnifies.
void TRasterTransformer::zoomBy(double factor) {
  ChangeProjection(CenterX, CenterY, Scale * factor);
  clearView();
  review();
}

void TRasterTransformer::showStatus() { Form()->SetStatusText(statusText(TrStatus)); }

void TRasterTransformer::RegisterCursors() {
  // The order matters: setCursors() picks these names by their position, counting from 0.
  for (const char* name : {"NOSELECT", "RAS", "HANDFLAT", "HANDGRAB"}) NewCursorname(name);
}

// Sets the cursor of the raster window only. An index outside the registered list is remembered as
// -1 and shows cursor 0. During a drag the image's drag cursor is changed instead of its normal
// one.
void TRasterTransformer::setLocalCursor(int32_t index) {
  if (index == FLocalCursor) return;
  ensureCursorsRegistered();
  TIntegerListElement* list = GetCurs();
  const bool known = index >= 0 && list && index < list->Count();
  FLocalCursor = known ? index : -1;
  TGuiImage* image = FForm ? FForm->Image : nullptr;
  if (!image) return;
  const int32_t cursor = known ? GetCursors(index) : 0;
  if (image->GetDragging())
    image->SetDragCursor(cursor);
  else
    image->SetCursorNumber(cursor);
}

// Reads only the current status, so callers change TrStatus.Status first. The raster window and
// the map get their cursors separately.
void TRasterTransformer::setCursors() {
  switch (TrStatus.Status) {
  case rtsWaitForFile:
  case rtsTransformation:
    setLocalCursor(0);
    SetCursorIndex(5);
    SetCursorIndex(0);
    break;
  case rtsPosition:
    setLocalCursor(2);
    SetCursorIndex(2);
    SetCursorIndex(-1);
    break;
  case rtsIDPoint:
    setLocalCursor(1);
    SetCursorIndex(5);
    SetCursorIndex(1);
    break;
  }
}

// Draws straight onto the map's device, so a repaint of the map wipes the marks and they must be
// drawn again afterwards. Without a device or projection nothing is drawn.
void TRasterTransformer::drawMapPoints() {
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (!projection) return;
  auto mark = [&](double x, double y, const std::string& label) {
    const int32_t px = projection->GetPageX(x), py = projection->GetPageY(y);
    device->SetPen(markPen());
    device->MoveToDevice(px - 10, py);
    device->LineToDevice(px + 11, py);
    device->MoveToDevice(px, py - 10);
    device->LineToDevice(px, py + 11);
    TFont font;
    font.Name = "Arial";
    font.Size = 20;
    font.Color = clRed;
    device->SetFont(font);
    device->TextOutDevice(px + 5, py, label);
  };
  TTransformationTable* table = FTransformationTable.Get();
  const int32_t count = table ? table->Count() : 0;
  // The half-finished point already shows the number it will get when the pair is complete.
  // Inactive points count too: with three in the table, the new one is 4 even if one of them is
  // unchecked.
  if (TrStatus.MapDone) mark(TrStatus.MapX, TrStatus.MapY, std::to_string(count + 1));
  for (int32_t i = 0; i < count; ++i)
    if (TIDBod* p = table->GetIDBod(i); p && p->FActive)
      mark(p->FcX, p->FcY, std::to_string(p->FCislo));
}

void TRasterTransformer::drawPicturePoints() {
  TRasterTransformer_Form* form = Form();
  TCanvas& canvas = form->View()->Canvas();
  TTransformationTable* table = FTransformationTable.Get();
  const int32_t count = table ? table->Count() : 0;
  if (TrStatus.RasDone)
    markOnCanvas(canvas, GetPageX(TrStatus.RasX), GetPageY(TrStatus.RasY),
                 std::to_string(count + 1));
  for (int32_t i = 0; i < count; ++i)
    if (TIDBod* p = table->GetIDBod(i); p && p->FActive)
      markOnCanvas(canvas, GetPageX(roundEven(p->FzX)), GetPageY(roundEven(p->FzY)),
                   std::to_string(p->FCislo));
  if (form->Image) form->Image->Refresh();
}

// Lists the inactive points too, unchecked, so that the user can turn them on again. Rows follow
// the table's order because SetIDPointCheck uses the row number as the table index.
void TRasterTransformer::refillList() {
  std::vector<std::string> lines;
  std::vector<bool> checks;
  if (TTransformationTable* table = FTransformationTable.Get())
    for (int32_t i = 0; i < table->Count(); ++i)
      if (TIDBod* p = table->GetIDBod(i)) {
        lines.push_back(TransformationTableLine(*p));
        checks.push_back(p->FActive);
      }
  Form()->SetPoints(lines, checks);
}

void TRasterTransformer::updateTransformButton() {
  TTransformationTable* table = FTransformationTable.Get();
  // An affine transformation has six unknowns, which three pairs already fix exactly. The fourth
  // active pair is the first that leaves differences to judge the fit by.
  Form()->SetTransformVisible(table && table->GetActivePointsCount() > 3);
}

void TRasterTransformer::postReviewToOwners() {
  for (int32_t i = 0; i < GetOwnersCount(); ++i)
    PostMsg(tm_Review, GetOwnerEntity(i), nullptr, false);
}

// Finds the settings through the ProjectFile property in the main tool's Options, replacing the
// extension with .ini. If any link of that chain is missing or empty the result is empty, and the
// callers then work without remembered directories.
std::string TRasterTransformer::settingsFile() const {
  TWorld* world = World();
  TElement* tool = world ? world->GetMainTool() : nullptr;
  if (!tool || GetPropIndexByName(tool, "Options") < 0) return "";
  TObject* options = GetPropObjectByName(tool, "Options");
  if (!options || GetPropIndexByName(options, "ProjectFile") < 0) return "";
  const std::string project = GetPropStringByName(options, "ProjectFile");
  return project.empty() ? "" : ChangeFileExt(project, ".ini");
}

void TRasterTransformer::SetDoOpen(bool value) {
  if (!value) return;
  TRasterTransformer_Form* form = Form();
  const std::string settings = settingsFile();
  std::unique_ptr<TIniFile> ini;
  if (!settings.empty()) ini = std::make_unique<TIniFile>(ResolvePath(settings));
  TOpenFileRequest request;
  request.Filter = "jpg|*.jpg";
  request.InitialDir =
      ini ? ini->ReadString("TRANSFORMER", "SourceDirectory", ExtractFilePath(settings)) : "";
  std::vector<std::string> files;
  // Cancelling leaves the current picture, points and status as they were.
  if (!UI().AskOpenFile(request, files) || files.empty()) return;
  if (Ready) {
    postReviewToOwners();
    ProcessMessages();
  }
  TPicture picture;
  picture.LoadFromFile(ResolvePath(files.front()));
  form->Picture = std::make_unique<TBitmap>();
  form->Picture->Assign(picture);
  FFileName = files.front();
  if (ini) {
    ini->WriteString("TRANSFORMER", "SourceDirectory", ExtractFilePath(FFileName));
  }
  form->SetCaption("Transformace souboru " + ExtractFileName(FFileName));
  Ready = true;
  // The old points must be gone before refillList() and viewAll(), or they would be listed and
  // marked on the new picture. Resetting TrStatus likewise drops a half-finished pair.
  freeTransformation();
  refillList();
  TrStatus = TTransformerStatus{};
  viewAll();
  TrStatus.Status = rtsPosition;
  form->SetTransformVisible(false);
  form->SetPointDown(false);
  setCursors();
  showStatus();
}

void TRasterTransformer::SetZoom(const std::string& value) {
  if (!Ready) return;
  if (value == "IN")
    zoomBy(0.75);
  else if (value == "ALL")
    viewAll();
  else if (value == "1")
    zoomBy(Scale != 0 ? 1 / Scale : 1);
  else
    zoomBy(1.5);
}

// Switches between moving the picture and taking points. MapDone and RasDone are kept, so the user
// can take one half of a pair, move the picture and then take the other half.
void TRasterTransformer::SetWaitForCoords(bool value) {
  if (TrStatus.Status == rtsWaitForFile || TrStatus.Status == rtsTransformation) return;
  TrStatus.Status = value ? rtsIDPoint : rtsPosition;
  Form()->SetPointDown(value);
  setCursors();
  showStatus();
}

// Toggles the point in the selected row; the Boolean passed in is ignored, as the write itself is
// the command.
void TRasterTransformer::SetIDPointCheck(bool) {
  TTransformationTable* table = FTransformationTable.Get();
  TRasterTransformer_Form* form = Form();
  const int32_t index = form->GetSelected();
  if (!table || index < 0 || index >= table->Count()) return;
  TIDBod* point = table->GetIDBod(index);
  if (!point) return;
  point->FActive = !point->FActive;
  // The table is handed over again after the change, and the differences are evaluated before the
  // list lines are built from the points.
  Transformation()->SetTransformationTable(table);
  Transformation()->EvaluateDifferences();
  refillList();
  // Refilling cleared the list box, so the selection is restored here.
  form->SetSelected(index);
  updateTransformButton();
  review();
  postReviewToOwners();
  // Lets the owners repaint the map now; marks drawn before that would be painted over.
  ProcessMessages();
  drawMapPoints();
}

void TRasterTransformer::SetDoTransform(bool) {
  TRasterTransformer_Form* form = Form();
  TTransformationTable* table = FTransformationTable.Get();
  if (!Ready || !form->Picture || !table) return;
  // Without a fit (too few active points) there is nothing to write.
  Transformation()->SetTransformationTable(table);
  if (!Transformation()->GetKlicVypocten()) return;
  const std::string settings = settingsFile();
  std::unique_ptr<TIniFile> ini;
  if (!settings.empty()) ini = std::make_unique<TIniFile>(ResolvePath(settings));
  TSaveFileRequest request;
  request.Title = "Zápis rastru";
  request.Filter = "tiff|*.tif";
  request.DefaultExt = "tif";
  request.InitialDir =
      ini ? ini->ReadString("TRANSFORMER", "SaveDirectory", ExtractFilePath(FFileName))
          : ExtractFilePath(FFileName);
  request.FileName = ChangeFileExt(ExtractFileName(FFileName), ".tif");
  std::string target;
  // Up to here nothing has changed, so cancelling the dialog keeps all the points for another
  // attempt.
  if (!UI().AskSaveFile(request, target)) return;
  if (ini) {
    ini->WriteString("TRANSFORMER", "SaveDirectory", ExtractFilePath(target));
  }
  TrStatus.Status = rtsTransformation;
  showStatus();

  const TBitmap& S = *form->Picture;
  const int32_t W = S.Width(), H = S.Height();
  TTransformation_Afinni2D* t = Transformation();
  t->SetTransformationTable(table);
  // The picture's corners, starting at (0, H) and going round by (W, H) and (W, 0) to (0, 0). All
  // four are mapped because a rotated picture can have its extremes at any of them.
  const double corners[4][2] = {{0, double(H)}, {double(W), double(H)}, {double(W), 0}, {0, 0}};
  double mapped[4][2];
  for (int k = 0; k < 4; ++k)
    t->TransformXY(corners[k][0], corners[k][1], mapped[k][0], mapped[k][1]);
  TDoubleRect area{mapped[0][0], mapped[0][1], mapped[0][0], mapped[0][1]};
  for (const auto& m : mapped) {
    area.MinX = std::min(area.MinX, m[0]);
    area.MinY = std::min(area.MinY, m[1]);
    area.MaxX = std::max(area.MaxX, m[0]);
    area.MaxY = std::max(area.MaxY, m[1]);
  }
  // The output pixel size is the mapped length of the edge from (0, H) to (W, H) divided by its
  // pixel count. If 4000 pixels map to a shift of (300, 400), the length is 500 and p is 0.125.
  const double p = std::hypot(mapped[1][0] - mapped[0][0], mapped[1][1] - mapped[0][1]) / W;

  auto device = std::make_unique<TTopRaster_Device>();
  device->SetRAS_FileName(target);
  // The raster's X and Y are the negated model Y and X, so the axes swap and each maximum becomes
  // a minimum. A model Y from -1100 to -1000 gives X1 = 1000 and dX = 100.
  device->SetRAS_X1(-area.MaxY);
  device->SetRAS_Y1(-area.MaxX);
  device->SetRAS_dX(area.MaxY - area.MinY);
  device->SetRAS_dY(area.MaxX - area.MinX);
  device->SetRAS_PixelSizeX(p);
  device->SetRAS_PixelSizeY(p);
  device->SetRAS_TYP(5);
  device->SetMaxBlack(239);
  device->SetMaxBlackForAll(false);
  device->SetRAS_Compress(4);
  if (TDevice* map = GetDevice()) device->SetOldProjection(map->GetProjection());
  device->ModelView = area;
  // Comes after all the settings; the size in pixels and the projection are read from the device
  // only afterwards.
  device->Reset();

  const int32_t width = device->GetRAS_Width(), height = device->GetRAS_Height();
  TBitmap T(width, height);
  // The output covers the bounding box of the mapped corners, so a rotated picture leaves areas at
  // the edges that no picture pixel reaches. They stay white.
  T.Clear(clWhite);
  TPageProjection* out = device->GetProjection();
  // Each output pixel takes the picture pixel under its centre.
  std::vector<double> xs(static_cast<size_t>(width)), ys(static_cast<size_t>(height));
  // A pixel's centre is the mean of its two edges: edges at 10.0 and 10.5 give 10.25. The centres
  // are computed once per column and row instead of once per pixel.
  for (int32_t i = 0; i < width; ++i) xs[i] = (out->GetModelX(i) + out->GetModelX(i + 1)) / 2;
  for (int32_t j = 0; j < height; ++j) ys[j] = (out->GetModelY(j) + out->GetModelY(j + 1)) / 2;
  for (int32_t i = 0; i < width; ++i) {
    for (int32_t j = 0; j < height; ++j) {
      double px = 0, py = 0;
      // Going backwards from output to picture gives each output pixel exactly one source, so no
      // holes appear where the transformation stretches the picture.
      t->InvTransformXY(xs[i], ys[j], px, py);
      const int32_t rx = roundEven(px), ry = roundEven(py);
      // The test keeps the copy inside the picture's rows, as rounding can reach W itself: with W
      // = 4000, 3999.6 becomes 4000 and is skipped. Each copy moves 3 bytes, so both bitmaps must
      // hold 3 bytes per pixel in the same order.
      if (rx >= 0 && rx < W && ry >= 0 && ry < H)
        std::memcpy(T.ScanLine(j) + 3 * i, S.ScanLine(ry) + 3 * rx, 3);
    }
    // The maximum is width - 1, so the gauge is full at the last column.
    form->SetGauge(width - 1, i);
  }
  device->DrawDevice(0, 0, &T);
  device->Close();
  device.reset();

  // Ready goes first, since it promises a picture and the picture is dropped below. S refers to
  // that picture, so it may be released only now that the resampling is finished.
  Ready = false;
  TrStatus = TTransformerStatus{};
  freeTransformation();
  form->Picture.reset();
  clearView();
  refillList();
  postReviewToOwners();
  // Set before ProcessMessages() delivers the queued reviews, so On_tm_Review draws no marks while
  // the map repaints.
  TrStatus.Status = rtsWaitForFile;
  form->SetPointDown(false);
  form->SetTransformVisible(false);
  showStatus();
  ProcessMessages();
}

void TRasterTransformer::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse) return;
  handled = true;
  TRasterTransformer_Form* form = Form();
  // The right button brings the window back in any status and never takes a point.
  if (mouse->GetButton() == mbRight) {
    if (form->Window()) form->Window()->SetVisible(true);
    return;
  }
  if (TrStatus.Status != rtsIDPoint) return;
  if (message->GetSender() == this) {
    // A second click on the same side is refused with a message, so it does not overwrite the
    // first half of the pair.
    if (TrStatus.RasDone) {
      form->SetStatusText("Na MAPĚ ! Ne v rastru proboha!");
      return;
    }
    // The click is stored as a picture pixel, not a view pixel, so later zooming or moving does
    // not affect it.
    TrStatus.RasX = GetModelX(mouse->GetX());
    TrStatus.RasY = GetModelY(mouse->GetY());
    TrStatus.RasDone = true;
    drawPicturePoints();
  } else {
    if (TrStatus.MapDone) {
      form->SetStatusText("Na RASTRU ! to je to nad tímhle textem!");
      return;
    }
    TDevice* device = GetDevice();
    TPageProjection* projection = device ? device->GetProjection() : nullptr;
    if (!projection) return;
    TrStatus.MapX = projection->GetModelX(mouse->GetX());
    TrStatus.MapY = projection->GetModelY(mouse->GetY());
    TrStatus.MapDone = true;
    drawMapPoints();
  }
  showStatus();
  if (!TrStatus.MapDone || !TrStatus.RasDone) return;
  TTransformationTable* table = Table();
  auto* point = new TIDBod;
  // Inactive points are counted as well, so unchecking a point does not cause its number to be
  // given out again.
  point->FCislo = table->Count() + 1;
  point->FcX = TrStatus.MapX;
  point->FcY = TrStatus.MapY;
  point->FzX = TrStatus.RasX;
  point->FzY = TrStatus.RasY;
  table->AddElement(point);
  // Cleared before the marks are drawn; otherwise the finished pair would also be drawn as a
  // pending one, with the next number over its own.
  TrStatus.MapDone = TrStatus.RasDone = false;
  if (table->GetActivePointsCount() > 3) {
    Transformation()->SetTransformationTable(table);
    Transformation()->EvaluateDifferences();
    form->SetTransformVisible(true);
  }
  drawMapPoints();
  drawPicturePoints();
  refillList();
  showStatus();
}

void TRasterTransformer::On_tm_MouseWheelDown(TNelpaMessage*& message, bool& handled) {
  // Wheel turns from other senders are left unhandled, so they zoom only when they come from the
  // raster window.
  if (handled || message->GetSender() != this) return;
  handled = true;
  if (Ready) zoomBy(1.5);
}

void TRasterTransformer::On_tm_MouseWheelUp(TNelpaMessage*& message, bool& handled) {
  if (handled || message->GetSender() != this) return;
  handled = true;
  if (Ready) zoomBy(0.75);
}

void TRasterTransformer::On_tm_StartDrag(TNelpaMessage*& message, bool& handled) {
  if (message->GetSender() != this) return;
  handled = true;
  // Shows the moving cursor even while points are being taken; On_tm_DragEnd restores the one that
  // fits the status.
  setLocalCursor(2);
}

void TRasterTransformer::On_tm_DragOver(TNelpaMessage*& message, bool& handled) {
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse || message->GetSender() != this) return;
  handled = true;
  // The first message of a drag only records the pointer and the centre; the picture moves from
  // the second one on.
  if (!Drag) {
    Drag = true;
    DragR = {mouse->GetX(), mouse->GetY(), CenterX, CenterY};
    return;
  }
  if (!Ready) return;
  // The centre is worked out from the start of the drag, not from the last step, so rounding
  // errors do not add up. At Scale 2, dragging from 200 to 150 moves a centre of 1000 to 1100, and
  // the picture follows the pointer 50 view pixels to the left.
  ChangeProjection(DragR.CenterX + GetModelLength(DragR.StartX - mouse->GetX()),
                   DragR.CenterY + GetModelLength(DragR.StartY - mouse->GetY()), Scale);
  smartClear();
  review();
}

void TRasterTransformer::On_tm_DragEnd(TNelpaMessage*&, bool& handled) {
  handled = true;
  DragR.StartX = DragR.StartY = 0;
  // Makes the next drag record a new starting point.
  Drag = false;
  setCursors();
}

void TRasterTransformer::On_tm_Review(TNelpaMessage*& message, bool& handled) {
  // The inherited handling runs first, so the marks are drawn after it.
  TInterfaceTool::On_tm_Review(message, handled);
  if (TrStatus.Status != rtsWaitForFile) drawMapPoints();
}

void TRasterTransformer::On_tm_Resize(TNelpaMessage*& message, bool& handled) {
  if (message->GetSender() != this) return TInterfaceTool::On_tm_Resize(message, handled);
  handled = true;
  if (!Ready) return;
  // The centre and scale stay the same, but the offsets depend on half the view's size and must be
  // computed again.
  ChangeProjection(CenterX, CenterY, Scale);
  clearView();
  review();
}

void TRasterTransformer::On_Activate() {
  TInterfaceTool::On_Activate();
  TRasterTransformer_Form* form = Form();
  if (form->Window()) form->Window()->SetVisible(true);
  setCursors();
}

void TRasterTransformer::On_DeActivate() {
  TInterfaceTool::On_DeActivate();
  // Destroys the window along with the loaded picture and the view bitmap. The next call of Form()
  // starts again, waiting for a file.
  FForm.reset();
}

bool TRasterTransformer::IsPossibleToDeactivate() {
  // Asks only while a picture is loaded; otherwise there is no work to lose.
  if (!Ready) return true;
  return UI().AskYesNo("Opravdu chcete opustit transformaci rastru?");
}

void RegisterRasterTransformerClasses() {
  // Makes repeated calls do nothing, so the class is registered once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TRasterTransformer::StaticClass());
}

} // namespace kuv
