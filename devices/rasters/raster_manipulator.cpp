// The raster placement editor.
#include "devices/rasters/raster_manipulator.h"

#include "devices/rasters/raster_elements.h"
#include "drawing/device.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_access.h"
#include "model/string_utils.h"
#include "platform/application.h"
#include "platform/locale_text.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "shell/nelpa_dialog.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace kuv {

namespace {

// The rectangle of the layer made the union of its elements' rectangles.
void fitToElements(TEntity* layer) {
  // A layer that is not itself a rectangle entity has no bounds to fit and is left alone.
  auto* rect = As<TRectEntity>(layer);
  if (!rect) return;
  bool first = true;
  TDoubleRect all{};
  for (int32_t i = 0; i < layer->GetCount(); ++i)
    if (auto* e = As<TRectEntity>(layer->Get(i))) {
      const TDoubleRect r{e->GetMinX(), e->GetMinY(), e->GetMaxX(), e->GetMaxY()};
      // The first element replaces the zero rectangle; otherwise the union would always take in
      // the point 0, 0.
      if (first) all = r;
      all = {std::min(all.MinX, r.MinX), std::min(all.MinY, r.MinY), std::max(all.MaxX, r.MaxX),
             std::max(all.MaxY, r.MaxY)};
      first = false;
    }
  // With no rectangle elements in the layer, its former rectangle stays.
  if (!first) rect->SetByDoubleRect(all);
}

// A free-standing copy of the bounds, owned by the caller. It lets a review message name an area
// after the raster there has been freed or moved.
TRectEntity* rectangleOf(TRectEntity* e) {
  auto* r = new TRectEntity;
  r->SetByDoubleRect({e->GetMinX(), e->GetMinY(), e->GetMaxX(), e->GetMaxY()});
  return r;
}

} // namespace

// The new name always differs from the old one, so a shift never writes onto the file it reads.
// "a/b.tif" gives "a/shcit_b.cit", that gives "a/shcit1_b.cit", and the next shift goes back to
// "a/shcit_b.cit".
std::string ShiftedRasterName(const std::string& fileName) {
  const std::string folder = ExtractFilePath(fileName);
  std::string name = ExtractFileName(fileName);
  // rfind from position 0 tests the start of the name only, and the test is case-sensitive.
  if (name.rfind("shcit1_", 0) == 0)
    name = "shcit_" + name.substr(7);
  else if (name.rfind("shcit_", 0) == 0)
    name = "shcit1_" + name.substr(6);
  else
    name = "shcit_" + name;
  return ChangeFileExt(folder + name, ".cit");
}

// The two RastersForDevice properties have no getter and are not stored: setting them is a command
// that reads a folder.
KUV_IMPLEMENT_CLASS(TRasterManipulator, TGraphicEditor, "Raster") {
  using T = TRasterManipulator;
  b.Object<TDevice, &T::GetAuxDevice, &T::SetAuxDevice>("AuxDevice").Stored(false);
  b.String<&T::GetRasterLayerName, &T::SetRasterLayerName>("RasterLayerName");
  b.String<&T::GetDirectory, &T::SetDirectory>("Directory");
  b.Boolean<nullptr, &T::SetRastersForDevice>("RastersForDevice").Stored(false);
  b.String<nullptr, &T::SetRastersForDeviceDirectory>("RastersForDeviceDirectory").Stored(false);
}

// Looked up by name on each call, so a changed RasterLayerName takes effect at once. The result
// can be null, and the callers check for it.
TEntity* TRasterManipulator::layer() { return FindLevel(FRasterLayerName); }

void TRasterManipulator::SetRastersForDevice(bool value) {
  if (value) ReadRastersForDevice();
}

// The directory has to be set first, because ReadRastersForDevice takes the folder from
// FDirectory.
void TRasterManipulator::SetRastersForDeviceDirectory(const std::string& value) {
  FDirectory = value;
  ReadRastersForDevice();
}

// The status drives the shift: 0 is no shift, 1 waits for the first point, 2 for the second, and 3
// has both and waits for the confirming click. The same number picks the cursor.
void TRasterManipulator::SetSelStatus(int32_t value) {
  FSelStatus = value;
  SetCursorIndex(value);
}

