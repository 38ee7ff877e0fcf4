// The attribute export of DireD features: the row of one feature written into its per-kind table
// of the exported block.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kuv {

class TDbfTable;
class TDireDElement;
class TDiredDBFTable;
class TDynamicProperties;
class TMovedItemContainer;

// Writes the row of its Input (a DireD feature with geometry) into the table
// DBFName of the block ExpBlockName. A missing table is made from the
// control folder's ".CRT" definition (or the source feature's table); an
// existing one is appended to and never emptied. Rows are filled from the
// supplied values, the source feature's row and the feature's properties
// through the ".TDS" transfer list, then the standard fields. Created and
// owned by a block export tool, one per object type and kind; it keeps its
// table open until it is freed or its name changes.
class TExportDBFClass : public TTool {
  KUV_CLASS(TExportDBFClass)
public:
  TExportDBFClass();
  ~TExportDBFClass() override;

  void DoIt() override;
  bool CreateTable(TDireDElement* feature);
  virtual void FillStandardFields(TDireDElement* feature);

  const std::string& GetExpBlockName() const { return FExpBlockName; }
  void SetExpBlockName(const std::string& value) { FExpBlockName = value; }
  const std::string& GetControlDir() const { return FControlDir; }
  void SetControlDir(const std::string& value) { FControlDir = value; }
  char GetObjectType() const { return FObjectType; }
  void SetObjectType(char value) { FObjectType = value; }
  int16_t GetDruh() const { return FDruh; }
  void SetDruh(int16_t value) { FDruh = value; }
  std::string GetDBFName() const;
  TDynamicProperties* GetDynamicProps() const;
  void SetDynamicProps(TDynamicProperties* value);
  bool GetCreateFromSource() const { return FCreateFromSource; }
  void SetCreateFromSource(bool value) { FCreateFromSource = value; }
  bool GetPlochyVHa() const { return FPlochyVHa; }
  void SetPlochyVHa(bool value) { FPlochyVHa = value; }
  int32_t GetRoundArea() const { return FRoundArea; }
  void SetRoundArea(int32_t value) { FRoundArea = value; }
  bool GetBothSources() const { return FBothSources; }
  void SetBothSources(bool value) { FBothSources = value; }

private:
  // Opens the table of DBFName (making it when missing); false when there is none.
  bool openTable(TDireDElement* feature);
  void closeTable();
  // The transfer list of the control folder for this type and kind; nil
  // without one (or with CreateFromSource).
  TMovedItemContainer* transferList();
  void transferSourceRow(TDireDElement* feature, TMovedItemContainer* list);

  std::string FExpBlockName;
  std::string FControlDir;
  char FObjectType = ' ';
  int16_t FDruh = 0;
  TElementRef<TElement> FDynamicProps; // not owned
  bool FCreateFromSource = false;
  bool FPlochyVHa = false;
  int32_t FRoundArea = 0;
  bool FBothSources = false;

  std::unique_ptr<TDbfTable> FTable;
  std::string FTableName; // the DBFName the open table was opened for
  TMovedItemContainer* FTransferList = nullptr;
  TDiredDBFTable* FSourceTable = nullptr;
};

void RegisterAttributeExportClasses();

} // namespace kuv
