// Picture-file and raster elements, and the raster server interface through which rasters open
// their files.
#pragma once

#include "geometry/rect_entity.h"
#include "model/element_ref.h"
#include "model/elements.h"

#include <cstdint>
#include <string>

namespace kuv {

class IViewEntry;

// The raster server: opens or creates a raster file and answers its
// properties. The georeference is in national coordinates: the origin is the
// raster's corner of greatest national X and Y (the model's top right), the
// extents run from it. Failing calls raise ENelpa.
class IRaster {
public:
  virtual ~IRaster() = default;
  // Non-zero while a file is open.
  virtual int32_t IsOpen() = 0;
  virtual void PutFileName(const std::string& fileName) = 0;
  virtual int32_t GetColumns() = 0;
  virtual int32_t GetRows() = 0;
  // 0 binary, 1 8-bit grey, 2 8-bit colour, 3 4-bit grey, 4 4-bit colour, 5 24-bit colour.
  virtual int16_t GetRasterType() = 0;
  virtual int16_t GetCompression() = 0;
  virtual double GetOriginX() = 0;
  virtual double GetOriginY() = 0;
  virtual double GetExtentX() = 0;
  virtual double GetExtentY() = 0;
  virtual int32_t GetRCS() = 0;
  virtual void PutRCS(int32_t value) = 0;
  virtual bool GetTiled() = 0;
  virtual int32_t GetFileSize() = 0;
  virtual double GetVertRes() = 0;
  virtual double GetHorizRes() = 0;
  virtual void OpenRaster(const std::string& fileName, int32_t a, int32_t b) = 0;
  virtual void CloseRaster(int32_t value) = 0;

  // The settings of a raster to be created, given before CreateRaster.
  virtual void PutColumns(int32_t value) = 0;
  virtual void PutRows(int32_t value) = 0;
  // 1 or 24.
  virtual void PutBitsPerPixel(int16_t value) = 0;
  virtual void PutRasterType(int16_t value) = 0;
  // 0 none, 1 PackBits, 2 CCITT Group 3, 3 CCITT Group 4, 4 LZW, 5 modified CCITT Group 3.
  virtual void PutCompression(int16_t value) = 0;
  // The colour of rows never written: 0 or 0xFFFFFF.
  virtual void PutBackground(int32_t value) = 0;
  // The georeference of a created raster, given after CreateRaster.
  virtual void PutOriginX(double value) = 0;
  virtual void PutOriginY(double value) = 0;
  virtual void PutExtentX(double value) = 0;
  virtual void PutExtentY(double value) = 0;
  // Creates the file (a is 2; flag 1 a work file, 0 a final file).
  virtual void CreateRaster(const std::string& fileName, int32_t a, int32_t flag) = 0;
  // Copies the rows of the source's part from (x, y) of columns x rows pixels.
  virtual void CopyFrom(IRaster* source, int32_t x, int32_t y, int32_t columns, int32_t rows) = 0;

  // True when the origin the server reports is the centre of its corner
  // pixel, so that the raster reaches half a pixel further; false when it is
  // the pixel's outer corner.
  virtual bool GetOriginAtPixelCentre() { return true; }
};

// The row interface of a raster server object: a row is 3 bytes a pixel
// (red, green, blue) for a 24-bit raster, or a bit a pixel, most significant
// first, 1 white, 0 black, padded to whole bytes. `done` tells the rows read
// or written.
class ITopRaster {
public:
  virtual ~ITopRaster() = default;
  virtual void ReadRows(int32_t row, int32_t count, uint8_t* buffer, int32_t& done) = 0;
  virtual void WriteRows(int32_t row, int32_t count, const uint8_t* buffer, int32_t& done) = 0;
};

// The row interface of the server object; nil when it has none.
inline ITopRaster* TopRasterOf(IRaster* raster) { return dynamic_cast<ITopRaster*>(raster); }

// Makes raster server objects and their view entries; the caller owns
// them. Registering the library's classes installs the file server; without
// a factory a raster fails to warm up (Error 1).
class TRasterServerFactory {
public:
  virtual ~TRasterServerFactory() = default;
  virtual IRaster* CreateRaster() = 0;
  virtual IViewEntry* CreateViewEntry() = 0;
};

// Not owned; nil removes it.
void SetRasterServerFactory(TRasterServerFactory* factory);
TRasterServerFactory* RasterServerFactory();

// A rectangle entity showing an image file.
class TGraphicFileElement : public TRectEntity {
  KUV_CLASS(TGraphicFileElement)
public:
  virtual std::string GetFileName();
  // The folder of FileName, ending in a backslash.
  virtual std::string GetPath();
  virtual void SetFileName(const std::string& value);
  // The value (with a backslash appended unless present) followed by the
  // file-name part of FileName, stored directly.
  virtual void SetPath(const std::string& value);

protected:
  std::string FFileName;
};

// A picture file.
class TBMPFileElement : public TGraphicFileElement {
  KUV_CLASS(TBMPFileElement)
};

// A raster file shown in the map. It is cold (no server object), warm
// (server object and view entry) or active (file open, extent set); it owns
// its server object and view entry. Activation does nothing while the
// option RASTER is off. Failures are reported through Error and ErrorText
// only, and Error sticks until a script writes 0 to it.
class TRaster : public TGraphicFileElement {
  KUV_CLASS(TRaster)
public:
  ~TRaster() override;