void TRasterManipulator::RegisterCursors() {
  for (const char* name : {"RAS", "POINTOLD1", "POINTOLD2", "OK"}) NewCursorname(name);
}

// The base class goes first and may clear the message through the reference, hence the null test
// before the drop is handled.
void TRasterManipulator::HandleMessage(TNelpaMessage*& message, bool& handled) {
  TGraphicEditor::HandleMessage(message, handled);
  if (message && message->GetMessage() == tm_DropFile) on_tm_DropFile(message, handled);
}

void TRasterManipulator::On_Activate() {
  TGraphicEditor::On_Activate();
  SetEditorStatus(gesSelect);
}

// True means only that the message was posted. The file is loaded when on_tm_DropFile receives it,
// and a failure shows up there in the protocol.
bool TRasterManipulator::AddRasterFile(const std::string& fileName) {
  PostTextMsg(tm_DropFile, fileName, this);
  return true;
}

void TRasterManipulator::FreeAllRasters() {
  if (TEntity* l = layer()) l->FreeAll();
}

// Elements are named by the file name they were loaded with, so the name has to match that text,
// folder included.
bool TRasterManipulator::FreeRaster(const std::string& name) {
  TEntity* l = layer();
  TElement* element = l ? l->FindElementName(name) : nullptr;
  if (!element) return false;
  l->FreeElement(element);
  return true;
}

// Loads one dropped file into the layer. An empty text marks the end of a batch: it resets the
// count and asks the owners for one redraw, while each accepted raster only reports a changed
// model.
void TRasterManipulator::on_tm_DropFile(TNelpaMessage*& message, bool& handled) {
  auto* text = As<TNelpaTextMessage>(message);
  if (!text) return;
  handled = true;
  // Clears the error of an earlier drop, which would otherwise reject this file in the test below.
  SetError(0);
  const std::string name = text->GetText();
  if (name.empty()) {
    FDropRastersCount = 0;
    PostMsgToOwners(tm_BreakAndReview, nullptr, false);
    return;
  }
  TEntity* l = layer();
  if (!l) {
    PostTextMsg(tm_AddToProtocol, "Raster Manipulator: Entity " + FRasterLayerName + " not found!",
                nullptr);
    return;
  }
  // The file name is the element's key in the layer, so the same file is not loaded twice.
  if (l->FindElementName(name)) {
    PostTextMsg(tm_AddToProtocol, "Raster: " + name + " just exists in model!", nullptr);
    return;
  }
  auto* raster = new TRaster;
  try {
    raster->SetFileName(name);
    raster->SetName(name);
    raster->SetActive(true);
  } catch (const std::exception&) {
    SetError(1);
  }
  // From here the raster has one owner: the layer takes it, or the other branch deletes it. Errors
  // up to 1 are accepted here, while ReadRastersForDevice takes none above 0.
  if (GetError() == 0 && raster->GetError() <= 1 && raster->GetGeoRaster()) {
    l->AddElement(raster);
    if (auto* rect = As<TRectEntity>(l)) rect->UpdateRect(raster);
    ++FDropRastersCount;
    PostMsgToOwners(tm_ModelChanged, nullptr, false);
  } else {
    PostTextMsg(tm_AddToProtocol,
                "Raster Manipulator: " + name + " is not valid raster! " + raster->GetErrorText(),
                nullptr);
    delete raster;
  }
}

