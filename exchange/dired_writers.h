// The DireD block writers: coordinates, lines, areas, points and texts written into the files of a
// block. Each writer is the reader of its file that writes instead.
#pragma once

#include "exchange/dired_format.h"
#include "exchange/dired_readers.h"

#include <cstdint>
#include <string>

namespace kuv {

class TCoordinate;
class TDiredAreaElement;
class TDiredLineElement;
class TDiredPointElement;
class TDiredTextElement;
class TGeometry;
class TPolyElement;
class TWCS;

// Object record numbers the writers accept: the slots of the registers.
inline constexpr int32_t kDiredMaxRecordNumber = 500000;

// Creates the folder (with its parents) and writes an empty block into it:
// every file anew with its header record, and TN.TTX with its header line.
// Existing files are replaced whole. False (reported) when something could
// not be written.
bool CreateEmptyBlock(const std::string& blockDirectory);

namespace detail {
// The writers' file handling, shared by the writers of every reader class.
bool OpenWriterImage(const std::string& path, std::string& bytes, bool rewrite);
bool CommitWriterImage(const std::string& path, std::string& bytes);
void ReportWriter(const std::string& text);
// A geometry's rectangle in file values: the converted maximum corner as PH,
// the converted minimum as LD.
TObdelnik RectangleInFile(int coordinateSystem, TGeometry* geometry);
} // namespace detail

// What makes a reader a writer. The file is kept in memory (the reader's
// image) from the moment it is opened (empty with the rewrite flag, else
// as it is) and replaces the file whole when the writer is closed or freed,
// so a run that fails leaves the block as it was. A file that cannot be
// created is reported to the protocol ("Nelze vytvořit soubor " + path);
// the writer then has no file and writing does nothing. Discard drops what
// was written.
template <class Reader> class TDiredWriterOf : public Reader {
public:
  ~TDiredWriterOf() override {
    if (this->FHasFile) closeImage();
  }
  int16_t GetDruh() const { return FDruh; }
  void SetDruh(int16_t value) { FDruh = value; }
  bool OpenFile() override {
    this->FPosition = 0;
    this->FHasFile = detail::OpenWriterImage(this->FFileName, this->FBytes, FRewrite);
    return this->FHasFile;
  }
  // The file values of a model coordinate in the block's system.
  TSour GetDiredSour(double x, double y) {
    return DiredModelToFile(this->CoordinateSystem(), x, y);
  }
  virtual bool Close() { return this->FHasFile ? closeImage() : true; }
  virtual void Discard() {
    this->FHasFile = false;
    this->FBytes.clear();
  }

protected:
  // Writes one record at the current position (zero-filling a gap) and
  // moves past it.
  template <class R> void put(const R& record) {
    if (!this->FHasFile || this->FPosition < 0) return;
    const size_t at = static_cast<size_t>(this->FPosition) * R::Size;
    if (this->FBytes.size() < at + R::Size) this->FBytes.resize(at + R::Size, '\0');
    WriteRecord(record, reinterpret_cast<uint8_t*>(this->FBytes.data() + at));
    ++this->FPosition;
  }
  // Whether an object record number may be written; reports the others.
  bool recordNumberOK(int64_t number, const char* what) {
    if (number >= 1 && number <= kDiredMaxRecordNumber) return true;
    detail::ReportWriter(std::string(what) + " c." + std::to_string(number) + " nelze zapsat do " +
                         this->FFileName + ": číslo mimo rozsah 1.." +
                         std::to_string(kDiredMaxRecordNumber));
    return false;
  }
  TObdelnik rectangleOf(TGeometry* geometry) {
    return detail::RectangleInFile(this->CoordinateSystem(), geometry);
  }
  bool closeImage() {
    this->FHasFile = false;
    return detail::CommitWriterImage(this->FFileName, this->FBytes);
  }

  bool FRewrite = false;
  int16_t FDruh = 0;
};

// "TN.CRD": coordinates appended one after another.
class TDiredCoordWriter : public TDiredWriterOf<TDiredCoordReader> {
  KUV_CLASS(TDiredCoordWriter)
public:
  void CreateAll(const std::string& blockDirectory, TWCS* wcs, bool rewrite);
  void WriteCoord(TCoordinate* coord);
  void WriteCoordXY(double x, double y);
  // Appends the coordinate; position receives its index.
  void AddCoord(double x, double y, int32_t& position);
};

// "TN.LIN" with its coordinate writer (owned).
class TDiredLinWriter : public TDiredWriterOf<TDiredLinReader> {
  KUV_CLASS(TDiredLinWriter)
public:
  // Creates the folder and an empty block when the folder does not exist.
  void CreateAll(const std::string& blockDirectory, TWCS* wcs, bool rewrite);
  void CreateCoordReader() override;
  bool GetNoTopology() const { return FNoTopology; }
  void SetNoTopology(bool value) { FNoTopology = value; }
  TDiredCoordWriter* GetCoordWriter() const;

