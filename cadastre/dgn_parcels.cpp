// The parcel model from a cadastral drawing: run order, checks, lines by level, areas from the
// lines, parcels from the texts in the areas, and the fitting to the sheet corners.
#include "cadastre/dgn_parcels.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_model.h"
#include "exchange/dgn_import.h"
#include "exchange/dired_elements.h"
#include "exchange/tmp_texts.h"
#include "geometry/areas_from_lines.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/quad_tree.h"
#include "geometry/transformations.h"
#include "mapsheets/sheets/cadastre_sheets.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "shell/script_controls.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <vector>

namespace kuv {

namespace {

// Three decimals are enough for the failure messages of Transform. snprintf is bounded by the
// buffer, so an absurdly large coordinate is cut short and does not overrun it.
std::string pointText(double x, double y) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.3f, %.3f", x, y);
  return buffer;
}

} // namespace

// The whole text has to be a number that fits 32 bits: "12" gives 12, while "12a", " 12" and
// "99999999999" give aDefault. from_chars reads a leading minus itself but refuses a plus, hence
// the step over '+' by hand.
int32_t ParcelTextToInt(std::string_view aText, int32_t aDefault) {
  int32_t value = 0;
  const char* first = aText.data();
  const char* last = first + aText.size();
  if (first != last && *first == '+') ++first;
  auto [end, ec] = std::from_chars(first, last, value);
  // first == last catches the empty text and a lone "+". end != last catches characters left over
  // after the digits.
  if (first == last || ec != std::errc() || end != last) return aDefault;
  return value;
}

// An empty name is refused before the path is resolved. A directory exists too, but it fails the
// IsRegular test.
bool RegularFileExists(const std::string& aFileName) {
  TFileStatus status;
  return !aFileName.empty() && GetFileStatus(ResolvePath(aFileName), status) && status.IsRegular;
}

// Without a slash, find gives npos and substr(0, npos) is the whole text, so "12" becomes 12 and
// 0. "-12/3" becomes -12 and 3, and "12/" becomes 12 and 0 because the empty second half falls
// back to the default.
void SplitParcelText(const std::string& aText, int32_t& aCislo, int32_t& aPodlomeni) {
  size_t slash = aText.find('/');
  aCislo = ParcelTextToInt(aText.substr(0, slash), 0);
  aPodlomeni = slash == std::string::npos ? 0 : ParcelTextToInt(aText.substr(slash + 1), 0);
}

KUV_IMPLEMENT_CLASS(TCreateParcelModelFromDGN, TTool, "T_CreateParcelModel_Other") {
  using T = TCreateParcelModelFromDGN;
  // The object properties go through getters and setters, the plain ones bind straight to the
  // fields. A script that runs during DoIt can therefore change values which later steps read.
  b.Object<Tgis_ParcelModel, &T::GetParcelModel, &T::SetParcelModel>("ParcelModel");
  b.Object<TEntity, &T::GetARE_PAR, &T::SetARE_PAR>("ARE_PAR");
  b.Object<TEntity, &T::GetLIN_PAR, &T::SetLIN_PAR>("LIN_PAR");
  b.Object<TEntity, &T::GetLIN_PARSLU, &T::SetLIN_PARSLU>("LIN_PARSLU");
  b.FieldString<&T::FParcelyLevels>("ParcelyLevels");
  b.FieldString<&T::FKatastrLevels>("KatastrLevels");
  b.FieldString<&T::FTextParcelyLevel>("TextParcelyLevel");
  b.FieldString<&T::FTextStavebniLevel>("TextStavebniLevel");
  b.FieldString<&T::FTextKatastrLevel>("TextKatastrLevel");
  b.FieldString<&T::FFileName>("FileName");
  b.FieldBoolean<&T::FWithOutDialog>("WithOutDialog");
  b.FieldInteger<&T::FLin_ParcelaGroup>("Lin_ParcelaGroup");
  b.FieldInteger<&T::FLin_ParcelaColor>("Lin_ParcelaColor");
  b.FieldInteger<&T::FLin_ParcelaSymbol>("Lin_ParcelaSymbol");
  b.FieldInteger<&T::FLin_KatastrGroup>("Lin_KatastrGroup");
  b.FieldInteger<&T::FLin_KatastrColor>("Lin_KatastrColor");
  b.FieldInteger<&T::FLin_KatastrSymbol>("Lin_KatastrSymbol");
  b.FieldInteger<&T::FLin_BudovaGroup>("Lin_BudovaGroup");
  b.FieldInteger<&T::FLin_BudovaColor>("Lin_BudovaColor");
  b.FieldInteger<&T::FLin_BudovaSymbol>("Lin_BudovaSymbol");
  b.FieldInteger<&T::FLin_DPMGroup>("Lin_DPMGroup");
  b.FieldInteger<&T::FLin_DPMColor>("Lin_DPMColor");
  b.FieldInteger<&T::FLin_DPMSymbol>("Lin_DPMSymbol");
  b.FieldInteger<&T::FAre_ParcelaColor>("Are_ParcelaColor");
  b.FieldInteger<&T::FKU_KOD>("KU_KOD");
  b.FieldInteger<&T::FCoordinateSystem>("CoordinateSystem");
  b.FieldBoolean<&T::FTrafoRequired>("TrafoRequired");
  b.FieldBoolean<&T::FTrafoFinished>("TrafoFinished");
  b.Object<TMaps_SK, &T::GetGusterberg, &T::SetGusterberg>("Gusterberg");
  b.Object<TMaps_SK, &T::GetStepan, &T::SetStepan>("Stepan");
  b.FieldString<&T::FUserDialog>("UserDialog");
  b.FieldBoolean<&T::FTest>("Test");
  b.FieldInteger<&T::FTXErr>("TXErr");
}

