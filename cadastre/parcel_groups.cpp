// Parcel groups rebuilt from the parcel parts, and the geometry of the groups.
#include "cadastre/parcel_groups.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/copy_lines.h"
#include "cadastre/parcel_model.h"
#include "cadastre/parcel_tools.h"
#include "exchange/dired_elements.h"
#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/ui_service.h"
#include "shell/ask_confirm.h"

#include <functional>
#include <vector>

namespace kuv {

// Rebuilds the parcel groups of a model from its parcel parts and then draws their outlines.
// ResetSkupinyParcel empties the old groups and puts each part into a group chosen by KeyOf, or
// into group 0 when the part has no ParZar. CreateSKPGeometry then closes areas from the border
// lines and hands them to the groups through buildGroupAreas, which TCreateSKPGeometry shares for
// redrawing existing groups without regrouping the parts. The grouping has to come first, because
// the outlines are matched to groups through the parts that lie in them.
KUV_IMPLEMENT_CLASS(TCreateSKPfromPAR, TTool, "t_CreateSKPfromPAR") {
  using T = TCreateSKPfromPAR;
  b.Object<TEntity, &T::GetARE_PAR, &T::SetARE_PAR>("ARE_PAR").Stored(false);
  b.Object<TEntity, &T::GetLIN_PAR, &T::SetLIN_PAR>("LIN_PAR").Stored(false);
  b.Object<TEntity, &T::GetARE_SKP, &T::SetARE_SKP>("ARE_SKP").Stored(false);
  b.Object<TEntity, &T::GetLIN_SKP, &T::SetLIN_SKP>("LIN_SKP").Stored(false);
  b.Object<Tgis_ParcelModel, &T::GetParcelModel, &T::SetParcelModel>("ParcelModel").Stored(false);
  // Of the object properties of this tool, this is the one not marked Stored(false).
  b.Object<TEntity, &T::GetFrameAreas, &T::SetFrameAreas>("FrameAreas");
  b.FieldString<&T::FComment>("Comment");
  b.FieldInteger<&T::FSKPColor>("SKPColor");
  b.FieldBoolean<&T::FSimpleKatparMode>("SimpleKatparMode");
  b.FieldBoolean<&T::FResetParZar>("ResetParZar");
  b.FieldBoolean<&T::FSolveParZar>("SolveParZar");
  b.FieldBoolean<&T::FParzarByKATPAR_KOD13>("ParzarByKATPAR_KOD13");
  b.FieldBoolean<&T::FUseKATPAR_KOD>("UseKATPAR_KOD");
  b.FieldBoolean<&T::FUseSuperID>("UseSuperID");
  b.FieldBoolean<&T::FUsePUPFL>("UsePUPFL");
  b.FieldBoolean<&T::FUsePUPFLc>("UsePUPFLc");
  b.FieldString<&T::FByPropertyList>("ByPropertyList");
  b.FieldString<&T::FNumberByProperty>("NumberByProperty");
}

// Redraws the outlines of groups that already exist: ResetAll strips their geometry, then
// buildGroupAreas supplies new areas. Unlike TCreateSKPfromPAR it never splits a group, so a group
// met by several areas receives each of them through AddGeometry.
KUV_IMPLEMENT_CLASS(TCreateSKPGeometry, TTool, "t_CreateSKPGeometry") {
  using T = TCreateSKPGeometry;
  b.Object<TEntity, &T::GetLIN_PAR, &T::SetLIN_PAR>("LIN_PAR").Stored(false);
  b.Object<TEntity, &T::GetARE_SKP, &T::SetARE_SKP>("ARE_SKP").Stored(false);
  b.Object<TEntity, &T::GetLIN_SKP, &T::SetLIN_SKP>("LIN_SKP").Stored(false);
  b.Object<Tgis_ParcelModel, &T::GetParcelModel, &T::SetParcelModel>("ParcelModel").Stored(false);
  b.FieldString<&T::FComment>("Comment");
  b.FieldInteger<&T::FSKPColor>("SKPColor");
  b.FieldBoolean<&T::FFreeEmptySKP>("FreeEmptySKP");
  b.FieldBoolean<&T::FUseParZar>("UseParZar");
}

namespace {

// The code (1 to 4) of the last missing parameter, with its message; 0 when none is missing.
int32_t missingParameter(const std::string& comment, TEntity* first, const char* firstName,
                         TEntity* second, TEntity* third, TElement* model, std::string& message) {
  // The tests run in order and each overwrites the one before. With ARE_SKP and the model both
  // null, code goes 2, then 4, and the message names just the model. When nothing is missing,
  // message is left as it came in.
  int32_t code = 0;
  const char* name = nullptr;
  if (!first) code = 1, name = firstName;
  if (!second) code = 2, name = "ARE_SKP";
  if (!third) code = 3, name = "LIN_SKP";
  if (!model) code = 4, name = "Model parcel";
  if (name) message = comment + "\r\nPovinný parametr " + name + " chybí";
  return code;
}

// Frees from the end and reads Count again on each turn, so the loop relies on FreeElementIndex
// shortening the layer. A null or empty layer is left alone.
void freeAll(TEntity* layer) {
  while (layer && layer->Count() > 0) layer->FreeElementIndex(layer->Count() - 1);
}

// The areas closed by the group borders of the parcel lines: the border
// lines (by the group-border test) are copied into the group line layer,
// the areas built from it, and visit(area, group, part) called for each
// line-made area with the group and part found at its reference point (a
// part without ParZar leaves the area without group under useParZar). The
// areas no group took are freed.
using TGroupAreaVisit =
    std::function<void(TPolyLineAreaElement*, Tgis_SkupinaParcel*, Tgis_ParcelaCast*)>;

// Works in three steps that depend on each other: collect the border lines, copy them into linSkp,
// then build and assign the areas. linSkp should be empty on entry, since the areas are built from
// whatever it holds; both callers free its contents beforehand. The groups must already hold their
// parts, because the selector finds a group by way of the parcels.
void buildGroupAreas(TTool* tool, TEntity* linPar, TEntity* linSkp, Tgis_ParcelModel* model,
                     bool useParZar, const TGroupAreaVisit& visit) {
  auto* borders = new TPolyLineCollection;
  {
    THraniceSKPTestTool test;
    test.SetUseParZar(useParZar);
    tool->SetMaxProgress(linPar->Count() - 1);
    for (int i = 0; i < linPar->Count(); ++i) {
      // Progress and messages are handled at every 50th line (0, 50, 100 and so on) to keep the
      // loop quick.
      if (i % 50 == 0) {
        tool->SetProgress(i);
        ProcessMessages();
        // Messages handled just above may have shortened the layer, so the index is tested again
        // before At(i) is read.
        if (i >= linPar->Count()) break;
      }
      auto* line = As<TDiredLineElement>(linPar->At(i));
      if (!line || !line->GetGeometry()) continue;
      test.SetInput(line->GetGeometry());
      test.DoIt();
      if (!test.GetResult()) borders->AddElement(line);
    }
    // Drops the link to the last line's geometry before the test tool goes out of scope.
    test.SetInput(nullptr);
  }
  tool->SetProgress(0);
  tool->SetMaxProgress(0);
  tool->SetProgressText("kopie linií...");
  {
    auto* copy = new TCopyLinesFromTo;
    copy->SetNoProgress(true);
    copy->SetInput(borders);
    copy->SetOutput(linSkp);
    copy->DoIt();
    DestroyElement(copy);
  }
  DestroyElement(borders);
  tool->SetProgressText("Tvorba ploch skupin ...");
  TEntity* areas = nullptr;
  // Without copied lines areas stays null, and both the assignment loop and the final destroy are
  // then skipped.
  if (linSkp->Count() > 0) {
    TAreasFromClearLines builder;
    builder.SetNoProgress(true);
    builder.SetInput(linSkp);
    builder.DoIt();
    areas = As<TEntity>(builder.GetOutput());
    // The area list is used after this block, so the builder is parted from it, and from linSkp,
    // before the builder is destroyed.
    builder.SetOutput(nullptr);
    builder.SetInput(nullptr);
  }
  model->SetUpdateAll(true);
  auto* selector = new TParcelModelSelector;
  // The lookup goes through the parcels because the groups have no outlines yet: those are what
  // this pass is building.
  selector->SetSelectByParcely(true);
  selector->FindInput();
  selector->SetParcelModel(model);
  for (int i = 0; areas && i < areas->Count(); ++i) {
    auto* area = As<TPolyLineAreaElement>(areas->At(i));
    if (!area) continue;
    selector->SetX(area->GetX());
    selector->SetY(area->GetY());
    selector->DoIt();
    Tgis_SkupinaParcel* group = selector->GetActualSkupinaParcel();
    Tgis_ParcelaCast* part = selector->GetActualParCast();
    // A missing part does not clear the group here; just a part that was found and lacks ParZar
    // does.
    if (useParZar && part && !part->FParZar) group = nullptr;
    if (group) visit(area, group, part);
  }
  DestroyElement(selector);
  // The visits have changed the groups, so the model is flagged for update once more after the
  // loop.
  model->SetUpdateAll(true);
  if (areas) DestroyElement(areas);
}

// Every part of the area's parcels without ParZar goes to the area's group 0
// (the area is the model's actual one).
void moveNoParZarToZero(Tgis_ParcelModel* model, Tgis_Katastr* area) {
  // The parcel list is asked for only when the area reports having one; otherwise the null pointer
  // ends the loop at once.
  Tgis_KParcely* parcels = area->GetNoParcela() ? nullptr : area->GetParcely();
  for (int p = 0; parcels && p < parcels->Count(); ++p) {
    auto* parcel = As<Tgis_Parcela>(parcels->At(p));
    for (int c = 0; parcel && c < parcel->Count(); ++c)
      if (auto* part = As<Tgis_ParcelaCast>(parcel->At(c)); part && !part->FParZar) {
        // The group is read back as the model's actual one on the next line, so these two calls
        // must stay together. Neither names an area, which is why callers set the actual area
        // first.
        model->CreateSkupinaParcelCislo(0);
        part->SetSkupinaParcel(model->GetActualSkupinaParcel());
      }
  }
}

// The reference point of a part: its geometry's, or the first area's of a multi-area.
bool partPoint(Tgis_ParcelaCast* part, double& x, double& y) {
  // A multi-area without a single area inside falls back to its own point. A part without geometry
  // gives false and leaves x and y untouched.
  TGeometry* geometry = part->GetGeometry();
  if (auto* multi = As<TMultiAreaElement>(geometry))
    for (int i = 0; i < multi->Count(); ++i)
      if (auto* area = As<TAreaElement>(multi->At(i))) {
        geometry = area;
        break;
      }
  if (!geometry) return false;
  x = geometry->GetX();
  y = geometry->GetY();
  return true;
}

// Splits a list at commas and spaces, dropping empty names. Quotes are removed but protect the
// separators between them: KOD, "A B" gives the two names KOD and A B. If a quote is left open,
// the rest of the text becomes part of one name.
std::vector<std::string> commaNames(const std::string& text) {
  std::vector<std::string> names;
  std::string name;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ',' || c == ' ')) {
      if (!name.empty()) names.push_back(name);
      name.clear();
    } else {
      name += c;
    }
  }
  if (!name.empty()) names.push_back(name);
  return names;
}

} // namespace

