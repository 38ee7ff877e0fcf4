// The typology inventory: the areas of a layer overlaid with the typology map, summed per forest
// type and per forest-type group into a new workbook.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <string>
#include <unordered_map>
#include <utility>

namespace kuv {

class TOwnerEntity;
struct TWorkbookData;

// A report tool made by scripts. The run state (the merged lines, the two
// quad trees and the lists "LT" and "SLT") lives among the tool's children
// until the next run or the tool's end. The workbook is written as a new
// .xlsx file in the user's documents folder; its path goes to the protocol
// (message 8) and, with a display, it is opened by the desktop. "Hotovo"
// follows only a written workbook; a failure is shown instead and Error set.
class TSoupisTyp : public TTool {
  KUV_CLASS(TSoupisTyp)
public:
  void DoIt() override;
  void prepareQTree();
  void Process();
  // Converts the sums to hectares and writes the workbook; false (with the
  // message shown) when it could not be written.
  bool ProcessExcel();
  // The two tables as ProcessExcel writes them, on the first sheet.
  void FillWorkbook(TWorkbookData& book);

  TEntity* GetAreTYP() const { return FAreTYP.Get(); }
  void SetAreTYP(TEntity* value) { FAreTYP = value; }
  TEntity* GetLinTYP() const { return FLinTYP.Get(); }
  void SetLinTYP(TEntity* value) { FLinTYP = value; }
  TEntity* GetARE_() const { return FARE.Get(); }
  void SetARE_(TEntity* value) { FARE = value; }
  TEntity* GetLIN_() const { return FLIN.Get(); }
  void SetLIN_(TEntity* value) { FLIN = value; }
  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& value) { FCaption = value; }

  // The lists of the run (nil before one).
  TOwnerEntity* GetLT() const;
  TOwnerEntity* GetSLT() const;
  // The path of the workbook written last (empty before one).
  const std::string& GetWorkbookPath() const { return FWorkbookPath; }

private:
  TOwnerEntity* list(const char* name);
  void addOverlap(TElement* typology, double area);
  TEntity* child(const char* name) const;
  void freeChild(const char* name);

  TElementRef<TEntity> FAreTYP, FLinTYP, FARE, FLIN;
  std::string FCaption;
  std::string FWorkbookPath;
  // The LT and SLT rows of each typology area met in the present run.
  std::unordered_map<const TElement*, std::pair<TEntity*, TEntity*>> FRowsOf;
};

void RegisterTypologyInventoryClasses();

} // namespace kuv
