// The shapefile import: the records of a ".shp" file read into shape features filed in the
// register of imported objects under the file's path and their record numbers.
#pragma once

#include "exchange/shape_format.h"
#include "model/element_ref.h"
#include "model/tools.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kuv {

class TAreaCollection;
class TBlockRegister;
class TCondition;
class TGeometryElementCollection;
class TPointCollection;
class TPolyLineCollection;
class TRectEntity;
class TShapeFileWindow;
struct TShapeRing;

// Reads a shapefile held whole in memory, record by record (the ".shx" is
// not read). Setting FileName loads the file; DoIt reads every supported
// record into Output, ReadAreas, ReadLines and ReadPoints one kind into a
// new layer the caller owns. A condition drops features; with the option
// SHP_AsDired each feature becomes the DireD feature of its kind.
//
// The data decide nothing beyond their own bytes: the header's file length
// and each record's length are checked against the data, counts against
// the record, part starts against the points. A record that does not fit
// ends the read; a part that points outside its record's points is dropped.
// Each such fault goes to the protocol naming the file, the record and the
// byte offset, and the run ends with one summary line.
class TShapeFileImport : public TTool {
  KUV_CLASS(TShapeFileImport)
public:
  TShapeFileImport();
  ~TShapeFileImport() override;

  const std::string& GetFileName() const { return FFileName; }
  // Loads the whole file and its header. A missing or unreadable file, or
  // one shorter than its header, raises ENelpa naming the file.
  void SetFileName(const std::string& value);
  const std::string& GetSType() const { return FSType; }
  void SetSType(const std::string& value) { FSType = value; }
  int32_t GetiType() const { return FiType; }
  void SetiType(int32_t value) { FiType = value; }
  const std::string& GetCondition() const { return FCondition; }
  void SetCondition(const std::string& value) { FCondition = value; }
  // The header's file length in bytes; 0 before a file is loaded.
  int32_t GetFileLength() const;
  // The block register of the file, made on first use.
  TBlockRegister* GetRegister();

  void DoIt() override;
  TAreaCollection* ReadAreas();
  TPolyLineCollection* ReadLines();
  TPointCollection* ReadPoints();
  std::string NumberToPropertyName(int32_t number) override;

  // Reading record by record, as the loops above do. SkipNextRec moves to
  // the next record (the first after the file is loaded) and answers
  // whether a whole record stands there (a record that does not fit the
  // data is reported and ends the reading). ReadArea, ReadLine and
  // ReadPoint read that record's content as their kind into a feature with
  // the record number and shape type given (RecHeader holds the record's
  // own); nil without a record, for content that does not fit, or when the
  // condition rejects the feature or does not compile (said once).
  bool SkipNextRec();
  TElement* ReadArea(int32_t aRecNo, int32_t aShapeType);
  TElement* ReadLine(int32_t aRecNo, int32_t aShapeType);
  TElement* ReadPoint(int32_t aRecNo, int32_t aShapeType);
  const TShpFileRecHeader& RecHeader() const { return FRecHeader; }

  // The problems the last read reported (records and parts passed over).
  int32_t LastErrors() const { return FErrors; }

private:
  enum TKind : uint8_t { kindAll, kindAreas, kindLines, kindPoints };
  // The record loop; each feature made goes to add.
  template <class Add> void readRecords(TKind kind, Add add);
  bool prepareCondition();
  void report(const std::string& text);
  // The end of the data: the header's file length or the file's, the less.
  int64_t dataEnd() const;
  // Compiles a changed condition for reading by hand; false when it does not compile.
  bool handConditionReady();
  // Read a record's content into a feature with that number and type.
  TElement* readArea(const unsigned char* content, int64_t size, int32_t recNo, int32_t shapeType);
  TElement* readLine(const unsigned char* content, int64_t size, int32_t recNo, int32_t shapeType);
  TElement* readPoint(const unsigned char* content, int64_t size, int32_t recNo, int32_t shapeType);
  // The parts of a polyline or polygon record checked against the record;
  // false (reported) when the counts do not fit it.
  bool readParts(const unsigned char* content, int64_t size, int64_t& numPoints,
                 const unsigned char*& points);
  // The feature when the condition accepts it (filed first), else nil (freed).
  TElement* finish(TElement* feature);
  std::string where() const;

  std::string FFileName;
  std::string FSType;
  int32_t FiType = 0;
  std::string FCondition;
  // The open file, read through one reused buffer record by record.
  std::unique_ptr<TShapeFileWindow> FFile;
  bool FLoaded = false;
  TShpFileHeader FHeader;
  TShpFileRecHeader FRecHeader;
  int64_t FPosition = 0;
  int64_t FRecordStart = 0;
  int64_t FRecordIndex = 0;
  // The record SkipNextRec stands on: its content and where the next begins.
  bool FHasRecord = false;
  const unsigned char* FContent = nullptr;
  int64_t FContentSize = 0;
  int64_t FRecordEnd = 0;
  // The condition text compiled last, for reading by hand.
  bool FConditionPrepared = false;
  std::string FPreparedCondition;
  // The wait cursor was turned on by a read; freeing the tool turns it off.
  bool FWaitCursor = false;
  TElementRef<TBlockRegister> FRegister;
  TCondition* FConditionTree = nullptr; // owned, compiled once a run
  int32_t FErrors = 0;
  int32_t FConditionErrors = 0;
  // The valid parts of the record being read: start and end (exclusive).
  std::vector<std::pair<int32_t, int32_t>> FParts;
  // The rings of the polygon record being read.
  std::vector<TShapeRing> FRings;
};

void RegisterShapeImportClasses();

} // namespace kuv