// --- TCreateSKPfromPAR -------------------------------------------------------------------------

Tgis_ParcelModel* TCreateSKPfromPAR::GetParcelModel() const {
  // Gives null when no model is set, which DoIt reports as error code 4.
  return As<Tgis_ParcelModel>(FParcelModel.Get());
}
void TCreateSKPfromPAR::SetParcelModel(Tgis_ParcelModel* value) { FParcelModel = value; }

TRectEntityQTree* TCreateSKPfromPAR::GetQT() const { return As<TRectEntityQTree>(FQT.Get()); }

// Replaces the quad tree held as a child of the tool. Setting the same tree again does nothing,
// and setting null frees the old one.
void TCreateSKPfromPAR::SetQT(TRectEntityQTree* value) {
  TElement* field = FQT.Get();
  if (field == value) return;
  if (!field && !value) return;
  if (field && !value) {
    // The reference is cleared before the tree is freed, so FQT does not point at it while it is
    // being destroyed. The IndexOf test limits the freeing to a tree that is still a child of this
    // tool.
    FQT = nullptr;
    if (IndexOf(field) >= 0) FreeElement(field);
    return;
  }
  ExchangeFieldElement(field, value);
  FQT = field;
}

// Clears FQT when the tree leaves the tool by another route, so that GetQT does not return an
// element the tool no longer has.
void TCreateSKPfromPAR::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  if (child && child == FQT.Get()) FQT = nullptr;
}

