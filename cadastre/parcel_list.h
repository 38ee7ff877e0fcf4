// The parcel list: the cadastre set against the forest division, found by overlaying the parcel
// and forest-division lines, written as a workbook sheet or as an HTML table.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kuv {

class TAreaElement;
class TEntity;
class TOwnerEntity;
class TPolyLineString;
class TRectEntityQTree;
class TForestModelSelector;
class TParcelModelSelector;
class Tgis_ForestModel;
class Tgis_Dilec;
class Tgis_Katastr;
class Tgis_Oddeleni;
class Tgis_ParcelModel;
class Tgis_Parcela;
class Tgis_ParcelaCast;
class Tgis_Porost;
class Tgis_PorostniSkupina;
class Tgis_SkupinaParcel;
struct TWorkbookCell;
struct TWorkbookData;
struct TWorksheetData;

// A report tool made by scripts: DoIt checks the layers and models, builds
// the overlay of one run, writes the list and closes the output. The
// workbook lives in memory while the list is written; when the output
// closes it is written whole to FileName (empty: "Soupis parcel.xlsx" in the
// current folder) and handed to the desktop opener. The HTML list goes to
// FileName (empty: "c:\Dokumenty\XML\Soupis.htm"), written under a
// temporary name that replaces the file when the list is complete. Every
// auxiliary list, the quad tree and the selectors are children of the tool
// and go with it. Line sets around a parcel that closed into no area are
// kept in OpenLineSets (a child list) for inspection, replaced every run.
// ByPAR lists by parcel (with BySKP by parcel group), otherwise by
// compartment; Kultury writes the three land-use sheets instead. Only the
// list by parcel has an HTML form: the others write the workbook also with
// HTML on.
class TSoupisParcel : public TTool {
  KUV_CLASS(TSoupisParcel)
public:
  TSoupisParcel();
  ~TSoupisParcel() override;
  void DoIt() override;

  // The overlay.
  void PrepareQTree();
  void PrepareODDs();
  bool FIndValidSKP();
  // The forest units on a parcel (stand groups in the list by group, stands
  // otherwise), each once; the caller frees the result.
  TOwnerEntity* FindForestUnits(Tgis_Parcela* P, Tgis_PorostniSkupina*& PSK,
                                Tgis_SkupinaParcel* SKP, bool& CastP, double& DifP);
  TOwnerEntity* FindForestUnitsForKultury(Tgis_Parcela* P, int32_t MinSK, int32_t MaxSk, bool BySK);
  TOwnerEntity* FindParcely(Tgis_Porost* P);
  // Orders the children of a scratch tree by the integer value of their
  // names or by the names' texts (a stable sort).
  static void sortNodes(TEntity* entity, bool byNumber);

  // The list by parcel.
  void processKatastr(Tgis_Katastr* K);
  void ProcessKatastrHeader(Tgis_Katastr* K);
  void processParcela(Tgis_Parcela* P);
  void ProcessKatastrHeader_HTML(Tgis_Katastr* K);
  void processParcela_HTML(Tgis_Parcela* P);

  // The list by parcel group.
  void ProcessKatastrHeaderBySKP(Tgis_Katastr* K);
  void ProcessSkupinaParcel(Tgis_SkupinaParcel* SKP, double& SumV, double& SumVz, double& SumP,
                            double& Sum);
  // True when a row was written.
  bool processParcelaBySKP(Tgis_Parcela* P, Tgis_SkupinaParcel* SKP, TEntity* EPRL,
                           TEntity* ListPRL, double& SumVym);

  // The list by compartment.
  void ProcessOddsHeader();
  void ProcessOddeleni(Tgis_Oddeleni* O);
  void ProcessDIlec(Tgis_Dilec* D);
  void ProcessPorost(Tgis_Porost* P);

  // The land-use change lists: three sheets.
  void ProcessKultury();
  void ProcessKultury_z_10();
  void ProcessKultury_do_10();
  void ProcessKultury_OP();
  void ProcessK_z_10(int32_t PSKNumber);
  void ProcessK_do_10();
  void ProcessHeaderForKultury();
  // The forest-division lines of a "PRL" tree, in text form.
  std::vector<std::string> GetPRLStringKultury(TEntity* PRL);

  Tgis_ForestModel* GetForestModel() const { return FForestModel.Get(); }
  void SetForestModel(Tgis_ForestModel* value);
  Tgis_ParcelModel* GetParcelModel() const { return FParcelModel.Get(); }
  void SetParcelModel(Tgis_ParcelModel* value);
  TEntity* GetDETLines() const { return FDETLines.Get(); }
  void SetDETLines(TEntity* value) { FDETLines = value; }
  TEntity* GetDETAreas() const { return FDETAreas.Get(); }
  void SetDETAreas(TEntity* value) { FDETAreas = value; }
  TEntity* GetPARLines() const { return FPARLines.Get(); }
  void SetPARLines(TEntity* value) { FPARLines = value; }
  TEntity* GetValidSKP() const { return FValidSKP.Get(); }
  // Also makes the tool one of the list's owners.
  void SetValidSKP(TEntity* value);
  TElement* GetFilterElementForPARZARne() const { return FFilterElementForPARZARne.Get(); }
  void SetFilterElementForPARZARne(TElement* value) { FFilterElementForPARZARne = value; }

  int32_t GetLastRow() const { return FLastRow; }
  TRectEntityQTree* GetLevelQT() const { return FLevelQT.Get(); }
  TEntity* GetOdds() const;
  TEntity* GetOpenLineSets() const { return FOpenLineSets.Get(); }
  // The workbook of the last run as written (nil before one).
  const TWorkbookData* GetWorkbook() const { return FBook.get(); }