  // Appends the polyline's vertices to TN.CRD: firstC gets the first one's
  // index, lastC the last one's (the first one's for a single vertex).
  void WriteLinCoords(TPolyElement* line, int32_t& firstC, int32_t& lastC);
  // At the record of the feature's ID, with its own links and areas.
  void WriteLin2(TDiredLineElement* line);
  // The same with the given area numbers and no topology bit.
  void WriteLinCisla(TDiredLineElement* line, int32_t leftArea, int32_t rightArea);
  // At the record of the feature's Cislo, without links or with the given ones.
  void WriteLin(TDiredLineElement* line);
  void WriteLinSVazbami(TDiredLineElement* line, const TDrziSe& links);

  bool HasFile() const;
  // The coordinates go first: lines never point to vertices not written.
  bool Close() override;
  void Discard() override;

private:
  void fillRecord(TDiredLineElement* line, TPolyElement* poly, TLin& r);

  bool FNoTopology = false;
};

// The object writers of one file each; they create the folder when missing.
class TDiredObjectWriter : public TDiredWriterOf<TDireDObjectReader> {
  KUV_CLASS(TDiredObjectWriter)
public:
  void CreateAll(const std::string& blockDirectory, TWCS* wcs, bool rewrite);
};

// "TN.ARE".
class TDiredAreaWriter : public TDiredObjectWriter {
  KUV_CLASS(TDiredAreaWriter)
public:
  void SetRecordSize() override { FRecordSize = TPlocha::Size; }
  std::string GetFileName() override { return kDiredAreFile; }
  char GetObjectLetter() override { return 'P'; }
  // At the record of the feature's Cislo.
  void WriteArea(TDiredAreaElement* area, int32_t firstLineNumber);
};

// "TN.PNT".
class TDiredPointWriter : public TDiredObjectWriter {
  KUV_CLASS(TDiredPointWriter)
public:
  void SetRecordSize() override { FRecordSize = TBod::Size; }
  std::string GetFileName() override { return kDiredPntFile; }
  char GetObjectLetter() override { return 'B'; }
  // At the record of the feature's ID.
  void WritePoint(TDiredPointElement* point);
};

// "TN.TBX" and "TN.TTX", both written anew; texts go in call order.
class TDiredTextWriter : public TDiredWriterOf<TDiredTextReader> {
  KUV_CLASS(TDiredTextWriter)
public:
  ~TDiredTextWriter() override;
  // Creates the folder and an empty block when the folder does not exist.
  void CreateBlockWCS(const std::string& blockDirectory, TWCS* wcs) override;
  // Nil writes the header record and the line "NELPA 2002". A text's line
  // is its geometry's text (bytes of the text's code page) recoded into the
  // block's page ("?" without a geometry).
  void WriteText(TDiredTextElement* text);
  void SetTextCodePage(TCodePage cp) { FTextCodePage = cp; }

  bool HasFile() const { return FHasFile && FTtxOpen; }
  // Both files or neither: the lines belong to the records by position.
  bool Close() override;
  void Discard() override;

private:
  std::string FTtxPath;
  std::string FTtx;
  bool FTtxOpen = false;
  TCodePage FTextCodePage = TCodePage::cpWindows;
};

} // namespace kuv