// The order of the steps matters. The tree must exist before ResetSkupinyParcel, whose calls to
// KeyOf search it, and ParZar must be reset before the parts are divided by it.
// CheckParcelyHierarchy stands ahead of ResetSkupinyParcel because the latter frees the existing
// groups. FindParcelyNoParZar moves parts between groups and so follows the grouping, while the
// geometry comes last because it reads the final membership.
void TCreateSKPfromPAR::DoIt() {
  std::string missing;
  FError = missingParameter(FComment, FARE_PAR.Get(), "ARE_PAR", FARE_SKP.Get(), FLIN_SKP.Get(),
                            GetParcelModel(), missing);
  if (FError != 0) {
    UI().ShowMessage(missing);
    return;
  }
  StartProgress(FComment, 0, 0);
  PrepareQTree();
  if (FResetParZar) DoResetParZar();
  if (!CheckParcelyHierarchy() || !ResetSkupinyParcel()) return;
  if (FSolveParZar) FindParcelyNoParZar();
  CreateSKPGeometry();
  if (Tgis_ParcelModel* model = GetParcelModel()) model->SetUpdateAll(true);
  UI().ShowMessage("Operace se podařila ...");
  if (TWorld* world = World(); world && world->GetMainTool())
    PostMsg(tm_ModelChanged, world->GetMainTool(), nullptr, false);
}

