// DireD areas rebuilt from the neighbour links of their boundary lines: plain polygons,
// line-linked areas and the holes that enclaves make in their fathers.
#pragma once

#include "exchange/dired_format.h"
#include "exchange/dired_readers.h"
#include "exchange/registers.h"

#include <cstdint>
#include <exception>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kuv {

class TAreaElement;
class TPolyLineAreaElement;
class TPolyLineElement;
struct TPlocha;

// Reads TN.ARE of a block; owns a line reader (with its coordinate reader)
// on the same block, freed with it. The walks round an area are bounded:
// 10,000 steps, and no more vertices than twice the coordinates of the
// block (a ring passes each line at most once each way); a walk that meets
// a line again on the same side without closing stops there, broken.
class TDiredAreaBoundaryReader : public TDireDObjectReader {
  KUV_CLASS(TDiredAreaBoundaryReader)
public:
  ~TDiredAreaBoundaryReader() override;
  void CreateBlockWCS(const std::string& blockDirectory, TWCS* wcs) override;
  // CreateBlockWCS whose files (TN.ARE, TN.LIN, TN.CRD) are read by the
  // walks' thread (see StartWalks) instead.
  void CreateBlockForWalks(const std::string& blockDirectory, TWCS* wcs);
  bool OpenFile() override;
  void SetRecordSize() override;
  std::string GetFileName() override;
  char GetObjectLetter() override { return 'P'; }
  TDiredLinReader* LinReader() const { return FLinReader; }

  // A line of the area's boundary with the side the area lies on. The
  // stored first line is taken when it borders the area; otherwise the
  // block's area-to-line table (built once per reader) answers.
  void FindFirstLine(const TPlocha& plo, TLin& lin, int32_t& linIndex, bool& levaStrana,
                     bool& found);
  TElement* ReadBoundary(const TPlocha& plo);
  struct TAreaWalk;
  // The area of the record with its boundary lines; a walk worked out for
  // the record beforehand (see StartWalks) is followed instead of walking.
  TElement* ReadLineArea(const TPlocha& plo, const TAreaWalk* walk = nullptr);
  TPolyLineAreaElement* ReadHole(const TPlocha& plo);
  bool IsAreaInvalid(int32_t n);
  // The record n of TN.ARE; false outside the file.
  bool ReadPlocha(int64_t n, TPlocha& plo);
  // Reads the record at the current position: nil for record 0, an invalid
  // area or one outside the rectangle limit; else the plain form.
  virtual TElement* ReadArea();

  // A line read with the lines of the block that headed its slot among the
  // register's lines then, and its geometry.
  struct TFiledLine {
    TGeometryElement* Feature = nullptr;
    TPolyLineElement* Geometry = nullptr;
  };
  // The lines read with the block's lines, by record index (no feature: not
  // read so), filed so while the register mark stays the one given. While it
  // does, the line-linked areas take them from here instead of asking the
  // register for each line of each ring.
  void TakeFiledLines(std::vector<TFiledLine> lines, TRegisterMark mark);

