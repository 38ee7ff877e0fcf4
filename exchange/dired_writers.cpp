// The DireD block writers.
#include "exchange/dired_writers.h"

#include "exchange/dired_elements.h"
#include "geometry/coordinate_systems.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/code_pages.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/paths.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace kuv {

namespace {

void reportWriterFile(const std::string& text) {
  TElement sender;
  sender.PostTextMsg(tm_AddToProtocol, text, nullptr);
}

std::string writerBlockFile(const std::string& block, const char* file) {
  std::string path = block;
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  return path + file;
}

// Creates the folder with its parents; false when it is not there afterwards.
bool makeBlockFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

} // namespace

// --- TDiredFileImage -----------------------------------------------------------------------------

bool TDiredFileImage::Open(const std::string& path, size_t recordSize, bool rewrite) {
  FPath = path;
  FRecordSize = recordSize ? recordSize : 1;
  FBytes.clear();
  FPosition = 0;
  FOpen = false;
  const std::string file = ResolvePath(path);
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  std::error_code ec;
  const bool folderOK = folder.empty() ? true : std::filesystem::is_directory(folder, ec);
  bool readable = true;
  if (folderOK && !rewrite) {
    try {
      ReadWholeFile(file, FBytes);
    } catch (const ENelpa&) {
      readable = false;
    }
  }
  if (!folderOK || !readable || ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) {
    FBytes.clear();
    reportWriterFile("Nelze vytvořit soubor " + path);
    return false;
  }
  FOpen = true;
  return true;
}

void TDiredFileImage::put(const uint8_t* data, size_t size) {
  if (!FOpen || FPosition < 0) return;
  const size_t at = static_cast<size_t>(FPosition) * FRecordSize;
  if (FBytes.size() < at + size) FBytes.resize(at + size, '\0');
  std::memcpy(FBytes.data() + at, data, size);
  ++FPosition;
}

bool TDiredFileImage::Commit() {
  if (!FOpen) return false;
  FOpen = false;
  try {
    WriteWholeFile(ResolvePath(FPath), FBytes);
  } catch (const ENelpa&) {
    reportWriterFile("Nelze vytvořit soubor " + FPath);
    FBytes.clear();
    return false;
  }
  FBytes.clear();
  return true;
}

void TDiredFileImage::Discard() {
  FOpen = false;
  FBytes.clear();
}

// --- TDiredWriter --------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredWriter, TTool, "DiredWriters") {
  using T = TDiredWriter;
  b.Integer<&T::GetDruh, &T::SetDruh>("Druh", TOrdType::otSWord);
}

TDiredWriter::~TDiredWriter() {
  // Freed without Close: what was written so far still goes to the file.
  if (FFile.IsOpen()) FFile.Commit();
}

void TDiredWriter::setBlock(const std::string& blockDirectory, TWCS* wcs, bool rewrite) {
  FBlockName = blockDirectory;
  FCoordinateSystem = wcs && wcs->GetID() == 2 ? 2 : 1;
  FRewrite = rewrite;
}

TSour TDiredWriter::GetDiredSour(double x, double y) const {
  return DiredModelToFile(FCoordinateSystem, x, y);
}

TSour TDiredWriter::GetDiredSour(TCoordinate* coord) const {
  return coord ? GetDiredSour(coord->GetX(), coord->GetY()) : TSour{};
}

bool TDiredWriter::HasFile() const { return FFile.IsOpen(); }

bool TDiredWriter::Close() { return FFile.IsOpen() ? FFile.Commit() : true; }

void TDiredWriter::Discard() { FFile.Discard(); }

TObdelnik TDiredWriter::rectangleOf(TGeometry* geometry) const {
  TObdelnik r;
  if (!geometry) return r;
  double minX, minY, maxX, maxY;
  geometry->GetExtent(minX, minY, maxX, maxY);
  r.PH = GetDiredSour(maxX, maxY);
  r.LD = GetDiredSour(minX, minY);
  return r;
}

bool TDiredWriter::recordNumberOK(int64_t number, const char* what) {
  if (number >= 1 && number <= kDiredMaxRecordNumber) return true;
  reportWriterFile(std::string(what) + " c." + std::to_string(number) + " nelze zapsat do " +
                   FFile.Path() + ": číslo mimo rozsah 1.." +
                   std::to_string(kDiredMaxRecordNumber));
  return false;
}