// The model is held as the tool's output, so there is no field of its own to keep in step. An
// output of another class reads as no model, which CHeckProperties reports.
Tgis_ParcelModel* TCreateParcelModelFromDGN::GetParcelModel() const {
  return As<Tgis_ParcelModel>(GetOutput());
}
void TCreateParcelModelFromDGN::SetParcelModel(Tgis_ParcelModel* value) { SetOutput(value); }
TMaps_SK* TCreateParcelModelFromDGN::GetGusterberg() const { return FGusterberg.Get(); }
void TCreateParcelModelFromDGN::SetGusterberg(TMaps_SK* value) { FGusterberg = value; }
TMaps_SK* TCreateParcelModelFromDGN::GetStepan() const { return FStepan.Get(); }
void TCreateParcelModelFromDGN::SetStepan(TMaps_SK* value) { FStepan = value; }

// Replaces one owned child with another. Setting the present value again must return early, or the
// element about to be kept would be freed. The field is emptied before FreeElement, so it does not
// refer to an element that is being destroyed.
void TCreateParcelModelFromDGN::adopt(TElementRef<TEntity>& field, TEntity* value) {
  TEntity* present = field;
  if (value == present) return;
  field = nullptr;
  if (present) FreeElement(present);
  if (value) AddElement(value);
  field = value;
}

// Drops whichever reference names the leaving child, so the getters give null afterwards. The
// child is compared by address alone and is not otherwise used here.
void TCreateParcelModelFromDGN::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  for (TElementRef<TEntity>* field : {&FDGN, &FAreas, &FTexts})
    if (child == field->Get()) *field = nullptr;
  if (child == FTrafoTable.Get()) FTrafoTable = nullptr;
  if (child == FTrafo.Get()) FTrafo = nullptr;
}

// The table is made on first use and kept as a child. If it is freed, ForgetChild empties the
// field and the next call makes a new one.
TTransformationTable* TCreateParcelModelFromDGN::GetTrafoTable() {
  if (!FTrafoTable) {
    auto* table = new TTransformationTable;
    table->SetName("TrafoTable");
    AddElement(table);
    FTrafoTable = table;
  }
  return FTrafoTable.Get();
}

TTransformation_Kolinearni2D* TCreateParcelModelFromDGN::GetTrafo() {
  if (!FTrafo) {
    auto* trafo = new TTransformation_Kolinearni2D;
    AddElement(trafo);
    FTrafo = trafo;
  }
  return FTrafo.Get();
}

// Error is set before the message appears, so code that runs while the box is open already sees
// the failure.
void TCreateParcelModelFromDGN::Fail(const std::string& text) {
  SetError(1);
  UI().ShowMessage(text);
}