void TCreateSKPfromPAR::PrepareQTree() {
  // The old tree goes first, so each early return below leaves no tree and KeyOf uses its "nl"
  // prefix.
  SetQT(nullptr);
  if (FSimpleKatparMode) return;
  TEntity* frames = FFrameAreas.Get();
  if (!frames || frames->Count() == 0) {
    UI().ShowMessage(
        "Nebyly nalezeny žádné referenční plochy (Revíry)\r\nskupiny budou tvořeny pouze na "
        "zákl. KATPAR_KOD a Katastru");
    return;
  }
  auto* tree = new TRectEntityQTree;
  TAddEntityToQTree adder;
  adder.SetNoProgress(true);
  adder.SetInput(frames);
  adder.SetOutput(tree);
  adder.DoIt();
  // The tree outlives the adder, so it is detached before being handed to SetQT.
  adder.SetOutput(nullptr);
  SetQT(tree);
}

// Sets ParZar on each part of the layer, discarding earlier values. FindParcelyNoParZar may clear
// it again later in the same run.
void TCreateSKPfromPAR::DoResetParZar() {
  TEntity* parts = FARE_PAR.Get();
  for (int i = 0; parts && i < parts->Count(); ++i)
    if (auto* part = As<Tgis_ParcelaCast>(parts->At(i))) part->FParZar = true;
}

