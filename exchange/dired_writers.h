// The DireD block writers: coordinates, lines, areas, points and texts written into the files of a
// block.
#pragma once

#include "exchange/dired_format.h"
#include "model/tools.h"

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

// The image of one block file while it is written. The file is replaced
// whole when the writer is closed, so a run that fails leaves the block as
// it was. A writer whose file cannot be created reports it to the protocol
// ("Nelze vytvořit soubor " + path) and has no file; writing then does
// nothing.
class TDiredFileImage {
public:
  // Rewrite: start from an empty file; else from the file's present bytes.
  bool Open(const std::string& path, size_t recordSize, bool rewrite);
  bool IsOpen() const { return FOpen; }
  const std::string& Path() const { return FPath; }
  int64_t RecordCount() const { return static_cast<int64_t>(FBytes.size() / FRecordSize); }
  // The current position, in records.
  int64_t Position() const { return FPosition; }
  void SeekTo(int64_t index) { FPosition = index; }
  // Writes one record at the current position (zero-filling any gap) and
  // moves past it.
  template <class R> void Write(const R& record) {
    uint8_t data[R::Size];
    WriteRecord(record, data);
    put(data, R::Size);
  }
  // Replaces the file with the image; false (reported) when it cannot.
  bool Commit();
  // Forgets the image; the file stays as it was.
  void Discard();
  std::string& Bytes() { return FBytes; }

private:
  void put(const uint8_t* data, size_t size);

  std::string FPath;
  std::string FBytes;
  size_t FRecordSize = 1;
  int64_t FPosition = 0;
  bool FOpen = false;
};

// Object record numbers the writers accept: the slots of the registers.
inline constexpr int32_t kDiredMaxRecordNumber = 500000;

// The common part of the writers: the block folder, its coordinate system
// and the conversion of model coordinates into file values. Closing (or
// freeing) the writer replaces its files; Discard drops what was written.
class TDiredWriter : public TTool {
  KUV_CLASS(TDiredWriter)
public:
  ~TDiredWriter() override;
  const std::string& GetBlockName() const { return FBlockName; }
  int16_t GetDruh() const { return FDruh; }
  void SetDruh(int16_t value) { FDruh = value; }
  // The file values of a model coordinate in the block's system.
  TSour GetDiredSour(double x, double y) const;
  TSour GetDiredSour(TCoordinate* coord) const;
  // Whether the writer has its file(s).
  virtual bool HasFile() const;
  // Writes the files; false when one could not be written (reported).
  virtual bool Close();
  virtual void Discard();

protected:
  void setBlock(const std::string& blockDirectory, TWCS* wcs, bool rewrite);
  // The rectangle of a geometry: converted maximum corner to PH, minimum to LD.
  TObdelnik rectangleOf(TGeometry* geometry) const;
  // Whether a record number may be written; reports the others.
  bool recordNumberOK(int64_t number, const char* what);

  std::string FBlockName;
  int FCoordinateSystem = 1;
  bool FRewrite = false;
  int16_t FDruh = 0;
  TDiredFileImage FFile;
};

// Creates the folder (with its parents) and writes an empty block into it:
// every file anew with its header record, and TN.TTX with its header line.
// Existing files are replaced whole. False (reported) when something could
// not be written.
bool CreateEmptyBlock(const std::string& blockDirectory);

// "TN.CRD": coordinates appended one after another.
class TDiredCoordWriter : public TDiredWriter {
  KUV_CLASS(TDiredCoordWriter)
public:
  void CreateAll(const std::string& blockDirectory, TWCS* wcs, bool rewrite);
  void WriteCoord(TCoordinate* coord);
  void WriteCoordXY(double x, double y);
  // Appends the coordinate; position receives its index.
  void AddCoord(double x, double y, int32_t& position);
};

// "TN.LIN" with its coordinate writer (owned).
class TDiredLinWriter : public TDiredWriter {
  KUV_CLASS(TDiredLinWriter)
public:
  ~TDiredLinWriter() override;
  // Creates the folder and an empty block when the folder does not exist.
  void CreateAll(const std::string& blockDirectory, TWCS* wcs, bool rewrite);
  bool GetNoTopology() const { return FNoTopology; }
  void SetNoTopology(bool value) { FNoTopology = value; }
  TDiredCoordWriter* GetCoordWriter() const { return FCoords; }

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

  bool HasFile() const override;
  bool Close() override;
  void Discard() override;

private:
  void fillRecord(TDiredLineElement* line, TPolyElement* poly, TLin& r);

  bool FNoTopology = false;
  TDiredCoordWriter* FCoords = nullptr;
};

// The object writers of one file each; they create the folder when missing.
class TDiredObjectWriter : public TDiredWriter {
  KUV_CLASS(TDiredObjectWriter)
public:
  void CreateAll(const std::string& blockDirectory, TWCS* wcs, bool rewrite);

protected:
  virtual const char* fileName() const { return ""; }
  virtual size_t recordSize() const { return 1; }
};

// "TN.ARE".
class TDiredAreaWriter : public TDiredObjectWriter {
  KUV_CLASS(TDiredAreaWriter)
public:
  // At the record of the feature's Cislo.
  void WriteArea(TDiredAreaElement* area, int32_t firstLineNumber);

protected:
  const char* fileName() const override { return kDiredAreFile; }
  size_t recordSize() const override { return TPlocha::Size; }
};

// "TN.PNT".
class TDiredPointWriter : public TDiredObjectWriter {
  KUV_CLASS(TDiredPointWriter)
public:
  // At the record of the feature's ID.
  void WritePoint(TDiredPointElement* point);

protected:
  const char* fileName() const override { return kDiredPntFile; }
  size_t recordSize() const override { return TBod::Size; }
};

// "TN.TBX" and "TN.TTX", both written anew; texts go in call order.
class TDiredTextWriter : public TDiredWriter {
  KUV_CLASS(TDiredTextWriter)
public:
  // Creates the folder and an empty block when the folder does not exist.
  void CreateBlockWCS(const std::string& blockDirectory, TWCS* wcs);
  // Nil writes the header record and the line "NELPA 2002". A text's line
  // is its geometry's text (bytes of the text's code page) recoded into the
  // block's page ("?" without a geometry).
  void WriteText(TDiredTextElement* text);
  void SetTextCodePage(TCodePage cp) { FTextCodePage = cp; }

  bool HasFile() const override;
  bool Close() override;
  void Discard() override;

private:
  TDiredFileImage FTtx;
  TCodePage FTextCodePage = TCodePage::cpWindows;
};

} // namespace kuv
