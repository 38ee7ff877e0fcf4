// The DireD block writers.
#include "exchange/dired_writers.h"

#include "exchange/dired_elements.h"
#include "geometry/coordinate_systems.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/string_utils.h"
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

// Posts the text to the protocol from a temporary element, so a writer can report a failure
// without holding a sender of its own.
void reportWriterFile(const std::string& text) {
  TElement sender;
  sender.PostTextMsg(tm_AddToProtocol, text, nullptr);
}

std::string writerBlockFile(const std::string& block, const char* file) {
  return IncludePathDelimiter(block) + file;
}

// Creates the folder with its parents; false when it is not there afterwards.
bool makeBlockFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

} // namespace

// --- shared file handling -----------------------------------------------------------------------

namespace detail {

void ReportWriter(const std::string& text) { reportWriterFile(text); }

// Prepares the in-memory image of a file, and nothing is written to disk until CommitWriterImage.
// With rewrite the image starts empty and the old content is not read; otherwise the existing
// bytes are loaded so that records can be changed in place. On failure the image is emptied and
// the reason goes to the protocol, so a caller never goes on with half-loaded bytes.
bool OpenWriterImage(const std::string& path, std::string& bytes, bool rewrite) {
  bytes.clear();
  const std::string file = ResolvePath(path);
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  std::error_code ec;
  const bool folderOK = folder.empty() || std::filesystem::is_directory(folder, ec);
  bool readable = true;
  if (folderOK && !rewrite) {
    try {
      ReadWholeFile(file, bytes);
    } catch (const ENelpa&) {
      readable = false;
    }
  }
  // Write access is tested on the folder because the file itself may not exist yet. A bare file
  // name has no folder part and is tested against the current directory.
  if (!folderOK || !readable || ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) {
    bytes.clear();
    reportWriterFile("Nelze vytvořit soubor " + path);
    return false;
  }
  return true;
}

// Writes the image out in one go. The buffer is emptied on failure as well, so a failed commit
// cannot be repeated from the same buffer; the caller has to build the image again.
bool CommitWriterImage(const std::string& path, std::string& bytes) {
  bool ok = true;
  try {
    WriteWholeFile(ResolvePath(path), bytes);
  } catch (const ENelpa&) {
    reportWriterFile("Nelze vytvořit soubor " + path);
    ok = false;
  }
  bytes.clear();
  return ok;
}

// Converts the two opposite corners of the model extent one by one: PH comes from the model
// maximum and LD from the minimum. Nil geometry gives the default rectangle.
TObdelnik RectangleInFile(int coordinateSystem, TGeometry* geometry) {
  TObdelnik r;
  if (!geometry) return r;
  double minX, minY, maxX, maxY;
  geometry->GetExtent(minX, minY, maxX, maxY);
  r.PH = DiredModelToFile(coordinateSystem, maxX, maxY);
  r.LD = DiredModelToFile(coordinateSystem, minX, minY);
  return r;
}

} // namespace detail

// Writes all six files of a block, each with a single placeholder as record 0. It replaces files
// that are already there, which is why the writers below call it only when the block folder does
// not exist.
bool CreateEmptyBlock(const std::string& blockDirectory) {
  if (!makeBlockFolder(ResolvePath(blockDirectory))) {
    reportWriterFile("Nelze vytvořit soubor " + writerBlockFile(blockDirectory, kDiredCrdFile));
    return false;
  }
  bool ok = true;
  // A file that cannot be written is reported and turns the result false, but the remaining files
  // are still attempted.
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
  // Record 0 of lines, areas, points and texts carries a deleted mark, so it holds the place of
  // number 0 without being taken for an object.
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
  // The one header line stands beside record 0 of the text boxes, keeping line n of this file
  // paired with record n.
  put(kDiredTtxFile, EncodeAnsiText(kDiredTtxBlockHeader + blockDirectory) + "\r\n");
  return ok;
}

// --- TDiredCoordWriter ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredCoordWriter, TDiredCoordReader, "DiredWriters") {}

void TDiredCoordWriter::CreateAll(const std::string& blockDirectory, TWCS* wcs, bool rewrite) {
  // Set before CreateBlockWCS, because that call opens the file and the choice between loading and
  // starting afresh must be known by then.
  FRewrite = rewrite;
  CreateBlockWCS(blockDirectory, wcs);
}

void TDiredCoordWriter::WriteCoordXY(double x, double y) { put(GetDiredSour(x, y)); }

