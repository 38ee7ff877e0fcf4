// The record readers of a DireD block: coordinates, lines, line symbols, points and texts
// turned into DireD features, with the import limits (rectangle, size, kind filter, condition).
#pragma once

#include "exchange/dired_format.h"
#include "geometry/rect_entity.h"
#include "model/element_ref.h"
#include "model/tools.h"
#include "platform/code_pages.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

class TBlockRegister;

class TCondition;
class TCoordinate;
class TDireDElement;
class TDiredLineElement;
class TGeometryElement;
class TIntegerListElement;
class TPolyLineElement;
class TRectEntity;
class TRectangle;
class TWCS;
struct TLin;
struct TLinLinks;
struct TObdelnik;
struct TSour;

// The kind filter: per object letter ("B", "L", "P", "T") a list of kinds to
// accept, or to reject with Exclude. The lists are owned children.
class TFiltrDruhuObjektu : public TOwnerElement {
  KUV_CLASS(TFiltrDruhuObjektu)
public:
  ~TFiltrDruhuObjektu() override;
  bool GetExclude() const { return FExclude; }
  void SetExclude(bool value) { FExclude = value; }
  const std::string& GetPropName() const { return FPropName; }
  void SetPropName(const std::string& value) { FPropName = value; }

  // Installs the list (owned from now on) for the letter, freeing the one it
  // replaces; other letters and a nil list do nothing (the list is then
  // the caller's).
  void SetFiltr(char objekt, TIntegerListElement* druhy);
  void SetFiltrByArray(char objekt, const std::vector<int32_t>& druhy);
  TIntegerListElement* GetFiltr(char objekt) const;
  void AddFilter(char, int32_t) {}
  // Whether the feature's kind (its property PropName) passes.
  bool OKDruh(char objekt, TElement* topObjekt);

private:
  static int slotOf(char objekt);
  bool FExclude = false;
  std::string FPropName;
  TIntegerListElement* FLists[4] = {};
};

// The import settings shared by every reader and writer of a block.
class TDiredManipulator : public TTool {
  KUV_CLASS(TDiredManipulator)
public:
  ~TDiredManipulator() override;

  virtual TWCS* GetWCS();
  virtual void SetWCS(TWCS* value);
  // The block's coordinate system number (1 without a system).
  int CoordinateSystem();

  double GetMinSize() const { return FMinSize; }
  void SetMinSize(double value) { FMinSize = value; }
  const std::string& GetCondition() const { return FCondition; }
  void SetCondition(const std::string& value);
  const std::string& GetBlockName() const { return FBlockName; }
  void SetBlockName(const std::string& value) { FBlockName = value; }
  TRectEntity* GetRectLimits() const { return FRectLimits; }
  void SetRectLimits(TRectEntity* value);
  TFiltrDruhuObjektu* GetFiltrDruhu() const { return FFiltrDruhu; }
  // Whether OKFiltr or OKCondition may refuse anything.
  bool Filters() const { return FFiltrDruhu || !FCondition.empty(); }
  void SetFiltrDruhu(TFiltrDruhuObjektu* value);
  // Posts the text as message 8 from the main tool to the main tool and
  // delivers pending messages once.
  void SetProtocol(const std::string& text);

  // Whether the rectangle of file values (max corner Ymin, Xmin; min corner
  // Ymax, Xmax) overlaps the rectangle limit; true without one.
  bool OKRectLimits(double ymin, double xmin, double ymax, double xmax);
  bool OKRectLimits(const TObdelnik& r);
  // A new sorted rectangle of the record's rectangle in model coordinates.
  TRectangle* GetRect(const TObdelnik& r);
  // Sets the reader's properties named by the entries beginning with "@".
  void SetProps(TEntity* props);
  bool OKFiltr(char letter, TElement* feature);
  // Whether the feature satisfies Condition. The condition is compiled once
  // (on first use after it was set): a text that does not compile raises
  // ENelpa "Condition processing Error" CR LF and the text, so the read
  // fails once instead of passing everything. A failure while evaluating
  // lets the feature pass and is counted (ConditionErrors).
  bool OKCondition(TElement* feature);
  int ConditionErrors() const { return FConditionErrors; }
  // Compiles the condition now; false (and the one protocol message) when it
  // does not compile.
  bool PrepareCondition();

protected:
  void ForgetChild(TElement* child) override;
  TElementRef<TWCS> FWCS;
  double FMinSize = 0;
  std::string FCondition;
  std::string FBlockName;
  TRectEntity* FRectLimits = nullptr;
  TFiltrDruhuObjektu* FFiltrDruhu = nullptr;
  TCondition* FConditionTree = nullptr;
  bool FConditionCompiled = false;
  int FConditionErrors = 0;
};