// Refuses an empty layer, a layer holding something other than parcel parts, and one where no part
// has a cadastral area. Some parts without an area bring just a warning: with 3 of 10 the message
// says "3 z 10" and the run goes on, with 10 of 10 it ends.
bool TCreateSKPfromPAR::CheckParcelyHierarchy() {
  TEntity* parts = FARE_PAR.Get();
  if (!parts || parts->Count() == 0) {
    UI().ShowMessage(FComment + "\r\nNemohu v zadané vrstvě nalézt žádné parcely!");
    return false;
  }
  SetProgressText("Kontrola parcel");
  SetMaxProgress(parts->Count() - 1);
  int withoutArea = 0;
  const int count = parts->Count();
  for (int i = 0; i < parts->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    // Handling messages may have removed parts, so the index is tested again before use.
    if (i >= parts->Count()) break;
    auto* part = As<Tgis_ParcelaCast>(parts->At(i));
    if (!part) {
      UI().ShowMessage(FComment +
                       "\r\núdajná vrstva parcel neobsahuje parcely(resp.části parcel), ale "
                       "objekty typu " +
                       parts->At(i)->ClassName());
      return false;
    }
    if (!part->GetKatastr()) ++withoutArea;
  }
  if (withoutArea == 0) return true;
  if (withoutArea < count) {
    UI().ShowMessage(FComment + "\r\n" + std::to_string(withoutArea) + " z " +
                     std::to_string(count) + " parcel nemá přiřazen katastr!");
    return true;
  }
  UI().ShowMessage(FComment + "\r\nžádná z parcel nemá přiřazen katastr - operace končí!");
  return false;
}

// Builds the text by which a part's group is chosen; parts that should share a group must produce
// the same text. With no tree, UseKATPAR_KOD and UsePUPFL on, code text 10, PUPFL true and owner
// text 7, the key is "nl" + "10" + "1" + "v7", that is "nl101v7". An element that is not a parcel
// part gives an empty key.
std::string TCreateSKPfromPAR::KeyOf(TElement* element) {
  auto* part = As<Tgis_ParcelaCast>(element);
  if (!part) return {};
  std::string key;
  if (TRectEntityQTree* tree = GetQT()) {
    double x = 0, y = 0;
    TElement* frame = nullptr;
    if (partPoint(part, x, y)) {
      TFindRectEntityInQTreeByXY finder;
      finder.SetInput(tree);
      finder.SetX(x);
      finder.SetY(y);
      finder.SetTolerance(0);
      finder.DoIt();
      frame = finder.GetOutput();
      finder.SetInput(nullptr);
    }
    // Three prefixes keep the cases apart: "l" with the frame's name for a hit, "l-1" when there
    // is a tree but no frame or no reference point, and "nl" when there is no tree.
    key = frame ? "l" + frame->GetName() : "l-1";
  } else {
    key = "nl";
  }
  if (FUseKATPAR_KOD) key += part->GetPropertyStringByName("KATPAR_KOD");
  if (FUseSuperID) key += part->GetPropertyStringByName("SuperID");
  // UsePUPFLc takes precedence: when it is on, UsePUPFL has no effect on the key.
  if (FUsePUPFLc)
    key += part->FPUPFLc ? "1" : "2";
  else if (FUsePUPFL)
    key += part->GetPUPFL() ? "1" : "2";
  for (const std::string& name : commaNames(FByPropertyList))
    key += part->GetPropertyStringByName(name);
  return key + "v" + part->GetPropertyStringByName("VLASTNIK");
}

