// The merge-mark line editor and its dialog.
#include "forest/merge_marks.h"

#include "drawing/device.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "exchange/dired_elements.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "model/typed_values.h"
#include "platform/application.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "symbology/point_symbols.h"
#include "symbology/symbol_files.h"

#include <cmath>
#include <filesystem>
#include <numbers>

namespace kuv {

namespace {

constexpr TColor kSilver = 0xC0C0C0;

// Null both for a missing line and for one whose geometry is not a TPolyElement, so callers need a
// single test.
TPolyElement* lineGeometry(TDiredLineElement* line) {
  return line ? As<TPolyElement>(line->GetGeometry()) : nullptr;
}

} // namespace

// --- the layers of the mark editors ---

TMarkLayers::~TMarkLayers() {
  // The symbols belong to this object, unlike the two layers, which are only looked up in the
  // editor.
  if (Symbols) DestroyElement(Symbols);
}

void TMarkLayers::SetDetLevel(const std::string& value) {
  DetLevel = value;
  // An empty name means no layer and is not searched for.
  DetLayer = value.empty() ? nullptr : FEditor.FindLevel(value);
}

void TMarkLayers::SetSLULevel(const std::string& value) {
  SLULevel = value;
  MarkLayer = value.empty() ? nullptr : FEditor.FindLevel(value);
}

void TMarkLayers::LookUp() {
  // Setting each name to itself repeats the search, so a level that was not there when the name
  // was stored is found on activation.
  SetDetLevel(DetLevel);
  SetSLULevel(SLULevel);
}

void TMarkLayers::FreeTrees() {
  // The typed null tells the call which kind of element the field holds; the old tree is given up
  // and the field left empty.
  FEditor.ExchangeFieldElement(DetQT, static_cast<TRectEntityQTree*>(nullptr));
  FEditor.ExchangeFieldElement(SLUQT, static_cast<TRectEntityQTree*>(nullptr));
}

TRectEntityQTree* TMarkLayers::newTree(TElementRef<TRectEntityQTree>& field, const char* name,
                                       TEntity* layer) {
  auto* tree = new TRectEntityQTree;
  tree->SetName(name);
  // The tree is put into its field before it is filled, so it is already in the editor's hands if
  // the filling throws. The adder is only a helper and is destroyed on both ways out.
  FEditor.ExchangeFieldElement(field, tree);
  auto* adder = new TAddEntityToQTree;
  adder->SetInput(layer);
  adder->SetOutput(tree);
  try {
    adder->DoIt();
  } catch (...) {
    DestroyElement(adder);
    throw;
  }
  DestroyElement(adder);
  return tree;
}

// Rebuilds the search trees from scratch. MarkLayer must be set, which On_Activate checks before
// the call; DetLayer may be missing, and then only the mark tree is made.
void TMarkLayers::BuildTrees(bool withDet) {
  FreeTrees();
  FEditor.StartProgress("Příprava vrstev...", 0, 100);
  try {
    if (withDet && DetLayer) newTree(DetQT, "DET QT", DetLayer);
    newTree(SLUQT, "SLU QT", MarkLayer);
  } catch (...) {
    // The progress display is closed on failure too, so each StartProgress has its EndProgress.
    FEditor.EndProgress();
    throw;
  }
  FEditor.EndProgress();
}

void TMarkLayers::LoadSymbols() {
  std::error_code error;
  const std::string fonts = SymbolFilePath("Fonty.txt");
  // The error code form of the test does not throw. Without the file, or when CreateAll gives
  // nothing, the symbols loaded earlier stay, or there are none and XORDraw leaves the mark out.
  if (!std::filesystem::is_regular_file(ResolvePath(fonts), error)) return;
  TDireDSymbols* symbols = TDireDSymbols::CreateAll(fonts);
  if (!symbols) return;
  if (Symbols) DestroyElement(Symbols);
  Symbols = symbols;
  Symbols->SetDevice(FEditor.GetDevice());
}

// Called when the editor loses a child, so that neither field goes on pointing at a tree that has
// left.
void TMarkLayers::Forget(TElement* child) {
  if (child == DetQT.Get()) DetQT = nullptr;
  if (child == SLUQT.Get()) SLUQT = nullptr;
}

double TMarkLayers::ModelLength(int32_t pixels) const {
  TDevice* device = FEditor.GetDevice();
  TPageProjection* p = device ? device->GetProjection() : nullptr;
  // Without a device or projection the length is 0, so find then searches with no tolerance.
  return p ? p->GetModelLength(pixels) : 0;
}

// --- the dialog ----------------------------------------------------------------------------------

TSluckovaniDialog_Form::TSluckovaniDialog_Form() {
  SetCaption("SluckovaniDialog_Form");
  TGuiForm* window = Window();
  if (!window) return;
  window->SetBounds(window->GetLeft(), window->GetTop(), 187, 130);
  auto place = [window](TGuiControlKind kind, const char* name, const char* caption, int32_t top) {
    TGuiControl* c = PlaceControl(new TGuiControl(kind), window, nullptr, name, 8, top, 170,
                                  kind == TGuiControlKind::CheckBox ? 17 : 25);
    c->SetCaption(caption);
    return c;
  };
  cb_Slucka = place(TGuiControlKind::CheckBox, "cb_Slucka", "Zobrazit slučku", 6);
  b_Angle = place(TGuiControlKind::Button, "b_Angle", "Úhel slučky", 28);
  // Results 3 and 4 are what runDialog takes as the wish to turn and to move the mark; the numbers
  // must agree with its switch.
  SetButtonModalResult(*b_Angle, 3);
  b_Position = place(TGuiControlKind::Button, "b_Position", "Pozice sl.", 56);
  SetButtonModalResult(*b_Position, 4);
  // The box is ticked before its handler is attached, so this first setting sends no message.
  SetChecked(*cb_Slucka, true);
  SetOnClick(*cb_Slucka, [this] { cb_SluckaClick(); });
}

// Without a mark there is nothing to turn or move, so both buttons go with the box. The tm_Resize
// message makes the editor redraw the line with or without its mark while the dialog is still
// open.
void TSluckovaniDialog_Form::cb_SluckaClick() {
  const bool on = GetChecked(*cb_Slucka);
  b_Angle->SetEnabled(on);
  b_Position->SetEnabled(on);
  if (TTool* tool = GetTool()) tool->PostMsgToOwners(tm_Resize, nullptr, false);
  ProcessMessages();
}

KUV_IMPLEMENT_CLASS(TSluckovaniDialog, TNelpaDialog, "t_Sluckovani") {
  using T = TSluckovaniDialog;
  b.Boolean<&T::GetSlucka, &T::SetSlucka>("Slucka");
}

// The base is told to make no form, and this class then makes its own.
TSluckovaniDialog::TSluckovaniDialog() : TNelpaDialog(TNoForm{}) {
  TSluckovaniDialog::CreateForm();
}

void TSluckovaniDialog::DoIt() { TNelpaDialog::DoIt(); }

void TSluckovaniDialog::CreateForm() {
  auto* form = new TSluckovaniDialog_Form;
  SetaForm(form);
  form->SetTool(this);
  form->SetIsPossibleToClose(false);
  if (TGuiForm* window = form->Window()) window->OnShow = [this] { OnFormShow(); };
}

TSluckovaniDialog_Form* TSluckovaniDialog::GetForm() const {
  return dynamic_cast<TSluckovaniDialog_Form*>(FForm);
}

// Without a form the answer is false, whereas the editor's GetIsSlucka takes a missing dialog as
// true.
bool TSluckovaniDialog::GetSlucka() const {
  TSluckovaniDialog_Form* form = GetForm();
  return form && form->cb_Slucka && GetChecked(*form->cb_Slucka);
}

void TSluckovaniDialog::SetSlucka(bool value) {
  TSluckovaniDialog_Form* form = GetForm();
  if (!form || !form->cb_Slucka) return;
  SetChecked(*form->cb_Slucka, value);
  // The buttons are set here directly, so they agree with the box without depending on the click
  // handler.
  form->b_Angle->SetEnabled(value);
  form->b_Position->SetEnabled(value);
}

// --- the editor ----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSluckovani, TGraphicEditor, "t_Sluckovani") {
  using T = TSluckovani;
  b.String<&T::GetDetLevel, &T::SetDetLevel>("DetLevel");
  b.String<&T::GetSLULevel, &T::SetSLULevel>("SLULevel");
  b.Integer<&T::GetPixelTolerance, &T::SetPixelTolerance>("PixelTolerance");
  b.Integer<&T::GetSlucka, &T::SetSlucka>("Slucka");
  b.Boolean<&T::GetRepairOnly, &T::SetRepairOnly>("RepairOnly");
  b.String<&T::GetDruhyList, &T::SetDruhyList>("DruhyList");
  b.String<&T::GetErrorDruhMessage, &T::SetErrorDruhMessage>("ErrorDruhMessage");
  b.String<&T::GetErrorAreaBorderMessage, &T::SetErrorAreaBorderMessage>("ErrorAreaBorderMessage");
  b.String<&T::GetErrorToolMessage, &T::SetErrorToolMessage>("ErrorToolMessage");
  b.String<&T::GetCheckAreaClassName, &T::SetCheckAreaClassName>("CheckAreaClassName");
  b.Object<TBooleanTool, &T::GetCheckTool, &T::SetCheckTool>("CheckTool");
}