void TDiredCoordWriter::WriteCoord(TCoordinate* coord) {
  if (coord) WriteCoordXY(coord->GetX(), coord->GetY());
}

// Appends a vertex and returns its record index. The index is the count of whole records before
// the append: an image of 10 records gives position 10 and then holds 11.
void TDiredCoordWriter::AddCoord(double x, double y, int32_t& position) {
  position = static_cast<int32_t>(FBytes.size() / TSour::Size);
  SeekTo(position);
  WriteCoordXY(x, y);
}

// --- TDiredLinWriter -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredLinWriter, TDiredLinReader, "DiredWriters") {
  using T = TDiredLinWriter;
  b.Integer<&T::GetDruh, &T::SetDruh>("Druh", TOrdType::otSWord);
  b.Boolean<&T::GetNoTopology, &T::SetNoTopology>("NoTopology");
}

void TDiredLinWriter::CreateAll(const std::string& blockDirectory, TWCS* wcs, bool rewrite) {
  // Has to precede CreateBlockWCS: CreateCoordReader hands this flag on, so lines and coordinates
  // are both rewritten or both kept.
  FRewrite = rewrite;
  std::error_code ec;
  if (!std::filesystem::is_directory(ResolvePath(blockDirectory), ec))
    CreateEmptyBlock(blockDirectory);
  CreateBlockWCS(blockDirectory, wcs);
}

// Puts a coordinate writer in the slot the base class uses for its reader and owns. FBlockName and
// the coordinate system must be set by then, since both are passed on.
void TDiredLinWriter::CreateCoordReader() {
  delete FCoordReader;
  auto* coords = new TDiredCoordWriter;
  FCoordReader = coords;
  coords->CreateAll(FBlockName, GetWCS(), FRewrite);
}

TDiredCoordWriter* TDiredLinWriter::GetCoordWriter() const {
  return As<TDiredCoordWriter>(CoordReader());
}

// A line record only holds indexes into the coordinate file, so the writer counts as open only
// when both files are.
bool TDiredLinWriter::HasFile() const {
  TDiredCoordWriter* coords = GetCoordWriter();
  return FHasFile && coords && coords->HasFile();
}

// Coordinates are committed first. If that fails, the line image is dropped, so no line record
// reaches the disk pointing at vertices that were not saved.
bool TDiredLinWriter::Close() {
  TDiredCoordWriter* coords = GetCoordWriter();
  if (coords && !coords->Close()) {
    TDiredWriterOf::Discard();
    return false;
  }
  return TDiredWriterOf::Close();
}

void TDiredLinWriter::Discard() {
  if (TDiredCoordWriter* coords = GetCoordWriter()) coords->Discard();
  TDiredWriterOf::Discard();
}

// Appends the vertices as one unbroken run, so the first and last index describe the whole line: 3
// vertices added to 10 existing records give 10 and 12. Writing the same line again appends a new
// run instead of reusing the old one. A line without vertices leaves both indexes untouched.
void TDiredLinWriter::WriteLinCoords(TPolyElement* line, int32_t& firstC, int32_t& lastC) {
  TDiredCoordWriter* coords = GetCoordWriter();
  if (!line || !coords) return;
  const int count = line->GetCoordsCount();
  for (int i = 0; i < count; ++i) {
    int32_t position = 0;
    coords->AddCoord(line->GetX(i), line->GetY(i), position);
    if (i == 0) firstC = position;
    lastC = position;
  }
}
// Fills what the line writers share. It also appends the vertices to the coordinate image, so call
// it once per record and only after the checks have passed. Number, links and attributes are left
// to the caller.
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

// Writes the line with its own area numbers and links. All checks come before fillRecord, so a
// refused line adds no stray vertices.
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
  SeekTo(r.Cislo);
  put(r);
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
  // The caller's area numbers replace those fillRecord took from the line, so these two
  // assignments must stay after it.
  r.LevaPlocha = leftArea;
  r.PravaPlocha = rightArea;
  r.Atributy = 0;
  SeekTo(r.Cislo);
  put(r);
}

// Takes the links from the caller instead of the line, and accepts polylines only, where the two
// methods above take any TPolyElement.
void TDiredLinWriter::WriteLinSVazbami(TDiredLineElement* line, const TDrziSe& links) {
  auto* poly = line ? As<TPolyLineElement>(line->GetGeometry()) : nullptr;
  if (!poly || !HasFile() || !recordNumberOK(line->FCislo, "Linie")) return;
  TLin r;
  r.Cislo = line->FCislo;
  fillRecord(line, poly, r);
  r.DrziSe = links;
  r.Atributy = 0;
  SeekTo(r.Cislo);
  put(r);
}