// Empties both group layers, regroups the parts area by area, then numbers the groups and puts
// them into ARE_SKP. Returns false when there is no model or it holds no areas, and DoIt then
// stops.
bool TCreateSKPfromPAR::ResetSkupinyParcel() {
  Tgis_ParcelModel* model = GetParcelModel();
  // The model is tested before the group layers are emptied: a refused run changes nothing.
  if (!model || model->Count() == 0) {
    UI().ShowMessage(FComment +
                     "\r\nModel parcel není modelem parcel nebo neobsahuje žádné katastry!");
    return false;
  }
  SetProgress(0);
  SetProgressText("Rušení stávajících skupin Plochy ...");
  freeAll(FARE_SKP.Get());
  SetProgressText("Rušení stávajících skupin Linie ...");
  freeAll(FLIN_SKP.Get());
  SetProgressText("Změna struktury dle Parametru... ");
  SetProgress(0);
  const int last = model->Count() - 1;
  for (int i = 0; i < model->Count(); ++i) {
    auto* area = As<Tgis_Katastr>(model->At(i));
    if (!area) continue;
    SetProgressText("Změna struktury dle Parametru... katastr " + std::to_string(i) + "/" +
                    std::to_string(last) + " č." + area->GetName());
    if (!area->GetNoSkupinaParcel()) freeAll(area->GetSkupinyParcel());
    if (area->GetNoParcela()) continue;
    // The group-creating calls below take no area, so the actual area has to be set before the
    // first part is handled.
    model->SetActualKatastr(area);
    Tgis_KParcely* parcels = area->GetParcely();
    SetProgress(0);
    SetMaxProgress(parcels->Count() - 1);
    for (int p = 0; p < parcels->Count(); ++p) {
      SetProgress(p);
      ProcessMessages();
      auto* parcel = As<Tgis_Parcela>(parcels->At(p));
      for (int c = 0; parcel && c < parcel->Count(); ++c) {
        auto* part = As<Tgis_ParcelaCast>(parcel->At(c));
        if (!part) continue;
        Tgis_SkupinaParcel* group = nullptr;
        if (part->FParZar) {
          group = model->CreateSkupinaParcelComment(KeyOf(part));
          // The 1 is provisional. It marks the group as not being group 0, so that the numbering
          // pass below gives it its final number.
          group->SetCislo(1);
        } else {
          group = model->CreateSkupinaParcelCislo(0);
          group->FComment = "NPZ";
        }
        part->SetSkupinaParcel(group);
        // Each part overwrites the code, so the group ends up with that of the last part put into
        // it.
        group->FKATPAR_KOD = part->FKATPAR_KOD;
      }
    }
    Tgis_SkupinyParcel* groups = area->GetSkupinyParcel();
    int32_t counter = 1;
    for (int g = 0; groups && g < groups->Count(); ++g) {
      auto* group = As<Tgis_SkupinaParcel>(groups->At(g));
      if (!group) continue;
      // Group 0 keeps its number and does not use up the counter: groups standing as 1, 0, 1
      // become 1, 0, 2. With NumberByProperty set, the number comes from the group's first part
      // instead, and a group without a part keeps the provisional 1.
      if (group->GetCislo() != 0) {
        if (!FNumberByProperty.empty()) {
          if (Tgis_ParcelaCast* first = group->GetFirstParCast())
            group->SetCislo(static_cast<int32_t>(first->GetPropertyIntByName(FNumberByProperty)));
        } else {
          group->SetCislo(counter++);
        }
      }
      group->FBarva = FSKPColor;
      group->FZnacka = 1;
      if (FARE_SKP) FARE_SKP->AddElement(group);
    }
  }
  // The layer's rectangle is refreshed once here, after the last group has been added.
  if (auto* rect = As<TRectEntity>(FARE_SKP.Get())) rect->ResetAndUpdate();
  return true;
}

// Runs after the groups are made, so a part whose ParZar is cleared here still sits in its keyed
// group; the last loop moves such parts to group 0 of their area. ParzarByKATPAR_KOD13 takes
// effect just through this method, hence only with SolveParZar on.
void TCreateSKPfromPAR::FindParcelyNoParZar() {
  Tgis_ParcelModel* model = GetParcelModel();
  TEntity* parts = FARE_PAR.Get();
  SetProgress(0);
  SetProgressText("Solve parzar: plochy");
  {
    auto* finder = new TFindParcelyNoParZar;
    finder->SetNoProgress(true);
    finder->SetInput(parts);
    finder->SetTest(true);
    finder->DoIt();
    DestroyElement(finder);
  }
  if (FParzarByKATPAR_KOD13) {
    SetProgressText("Solve parzar: KATPAR_KOD 13");
    for (int i = 0; parts && i < parts->Count(); ++i)
      if (auto* part = As<Tgis_ParcelaCast>(parts->At(i)); part && part->FKATPAR_KOD == 13)
        part->FParZar = false;
  }
  if (!model) return;
  SetProgress(0);
  SetMaxProgress(model->Count() - 1);
  for (int i = 0; i < model->Count(); ++i) {
    auto* area = As<Tgis_Katastr>(model->At(i));
    if (!area) continue;
    // moveNoParZarToZero creates group 0 in the model's actual area, so this must precede it.
    model->SetActualKatastr(area);
    SetProgressText("PARZAR false do 0:katastr " + std::to_string(i) + "/" +
                    std::to_string(model->Count() - 1) + " č." + area->GetName());
    SetProgress(i);
    moveNoParZarToZero(model, area);
  }
}