// A reader bound to one file of a block, read whole into memory; records are
// read at the current position, which advances by one record per read.
class TDireDReader : public TDiredManipulator {
  KUV_CLASS(TDireDReader)
public:
  // The block register of this block (not owned; nil reads no register).
  virtual TRectEntity* GetRegister();
  void SetRegister(TRectEntity* value) { FRegister = value; }
  bool GetUseMemory() const { return FUseMemory; }
  void SetUseMemory(bool value) { FUseMemory = value; }
  int16_t GetBarva() const { return FBarva; }
  void SetBarva(int16_t value) {
    FBarva = value;
    FForcedBarva = true;
  }
  int16_t GetZnacka() const { return FZnacka; }
  void SetZnacka(int16_t value) {
    FZnacka = value;
    FForcedZnacka = true;
  }
  bool ForcedBarva() const { return FForcedBarva; }
  bool ForcedZnacka() const { return FForcedZnacka; }
  // Called with each new feature that passed every test.
  std::function<void(TElement*)> OnNewObject;

  // Whole records in the file; 0 without a file.
  virtual int32_t GetSize();
  // Reads the file at FFileName; false when it does not exist.
  virtual bool OpenFile();
  bool HasFile() const { return FHasFile; }
  virtual char GetObjectLetter() { return ' '; }
  virtual void SeekTo(int64_t index);
  int64_t Position() const { return FPosition; }
  // The record at the current position (nil past the end), then the
  // position advances; progress every modulo records.
  const uint8_t* ReadIt();
  void StartGauge();
  void EndGauge();
  const std::string& FilePath() const { return FFileName; }
  // The record bytes at index (nil outside the file).
  const uint8_t* RecordAt(int64_t index) const;
  // The feature filed under letter and number as the register's last
  // lookups left it known; nil when it is not known so or there is no
  // register yet. Makes, asks and changes nothing: for fetching ahead.
  TGeometryElement* KnownObject(char letter, int32_t number);

protected:
  // The feature filed under letter and number in the register, or nil.
  TElement* registeredObject(char letter, int32_t number);
  // Files the feature in the register: the letter under which it heads its
  // slot now, 0 when it does not (not filed, or filed after another).
  char registerObject(TElement* feature);
  // As registerObject, in the block register reg (GetRegister's, found by
  // the caller; nil: none).
  char registerObject(TBlockRegister* reg, TElement* feature);

  TElementRef<TRectEntity> FRegister;
  bool FUseMemory = false;
  int16_t FBarva = 0;
  int16_t FZnacka = 0;
  bool FForcedBarva = false;
  bool FForcedZnacka = false;
  std::string FFileName;
  std::string FBytes;
  bool FHasFile = false;
  size_t FRecordSize = 0;
  int64_t FPosition = 0;
  int32_t FProgressModulo = 50;
};

// A reader of one kind of record: created on a block folder and system.
class TDireDObjectReader : public TDireDReader {
  KUV_CLASS(TDireDObjectReader)
public:
  // Binds the reader to its file in the block folder and reads it when it
  // exists (a failure leaves the reader without a file).
  virtual void CreateBlockWCS(const std::string& blockDirectory, TWCS* wcs);
  virtual void NewObject(TElement* feature);
  virtual void SetRecordSize() {}
  virtual std::string GetFileName() { return std::string(); }
  // A line of the text file of the block beside the reader's file.
  static std::string JoinBlockPath(const std::string& block, const char* file);
};

class TDiredCoordReader : public TDireDObjectReader {
  KUV_CLASS(TDiredCoordReader)
public:
  void SetRecordSize() override;
  std::string GetFileName() override;
  // A new model coordinate from the record at the current position; nil
  // past the end of the file.
  TCoordinate* ReadCoord();
  // The model coordinate of record index without creating an element.
  bool CoordAt(int64_t index, double& x, double& y);
};