TSluckovani::TSluckovani() { FColor = kSilver; }

void TSluckovani::RegisterCursors() {
  // The order counts: ChangeCursor picks cursors by their place in this list, from 0 for NOSELECT
  // to 6 for SLUVAR.
  for (const char* name :
       {"NOSELECT", "DET_SLU", "SLU_DET", "SLUMOVE", "SLUANGLE", "SLUREPAIR", "SLUVAR"})
    NewCursorname(name);
}

void TSluckovani::ForgetChild(TElement* child) {
  TGraphicEditor::ForgetChild(child);
  if (!child) return;
  FLayers.Forget(child);
  if (child == FCheckTool.Get()) FCheckTool = nullptr;
}

// The list lives as a child named "Druhy" and is made when first asked for, so even reading
// DruhyList may add it to the editor.
TIntegerListElement* TSluckovani::GetDruhy() {
  if (auto* found = As<TIntegerListElement>(FindElementName("Druhy"))) return found;
  auto* list = new TIntegerListElement;
  list->SetName("Druhy");
  AddElement(list);
  return list;
}

std::string TSluckovani::GetDruhyList() {
  TIntegerListElement* list = GetDruhy();
  std::string text;
  for (int i = 0; i < list->Count(); ++i)
    text += (i ? "," : "") + std::to_string(list->GetInteger(i));
  return text;
}