// Gives each group the first area found for it. Outside the simple mode, further areas of the same
// group become groups of their own and take along the parts lying in them.
void TCreateSKPfromPAR::CreateSKPGeometry() {
  TEntity* linPar = FLIN_PAR.Get();
  TEntity* linSkp = FLIN_SKP.Get();
  Tgis_ParcelModel* model = GetParcelModel();
  // LIN_PAR is not among the parameters DoIt insists on. Without it the groups remain as made,
  // with no outline.
  if (!linPar || !linSkp || !model) return;
  SetProgressText("Tvorba geometrického obrazu");
  SetMaxProgress(0);
  buildGroupAreas(
      this, linPar, linSkp, model, FSolveParZar,
      [&](TPolyLineAreaElement* area, Tgis_SkupinaParcel* group, Tgis_ParcelaCast* part) {
        // In the simple mode a group may collect several areas. Otherwise this branch is for the
        // first one: of three separate areas the first stays with the group, and the second and
        // third each go to a new group whose comment is the original one plus "+".
        if (FSimpleKatparMode || group->GetNoGeometry()) {
          group->AddGeometry(area);
          if (part) group->FKATPAR_KOD = part->FKATPAR_KOD;
          return;
        }
        // A separate area of a group starts a group of its own.
        Tgis_Katastr* katastr = group->GetKatastr();
        // Without a cadastral area there is nowhere to put a new group, so the area is not taken
        // and goes away with the area list.
        if (!katastr) return;
        auto* split = new Tgis_SkupinaParcel;
        katastr->SetNextSkupinaParcel(split);
        split->AddGeometry(area);
        split->SetCislo(katastr->GetSkupinyParcel()->Count());
        split->FKATPAR_KOD = group->FKATPAR_KOD;
        split->FBarva = group->FBarva;
        split->FZnacka = group->FZnacka;
        split->FComment = group->FComment + "+";
        if (FARE_SKP) FARE_SKP->AddElement(split);
        // Moves the parts whose reference point lies in the new area over to the split group.
        // Lists are walked from the end and a parcel's parts are gathered before any is moved, so
        // a move that shortens a list does not make the walk skip an entry.
        auto moveHits = [&](TEntity* list, bool childrenOfParcels) {
          for (int i = list ? list->Count() - 1 : -1; i >= 0; --i) {
            std::vector<Tgis_ParcelaCast*> parts;
            if (childrenOfParcels) {
              auto* parcel = As<Tgis_Parcela>(list->At(i));
              for (int c = parcel ? parcel->Count() - 1 : -1; c >= 0; --c)
                if (auto* p = As<Tgis_ParcelaCast>(parcel->At(c)); p && p->GetGeometry())
                  parts.push_back(p);
            } else if (auto* p = As<Tgis_ParcelaCast>(list->At(i))) {
              parts.push_back(p);
            }
            for (Tgis_ParcelaCast* p : parts) {
              double x = 0, y = 0;
              if (partPoint(p, x, y) && area->IsHitByXY(x, y, 0)) p->SetSkupinaParcel(split);
            }
          }
        };
        // A group may hold parts under its parcels or directly, so both lists are searched.
        moveHits(group->GetNoParcela() ? nullptr : group->GetParcely(), true);
        moveHits(group->GetNoParcast() ? nullptr : group->GetParCasti(), false);
      });
}

// --- TCreateSKPGeometry ------------------------------------------------------------------------

Tgis_ParcelModel* TCreateSKPGeometry::GetParcelModel() const {
  return As<Tgis_ParcelModel>(FParcelModel.Get());
}
void TCreateSKPGeometry::SetParcelModel(Tgis_ParcelModel* value) { FParcelModel = value; }

