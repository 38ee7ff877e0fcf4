// A whole DireD block read into layers: INFO.TXT for the coordinate system and code page,
// then points, lines, areas with their enclaves, texts and line symbols; and the extent of
// a block for the folder index.
#pragma once

#include "exchange/dired_area_reader.h"
#include "exchange/dired_format.h"
#include "exchange/dired_readers.h"
#include "model/element_ref.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TDiredAreaReader;
class TGeometryElementCollection;
class TPathRectInfoElement;
class TRectEntity;
struct TDiredBlockInfo;

// Reads INFO.TXT of a block folder, anew at every question.
class TDireDBlokInfoReader : public TDiredManipulator {
  KUV_CLASS(TDireDBlokInfoReader)
public:
  virtual void CreateBlock(const std::string& aBlockDirectory);
  // The world's system 2 for "GAUSS-KRUGER", else system 1.
  TWCS* GetWCS() override;
  // The block rectangle in model coordinates; all 0 when unknown.
  void ReadRectangle(double& xmin, double& ymin, double& xmax, double& ymax);
  TCodePage GetCodePage();
  TDiredBlockInfo ReadInfo();
};

// Reads one block folder into layers. Each layer read creates and frees its
// record reader; the block reader keeps no file open between reads.
class TDireDBlokReader : public TDireDReader {
  KUV_CLASS(TDireDBlokReader)
public:
  ~TDireDBlokReader() override;
  virtual void CreateBlock(const std::string& aBlockDirectory);

  TCodePage GetCodePage() const { return FCodePage; }
  bool GetReadAreaAsBoundary() const { return FReadAreaAsBoundary; }
  void SetReadAreaAsBoundary(bool value) { FReadAreaAsBoundary = value; }
  void SetReadAreas(bool value) { FReadAreas = value; }

  TGeometryElementCollection* ReadPoints();
  TGeometryElementCollection* ReadLines();
  TGeometryElementCollection* ReadAreas();
  TGeometryElementCollection* ReadTexts();
  TGeometryElementCollection* ReadLineSymbols();
  // "BLOK: <block>" holding the areas, lines, points and texts.
  TRectEntity* ReadBlock();
  // Area n with its father (an enclave becomes a hole of its father), added
  // to the collection; a chain of fathers is followed without recursion and
  // a loop in it is reported.
  TElement* ReadAreaNo(TGeometryElementCollection* collection, int32_t n);

  bool ReadPointsExtInfo(TPathRectInfoElement* aPathEl);
  bool ReadLinesExtInfo(TPathRectInfoElement* aPathEl);
  bool ReadAreasExtInfo(TPathRectInfoElement* aPathEl);
  bool ReadTextsExtInfo(TPathRectInfoElement* aPathEl);
  bool ReadBlockExts(TPathRectInfoElement* aPathEl);

  // Features whose condition could not be evaluated during the last read.
  int LastConditionErrors() const { return FLastConditionErrors; }

private:
  // What one layer read makes and says when it fails.
  struct TLayerRead {
    const char* ClassName;
    const char* Type;
    std::string OpenError;
    std::string ReadError;
    bool SymbolsOnly = false;
  };
  // Creates the record reader, runs step(reader, collection, index) for each
  // record and reports failures; nil when the reader cannot be created.
  template <class R, class Step>
  TGeometryElementCollection* readLayer(const TLayerRead& what, Step step);
  // Grows the element by the rectangle of each record that counts.
  template <class R, class Record>
  bool readExtent(TPathRectInfoElement* aPathEl, bool& flag,
                  bool (*rectangle)(R&, const Record&, double (&)[4]));
  void prepare(TDireDReader* reader, bool symbolsOnly = false);
  TGeometryElementCollection* newCollection(const char* className, const char* type);
  bool insideRectLimit(TElement* feature);
  void finishRead(TDireDReader* reader);
  TElement* buildArea(int32_t n, const TPlocha& plo, TElement* father,
                      TGeometryElementCollection* collection);
  // ReadBlock: an area reader on the block whose walks round the areas are
  // worked out on a second thread while the lines are read, when the walks
  // need nothing but the files (no filter, condition or rectangle limit).
  void startAreaWalks();

  TDireDBlokInfoReader* FInfoReader = nullptr;
  TDiredAreaReader* FAreaReader = nullptr;
  // The reader startAreaWalks made, until ReadAreas takes it.
  TDiredAreaReader* FWalkingAreaReader = nullptr;
  TCodePage FCodePage = TCodePage::cpIBM;
  bool FReadAreaAsBoundary = false;
  bool FReadAreas = true;
  int FLastConditionErrors = 0;
  // The areas read during one ReadAreas by record number (nil for an area
  // refused), so that fathers are read once.
  struct TAreaRead {
    bool Read = false;
    TElementRef<TElement> Area;
  };
  std::vector<TAreaRead> FAreasRead;
  // During ReadAreas, the record numbers that some record names as its
  // father: only these areas are looked for again, so only they are kept
  // by reference. Empty outside ReadAreas (every area is kept then).
  std::vector<bool> FFathers;
  // The chain of fathers of ReadAreaNo (record numbers and their records,
  // each with the father it is read with), kept between calls.
  std::vector<int32_t> FChain;
  std::vector<TPlocha> FChainRecords;
  // While ReadBlock reads the lines before the areas: the lines that head
  // their slots in the register as read (by record index), handed to the
  // area reader with the register mark of the first one kept.
  bool FKeepFiledLines = false;
  std::vector<TDiredAreaReader::TFiledLine> FFiledLines;
  TRegisterMark FFiledLinesMark;
  void keepFiledLine(int32_t index, int32_t size, TElement* line);
  bool areaRead(int32_t n) const {
    return n >= 0 && static_cast<size_t>(n) < FAreasRead.size() && FAreasRead[n].Read;
  }
};

// The extent of the block or raster at the path of its input (a
// TPathRectInfoElement).
class TGetDiredPathExts : public TTool {
  KUV_CLASS(TGetDiredPathExts)
public:
  void DoIt() override;
};

// Operations for model scripts.
// A kind filter from the first entry of the list whose name begins with "!"
// (accept) or "-" (reject); nil without one or for an empty list.
TFiltrDruhuObjektu* CreateKindFilter(const std::string& aLayerType, TEntity* aProps);
void ReadBlockRectangle(const std::string& aBlockDirectory, double& xmin, double& ymin,
                        double& xmax, double& ymax);
bool BlockOverRegion(const std::string& aBlockDirectory, TRectEntity* aRegion);
// A raster of the file (made active), nil when the file does not exist.
TElement* OpenBlockRaster(const std::string& aFileName);

void RegisterDiredBlockReaderClasses();

} // namespace kuv
