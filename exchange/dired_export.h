// The DireD block export tools: layers of DireD lines and points numbered, linked and written into
// a block with their attribute rows.
#pragma once

#include "exchange/dired_format.h"
#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kuv {

class TDiredBlockRegister;
class TDiredLineElement;
class TDiredLinWriter;
class TDynamicProperties;
class TGeometryElement;
class TPropertyList;

// A tool that holds a list of property names for an export (for scripts).
class TExportElements : public TTool {
  KUV_CLASS(TExportElements)
public:
  // Created on first read; owned and freed with the tool.
  TPropertyList* GetExpProps();
  void SetNextPropName(const std::string& name);
  void SetDelimiter(const std::string& value);

protected:
  void ForgetChild(TElement* child) override;

private:
  TPropertyList* FExpProps = nullptr;
};

// The common part of the DireD exports: the block, the attribute export of
// every written feature (one TExportDBFClass child per object type and
// kind, named by the letter and the kind "%4.4d") and the supplied values.
class TExportDiredElements : public TExportElements {
  KUV_CLASS(TExportDiredElements)
public:
  virtual void UseExportDBFClass(TElement* aObject);
  virtual void ExportObject(TElement* aObject);
  virtual void DoBeforeExport(TElement* aObject);

  const std::string& GetBlockName() const { return FBlockName; }
  void SetBlockName(const std::string& value) { FBlockName = value; }
  const std::string& GetControlDir() const { return FControlDir; }
  void SetControlDir(const std::string& value) { FControlDir = value; }
  bool GetExportDBF() const { return FExportDBF; }
  void SetExportDBF(bool value) { FExportDBF = value; }
  bool GetCreateFromSource() const { return FCreateFromSource; }
  void SetCreateFromSource(bool value) { FCreateFromSource = value; }
  int32_t GetJedenDruh() const { return FJedenDruh; }
  void SetJedenDruh(int32_t value) { FJedenDruh = value; }
  bool GetRegisterObject() const { return FRegisterObject; }
  void SetRegisterObject(bool value) { FRegisterObject = value; }
  // The register of the block BlockName in the world's register of
  // imported objects, made there when missing; nil without that register.
  TDiredBlockRegister* GetRegister();
  // Created as a child on first read.
  TDynamicProperties* GetDynamicProps();
  void SetDynamicProps(TDynamicProperties* value);
  bool GetPlochyVHa() const { return FPlochyVHa; }
  void SetPlochyVHa(bool value) { FPlochyVHa = value; }
  int32_t GetRoundArea() const { return FRoundArea; }
  void SetRoundArea(int32_t value) { FRoundArea = value; }
  bool GetBothSources() const { return FBothSources; }
  void SetBothSources(bool value) { FBothSources = value; }

  // Called before a feature is written; may fill or replace the supplied
  // values. What it throws is swallowed.
  std::function<void(TGeometryElement*, TDynamicProperties*&)> OnExportObject;

protected:
  void ForgetChild(TElement* child) override;
  // Closes the writer's files (or drops them after a failure) and frees it.
  template <class W> static void finishWriter(W* writer, bool completed) {
    if (!writer) return;
    if (completed)
      writer->Close();
    else
      writer->Discard();
    delete writer;
  }

  std::string FBlockName;
  std::string FControlDir;
  bool FExportDBF = false;
  bool FCreateFromSource = false;
  int32_t FJedenDruh = 0;
  bool FRegisterObject = false;
  TDynamicProperties* FDynamicProps = nullptr;
  bool FPlochyVHa = false;
  int32_t FRoundArea = 0;
  bool FBothSources = false;
};

// The name of a raster block: BlockDir, a backslash when missing, BlockName, ".BLK".
class TExpBlockName : public TNameElement {
  KUV_CLASS(TExpBlockName)
public:
  const std::string& GetBlockDir() const { return FBlockDir; }
  void SetBlockDir(const std::string& value) { FBlockDir = value; }
  const std::string& GetBlockName() const { return FBlockName; }
  void SetBlockName(const std::string& value) { FBlockName = value; }
  std::string GetFullBlockName() const;

private:
  std::string FBlockDir;
  std::string FBlockName;
};

// Numbers the DireD lines among the children of Input (ID 1, 2, 3, ...) and
// gives each its neighbour links from the topology nodes at its ends (or
// no links with NoTopology). Output := Input.
class TPrepareExportLinesToDired : public TTool {
  KUV_CLASS(TPrepareExportLinesToDired)
public:
  void DoIt() override;
  void ComputeLinks(TDiredLineElement* line);
  bool GetNoTopology() const { return FNoTopology; }
  void SetNoTopology(bool value) { FNoTopology = value; }

private:
  // The link to the line of a branch: its number among Input's lines.
  TKohoZaco linkTo(TElement* branch);

  bool FNoTopology = false;
  int32_t FNumber = 0;
};

// Writes the DireD lines among the children of Input into the block.
class TExportLinesToDired : public TExportDiredElements {
  KUV_CLASS(TExportLinesToDired)
public:
  void DoIt() override;
  bool GetNoTopology() const { return FNoTopology; }
  void SetNoTopology(bool value) { FNoTopology = value; }

private:
  bool FNoTopology = false;
};

// Writes the DireD points among the children of Input into the block.
class TExportPointsToDired : public TExportDiredElements {
  KUV_CLASS(TExportPointsToDired)
public:
  void DoIt() override;
  virtual void ExportPoints();
};

void RegisterDiredExportClasses();

} // namespace kuv