// Each step runs when the one before it left Error below 1. The steps are virtual, so a derived
// reader can replace the reading and still keep this order and its checks. FTXErr and Error are
// cleared first, so a second run does not start with the results of the first.
void TCreateParcelModelFromDGN::DoIt() {
  FTXErr = 0;
  SetError(0);
  CHeckProperties();
  if (GetError() < 1) OpenFile();
  if (GetError() < 1) {
    StartProgress("Import Parcel z " + FFileName, 0, 100);
    SetProgressText("Načítání souboru...");
    ReadData();
  }
  if (GetError() < 1) {
    SetProgressText("Tvorba modelu ...");
    CreateModel();
  }
  if (GetError() < 1) Finish();
}

// Returns after the first failure, so the user gets a single message. LIN_PARSLU is not checked,
// since it is not required.
void TCreateParcelModelFromDGN::CHeckProperties() {
  if (!GetParcelModel()) {
    Fail("Model parcel chybí nebo není modelem parcel, operace končí");
    return;
  }
  if (!FARE_PAR || !FLIN_PAR) Fail("Povinný parametr ARE_PAR nebo LIN_PAR  chybí, operace končí");
}

void TCreateParcelModelFromDGN::OpenFile() {
  // Error is cleared here as well, so this step must come after a check that has passed. Called
  // after a failed one, it would wipe that failure out.
  SetError(0);
  if (!RegularFileExists(FFileName)) Fail("Soubor " + FFileName + " neexistuje, operace končí");
}

void TCreateParcelModelFromDGN::ReadData() {
  auto* reader = new TDGNImport;
  reader->SetFileName(FFileName);
  // PrepareLines takes only TtmpText elements as texts, so the reader is asked to deliver texts in
  // that form.
  reader->SetAsTMPText(true);
  try {
    reader->DoIt();
  } catch (const std::exception&) {
    delete reader;
    Fail("při načítání souboru nastala neznámá katastrofa, operace končí!");
    return;
  }
  // The levels become a child of this tool before the reader that built them is deleted.
  SetDGN(reader->GetLevels());
  delete reader;
}

void TCreateParcelModelFromDGN::CreateModel() {
  PrepareLines();
  // With FTest set the run ends here without an error, leaving the prepared lines and texts but no
  // areas or parcels.
  if (FTest || GetError() > 0) return;
  CreateAreas();
  CreateParcels();
}

void TCreateParcelModelFromDGN::Finish() {}

TEntity* TCreateParcelModelFromDGN::GetLevel(const std::string& aName) {
  if (!FDGN) return nullptr;
  return As<TEntity>(FDGN->FindElementName("Level " + aName));
}

// The script is posted, not called, so the messages have to be pumped here for it to run before
// the caller goes on. PrepareLines relies on this: what the script sets is in place when Transform
// reads it.
void TCreateParcelModelFromDGN::RunUserDialog() {
  if (FUserDialog.empty()) return;
  if (TWorld* world = World())
    if (TTechnology* mainTool = world->GetMainTool()) PostTextMsg(tm_Run, FUserDialog, mainTool);
  ProcessMessages();
  ProcessMessages();
}