// Checks the parameters and the model before asking the user, and asks before ResetAll, which
// discards the present geometry. The question depends on LIN_SKP alone: when that layer is empty
// the run starts without asking.
void TCreateSKPGeometry::DoIt() {
  std::string missing;
  FError = missingParameter(FComment, FLIN_PAR.Get(), "LIN_PAR", FARE_SKP.Get(), FLIN_SKP.Get(),
                            GetParcelModel(), missing);
  if (FError != 0) {
    UI().ShowMessage(missing);
    return;
  }
  Tgis_ParcelModel* model = GetParcelModel();
  if (model->Count() == 0) {
    UI().ShowMessage(FComment +
                     "\r\nModel parcel není modelem parcel nebo neobsahuje žádné katastry!");
    return;
  }
  if (FLIN_SKP->Count() > 0 &&
      !AskConfirm("Skupiny parcel už jakousi geometrii mají, ta bude zrušena a nahrazena novou. "
                  "Pokračovat?"))
    return;
  StartProgress(FComment, 0, 0);
  ResetAll();
  SetProgressText("Přenos linií z parcel...");
  SetProgress(0);
  buildGroupAreas(
      this, FLIN_PAR.Get(), FLIN_SKP.Get(), model, FUseParZar,
      [](TPolyLineAreaElement* area, Tgis_SkupinaParcel* group, Tgis_ParcelaCast* part) {
        group->AddGeometry(area);
        // When several areas fall to one group, the code of the part found for the last of them
        // remains.
        if (part) group->FKATPAR_KOD = part->FKATPAR_KOD;
      });
  UI().ShowMessage("Operace se podařila (patrně)...");
  if (TWorld* world = World(); world && world->GetMainTool())
    PostMsg(tm_ModelChanged, world->GetMainTool(), nullptr, false);
}

// Prepares the groups for new outlines: empties both layers, removes each group's geometry and
// adds the remaining groups to ARE_SKP again with fresh colour and mark.
void TCreateSKPGeometry::ResetAll() {
  Tgis_ParcelModel* model = GetParcelModel();
  SetProgress(0);
  SetProgressText("Rušení stávajících skupin Plochy ...");
  ProcessMessages();
  freeAll(FARE_SKP.Get());
  SetProgressText("Rušení stávajících skupin Linie ...");
  ProcessMessages();
  freeAll(FLIN_SKP.Get());
  SetProgressText("Inicializace skupin: ");
  SetProgress(0);
  for (int i = 0; model && i < model->Count(); ++i) {
    auto* area = As<Tgis_Katastr>(model->At(i));
    if (!area) continue;
    model->SetActualKatastr(area);
    SetProgressText("Inicializace skupin: katastr " + std::to_string(i) + "/" +
                    std::to_string(model->Count() - 1) + " č." + area->GetName());
    // Comes before the group tests because it can create group 0 in an area that had no groups,
    // and can take the last part out of another group, which FreeEmptySKP then removes.
    if (FUseParZar) moveNoParZarToZero(model, area);
    if (area->GetNoSkupinaParcel()) continue;
    Tgis_SkupinyParcel* groups = area->GetSkupinyParcel();
    // Walked from the end because destroying a group may shorten the list; the indexes still to be
    // visited stay valid.
    for (int g = groups->Count() - 1; g >= 0; --g) {
      auto* group = As<Tgis_SkupinaParcel>(groups->At(g));
      if (!group) continue;
      // The old outline must go first, since the new areas are added with AddGeometry rather than
      // set in its place.
      group->SetGeometry(nullptr);
      if (FFreeEmptySKP && group->GetNoParcela() && group->GetNoParcast()) {
        DestroyElement(group);
        continue;
      }
      group->FBarva = FSKPColor;
      group->FZnacka = 1;
      if (FARE_SKP) FARE_SKP->AddElement(group);
    }
  }
  if (auto* rect = As<TRectEntity>(FARE_SKP.Get())) rect->ResetAndUpdate();
}

// Registers both tool classes once; later calls return at the flag.
void RegisterParcelGroupClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCreateSKPfromPAR::StaticClass());
  RegisterElementClass(&TCreateSKPGeometry::StaticClass());
}

} // namespace kuv