  // The walk round one area as worked out from the files alone: the ring's
  // lines (record index and side, in order) or where the walk failed, the
  // text it reports then, and whether the first line had to be looked for.
  struct TAreaWalk {
    enum TState : uint8_t { kNotWalked, kClosed, kBroken, kNoFirstLine };
    int32_t Cislo = 0; // the record's fields that the walk started from
    int32_t PrvniLinie = 0;
    uint32_t First = 0; // the steps in WalkSteps()
    uint32_t Count = 0;
    int32_t Text = -1; // in WalkTexts(); -1: none
    TState State = kNotWalked;
    bool Beep = false; // the stored first line did not border the area
  };
  // Starts walking round every area of TN.ARE on a second thread, which
  // reads only the reader's files (no model, register, protocol or
  // progress), and reads them first when they wait for it. Nothing else of
  // the reader may be used until FinishWalks.
  void StartWalks();
  // Waits for the walks; a failure of the second thread is thrown here.
  void FinishWalks();
  // The walk worked out for record n, when it was and the record is the
  // one it was worked out for; nil otherwise (then the area is walked as
  // it is read).
  const TAreaWalk* WalkOf(int32_t n, const TPlocha& plo) const;
  // A step: record index * 2 + 1 when the area lies on the line's left.
  const std::vector<uint32_t>& WalkSteps() const { return FWalkSteps; }
  const std::vector<std::string>& WalkTexts() const { return FWalkTexts; }
  // Walks round every area record now, on the calling thread.
  void WalkAll();
  // Before area n is read in the order of the records: asks the memory for
  // the lines (their geometries, or their features) that the walk of an
  // area a little further on meets, so that its ring does not wait for each
  // in turn. Reads nothing the read would not, changes nothing.
  void FetchWalksAhead(int32_t n);

protected:
  // The model coordinates of a file point by the block's system.
  void toModel(const TSour& s, double& x, double& y);
  TDiredLinReader* FLinReader = nullptr;

private:
  // The walk's fields of line record index; nil outside TN.LIN. The fields
  // of every line are decoded once per reader, on first use, into a flat
  // table that the walks follow.
  const TLinLinks* linksAt(int64_t index);
  // The next line of a walk round an area from line index with the area on
  // the given side: both are moved on; false when the link names no line or
  // a deleted one (then neither changes).
  bool nextOnWalk(int32_t& index, bool& levaStrana);
  // A walk comes to a line on the same side again only when it closes; met
  // so elsewhere, the walk goes round a loop that never leads back. A new
  // walk starts with the side it starts from passed; passedAgain marks the
  // side it comes to and tells whether this walk had passed it already.
  void startWalkMarks(int32_t index, bool levaStrana);
  bool passedAgain(int32_t index, bool levaStrana);
  // FindFirstLine without the record's reals.
  bool findFirst(const TPlocha& plo, int32_t& linIndex, bool& levaStrana);
  // findFirst without the beep: missed tells that the stored first line
  // did not border the area (the caller beeps).
  bool findFirstQuiet(const TPlocha& plo, int32_t& linIndex, bool& levaStrana, bool& missed);
  // The walk round the area from its first line, its steps appended to
  // FWalkSteps.
  TAreaWalk walk(const TPlocha& plo);
  // The texts of ReadLineArea's failures.
  std::string noFirstLineText(const TPlocha& plo) const;
  std::string brokenWalkText(const TPlocha& plo, int32_t cislo) const;
  std::string missingLineText(const TPlocha& plo, int32_t index) const;
  void createBlock(const std::string& blockDirectory, TWCS* wcs, bool filesWait);
  // Reads the files that wait for the walks' thread, as CreateBlockWCS
  // reads them.
  void openWaitingFiles();
  // The area of the record along the walk worked out for it (fetch: ask
  // the memory for its lines first).
  TElement* followWalk(const TPlocha& plo, const TAreaWalk& walk, bool fetch);
  // The feature of a ring read for the record; when the read failed (not
  // ok) or gave no line, the ring is freed and the failure reported.
  TElement* lineAreaFeature(const TPlocha& plo, TPolyLineAreaElement* ring, bool ok);
  // fetchAhead for the steps of a walk worked out.
  void fetchSteps(const uint32_t* steps, uint32_t count);
  void buildAreaLines();
  // Asks the memory at once for the features of the lines filed already that
  // a walk from line index with the area on the given side meets first, and
  // for their geometries: lines filed by the hundred thousand lie far apart,
  // and a ring waits for each in turn otherwise. Reads nothing the walk would
  // not, changes nothing.
  void fetchAhead(int32_t index, bool levaStrana);
  // The geometry of line record index as read with the block's lines, when
  // the line is known to be filed so still and the line reader answers a
  // filed line as it is; nil otherwise.
  TPolyLineElement* filedGeometry(int32_t index);
  // After lists changed since the lines were read: keeps of them only those
  // that the register still answers for their numbers, with the same
  // geometry (a few times per read; then none).
  void checkFiledLines();
  // Adds the geometry of line record index to the ring as the line reader
  // answers it (a line filed still is taken as read with the lines); false
  // when it gives no line.
  bool addLine(int32_t index, TPolyLineAreaElement* ring);
  // Per line record: the walk's fields, in one cache line.
  struct alignas(64) TWalkLine {
    TLinLinks Links;
  };
  std::vector<TWalkLine> FLinks;
  // Per line record and side: the walk that passed it last (FWalkMark the
  // walk under way).
  std::vector<uint32_t> FPassed;
  uint32_t FWalkMark = 0;
  // Per line record: the geometry of the line as read with the block's
  // lines (nil: none known), and its feature. The geometries lie close
  // together: the areas read them while the walks' table is done with.
  std::vector<TPolyLineElement*> FFiledGeometries;
  std::vector<TGeometryElement*> FFiledFeatures;
  TRegisterMark FFiledMark;
  int FFiledChecks = 0;
  bool FLinksBuilt = false;
  bool FAreaLinesBuilt = false;
  // Area number -> (line index, area on its left) of the first line found
  // bordering it.
  std::unordered_map<int32_t, std::pair<int32_t, bool>> FAreaLines;
  // The walks by area record (empty: none worked out), their steps and
  // texts; the second thread working them out and what it threw.
  std::vector<TAreaWalk> FWalks;
  size_t FFetchedTo = 0; // the last walk whose lines FetchWalksAhead fetched
  std::vector<uint32_t> FWalkSteps;
  std::vector<std::string> FWalkTexts;
  std::thread FWalker;
  bool FFilesWait = false;
  std::exception_ptr FWalkFailure;
};

class TDiredAreaReader : public TDiredAreaBoundaryReader {
  KUV_CLASS(TDiredAreaReader)
public:
  // The line-linked form, filtered and reported; failures go to the
  // protocol and give nil.
  TElement* ReadArea() override;
  virtual TElement* ReadAreaBoundary();
};

void RegisterDiredAreaReaderClasses();

} // namespace kuv