void TSluckovani::SetDruhyList(const std::string& value) {
  TIntegerListElement* list = GetDruhy();
  // The old numbers go first, so the new text replaces the list instead of adding to it.
  list->FreeAll();
  list->SetValuesString(value);
}

void TSluckovani::SetCheckAreaClassName(const std::string& value) {
  FCheckAreaClassName = value;
  // The class is looked up once here. While it is null, checkDetLine leaves out the area border
  // check.
  FCheckAreaClass = GetRegisteredClass(value);
}

TBooleanTool* TSluckovani::GetCheckTool() const { return FCheckTool.Get(); }
void TSluckovani::SetCheckTool(TBooleanTool* value) { exchangeTool(FCheckTool, value); }
TRectEntityQTree* TSluckovani::GetDetQT() const { return FLayers.DetQT.Get(); }
TRectEntityQTree* TSluckovani::GetSLUQT() const { return FLayers.SLUQT.Get(); }
TDiredLineElement* TSluckovani::GetLine() const { return As<TDiredLineElement>(GetInput()); }

bool TSluckovani::GetIsSlucka() const {
  auto* dialog = As<TSluckovaniDialog>(FDialog.Get());
  return dialog ? dialog->GetSlucka() : true;
}

void TSluckovani::On_Activate() {
  TGraphicEditor::On_Activate();
  // Until the trees and symbols are ready the mouse and resize handlers return at once on
  // gesPrepare, so no message can search a half-built tree.
  FEditorStatus = gesPrepare;
  FLayers.LookUp();
  FLayers.FreeTrees();
  // Repair works on the mark layer alone, so there the detail layer may be missing and gets no
  // tree. Otherwise both layers are needed.
  if (FLayers.MarkLayer && (FLayers.DetLayer || FRepairOnly)) FLayers.BuildTrees(!FRepairOnly);
  GetQTFinder()->SetBusy(false);
  FStatus = ssFind;
  FLayers.LoadSymbols();
  FEditorStatus = gesEdit;
}