  void SetFileName(const std::string& value) override;

  bool GetActive() const { return FActive; }
  void SetActive(bool value);
  bool GetWarmUp() const { return FSrvRas != nullptr; }
  void SetWarmUp(bool value);
  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t value) { FColor = value; }
  int32_t GetRCS();
  void SetRCS(int32_t value);
  int32_t GetFileSize();
  int16_t GetRasTyp();
  int16_t GetCompres();
  bool GetTiled();
  int32_t GetPixelWidth();
  int32_t GetPixelHeight();
  double GetVertRes();
  double GetHorizRes();
  bool GetGeoRaster();
  int32_t GetHorizDPI() const { return FHorizDPI; }
  void SetHorizDPI(int32_t value);
  int32_t GetVertDPI() const { return FVertDPI; }
  void SetVertDPI(int32_t value);
  int32_t GetError() const { return FError; }
  void SetError(int32_t value) { FError = value; }
  std::string GetErrorText() const;
  bool GetInvert() const { return FInvert; }
  void SetInvert(bool value) { FInvert = value; }

  // The view entry while warm (owned), else nil.
  IViewEntry* GetViewEntry() const { return FViewEntry; }
  // The server object while warm (owned), else nil.
  IRaster* GetServer() const { return FSrvRas; }

private:
  void release();

  int32_t FColor = 0;
  IRaster* FSrvRas = nullptr;
  IViewEntry* FViewEntry = nullptr;
  int32_t FHorizDPI = 0;
  int32_t FVertDPI = 0;
  int32_t FError = 0;
  bool FActive = false;
  bool FInvert = false;
};

// A group of raster files: a folder and a file extension filter, with
// display settings that scripts keep.
class TRasterCollection : public TRectEntity {
  KUV_CLASS(TRasterCollection)
public:
  std::string GetDirectory() const { return FDirectory; }
  // Stored with a backslash appended unless it ends with one (empty stays empty).
  void SetDirectory(const std::string& value);
  std::string GetFilter() const { return FFilter; }
  void SetFilter(const std::string& value) { FFilter = value; }
  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t value) { FColor = value; }
  double GetMaxScale() const { return FMaxScale; }
  void SetMaxScale(double value) { FMaxScale = value; }
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool value) { FVisible = value; }
  std::string GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  bool GetInvert() const { return FInvert; }
  void SetInvert(bool value) { FInvert = value; }
  // Directory + "*." + Filter; set: the folder part becomes Directory, the
  // part of the file name after its first "." in upper case the Filter ("*"
  // without a dot).
  std::string GetDirectoryAndFilter() const;
  void SetDirectoryAndFilter(const std::string& value);

private:
  std::string FDirectory;
  std::string FFilter;
  int32_t FColor = 0;
  double FMaxScale = 0;
  bool FVisible = false;
  std::string FComment;
  bool FInvert = false;
};

// The raster collections, as its children.
class TRasterRepository : public TOwnerEntity {
  KUV_CLASS(TRasterRepository)
public:
  std::string GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  // ActualCollection := GetCollectionByDirectoryAndFilter(value).
  void SetFindDirectoryAndFilter(const std::string& value);
  // Reads nil once the collection is freed.
  TRasterCollection* GetActualCollection() const { return FActualCollection.Get(); }
  void SetActualCollection(TRasterCollection* value) { FActualCollection = value; }

  // The collection whose DirectoryAndFilter equals the text (any letter
  // case), ActualCollection first; it becomes ActualCollection. Nil when
  // none matches.
  TRasterCollection* GetCollectionByDirectoryAndFilter(const std::string& text);
  // The same for a folder (a backslash appended) and a filter given apart.
  TRasterCollection* GetCollectionByDirectoryAndFilter(const std::string& directory,
                                                       const std::string& filter);

private:
  template <class Match> TRasterCollection* find(Match match);

  std::string FComment;
  TElementRef<TRasterCollection> FActualCollection;
};

void RegisterRasterElementClasses();

} // namespace kuv
