// The production of one map sheet: the desktop from its template, aimed at
// the sheet, its views' model scripts resolved through the data folder's
// index MIND.mix, the data read and the sheet file run.
#pragma once

#include "mapsheets/sheets/map_space.h"
#include "model/tools.h"

#include <string>

namespace kuv {

class TDesktop;

// Inputs, one after another: the map space (or nil), and string elements
// "TEMPLATE" and "DATADIR". Output is the finished desktop, the caller's.
class TMapSheetFiller : public TTool {
  KUV_CLASS(TMapSheetFiller)
public:
  void SetInput(TElement* element) override;
  void DoIt() override;

  bool GetFillGraphics() const { return FFillGraphics; }
  void SetFillGraphics(bool value) { FFillGraphics = value; }
  bool GetNoMIND() const { return FNoMIND; }
  void SetNoMIND(bool value) { FNoMIND = value; }
  const std::string& GetActualDataDir() const { return FActualDataDir; }
  void SetActualDataDir(const std::string& value) { FActualDataDir = value; }
  // The loaded indexes: an owner entity a folder, named by it, holding the
  // index root. Created as a child on first use.
  TEntity* GetMINDs();
  TMapSpace* GetMapSpace() const;
  const std::string& GetTemplateFileName() const { return FTemplateFileName; }

  // The list of the folder's index ("Seznam"), nil without a usable one.
  TEntity* FolderIndex(const std::string& folder);

private:
  std::string parameter(const std::string& name);
  void aimTargetView(TDesktop* desktop, TMapSpace* space);
  void resolveScripts(TEntity* desktop, const std::string& folder);
  void readGraphics(TEntity* desktop);
  // Runs an index script on the folder and waits for it.
  void runIndexScript(const std::string& folder, const std::string& script);

  bool FFillGraphics = false;
  bool FNoMIND = false;
  std::string FActualDataDir;
  std::string FTemplateFileName;
  TElementRef<TMapSpace> FMapSpace;
  TElementRef<TEntity> FMINDs;
};

// The tool that scripts call: the map space (Input), the template and the
// data folder handed to a filler.
class TMapCreator : public TTool {
  KUV_CLASS(TMapCreator)
public:
  TMapCreator() { FFillGraphics = true; }
  void DoIt() override;

  TMapSpace* GetMapSpace() const;
  void SetMapSpace(TMapSpace* value) { SetInput(value); }
  std::string FDataDirectory;
  std::string FTemplateName;
  bool FFillGraphics = true;
  bool FNoMIND = false;
};

void RegisterMapSheetFillerClasses();

} // namespace kuv