// --- finding and the checks ---

TElement* TSluckovani::find(TRectEntityQTree* tree) {
  if (!tree) return nullptr;
  TFindRectEntityInQTreeByXY* finder = GetQTFinder();
  finder->SetInput(tree);
  // The last result is cleared so that a miss cannot return the previous hit. The new result also
  // stays in the finder, where On_tm_MouseUp picks it up as the clicked line.
  finder->SetOutput(nullptr);
  finder->SetX(FX);
  finder->SetY(FY);
  finder->SetTolerance(FLayers.ModelLength(FPixelTolerance));
  finder->DoIt();
  return finder->GetOutput();
}

// Runs the checks in the order kind, area border, tool and stops at the first failure, so at most
// one error flag is set. An empty "Druhy" list lets no line pass. A hit that is no line element
// counts as passed, but On_tm_MouseUp ignores it.
bool TSluckovani::checkDetLine(TElement* hit) {
  auto* line = As<TDiredLineElement>(hit);
  if (!line) return true;
  if (!GetDruhy()->ValueExists(line->FDruh)) {
    FError_Druh = true;
    return false;
  }
  TGeometry* geometry = line->GetGeometry();
  if (FCheckAreaClass && geometry && geometry->FindClassInOwners(FCheckAreaClass)) {
    FError_AreaBorder = true;
    return false;
  }
  if (TBooleanTool* check = FCheckTool.Get(); check && geometry) {
    check->SetInput(geometry);
    check->DoIt();
    if (!check->GetResult()) {
      FError_Tool = true;
      return false;
    }
  }
  return true;
}

// Searches the mark layer first, so a marked line wins over a detail line at the same spot.
// Besides the cursor it leaves FDetFound and the error flags behind, and the next click acts on
// these without checking again.
void TSluckovani::ChangeCursor() {
  if (GetQTFinder()->GetBusy()) return;
  FError_Druh = FError_AreaBorder = FError_Tool = false;
  FDetFound = false;
  int32_t cursor = 0;
  if (find(FLayers.SLUQT)) {
    cursor = FRepairOnly ? 5 : 2;
  } else if (!FRepairOnly) {
    if (TElement* hit = find(FLayers.DetQT)) {
      FDetFound = true;
      cursor = checkDetLine(hit) ? 1 : 6;
    }
  }
  SetCursorIndex(cursor);
}

// --- placing and turning the mark ---