// While editing, clicks feed the two points of a shift; otherwise a click selects rasters and
// opens the dialog.
void TRasterManipulator::On_tm_MouseUp(TNelpaMessage*& message, bool& handled) {
  double x, y;
  if (!MouseModelPoint(message, x, y)) return;
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (GetEditorStatus() == gesEdit) {
    handled = true;
    // Drawing the same figure again in XOR mode erases it, so this has to run before the status or
    // the points change.
    XORDraw();
    if (mouse->GetButton() == mbRight) {
      SetSelStatus(0);
      SetEditorStatus(gesSelect);
      return;
    }
    switch (FSelStatus) {
    case 1:
      FX1 = x;
      FY1 = y;
      SetSelStatus(2);
      XORDraw();
      break;
    case 2:
      FX2 = x;
      FY2 = y;
      SetSelStatus(3);
      XORDraw();
      break;
    // The third click only confirms; its position is not used.
    case 3:
      DoShift();
      SetSelStatus(0);
      SetEditorStatus(gesSelect);
      break;
    default:
      break;
    }
    return;
  }
  SetInput(nullptr);
  handled = true;
  TEntity* l = layer();
  if (!l) return;
  // Collects the rasters under the click in layer order. SetInput ends on the last of them, which
  // matches the starting value of selected. A right click skips the search and opens the dialog
  // without a raster.
  std::vector<TRaster*> found;
  if (mouse->GetButton() == mbLeft)
    for (int32_t i = 0; i < l->GetCount(); ++i)
      if (auto* raster = As<TRaster>(l->Get(i)))
        if (x >= raster->GetMinX() && x <= raster->GetMaxX() && y >= raster->GetMinY() &&
            y <= raster->GetMaxY()) {
          found.push_back(raster);
          SetInput(raster);
        }
  XORDraw();
  TNelpaDialog* dialog = GetDialog();
  if (!dialog) {
    XORDraw();
    return;
  }
  int32_t selected = static_cast<int32_t>(found.size()) - 1;
  // Result 8 steps to the raster found before the current one. With three found, selected runs 2,
  // 1, 0, and "Next" is "False" at 0. Each step erases the old frame before the input changes and
  // then draws the new one.
  for (;;) {
    dialog->SetPropertyStringByName("Directory", FDirectory);
    dialog->SetPropertyStringByName("Next", selected > 0 ? "True" : "False");
    dialog->SetInput(selected >= 0 ? found[static_cast<size_t>(selected)] : nullptr);
    dialog->SetOutput(l);
    dialog->DoIt();
    if (dialog->GetResult() == 8 && selected > 0) {
      XORDraw();
      --selected;
      SetInput(found[static_cast<size_t>(selected)]);
      XORDraw();
      continue;
    }
    break;
  }
  // Erases the frame while the raster still exists, since the cases below may free it.
  XORDraw();
  FDirectory = dialog->GetPropertyStringByName("Directory");
  TRaster* raster = selected >= 0 ? found[static_cast<size_t>(selected)] : nullptr;
  switch (dialog->GetResult()) {
  case 1:
    if (dialog->GetInput() && raster)
      PostMsgToOwners(tm_ReviewByElement, raster, false);
    else
      PostMsgToOwners(tm_Review, nullptr, false);
    PostMsgToOwners(tm_ModelChanged, nullptr, false);
    break;
  case 3:
    // Without a dialog input the whole layer is emptied; otherwise only the selected raster goes.
    if (!dialog->GetInput()) {
      l->FreeAll();
      PostMsgToOwners(tm_Review, nullptr, false);
    } else if (raster) {
      // The bounds are copied and the input cleared before the raster is freed, so neither the
      // review message nor a later XORDraw refers to a deleted element.
      TRectEntity* rect = rectangleOf(raster);
      SetInput(nullptr);
      l->FreeElement(raster);
      PostMsgToOwners(tm_ReviewByElement, rect, true);
    }
    PostMsgToOwners(tm_ModelChanged, nullptr, false);
    break;
  case 4:
    ReadRastersForDevice();
    break;
  // Starts a shift of the raster left as input; the next clicks arrive in the gesEdit branch
  // above.
  case 6:
    SetSelStatus(1);
    SetEditorStatus(gesEdit);
    break;
  default:
    break;
  }
}