bool CreateEmptyBlock(const std::string& blockDirectory) {
  if (!makeBlockFolder(ResolvePath(blockDirectory))) {
    reportWriterFile("Nelze vytvořit soubor " + writerBlockFile(blockDirectory, kDiredCrdFile));
    return false;
  }
  bool ok = true;
  auto put = [&](const char* name, const std::string& bytes) {
    const std::string path = writerBlockFile(blockDirectory, name);
    try {
      WriteWholeFile(ResolvePath(path), bytes);
    } catch (const ENelpa&) {
      reportWriterFile("Nelze vytvořit soubor " + path);
      ok = false;
    }
  };
  std::string bytes;
  AppendRecord(bytes, TSour{});
  put(kDiredCrdFile, bytes);
  TLin lin;
  lin.Atributy = lnZrusenaL;
  bytes.clear();
  AppendRecord(bytes, lin);
  put(kDiredLinFile, bytes);
  TPlocha area;
  area.Atributy = plZrusenaP;
  bytes.clear();
  AppendRecord(bytes, area);
  put(kDiredAreFile, bytes);
  TBod point;
  point.Atributy = 1;
  bytes.clear();
  AppendRecord(bytes, point);
  put(kDiredPntFile, bytes);
  TTxt text;
  text.TextAtrib = kTextZrusenT;
  bytes.clear();
  AppendRecord(bytes, text);
  put(kDiredTbxFile, bytes);
  put(kDiredTtxFile, EncodeAnsiText(kDiredTtxBlockHeader + blockDirectory) + "\r\n");
  return ok;
}

// --- TDiredCoordWriter ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredCoordWriter, TDiredWriter, "DiredWriters") {}

void TDiredCoordWriter::CreateAll(const std::string& blockDirectory, TWCS* wcs, bool rewrite) {
  setBlock(blockDirectory, wcs, rewrite);
  FFile.Open(writerBlockFile(blockDirectory, kDiredCrdFile), TSour::Size, rewrite);
}

void TDiredCoordWriter::WriteCoordXY(double x, double y) { FFile.Write(GetDiredSour(x, y)); }

void TDiredCoordWriter::WriteCoord(TCoordinate* coord) {
  if (coord) WriteCoordXY(coord->GetX(), coord->GetY());
}

void TDiredCoordWriter::AddCoord(double x, double y, int32_t& position) {
  position = static_cast<int32_t>(FFile.RecordCount());
  FFile.SeekTo(position);
  WriteCoordXY(x, y);
}

// --- TDiredLinWriter -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredLinWriter, TDiredWriter, "DiredWriters") {
  using T = TDiredLinWriter;
  b.Boolean<&T::GetNoTopology, &T::SetNoTopology>("NoTopology");
}

TDiredLinWriter::~TDiredLinWriter() { delete FCoords; }

void TDiredLinWriter::CreateAll(const std::string& blockDirectory, TWCS* wcs, bool rewrite) {
  setBlock(blockDirectory, wcs, rewrite);
  std::error_code ec;
  if (!std::filesystem::is_directory(ResolvePath(blockDirectory), ec))
    CreateEmptyBlock(blockDirectory);
  FFile.Open(writerBlockFile(blockDirectory, kDiredLinFile), TLin::Size, rewrite);
  delete FCoords;
  FCoords = new TDiredCoordWriter;
  FCoords->CreateAll(blockDirectory, wcs, rewrite);
}

bool TDiredLinWriter::HasFile() const { return FFile.IsOpen() && FCoords && FCoords->HasFile(); }

bool TDiredLinWriter::Close() {
  // The coordinates go first: lines never point to vertices not written.
  const bool coords = FCoords ? FCoords->Close() : true;
  if (!coords) {
    FFile.Discard();
    return false;
  }
  return TDiredWriter::Close();
}

void TDiredLinWriter::Discard() {
  if (FCoords) FCoords->Discard();
  TDiredWriter::Discard();
}

void TDiredLinWriter::WriteLinCoords(TPolyElement* line, int32_t& firstC, int32_t& lastC) {
  if (!line || !FCoords) return;
  const int count = line->GetCoordsCount();
  for (int i = 0; i < count; ++i) {
    int32_t position = 0;
    FCoords->AddCoord(line->GetX(i), line->GetY(i), position);
    if (i == 0) firstC = position;
    lastC = position;
  }
}