void TSluckovani::SetPointOnLine() {
  TDiredLineElement* line = GetLine();
  TPolyElement* poly = lineGeometry(line);
  if (!poly) return;
  double best = 1e30, footX = 0, footY = 0;
  bool found = false;
  for (int i = 0; i + 1 < poly->GetCoordsCount(); ++i) {
    bool onSegment = false;
    double fx = 0, fy = 0, distance = 0;
    ProjectPointOnLine(FX, FY, poly->GetX(i), poly->GetY(i), poly->GetX(i + 1), poly->GetY(i + 1),
                       onSegment, fx, fy, distance);
    if (onSegment && distance < best) {
      best = distance;
      footX = fx;
      footY = fy;
      found = true;
    }
  }
  if (!found) return;
  poly->SetAbsRef(footX, footY);
  double distance = 0, angle = 0;
  DistanceAndAngle({FX, FY}, {footX, footY}, distance, angle);
  poly->SetAngle(angle);
}

void TSluckovani::ChangeAngle() {
  TPolyElement* poly = lineGeometry(GetLine());
  if (!poly) return;
  double distance = 0, angle = 0;
  DistanceAndAngle({poly->GetAbsRefX(), poly->GetAbsRefY()}, {FX, FY}, distance, angle);
  poly->SetAngle(angle);
  // On_tm_MouseMove has already wiped the old picture, so one drawing here shows the new one.
  // ChangePosition works the same way.
  XORDraw();
}

void TSluckovani::ChangePosition() {
  SetPointOnLine();
  XORDraw();
}

// --- the rubber drawing ---

void TSluckovani::XORDraw() {
  TDiredLineElement* line = GetLine();
  TPolyElement* poly = lineGeometry(line);
  TDevice* device = GetDevice();
  if (!poly || !device || poly->GetCoordsCount() < 2) return;
  device->SetPen(TPen{FColor, psSolid, 1, pmXor});
  device->SetBrush(TBrush{FColor, bsClear});
  // While turning, a dotted line joins the mark's point to the mouse.
  if (FStatus == ssAngle) {
    device->SetPen(TPen{FColor, psDot, 1, pmXor});
    device->MoveTo(poly->GetAbsRefX(), poly->GetAbsRefY());
    device->LineTo(FX, FY);
    device->SetPen(TPen{FColor, psSolid, 1, pmXor});
  }
  device->MoveTo(poly->GetX(0), poly->GetY(0));
  for (int i = 1; i < poly->GetCoordsCount(); ++i) device->LineTo(poly->GetX(i), poly->GetY(i));
  if (TDireDSymbols* symbols = FLayers.Symbols; line->FSymbol > 0 && symbols) {
    symbols->SetDevice(device);
    // The symbol is turned a quarter further than the stored angle: an angle of 0 is painted at pi
    // / 2.
    symbols->PaintSymbol(poly->GetAbsRefX(), poly->GetAbsRefY(),
                         poly->GetAngle() + std::numbers::pi / 2, FColor, line->FSymbol);
  }
}

// --- the mouse ---

void TSluckovani::On_tm_MouseMove(TNelpaMessage*& message, bool&) {
  if (FEditorStatus == gesPrepare) return;
  if (GetZeroActivity() && !GetHighActivity()) return;
  double x, y;
  if (!MouseModelPoint(message, x, y)) return;
  // The old picture must be wiped before FX and FY change, since the dotted line is drawn to them.
  if (FStatus != ssFind) XORDraw();
  FX = x;
  FY = y;
  switch (FStatus) {
  case ssFind:
    ChangeCursor();
    break;
  case ssAngle:
    ChangeAngle();
    break;
  case ssPosition:
    ChangePosition();
    break;
  default:
    break;
  }
}

void TSluckovani::redrawLine() {
  if (TDiredLineElement* line = GetLine()) PostMsgToOwners(tm_ReviewByElement, line, false);
}

