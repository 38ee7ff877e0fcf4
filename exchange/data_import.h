// Import of one file of any kind the program reads into the project's data, and the export of the
// data's layers as DireD blocks or shapefiles: the tools behind the import and export scripts.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <string>

namespace kuv {

class TEntity;
class TRectEntity;

// Reads FileName by its kind into a new group of layers and adds the group
// to Data (the object model's "DATA" when unset, made when missing). The
// kind comes from the extension: ".shp" shapefile, ".dxf", ".dgn", ".vfk"
// and ".vgi" cadastre exchange files, ".xml" ISLH; a file "TN.*" (or a
// folder) stands for its DireD block. The group (Output) is named after
// the file, holds what the reader made and has its extent; each of its
// layers is named in the protocol. A file that cannot be read, of an
// unknown kind, or that brings nothing leaves Data as it was: Error is then
// 1 and ErrorText says why, in words for the user.
class TImportDataFile : public TTool {
  KUV_CLASS(TImportDataFile)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  // The kind read from the name: "BLK", "SHP", "DXF", "DGN", "VFK", "VGI",
  // "ISLH", or empty when none.
  static std::string KindOf(const std::string& fileName);

  TEntity* GetData() const { return FData.Get(); }
  void SetData(TEntity* value) { FData = value; }
  // The data entity the import goes to: Data, else the object model's DATA.
  TEntity* TargetData();

  std::string FFileName;
  std::string FKind;
  std::string FErrorText;

private:
  // Reads the file into the group; throws on a failure.
  void read(TRectEntity* group);
  void fail(const std::string& text);

  TElementRef<TEntity> FData;
};

// Writes the layers of Input (the object model's "DATA" when unset) as
// Kind: "SHP" writes each layer of one feature kind as a shapefile named
// after the layer (after Prefix and "_" when one is set) into Folder, "BLK"
// writes the DireD lines, areas and points of every layer together into the
// DireD block Folder (each area over the lines that bound it). Without a Folder it asks for
// the file to write, with Caption, in the folder InitialDir: a ".shp" file gives the folder and
// the prefix of shapefiles, a file "TN.*" the block's folder; Cancel writes nothing and leaves
// Error 0 and Count 0. Layers it cannot write are named in the protocol; Count is the number of
// layers written, Error 1 (with ErrorText) when nothing was.
class TExportDataLayers : public TTool {
  KUV_CLASS(TExportDataLayers)
public:
  void DoIt() override;

  std::string FKind;
  std::string FFolder;
  std::string FPrefix;
  std::string FCaption;
  std::string FInitialDir;
  bool FResult = false;
  std::string FErrorText;
  int32_t FCount = 0;
};

void RegisterDataImportClasses();

} // namespace kuv