void TDiredLinWriter::fillRecord(TDiredLineElement* line, TPolyElement* poly, TLin& r) {
  r.Druh = line->FDruh;
  r.Barva = line->FBarva;
  r.Znacka = line->FZnacka;
  r.Presnost = line->FPresnost;
  r.Vybrana = line->FVyber;
  r.Symbol = line->FSymbol;
  r.LevaPlocha = line->FLeftArea;
  r.PravaPlocha = line->FRightArea;
  r.Delka = poly->GetLength();
  r.PolohaSymbolu.Sour = GetDiredSour(poly->GetX(), poly->GetY());
  r.PolohaSymbolu.UhelKolmice = poly->GetAngle();
  WriteLinCoords(poly, r.PrvniSour, r.PosledniSour);
}

void TDiredLinWriter::WriteLin2(TDiredLineElement* line) {
  auto* poly = line ? As<TPolyElement>(line->GetGeometry()) : nullptr;
  if (!poly || !HasFile() || !recordNumberOK(line->GetID(), "Linie")) return;
  TLin r;
  r.Cislo = line->GetID();
  r.OpsanyObdelnik = rectangleOf(poly);
  fillRecord(line, poly, r);
  if (FDruh > 0) r.Druh = FDruh;
  r.DrziSe = line->DrziSe;
  r.Atributy = FNoTopology ? lnNetopologicka : 0;
  FFile.SeekTo(r.Cislo);
  FFile.Write(r);
}

void TDiredLinWriter::WriteLinCisla(TDiredLineElement* line, int32_t leftArea, int32_t rightArea) {
  auto* poly = line ? As<TPolyElement>(line->GetGeometry()) : nullptr;
  if (!poly || !HasFile() || !recordNumberOK(line->GetID(), "Linie")) return;
  TLin r;
  r.Cislo = line->GetID();
  r.OpsanyObdelnik = rectangleOf(poly);
  fillRecord(line, poly, r);
  if (FDruh > 0) r.Druh = FDruh;
  r.DrziSe = line->DrziSe;
  r.LevaPlocha = leftArea;
  r.PravaPlocha = rightArea;
  r.Atributy = 0;
  FFile.SeekTo(r.Cislo);
  FFile.Write(r);
}

void TDiredLinWriter::WriteLinSVazbami(TDiredLineElement* line, const TDrziSe& links) {
  auto* poly = line ? As<TPolyLineElement>(line->GetGeometry()) : nullptr;
  if (!poly || !HasFile() || !recordNumberOK(line->FCislo, "Linie")) return;
  TLin r;
  r.Cislo = line->FCislo;
  fillRecord(line, poly, r);
  r.DrziSe = links;
  r.Atributy = 0;
  FFile.SeekTo(r.Cislo);
  FFile.Write(r);
}

void TDiredLinWriter::WriteLin(TDiredLineElement* line) {
  TDrziSe none;
  for (TKohoZaco* link :
       {&none.Levou.Rukou, &none.Levou.Nohou, &none.Pravou.Rukou, &none.Pravou.Nohou}) {
    link->Koho = -1;
    link->Zaruku = false;
  }
  WriteLinSVazbami(line, none);
}

// --- object writers ------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredObjectWriter, TDiredWriter, "DiredWriters") {}

void TDiredObjectWriter::CreateAll(const std::string& blockDirectory, TWCS* wcs, bool rewrite) {
  setBlock(blockDirectory, wcs, rewrite);
  makeBlockFolder(ResolvePath(blockDirectory));
  FFile.Open(writerBlockFile(blockDirectory, fileName()), recordSize(), rewrite);
}

KUV_IMPLEMENT_CLASS(TDiredAreaWriter, TDiredObjectWriter, "DiredWriters") {}