// Compares the line with the values On_tm_MouseUp stored at the click, which it does only in
// repair mode.
bool TSluckovani::markChanged() const {
  TDiredLineElement* line = GetLine();
  TPolyElement* poly = lineGeometry(line);
  if (!poly) return false;
  return poly->GetAbsRefX() != FOldX || poly->GetAbsRefY() != FOldY ||
         poly->GetAngle() != FOldAngle || line->FSymbol != FOldSymbol;
}

void TSluckovani::On_tm_MouseUp(TNelpaMessage*& message, bool&) {
  if (FEditorStatus == gesPrepare) return;
  auto* mouse = As<TNelpaMouseEvent>(message);
  if (!mouse || mouse->GetButton() != mbLeft) return;
  if (FStatus == ssAngle || FStatus == ssPosition) {
    // Ends turning or moving. The picture is wiped while FStatus still has its old value, because
    // the dotted line is drawn only under ssAngle; then the dialog opens again for the next
    // choice.
    XORDraw();
    FStatus = ssFind;
    redrawLine();
    runDialog(mouse->GetX(), mouse->GetY());
    return;
  }
  if (GetZeroActivity()) return;
  // High activity is held from the click until runDialog settles it, also through turning and
  // moving, so every early way out has to give it back.
  SetHighActivity(true);
  TElement* hit = GetQTFinder()->GetOutput();
  auto* line = As<TDiredLineElement>(hit);
  if (!line) {
    SetHighActivity(false);
    return;
  }
  SetInput(line);
  // The hit came from the mark layer, so the click takes the line back to the detail layer at
  // once, without a dialog.
  if (!FDetFound && !FRepairOnly) {
    StoreLineToDet();
    SetHighActivity(false);
    return;
  }
  TPolyElement* poly = lineGeometry(line);
  if (FRepairOnly) {
    // These values let a cancel put the mark back and let markChanged see whether anything is
    // different.
    FOldX = poly ? poly->GetAbsRefX() : 0;
    FOldY = poly ? poly->GetAbsRefY() : 0;
    FOldAngle = poly ? poly->GetAngle() : 0;
    FOldSymbol = line->FSymbol;
    if (line->FSymbol >= 1) {
      // The line is first redrawn without its mark, so the stored mark leaves the screen. The
      // symbol is then set to FSlucka, and the XOR drawing shows the mark that is being edited.
      line->FSymbol = 0;
      redrawLine();
      ProcessMessages();
      line->FSymbol = static_cast<int16_t>(FSlucka);
    }
  } else {
    const char* failed = FError_Druh         ? FErrorDruhMessage.c_str()
                         : FError_AreaBorder ? FErrorAreaBorderMessage.c_str()
                         : FError_Tool       ? FErrorToolMessage.c_str()
                                             : nullptr;
    if (failed) {
      UI().ShowMessage(failed);
      SetHighActivity(false);
      return;
    }
    SetPointOnLine();
    line->FSymbol = static_cast<int16_t>(GetIsSlucka() ? FSlucka : 0);
  }
  runDialog(mouse->GetX(), mouse->GetY());
}