// Copies the raster's file under the name from ShiftedRasterName with a moved origin, then points
// the element at the copy. The old file stays on disk.
void TRasterManipulator::DoShift() {
  auto* raster = As<TRaster>(GetInput());
  TRasterServerFactory* factory = RasterServerFactory();
  if (!raster) return;
  const std::string oldName = raster->GetFileName();
  const std::string newName = ShiftedRasterName(oldName);
  // Holds the old bounds, and frees them by itself on the early returns.
  std::unique_ptr<TRectEntity> rect(rectangleOf(raster));
  raster->SetActive(false);
  std::unique_ptr<IRaster> a, b;
  try {
    if (!factory) throw ENelpa("RASLIB error");
    a.reset(factory->CreateRaster());
    a->PutFileName(oldName);
    a->OpenRaster(oldName, 1, 2);
  } catch (const std::exception&) {
    UI().ShowMessage(
        "S největší pravděpodobností nemáte nainstalované rastrové knihovny, tak je probůh "
        "nainstalujte!");
    return;
  }
  try {
    b.reset(factory->CreateRaster());
    b->PutFileName(newName);
    b->CopyFrom(a.get(), 0, 0, a->GetColumns(), a->GetRows());
    ProcessMessages();
    // CopyFrom has taken over the source's origin, so the move comes after it and before the
    // close. The origins hold the negated top and right edges: from point 100, 200 to point 110,
    // 230, OriginX drops by 30 and OriginY by 10, which moves the raster up 30 and right 10.
    b->PutOriginX(a->GetOriginX() + (FY1 - FY2));
    b->PutOriginY(a->GetOriginY() + (FX1 - FX2));
    ProcessMessages();
    a->CloseRaster(0);
    // Closed inside the try because TFileRaster writes the georeference on closing and reports a
    // failed write by throwing; its destructor would swallow that.
    b->CloseRaster(0);
  } catch (const std::exception&) {
    UI().ShowMessage("Chyba posunu rastru!");
    return;
  }
  a.reset();
  b.reset();
  raster->SetFileName(newName);
  raster->SetActive(true);
  // The area to redraw covers the old and the new position: 0 to 100 moved by 10 gives 0 to 110.
  const TDoubleRect grown{
      std::min(rect->GetMinX(), raster->GetMinX()), std::min(rect->GetMinY(), raster->GetMinY()),
      std::max(rect->GetMaxX(), raster->GetMaxX()), std::max(rect->GetMaxY(), raster->GetMaxY())};
  rect->SetByDoubleRect(grown);
  PostMsgToOwners(tm_ModelChanged, nullptr, false);
  PostMsgToOwners(tm_ReviewByElement, rect.release(), true);
}

// A second call with the same input, status, points and colour erases what the first one drew, so
// callers pair their calls around each change.
void TRasterManipulator::XORDraw() {
  auto* raster = As<TRaster>(GetInput());
  TDevice* device = GetDevice();
  TPageProjection* projection = device ? device->GetProjection() : nullptr;
  if (!raster || !projection) return;
  TPen pen;
  pen.Mode = pmXor;
  pen.Style = psSolid;
  // The XOR pen of that width and a brush of that style, in the feedback colour.
  auto setTools = [&](int32_t width, TBrushStyle style) {
    pen.Color = FColor;
    pen.Width = width;
    device->SetPen(pen);
    TBrush brush;
    brush.Style = style;
    brush.Color = FColor;
    device->SetBrush(brush);
  };
  if (GetEditorStatus() == gesEdit) {
    setTools(1, bsSolid);
    auto cross = [&](double x, double y) {
      // The arm length is converted from the projection, so the cross keeps its size on the page
      // at different scales.
      const double L = projection->GetModelLengthHoriz(10);
      device->MoveTo(x - L, y);
      device->LineTo(x + L, y);
      device->MoveTo(x, y - L);
      device->LineTo(x, y + L);
      device->FrameRect({x - L, y - L, x + L, y + L});
    };
    // Status 1 draws no cross, 2 draws the first point, 3 both.
    if (FSelStatus >= 2) cross(FX1, FY1);
    if (FSelStatus == 3) cross(FX2, FY2);
    const double L = projection->GetModelLengthHoriz(25);
    auto marker = [&](double x, double y, bool two) {
      const int32_t px = projection->GetPageX(x), py = projection->GetPageY(y);
      const int32_t half = two ? 8 : 5;
      pen.Width = 3;
      device->SetPen(pen);
      for (int32_t offset : two ? std::vector<int32_t>{-3, 3} : std::vector<int32_t>{0}) {
        device->MoveToDevice(px + offset, py + 10);
        device->LineToDevice(px + offset, py - 10);
      }
      pen.Width = 0;
      device->SetPen(pen);
      for (int32_t tick : {py - 12, py + 12}) {
        device->MoveToDevice(px - half, tick);
        device->LineToDevice(px + half, tick);
      }
    };
    pen.Width = 0;
    device->SetPen(pen);
    if (FSelStatus == 2) marker(FX1 + L, FY1 + L, false);
    if (FSelStatus == 3) {
      pen.Style = psDot;
      device->SetPen(pen);
      device->MoveTo(FX1, FY1);
      device->LineTo(FX2, FY2);
      pen.Style = psSolid;
      const double d = std::hypot(FX2 - FX1, FY2 - FY1);
      // The unit vector from the first point to the second puts the numerals beyond the line's
      // ends. For 0, 0 and 30, 40 it is 0.6, 0.8, and with L at 25 they stand at -15, -20 and 45,
      // 60. Coinciding points give a zero vector instead of a division by zero.
      const double ux = d > 0 ? (FX2 - FX1) / d : 0, uy = d > 0 ? (FY2 - FY1) / d : 0;
      marker(FX1 - ux * L, FY1 - uy * L, false);
      marker(FX2 + ux * L, FY2 + uy * L, true);
    }
    ProcessMessages();
    return;
  }
  // XOR with zero would change nothing on the screen. The replacement stays in FColor, so the
  // erasing call uses the same colour.
  if (FColor == 0) FColor = 0xAAAAAA;
  setTools(3, bsBDiagonal);
  device->Rectangle(raster->GetMinX(), raster->GetMinY(), raster->GetMaxX(), raster->GetMaxY());
}