void TCreateParcelModelFromDGN::PrepareLines() {
  if (!FLIN_PAR) return;
  // The start value lies far below zero, so a drawing without a single line on the listed levels
  // ends with FTrafoRequired false.
  double maxY = -5000000;
  auto takeLines = [&](const std::string& levels, int32_t group, int32_t colour, int32_t symbol) {
    for (const std::string& name : SplitCommaText(levels)) {
      TEntity* level = GetLevel(name);
      if (!level) continue;
      for (int i = 0; i < level->Count(); ++i) {
        auto* line = As<TDiredLineElement>(level->At(i));
        if (!line) continue;
        // The line elements hold these attributes in 16 bits while the properties have 32, so a
        // value above 32767 does not survive the cast.
        line->FDruh = static_cast<int16_t>(group);
        line->FBarva = static_cast<int16_t>(colour);
        line->FZnacka = static_cast<int16_t>(symbol);
        maxY = std::max(maxY, line->GetMaxY());
        FLIN_PAR->AddElement(line);
      }
    }
  };
  SetProgressText("Příprava linií parcel... vrstvy " + FParcelyLevels);
  ProcessMessages();
  takeLines(FParcelyLevels, FLin_ParcelaGroup, FLin_ParcelaColor, FLin_ParcelaSymbol);
  SetProgressText("Příprava linií katastru... vrstvy " + FKatastrLevels);
  ProcessMessages();
  takeLines(FKatastrLevels, FLin_KatastrGroup, FLin_KatastrColor, FLin_KatastrSymbol);

  // A fresh container replaces the texts of an earlier run, and adopt frees the old one.
  SetTexts(new TOwnerEntity);
  auto takeTexts = [&](const std::string& levelName, bool building) {
    TEntity* level = GetLevel(levelName);
    if (!level) return;
    for (int i = 0; i < level->Count(); ++i) {
      auto* text = As<TtmpText>(level->At(i));
      if (!text) continue;
      // The minus keeps building numbers apart from land numbers: "123/4" becomes "-123/4", which
      // SplitParcelText reads as -123 and 4. The text is changed in place, so a second pass over
      // the same element would give "--123/4", whose number part no longer parses and becomes 0.
      if (building) text->FText = "-" + text->FText;
      FTexts->AddElement(text);
    }
  };
  SetProgressText("Příprava textů ... " + FTextParcelyLevel);
  takeTexts(FTextParcelyLevel, false);
  SetProgressText("Příprava textů ... " + FTextStavebniLevel);
  takeTexts(FTextStavebniLevel, true);

  if (TEntity* level = GetLevel(FTextKatastrLevel); level && level->Count() > 0) {
    for (int i = 0; i < level->Count(); ++i)
      if (auto* text = As<TtmpText>(level->At(i))) {
        // The first text on the level decides and the rest are ignored. A text that is no integer
        // gives 1, the same code CreateParcels uses in place of 0.
        FKU_KOD = ParcelTextToInt(text->FText, 1);
        break;
      }
  }
  // One line reaching above Y = 0 is enough to ask for the fitting. A drawing whose lines all lie
  // at or below zero is left where it is. The value is set before the user dialog, so the script
  // can still overrule it.
  FTrafoRequired = maxY > 0;
  RunUserDialog();
  Transform();
  if (GetError() > 0) return;
  // Update follows Transform so that the layer sees the moved lines.
  if (auto* layer = As<TRectEntity>(FLIN_PAR.Get())) layer->Update();
}

void TCreateParcelModelFromDGN::CreateAreas() {
  SetProgressText("Tvorba ploch z liniové kresby ... " + FParcelyLevels);
  ProcessMessages();
  // Without lines there are no areas (and the line-end tree is not asked to file none).
  if (!FLIN_PAR || FLIN_PAR->Count() == 0) {
    // The empty container replaces the areas of an earlier run, which would otherwise be matched
    // with the new texts.
    SetAreas(new TOwnerEntity);
    return;
  }
  auto* builder = new TAreasFromClearLines;
  builder->SetInput(FLIN_PAR);
  try {
    builder->DoIt();
  } catch (...) {
    // The builder is freed on the way out and the exception goes on to the caller.
    delete builder;
    throw;
  }
  // The output is fetched while the builder still exists and adopted after it is gone. If it is
  // not a TEntity, SetAreas gets null and CreateParcels skips the filling of the tree.
  auto* areas = As<TEntity>(builder->GetOutput());
  delete builder;
  SetAreas(areas);
}