void TDiredLinWriter::WriteLin(TDiredLineElement* line) {
  TDrziSe none;
  // Both ends on both sides are set to -1 explicitly, so the record is written as holding on to no
  // other line.
  for (TKohoZaco* link :
       {&none.Levou.Rukou, &none.Levou.Nohou, &none.Pravou.Rukou, &none.Pravou.Nohou}) {
    link->Koho = -1;
    link->Zaruku = false;
  }
  WriteLinSVazbami(line, none);
}

// --- object writers ------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredObjectWriter, TDireDObjectReader, "DiredWriters") {
  using T = TDiredObjectWriter;
  b.Integer<&T::GetDruh, &T::SetDruh>("Druh", TOrdType::otSWord);
}

void TDiredObjectWriter::CreateAll(const std::string& blockDirectory, TWCS* wcs, bool rewrite) {
  FRewrite = rewrite;
  // Creates the folder alone, without the placeholder files the line writer makes for a new block.
  makeBlockFolder(ResolvePath(blockDirectory));
  CreateBlockWCS(blockDirectory, wcs);
}

KUV_IMPLEMENT_CLASS(TDiredAreaWriter, TDiredObjectWriter, "DiredWriters") {}

// The area itself does not supply its first boundary line; the caller passes that number. The
// record lands at the index equal to the area's number.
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
  // Only a TAreaElement can supply the area size; with other geometry the field keeps the record's
  // default.
  if (auto* polygon = As<TAreaElement>(geometry)) r.Vymera = polygon->GetWholeArea();
  r.Sour = GetDiredSour(geometry->GetX(), geometry->GetY());
  SeekTo(r.Cislo);
  put(r);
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
  SeekTo(r.Cislo);
  put(r);
}

// --- TDiredTextWriter ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TDiredTextWriter, TDiredTextReader, "DiredWriters") {}

TDiredTextWriter::~TDiredTextWriter() {
  // A writer destroyed without Close or Discard still saves its texts; both of those clear
  // FTtxOpen, so nothing is committed twice.
  if (FHasFile && FTtxOpen) Close();
}

void TDiredTextWriter::CreateBlockWCS(const std::string& blockDirectory, TWCS* wcs) {
  FRewrite = true;
  std::error_code ec;
  if (!std::filesystem::is_directory(ResolvePath(blockDirectory), ec))
    CreateEmptyBlock(blockDirectory);
  // Calls the grandparent on purpose, skipping TDiredTextReader, whose version reads the existing
  // text lines and raises when their file is missing. Here both files start afresh.
  TDireDObjectReader::CreateBlockWCS(blockDirectory, wcs);
  FTtxPath = JoinBlockPath(blockDirectory, kDiredTtxFile);
  FTtxOpen = FHasFile && detail::OpenWriterImage(FTtxPath, FTtx, true);
}

bool TDiredTextWriter::Close() {
  if (!HasFile()) {
    Discard();
    return false;
  }
  // Cleared before the commit, which empties the image either way, so the destructor cannot write
  // an empty text file afterwards. The lines go first; if they fail, the records are discarded
  // too, keeping the pair in step.
  FTtxOpen = false;
  if (!detail::CommitWriterImage(FTtxPath, FTtx)) {
    TDiredWriterOf::Discard();
    return false;
  }
  return TDiredWriterOf::Close();
}

void TDiredTextWriter::Discard() {
  FTtxOpen = false;
  FTtx.clear();
  TDiredWriterOf::Discard();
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
    // The axes are swapped and negated: a start point at model (10, 20) is stored as Y = -10, X =
    // -20.
    r.Sour.Y = -start->GetX();
    r.Sour.X = -start->GetY();
    // A text keeps the bytes of its own code page; the block has one page.
    line = !text->GetGeometry() ? std::string("?")
           : text->FCodePage == FTextCodePage
               ? text->GetText()
               : Utf8ToCodePage(CodePageToUtf8(text->GetText(), text->FCodePage), FTextCodePage);
  }
  put(r);
  // A line break inside a text would shift every following line.
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  // An empty text still adds its line break, because skipping the line would pair every later
  // record with the wrong text.
  FTtx += line;
  FTtx += "\r\n";
}

} // namespace kuv