class TDiredLinReader : public TDireDObjectReader {
  KUV_CLASS(TDiredLinReader)
public:
  ~TDiredLinReader() override;
  void CreateBlockWCS(const std::string& blockDirectory, TWCS* wcs) override;
  void SetRecordSize() override;
  std::string GetFileName() override;
  char GetObjectLetter() override { return 'L'; }
  virtual void CreateCoordReader();
  TDiredCoordReader* CoordReader() const { return FCoordReader; }

  // The line of the record at the current position (the position moves past
  // it); filed (when given) tells whether the line heads its slot among the
  // register's lines, found there or filed now: its slot holds it, and a
  // lookup of its number answers it.
  TElement* ReadLin(bool* filed = nullptr);
  // ReadLin of the record at index. A caller that holds the record's links
  // decoded already passes them as head.
  TElement* ReadLinAt(int64_t index, const TLinLinks* head = nullptr, bool* filed = nullptr);
  // For a ring: the geometry alone of the line of the record at index when
  // the feature ReadLinAt would make of it could be filed nowhere and seen by
  // nobody (its number lies outside the register's, no filter, condition or
  // new-object handler), so that the ring would keep its geometry and the
  // feature be freed. True with that geometry (nil: ReadLinAt gives no
  // line); false when ReadLinAt is to be asked instead.
  bool ReadUnfiledGeometryAt(int64_t index, const TLinLinks* head, TPolyLineElement*& line);
  // Whether a line found in the register is answered as it is filed: no
  // rectangle limit to check it against, no colour or symbol forced on it.
  bool TakesFiledAsIs() const { return !FRectLimits && !FForcedBarva && !FForcedZnacka; }
  TElement* ReadLineSymbol();
  // The raw record at the index; false outside the file.
  bool ReadDiredLin(int64_t position, TLin& lin);
  // The next line of a walk round an area (area on the right / on the left
  // of the walk); false when the link is no line or the line is deleted.
  bool OKVratDalsiLiniiVpravo(TLin& linie, bool levaStrana, TLin& dalsiLinie,
                              bool& dalsiLevaStrana);
  bool OKVratDalsiLiniiVlevo(TLin& linie, bool levaStrana, TLin& dalsiLinie, bool& dalsiLevaStrana);

protected:
  // Owned; a writer puts its coordinate writer here.
  TDiredCoordReader* FCoordReader = nullptr;

private:
  TElement* makeLin(int64_t index, const uint8_t* record, const TLinLinks* head = nullptr,
                    bool* filed = nullptr);
  // A deleted line, an arc or a circle, or one outside the rectangle limit.
  bool leftOut(const uint8_t* record, const TLinLinks& head);
  // The line's geometry from its record (decoded into lin); nil for a line
  // of fewer than two vertices or pointing outside TN.CRD (reported).
  TPolyLineElement* makeGeometry(int64_t index, const uint8_t* record, TLin& lin);
  bool nextLine(int32_t koho, bool zaruku, TLin& dalsiLinie, bool& dalsiLevaStrana);
  // The record makeLin decodes a new line into: every field is written
  // anew for each line, so the record is not cleared a line at a time.
  TLin FLin;
};

class TDiredPointReader : public TDireDObjectReader {
  KUV_CLASS(TDiredPointReader)
public:
  void SetRecordSize() override;
  std::string GetFileName() override;
  char GetObjectLetter() override { return 'B'; }
  TElement* ReadPoint();
};

// Reads TN.TBX with the lines of TN.TTX; a missing TN.TTX beside an existing
// TN.TBX raises EInOutError out of CreateBlockWCS.
class TDiredTextReader : public TDireDObjectReader {
  KUV_CLASS(TDiredTextReader)
public:
  void CreateBlockWCS(const std::string& blockDirectory, TWCS* wcs) override;
  void SetRecordSize() override;
  std::string GetFileName() override;
  char GetObjectLetter() override { return 'T'; }
  void OpenTTX();
  // The text of record aIndex (the caller passes the index; it becomes -1
  // when the record's number differs from it).
  TElement* ReadText(int64_t& aIndex);
  TCodePage CodePage = TCodePage::cpIBM;

private:
  std::vector<std::string> FLines;
};

void RegisterDiredReaderClasses();

} // namespace kuv