  bool FByPAR = false;
  bool FBySKP = false;
  bool FByPSK = false;
  std::string FVlastnikPropertyName;
  std::string FVlastnikCisloPropertyName;
  std::string FLHCName;
  bool FLHO = false;
  std::string FDynamicProps;
  std::string FPARDynamicProps;
  int32_t FMinODD = 0;
  int32_t FMaxOdd = 0;
  double FTolerance = 0;
  bool FHTML = false;
  std::string FFileName;
  bool FFilterSKP = false;
  bool FPRLBySKP = false;
  bool FAutoValidSKP = false;
  bool FTest = false;
  int32_t FMaxPRLRowChars = 0;
  bool FPUPFLne = false;
  bool FKultury = false;
  bool FObce = false;
  bool FPRLPorost = false;
  bool FSKPComment = false;
  std::string FPoznamkaPropertyName;
  std::string FDruh_BzlPropertyName;

protected:
  void ForgetChild(TElement* child) override;

private:
  // The message of the first failing input check; empty when all pass.
  std::string inputProblem();
  void openOutput();
  // Ends the output; `failed` says the list broke off (the HTML file is then
  // dropped, the workbook still saved).
  void closeOutput(bool failed);
  void produce();
  // The HTML table is the list by parcel's only; the other lists always
  // write the workbook.
  bool htmlOutput() const { return FHTML && FByPAR && !FBySKP && !FKultury; }
  void processKatastrBySKP(Tgis_Katastr* K);
  // The land-use list of that name ("K10", "K11", "KPUPFL"), a child of the
  // tool made on first use.
  TOwnerEntity* kulturyList(const char* name);
  // One parcel's rows on a land-use sheet for the result tree T; with a
  // proposal of -1 H is left empty.
  void kulturyRows(Tgis_Parcela* P, TEntity* T, int32_t proposal);
  // The columns as wide as their widest shown value from row `top` to
  // LastRow, as a spreadsheet fits them.
  void autoFitColumns(const std::string& first, const std::string& last, int32_t top);
  // A new first sheet of that name, made current, with its title and headings.
  void startKulturySheet(const std::string& name, const std::string& title, const char* columnJ);

  // The lines around a rectangle, each once (`once`) or as often as the
  // walker returns it, in a new "L" set; nil without a quad tree.
  TEntity* localLines(double minX, double minY, double maxX, double maxY, bool once);
  // The closed areas of the line set (the caller's), nil when none.
  TEntity* rebuildAreas(TEntity* lines);
  // Rebuilds the areas closed by the lines around the parcel and calls
  // visit(area, group) for each whose reference point lies on one of the
  // parts and has a stand group there. Answers whether any area closed;
  // with keepOpen a line set that closed none goes to OpenLineSets.
  bool overlayParcel(Tgis_Parcela* P, const std::vector<Tgis_ParcelaCast*>& parts, bool keepOpen,
                     const std::function<void(TAreaElement*, Tgis_PorostniSkupina*)>& visit);
  TForestModelSelector* forestSelector();
  TParcelModelSelector* parcelSelector();
  Tgis_PorostniSkupina* standGroupAt(double x, double y);

  // Cells of the current sheet (row from 1 as LastRow counts).
  TWorksheetData* sheet();
  void cellText(const std::string& column, int32_t row, const std::string& text);
  void cellNumber(const std::string& column, int32_t row, double value);
  void cellBold(const std::string& column, int32_t row);
  void cellCentered(const std::string& first, const std::string& last, int32_t row);
  void cellFormat(const std::string& column, int32_t row, const std::string& format);
  // The cell itself (nil without a sheet).
  TWorkbookCell* cell(const std::string& column, int32_t row);
  // Text that reads as CP852 letters, converted to the system's text.
  static std::string fromCP852(const std::string& text);
  void columnWidth(const std::string& column, double width);
  // The column of the n-th extra property (0: "K").
  static std::string extraColumn(int32_t n);
  std::vector<std::string> dynamicNames() const;
  std::vector<std::string> parDynamicNames() const;

  // HTML lines.
  void htmlLine(const std::string& line);
  void htmlRowStart() { htmlLine("    <tr>"); }
  void htmlRowEnd() { htmlLine("    </tr>"); }
  void htmlCell(const std::string& text) { htmlLine("      <td>" + text + "</td>"); }
  void htmlSpanCell(int32_t columns, const std::string& text);

  TElementRef<Tgis_ForestModel> FForestModel;
  TElementRef<Tgis_ParcelModel> FParcelModel;
  TElementRef<TEntity> FDETLines, FDETAreas, FPARLines, FValidSKP;
  TElementRef<TElement> FFilterElementForPARZARne;
  TElementRef<TRectEntityQTree> FLevelQT;
  TElementRef<TPolyLineString> FMergedLines;
  TElementRef<TOwnerEntity> FOdds;
  TElementRef<TOwnerEntity> FOpenLineSets;
  TElementRef<TForestModelSelector> FForestSelector;
  TElementRef<TParcelModelSelector> FParcelSelector;
  int32_t FLastRow = 1;

  std::unique_ptr<TWorkbookData> FBook;
  bool FBookOpen = false;
  std::ofstream FHtml;
  std::string FHtmlPath, FHtmlTemporary;
};

void RegisterParcelListClasses();

} // namespace kuv