// The areas are filed in a quad tree, and for each text the area under its centre is looked up.
// The text gives the parcel number and the area gives the geometry.
void TCreateParcelModelFromDGN::CreateParcels() {
  Tgis_ParcelModel* model = GetParcelModel();
  if (!model) return; // freed by a script since the checks
  SetProgressText("Tvorba parcel z ploch a textů ");
  ProcessMessages();
  auto* finder = new TFindRectEntityInQTreeByXY;
  auto* tree = new TRectEntityQTree;
  tree->SetName("Areas QT");
  auto* filler = new TAddEntityToQTree;
  // Frees the three helpers on every way out, exceptions included. The finder and the filler both
  // refer to the tree, so the tree goes last.
  struct Cleanup {
    TElement *a, *b, *c;
    ~Cleanup() {
      delete a;
      delete c;
      delete b;
    }
  } cleanup{finder, tree, filler};

  SetProgressText("Tvorba parcel z ploch a textů ... pracovní struktura");
  filler->SetNoProgress(true);
  filler->SetInput(FAreas);
  filler->SetOutput(tree);
  if (FAreas) filler->DoIt();

  int count = FTexts ? FTexts->Count() : 0;
  SetMaxProgress(count - 1);
  SetProgress(0);
  SetProgressText("Tvorba parcel z ploch a textů ... přenos atributů z textů");
  finder->SetInput(tree);

  if (FKU_KOD == 0) FKU_KOD = 1;
  model->CreateKatastrCislo(FKU_KOD);
  model->CreateSkupinaParcelCislo(1);
  for (int i = 0; i < count && FTexts; ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
      // ProcessMessages can run scripts that free or shorten the texts, and count was taken before
      // the loop. The container is therefore checked again after each pump, before At(i).
      if (!FTexts || i >= FTexts->Count()) break;
    }
    auto* text = As<TtmpText>(FTexts->At(i));
    if (!text) continue;
    double x = text->GetCenterX(), y = text->GetCenterY();
    finder->SetX(x);
    finder->SetY(y);
    finder->DoIt();
    TElement* hit = finder->GetOutput();
    if (!hit) {
      // Counts texts lying in no area; scripts can read the sum as TXErr. The text itself makes no
      // parcel.
      ++FTXErr;
      continue;
    }
    auto* area = As<TAreaElement>(hit);
    if (!area) continue;
    // The centre of the number text becomes the reference point of the area. With two texts in one
    // area, the point of the later one stays.
    area->SetAbsRefX(x);
    area->SetAbsRefY(y);
    int32_t cislo = 0, podlomeni = 0;
    SplitParcelText(text->FText, cislo, podlomeni);
    AssignParcelArea(text, cislo, podlomeni, area);
  }
  // Done once after the loop, when all the parts are in the layer.
  if (auto* layer = As<TRectEntity>(FARE_PAR.Get())) layer->Update();
  model->SetUpdateAll(true);
}

// Virtual, so a derived tool can assign areas in its own way; the text is passed along for that
// and is not used here. CreateParCast is given no parcel, so the order counts: first the parcel by
// its number, then its part, then the geometry of the part.
void TCreateParcelModelFromDGN::AssignParcelArea(TtmpText*, int32_t aCislo, int32_t aPodlomeni,
                                                 TAreaElement* aArea) {
  Tgis_ParcelModel* model = GetParcelModel();
  auto* parcel = As<Tgis_Parcela>(model->CreateParcelaCislo(aCislo, aPodlomeni, 0));
  if (!parcel) return;
  parcel->FBarva = FAre_ParcelaColor;
  parcel->FZnacka = 1;
  auto* part = As<Tgis_ParcelaCast>(model->CreateParCast());
  if (!part) return;
  part->FBarva = FAre_ParcelaColor;
  part->FZnacka = 1;
  part->AddGeometry(aArea);
  // A part that is already in the layer is not added a second time.
  if (FARE_PAR && !part->IsMyOwner(FARE_PAR.Get())) FARE_PAR->AddElement(part);
}