void TSluckovani::runDialog(int32_t mouseX, int32_t mouseY) {
  TDiredLineElement* line = GetLine();
  if (!line) {
    SetHighActivity(false);
    return;
  }
  // Shows the rubber picture for as long as the dialog is open; the call after the dialog wipes it
  // again.
  XORDraw();
  TNelpaDialog* dialog = FDialog.Get();
  if (!dialog) {
    SetHighActivity(false);
    return;
  }
  dialog->SetInput(line);
  if (FRepairOnly)
    if (auto* own = As<TSluckovaniDialog>(dialog)) own->SetSlucka(line->FSymbol >= 1);
  dialog->SetLeft(mouseX);
  dialog->SetTop(mouseY);
  dialog->DoIt();
  // The dialog's run may have let the line go.
  line = GetLine();
  if (!line) {
    SetHighActivity(false);
    return;
  }
  XORDraw();
  TPolyElement* poly = lineGeometry(line);
  switch (dialog->GetResult()) {
  case 1:
    if (FRepairOnly) {
      redrawLine();
      if (markChanged()) PostMsg(tm_ModelChanged, nullptr, nullptr, false);
      ProcessMessages();
    } else {
      StoreLineToSlu();
    }
    SetHighActivity(false);
    break;
  case 3:
    // FStatus changes before the drawing, so the dotted line is part of the new picture and the
    // next mouse move can wipe it. High activity stays on until the dialog has run again.
    FStatus = ssAngle;
    XORDraw();
    break;
  case 4:
    FStatus = ssPosition;
    XORDraw();
    break;
  default: // 2 and anything else settles the click as a cancel
    if (FRepairOnly) {
      if (markChanged()) PostMsg(tm_ModelChanged, nullptr, nullptr, false);
      if (poly) {
        poly->SetAbsRef(FOldX, FOldY);
        poly->SetAngle(FOldAngle);
      }
      line->FSymbol = static_cast<int16_t>(FOldSymbol);
      redrawLine();
      ProcessMessages();
    } else {
      // In normal mode the line has not left the detail layer yet, so a cancel only takes off the
      // symbol.
      line->FSymbol = 0;
    }
    SetHighActivity(false);
    break;
  }
}

void TSluckovani::On_tm_Resize(TNelpaMessage*& message, bool& handled) {
  if (FEditorStatus == gesPrepare) return;
  handled = true;
  (void)message;
  TDiredLineElement* line = GetLine();
  if (!line || !FDialog) return;
  // The symbol may change only between two drawings: the first wipes the picture with the old
  // symbol, the second draws it with the new one. The picture thus stays up for runDialog to wipe.
  XORDraw();
  line->FSymbol = static_cast<int16_t>(GetIsSlucka() ? FSlucka : 0);
  XORDraw();
}

// --- moving lines between the layers ---

void TSluckovani::StoreLineToSlu() {
  TDiredLineElement* line = GetLine();
  if (!line) return;
  // The line leaves its former owners before it joins the mark layer, so it does not stand in both
  // layers. Adding it to the tree lets the next mouse move find it there without a rebuild.
  RemoveElementOwners(line);
  if (TEntity* layer = FLayers.MarkLayer) layer->AddElement(line);
  if (TRectEntityQTree* tree = FLayers.SLUQT) tree->Extend(line);
  line->DrziSe = TDrziSe{};
  // All four ends, two on each side, are set to hold nothing, with -1 in Koho.
  for (TRukouNohou* side : {&line->DrziSe.Levou, &line->DrziSe.Pravou})
    for (TKohoZaco* end : {&side->Rukou, &side->Nohou}) {
      end->Koho = -1;
      end->Zaruku = false;
    }
  PostMsgToOwners(tm_ReviewByElement, line, false);
  ProcessMessages();
  // The editor lets go of the line only after the redraw message that names it; from here on
  // GetLine gives null.
  SetInput(nullptr);
  PostMsg(tm_ModelChanged, nullptr, nullptr, false);
}

void TSluckovani::StoreLineToDet() {
  TDiredLineElement* line = GetLine();
  if (!line) return;
  // The symbol is cleared before the redraw, so the line appears in the detail layer without its
  // mark.
  line->FSymbol = 0;
  RemoveElementOwners(line);
  if (TEntity* layer = FLayers.DetLayer) layer->AddElement(line);
  if (TRectEntityQTree* tree = FLayers.DetQT) tree->Extend(line);
  PostMsgToOwners(tm_ReviewByElement, line, false);
  ProcessMessages();
  SetInput(nullptr);
  PostMsg(tm_ModelChanged, nullptr, nullptr, false);
}

void RegisterMergeMarkClasses() {
  // Repeated calls return at once, so both classes are registered a single time.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSluckovaniDialog::StaticClass());
  RegisterElementClass(&TSluckovani::StaticClass());
}

} // namespace kuv