// Replaces the layer's rasters with those of FDirectory. A raster outside the current view still
// joins the layer, but inactive.
void TRasterManipulator::ReadRastersForDevice() {
  TEntity* l = layer();
  if (!l) return;
  int32_t colour = 0;
  if (TNelpaDialog* dialog = GetDialog()) {
    int64_t value = 0;
    if (TryStrToInt64Text(dialog->GetPropertyStringByName("AllColor"), value))
      colour = static_cast<int32_t>(value);
  }
  std::error_code error;
  const std::string folder = ResolvePath(FDirectory);
  // Tested before FreeAll, so a wrong directory leaves the present rasters in place.
  if (FDirectory.empty() || !std::filesystem::is_directory(folder, error)) {
    UI().ShowMessage("Adresář rastrů nelze najít");
    return;
  }
  l->FreeAll();
  TDevice* device = GetDevice();
  TDoubleRect view{};
  if (device && device->GetProjection()) view = device->GetProjection()->GetModelView();
  std::vector<std::filesystem::directory_entry> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    entries.push_back(entry);
  // Directory iteration has no defined order; sorting gives the layer the same element order on
  // each read.
  std::sort(entries.begin(), entries.end());
  StartProgress("Rastry z " + FDirectory, 0, static_cast<int32_t>(entries.size()) - 1);
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    if (!entry.is_regular_file(error)) continue;
    const std::string name = entry.path().filename().string();
    // Progress counts directory entries, including those then passed over for their extension.
    SetProgress(static_cast<int32_t>(i));
    SetProgressText(name);
    ProcessMessages();
    const std::string ext = AsciiUpperCase(ExtractFileExt(name));
    if (ext != ".RAS" && ext != ".RAK" && ext != ".CIT" && ext != ".TIF" && ext != ".BMP" &&
        ext != ".JPG")
      continue;
    auto* raster = new TRaster;
    try {
      raster->SetColor(colour);
      raster->SetFileName(entry.path().string());
      raster->SetName(entry.path().string());
      // Activated before the view test, because the error and the georeference are checked on an
      // active raster.
      raster->SetActive(true);
    } catch (const std::exception&) {
      delete raster;
      continue;
    }
    if (raster->GetError() > 0 || !raster->GetGeoRaster()) {
      delete raster;
      continue;
    }
    if (!raster->IsOverRegion(view.MinX, view.MinY, view.MaxX, view.MaxY)) raster->SetActive(false);
    l->AddElement(raster);
  }
  EndProgress();
  // AddElement is not followed by a rectangle update in the loop, so the layer's bounds are fitted
  // once here.
  fitToElements(l);
  PostMsgToOwners(tm_BreakAndReview, nullptr, false);
}

void RegisterRasterManipulatorClasses() {
  static bool done = false;
  // Repeated calls register the class only once.
  if (done) return;
  done = true;
  RegisterElementClass(&TRasterManipulator::StaticClass());
}

} // namespace kuv