void TCreateParcelModelFromDGN::Transform() {
  if (!FTrafoRequired || !FLIN_PAR) return;
  // Codes 2 and 3 name the two sheet sets. With another code, or with a set that was not assigned,
  // nothing moves, no error is raised and FTrafoFinished keeps its value.
  TMaps_SK* sheets = FCoordinateSystem == 2   ? FGusterberg.Get()
                     : FCoordinateSystem == 3 ? FStepan.Get()
                                              : nullptr;
  if (!sheets) return;

  // Every position first; nothing moves unless all of them succeed.
  TTransformationTable* table = GetTrafoTable();
  TTransformation_Kolinearni2D* trafo = GetTrafo();
  TMap_SK* current = nullptr;
  std::string failure;
  auto transformed = [&](double x, double y, double& tx, double& ty) {
    TMap_SK* sheet = sheets->GetMapByXY_SK(x, y);
    if (!sheet) {
      failure =
          "Bod " + pointText(x, y) + " neleží na žádném mapovém listu, transformace neproběhla";
      return false;
    }
    // The corners are loaded again only when the sheet changes, so a run of points on one sheet
    // shares one fit.
    if (sheet != current) {
      current = sheet;
      table->FreeAll();
      // Each row pairs a corner in the local system with its target position. The order is min
      // X/max Y, max X/max Y, max X/min Y, min X/min Y, and it must match the numbering of FX1 to
      // FX4.
      const double corners[4][4] = {
          {sheet->GetMinX_SK(), sheet->GetMaxY_SK(), sheet->FX1, sheet->FY1},
          {sheet->GetMaxX_SK(), sheet->GetMaxY_SK(), sheet->FX2, sheet->FY2},
          {sheet->GetMaxX_SK(), sheet->GetMinY_SK(), sheet->FX3, sheet->FY3},
          {sheet->GetMinX_SK(), sheet->GetMinY_SK(), sheet->FX4, sheet->FY4},
      };
      for (int k = 0; k < 4; ++k) {
        auto* point = new TIDBod;
        point->FCislo = k + 1;
        point->FzX = corners[k][0];
        point->FzY = corners[k][1];
        point->FcX = corners[k][2];
        point->FcY = corners[k][3];
        table->AddElement(point);
      }
      // The table is the same object each time, but it is handed over again once all four new
      // points are in it, so that the fit belongs to this sheet.
      trafo->SetTransformationTable(table);
    }
    bool ok = trafo->GetError() <= 0;
    if (ok) {
      try {
        trafo->TransformXY(x, y, tx, ty);
      } catch (const ENelpa&) {
        ok = false;
      }
    }
    // Infinity and NaN count as failures too, so no such value can reach a vertex.
    if (!ok || !std::isfinite(tx) || !std::isfinite(ty)) {
      failure = "Bod " + pointText(x, y) + " nelze transformovat podle rohů listu " +
                sheet->GetName() + ", transformace neproběhla";
      current = nullptr;
      return false;
    }
    return true;
  };

  struct Move {
    T2DCoordinate* vertex;
    double x, y;
  };
  std::vector<Move> vertices;
  std::vector<TPolyLineElement*> lines;
  // Several lines can share one vertex object. The set keeps it to a single entry.
  std::unordered_set<T2DCoordinate*> seen;
  int featureCount = FLIN_PAR->Count();
  for (int i = 0; i < featureCount; ++i) {
    auto* feature = As<TGeometryElement>(FLIN_PAR->At(i));
    auto* line = feature ? As<TPolyLineElement>(feature->GetGeometry()) : nullptr;
    if (!line) continue;
    lines.push_back(line);
    for (int v = 0; v < line->GetCoordsCount(); ++v) {
      T2DCoordinate* vertex = line->GetCoordElement(v);
      if (!vertex || !seen.insert(vertex).second) continue;
      double tx = 0, ty = 0;
      if (!transformed(vertex->GetX(), vertex->GetY(), tx, ty)) {
        Fail(failure);
        return;
      }
      vertices.push_back({vertex, tx, ty});
    }
  }
  struct TextMove {
    TtmpText* text;
    double x, y;
  };
  std::vector<TextMove> texts;
  for (int i = 0; FTexts && i < FTexts->Count(); ++i) {
    auto* text = As<TtmpText>(FTexts->At(i));
    if (!text) continue;
    double tx = 0, ty = 0;
    if (!transformed(text->GetX(), text->GetY(), tx, ty)) {
      Fail(failure);
      return;
    }
    texts.push_back({text, tx, ty});
  }

  for (const Move& m : vertices) {
    m.vertex->SetX(m.x);
    m.vertex->SetY(m.y);
  }
  // This waits until every vertex has moved. With a shared vertex, a line handled earlier could
  // mix old and new positions in its rectangle.
  for (TPolyLineElement* line : lines) {
    line->RecalculateRect();
    line->CalculateLabelProps();
  }
  // Vertices get their new position outright, but a text takes a shift: one at X 100 with target
  // 640 moves by 540.
  for (const TextMove& m : texts) m.text->Move(m.x - m.text->GetX(), m.y - m.text->GetY());
  FTrafoFinished = true;
}

// The flag makes repeated calls harmless, so the class is registered once.
void RegisterDgnParcelClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCreateParcelModelFromDGN::StaticClass());
}

} // namespace kuv