void TDiredAreaWriter::WriteArea(TDiredAreaElement* area, int32_t firstLineNumber) {
  TGeometry* geometry = area ? area->GetGeometry() : nullptr;
  if (!geometry || !HasFile() || !recordNumberOK(area->FCislo, "Plocha")) return;
  TPlocha r;
  r.OpsanyObdelnik = rectangleOf(geometry);
  r.Cislo = area->FCislo;
  r.Druh = area->FDruh;
  r.Barva = area->FBarva;
  r.Znacka = area->FZnacka;
  r.CisloOtce = area->FPaterNo;
  r.MaEnklavu = area->FHasChildren;
  r.Vybrana = area->FVyber;
  r.PrvniLinie = firstLineNumber;
  r.Atributy = 0;
  if (auto* polygon = As<TAreaElement>(geometry)) r.Vymera = polygon->GetWholeArea();
  r.Sour = GetDiredSour(geometry->GetX(), geometry->GetY());
  FFile.SeekTo(r.Cislo);
  FFile.Write(r);
}

KUV_IMPLEMENT_CLASS(TDiredPointWriter, TDiredObjectWriter, "DiredWriters") {}

void TDiredPointWriter::WritePoint(TDiredPointElement* point) {
  TGeometry* geometry = point ? point->GetGeometry() : nullptr;
  if (!geometry || !HasFile() || !recordNumberOK(point->GetID(), "Bod")) return;
  TBod r;
  r.Cislo = point->GetID();
  r.Druh = point->FDruh;
  r.Barva = point->FBarva;
  r.Znacka = point->FZnacka;
  r.Presnost = point->FPresnost;
  r.Vybrana = point->FVyber;
  r.Atributy = 0;
  r.Uhel = geometry->GetAngle();
  r.Sour = GetDiredSour(geometry->GetX(), geometry->GetY());
  FFile.SeekTo(r.Cislo);
  FFile.Write(r);
}

// --- TDiredTextWriter ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredTextWriter, TDiredWriter, "DiredWriters") {}

void TDiredTextWriter::CreateBlockWCS(const std::string& blockDirectory, TWCS* wcs) {
  setBlock(blockDirectory, wcs, true);
  std::error_code ec;
  if (!std::filesystem::is_directory(ResolvePath(blockDirectory), ec))
    CreateEmptyBlock(blockDirectory);
  if (FFile.Open(writerBlockFile(blockDirectory, kDiredTbxFile), TTxt::Size, true))
    FTtx.Open(writerBlockFile(blockDirectory, kDiredTtxFile), 1, true);
}

bool TDiredTextWriter::HasFile() const { return FFile.IsOpen() && FTtx.IsOpen(); }

bool TDiredTextWriter::Close() {
  // Both files or neither: the lines belong to the records by position.
  if (!HasFile()) {
    Discard();
    return false;
  }
  const bool ttx = FTtx.Commit();
  if (!ttx) {
    FFile.Discard();
    return false;
  }
  return TDiredWriter::Close();
}

void TDiredTextWriter::Discard() {
  FTtx.Discard();
  TDiredWriter::Discard();
}

void TDiredTextWriter::WriteText(TDiredTextElement* text) {
  if (!HasFile()) return;
  TTxt r;
  std::string line;
  if (!text) {
    r.TextAtrib = kTextZrusenT;
    line = kDiredTtxWriterHeader;
  } else {
    r.Cislo = text->FCislo;
    r.Druh = text->FDruh;
    r.TextAtrib = text->FTextAtrib;
    r.Vybrana = text->FVyber;
    r.Barva = text->FBarva;
    r.Znacka = text->FZnacka;
    r.TextMode = text->FTextMode;
    r.DiredFont = text->FDiredFont;
    r.Height = text->FHeight;
    r.WidthCoef = text->FWidthCoef;
    r.Direction = text->FDirection;
    r.Distance = text->FDistance;
    // The file keeps the slope in degrees.
    r.Slope = text->FSlope * 180.0 / 3.14159265358979323846;
    TCoordinate* start = text->GetStartPoint();
    r.Sour.Y = -start->GetX();
    r.Sour.X = -start->GetY();
    // A text keeps the bytes of its own code page; the block has one page.
    line = !text->GetGeometry() ? std::string("?")
           : text->FCodePage == FTextCodePage
               ? text->GetText()
               : Utf8ToCodePage(CodePageToUtf8(text->GetText(), text->FCodePage), FTextCodePage);
  }
  FFile.Write(r);
  // A line break inside a text would shift every following line.
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  std::string& ttx = FTtx.Bytes();
  ttx += line;
  ttx += "\r\n";
}

} // namespace kuv
