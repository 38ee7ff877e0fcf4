// The program's raster server over raster files and the raster engine over it.
#include "devices/rasters/raster_server.h"

#include "model/string_utils.h"
#include "platform/exceptions.h"
#include "platform/graphics/bitmap.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "platform/raster_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <unistd.h>

namespace kuv {

// --- TFileRaster ---------------------------------------------------------------------------------

TFileRaster::TFileRaster() = default;

// CloseRaster throws when a file cannot be finished, and an exception leaving a destructor would
// end the program. Code that must know whether the write succeeded has to call CloseRaster itself.
TFileRaster::~TFileRaster() {
  try {
    CloseRaster(0);
  } catch (...) {
  }
}

// Open means either a raster file or a bare work file. Descriptor 0 is valid, so only a negative
// number stands for none.
int32_t TFileRaster::IsOpen() { return FFile || FWorkFile >= 0 ? 1 : 0; }

// A file opened for reading reports its own compression; otherwise the value is the one kept for
// the next creation.
int16_t TFileRaster::GetCompression() {
  return FFile && !FCreated ? FFile->Compression() : FCompression;
}

bool TFileRaster::GetTiled() { return FFile && FFile->Tiled(); }

// Sizes beyond the result type are capped, so a 3 GB file reports 2147483647. A file that cannot
// be measured gives 0.
int32_t TFileRaster::GetFileSize() {
  std::error_code error;
  const auto size = std::filesystem::file_size(FOpenName, error);
  if (error) return 0;
  return static_cast<int32_t>(std::min<uintmax_t>(size, std::numeric_limits<int32_t>::max()));
}

// Takes layout and georeference from the file. FFile is assigned only at the end, so a throw on
// the way leaves the raster closed.
void TFileRaster::OpenRaster(const std::string& fileName, int32_t, int32_t) {
  CloseRaster(0);
  const std::string ext = AsciiUpperCase(ExtractFileExt(fileName));
  if (ext == ".RAS" || ext == ".RAK") throw ENelpa("Raster format not supported: " + fileName);
  const std::string path = ResolvePath(fileName);
  std::unique_ptr<TRasterFile> file = TRasterFile::Open(path, false);
  FColumns = file->Columns();
  FRows = file->Rows();
  FRasterType = file->RasterType();
  FBitsPerPixel = FRasterType == 0 ? 1 : FRasterType == 5 ? 24 : 8;
  TGeoTransform t;
  if (file->GetGeoTransform(t)) {
    // The origins are the negated top and right edges, with X running down the rows and Y
    // leftwards. Left 100, top 500, 200 columns and 100 rows of 0.5 give OriginX -500, OriginY
    // -200, ExtentX 50 and ExtentY 100.
    const double right = t[0] + FColumns * t[1], top = t[3];
    FHorizRes = std::fabs(t[1]);
    FVertRes = std::fabs(t[5]);
    FOriginX = -top;
    FOriginY = -right;
    FExtentX = FRows * FVertRes;
    FExtentY = FColumns * FHorizRes;
    for (double v : {FOriginX, FOriginY, FExtentX, FExtentY})
      if (!std::isfinite(v)) throw ENelpa("Raster " + fileName + " lies beyond any number");
  } else {
    // Origin 0 with pixel size 1 is the combination that Georeferenced() reads as no georeference.
    FOriginX = FOriginY = 0;
    FHorizRes = FVertRes = 1;
    FExtentX = FRows;
    FExtentY = FColumns;
  }
  FFile = std::move(file);
  FOpenName = path;
  FCreated = false;
}

// Columns, rows, type and compression must be set before the call. Flag 1 makes a bare file of
// rows for temporary work; other flags make a real raster file.
void TFileRaster::CreateRaster(const std::string& fileName, int32_t, int32_t flag) {
  CloseRaster(0);
  const std::string path = ResolvePath(fileName);
  const bool oneBit = FBitsPerPixel == 1 || FRasterType == 0;
  if (flag == 1) {
    if (FColumns < 1 || FRows < 1) throw ENelpa("Work raster " + path + " of no pixels");
    FWorkFile = ::open(path.c_str(), O_CREAT | O_TRUNC | O_RDWR, 0644);
    if (FWorkFile < 0) throw ENelpa("Cannot create work raster " + path);
  } else {
    FFile = TRasterFile::Create(path, FColumns, FRows, oneBit, FCompression);
  }
  // Only two layouts are written: one bit per pixel, or three bytes per pixel for the rest.
  // rowBytes depends on this.
  FRasterType = oneBit ? 0 : 5;
  FOpenName = path;
  FCreated = true;
  // One flag per row. Rows still false read back as background and are filled in by CloseRaster.
  FWritten.assign(static_cast<size_t>(FRows), false);
}

// For a created raster file this is where the missing rows and the georeference are written, so
// origin and extent may change until then. Closing a closed raster does nothing.
void TFileRaster::CloseRaster(int32_t) {
  if (FWorkFile >= 0) {
    const int result = ::close(FWorkFile);
    // Reset before the throw, so that the destructor does not close the same descriptor again.
    FWorkFile = -1;
    FCreated = false;
    if (result != 0) throw ENelpa("Work raster " + FOpenName + " was not written whole");
    return;
  }
  if (!FFile) return;
  // Moved into a local, so the raster counts as closed even if a write below throws.
  std::unique_ptr<TRasterFile> file = std::move(FFile);
  if (FCreated) {
    FCreated = false;
    // Rows never written take the background.
    std::vector<uint8_t> background(static_cast<size_t>(rowBytes()),
                                    (FBackground & 0xFFFFFF) != 0 ? 0xFF : 0);
    for (int32_t r = 0; r < FRows; ++r)
      if (!FWritten[static_cast<size_t>(r)]) file->WriteRow(r, background.data());
    // The reverse of OpenRaster, with the pixel size derived from the extents. OriginX -500,
    // OriginY -200, extents 50 and 100, 200 columns and 100 rows give left 100, top 500 and pixels
    // of 0.5. Without positive extents no georeference is written.
    if (FExtentX > 0 && FExtentY > 0 && FColumns > 0 && FRows > 0) {
      FHorizRes = FExtentY / FColumns;
      FVertRes = FExtentX / FRows;
      file->SetGeoTransform({-FOriginY - FExtentY, FHorizRes, 0, -FOriginX, 0, -FVertRes});
    }
    if (!file->Close()) throw ENelpa("Raster " + FOpenName + " was not written whole");
  }
}

// A raster at origin 0 whose pixel sizes are both 1 or both 0 counts as not georeferenced.
bool TFileRaster::Georeferenced() const {
  if (FOriginX != 0 || FOriginY != 0) return true;
  return !((FHorizRes == 1 && FVertRes == 1) || (FHorizRes == 0 && FVertRes == 0));
}

double TFileRaster::ModelLeft() const { return Georeferenced() ? -FOriginY - FExtentY : 0; }
// Without a georeference the raster stands on the axes at one unit a pixel, with its bottom at 0
// and its top at the number of rows.
double TFileRaster::ModelTop() const { return Georeferenced() ? -FOriginX : FRows; }
double TFileRaster::PixelWidth() const { return Georeferenced() ? FHorizRes : 1; }
double TFileRaster::PixelHeight() const { return Georeferenced() ? FVertRes : 1; }

// One-bit rows are rounded up to whole bytes, so 10 columns take 2. Every other type takes three
// bytes a pixel. The 64-bit sum keeps wide rasters from overflowing.
int64_t TFileRaster::rowBytes() const {
  return FRasterType == 0 ? (int64_t{FColumns} + 7) / 8 : int64_t{FColumns} * 3;
}

// Stops at the first row that is out of range or cannot be read. done tells how many rows the
// buffer really holds, so callers have to compare it with count.
void TFileRaster::ReadRows(int32_t row, int32_t count, uint8_t* buffer, int32_t& done) {
  done = 0;
  if (!IsOpen()) return;
  const int64_t bytes = rowBytes();
  for (int32_t k = 0; k < count;) {
    const int32_t r = row + k;
    if (r < 0 || r >= FRows) return;
    // A row not yet written is answered from the background without touching the file, which may
    // not even reach that far.
    if (FCreated && !FWritten[static_cast<size_t>(r)]) {
      std::memset(buffer, (FBackground & 0xFFFFFF) != 0 ? 0xFF : 0, static_cast<size_t>(bytes));
      ++k;
      ++done;
      buffer += bytes;
    } else if (FWorkFile >= 0) {
      // The run of written rows from here, read at once.
      int32_t run = 1;
      // With rows 4 to 9 asked for and row 6 unwritten, rows 4 and 5 are read together, 6 is
      // filled, and 7 to 9 are read together.
      while (k + run < count && r + run < FRows &&
             (!FCreated || FWritten[static_cast<size_t>(r + run)]))
        ++run;
      if (!readWork(buffer, run * bytes, int64_t{r} * bytes)) return;
      k += run;
      done += run;
      buffer += run * bytes;
    } else {
      if (!FFile->ReadRow(r, buffer)) return;
      ++k;
      ++done;
      buffer += bytes;
    }
  }
}

// pread may deliver less than asked, so it is repeated until the size is met. The end of the file
// counts as failure. The file position is not used or moved.
bool TFileRaster::readWork(uint8_t* buffer, int64_t size, int64_t offset) const {
  while (size > 0) {
    const ssize_t n = ::pread(FWorkFile, buffer, size_t(size), off_t(offset));
    if (n <= 0) return false;
    buffer += n;
    size -= n;
    offset += n;
  }
  return true;
}

bool TFileRaster::writeWork(const uint8_t* buffer, int64_t size, int64_t offset) const {
  while (size > 0) {
    const ssize_t n = ::pwrite(FWorkFile, buffer, size_t(size), off_t(offset));
    if (n <= 0) return false;
    buffer += n;
    size -= n;
    offset += n;
  }
  return true;
}

// done tells how many rows were stored; a failure is reported only through it.
void TFileRaster::WriteRows(int32_t row, int32_t count, const uint8_t* buffer, int32_t& done) {
  done = 0;
  if (!IsOpen()) return;
  const int64_t bytes = rowBytes();
  if (FWorkFile >= 0) {
    // The rows inside the raster, written at once.
    if (row < 0 || count <= 0) return;
    // Rows past the end are cut off: with 100 rows, 10 rows written from row 95 store 5 and set
    // done to 5.
    const int32_t rows = std::min(count, FRows - row);
    if (rows <= 0 || !writeWork(buffer, rows * bytes, int64_t{row} * bytes)) return;
    // Marked only after the write succeeded, so a failed row still reads as background.
    if (FCreated) std::fill_n(FWritten.begin() + row, rows, true);
    done = rows;
    return;
  }
  for (int32_t k = 0; k < count; ++k, buffer += bytes) {
    const int32_t r = row + k;
    if (!FFile->WriteRow(r, buffer)) {
      return;
    }
    if (FCreated) FWritten[static_cast<size_t>(r)] = true;
    ++done;
  }
}

// Copies source rows from y on into rows from 0 on, a row at a time. It neither crops columns nor
// converts pixels; a differing layout throws.
void TFileRaster::CopyFrom(IRaster* source, int32_t x, int32_t y, int32_t columns, int32_t rows) {
  ITopRaster* from = TopRasterOf(source);
  if (!from) throw ENelpa("Raster copy without rows");
  if (!IsOpen()) {
    // A copy into a new file (the name put before): the source's layout, compression and
    // georeference, as a GeoTIFF whatever the name.
    if (FFileName.empty()) throw ENelpa("Raster copy without a file");
    FColumns = columns;
    FRows = rows;
    // Every type but 0 becomes 24-bit, which fits because rowBytes counts three bytes a pixel for
    // all of them.
    FRasterType = source->GetRasterType() == 0 ? 0 : 5;
    FBitsPerPixel = FRasterType == 0 ? 1 : 24;
    const int16_t compression = source->GetCompression();
    // A one-bit copy keeps the source's compression whatever it is; a 24-bit copy keeps only 1 and
    // 4 and otherwise gets 0.
    FCompression = FRasterType == 0 || compression == 1 || compression == 4 ? compression : 0;
    FOriginX = source->GetOriginX();
    FOriginY = source->GetOriginY();
    FExtentX = source->GetExtentX();
    FExtentY = source->GetExtentY();
    // CreateRaster starts by closing, which does nothing here as the raster is not open, so the
    // fields just set survive.
    CreateRaster(FFileName, 2, 0);
  }
  if (x != 0 || columns != FColumns || source->GetColumns() != FColumns ||
      (source->GetRasterType() == 0) != (FRasterType == 0))
    throw ENelpa("Raster copy of another layout");
  std::vector<uint8_t> row(static_cast<size_t>(rowBytes()));
  for (int32_t r = 0; r < rows && r < FRows; ++r) {
    int32_t done = 0;
    from->ReadRows(y + r, 1, row.data(), done);
    if (done != 1) throw ENelpa("Raster row " + std::to_string(y + r) + " cannot be read");
    WriteRows(r, 1, row.data(), done);
    if (done != 1) throw ENelpa("Raster row " + std::to_string(r) + " cannot be written");
  }
}

// --- TRasterViewEntry ----------------------------------------------------------------------------

void TRasterViewEntry::SetObjectProperty(int32_t dispId, void* object) {
  // Other property numbers are ignored. The void pointer must have been made from an IRaster
  // pointer, because the cast cannot adjust it.
  if (dispId == 20) FRaster = static_cast<IRaster*>(object);
}

// --- TRasterViewTransform ------------------------------------------------------------------------

void TRasterViewTransform::ResetView(int32_t) { *this = TRasterViewTransform(); }

void TRasterViewTransform::SetViewWindow(double Y, double X, double H, double W, int32_t,
                                         int32_t width, int32_t height, int32_t, int32_t, TCanvas*,
                                         int16_t) {
  // One of the two extents may be zero, since the scale then comes from the other.
  if (width < 1 || height < 1 || !(W > 0 || H > 0)) throw ENelpa("View window of no extent");
  FX = X;
  FY = Y;
  FWidth = width;
  FHeight = height;
  // The larger ratio makes the whole window fit: 200 wide and 100 high on 100 by 100 pixels gives
  // a scale of 2, not 1.
  FScale = std::max(W / width, H / height);
}

void TRasterViewTransform::PixelToModel(int32_t column, int32_t row, double& y, double& x) {
  // The half addresses the pixel's centre, as in nearestIndices: with FX 100 and a scale of 2,
  // column 3 lies at 107. Rows count downwards from the top, so y falls.
  x = FX + (column + 0.5) * FScale;
  y = Top() - (row + 0.5) * FScale;
}

// --- TRasterStore --------------------------------------------------------------------------------

TRasterStore::TView& TRasterStore::view(int32_t number) {
  // Never creates a view: RegisterStoreView has to come first for a number, or the other calls
  // throw.
  auto found = FViews.find(number);
  if (found == FViews.end()) throw ENelpa("Raster view " + std::to_string(number) + " unknown");
  return found->second;
}

void TRasterStore::RegisterStoreView(int32_t number, int32_t, const TRasStoreCallback[6],
                                     IViewTrfObj* transform) {
  // Only this engine's own transform is accepted. The store keeps the pointer, not a copy, so the
  // transform must outlive its use by DrawView. Registering a number again replaces the transform
  // and keeps the entry.
  auto* own = dynamic_cast<TRasterViewTransform*>(transform);
  if (!own) throw ENelpa("Raster view without its transform");
  FViews[number].transform = own;
}

void TRasterStore::AttachEntry(int32_t number, IViewEntry* entry) {
  auto* own = dynamic_cast<TRasterViewEntry*>(entry);
  // The entry must have received its raster through SetObjectProperty before it is attached.
  if (!own || !own->Raster()) throw ENelpa("Raster view entry without a raster");
  view(number).entry = own;
}

void TRasterStore::DetachEntry(int32_t number, IViewEntry* entry) {
  TView& v = view(number);
  // Detaching an entry that has since been replaced leaves the newer one in place.
  if (v.entry == entry) v.entry = nullptr;
}

void TRasterStore::GetEntryGeometry(int32_t number, double& rowOrigin, double& columnOrigin,
                                    double& height, double& width) {
  TView& v = view(number);
  if (!v.entry) throw ENelpa("Raster view without an entry");
  IRaster* raster = v.entry->Raster();
  // The geometry is given in the raster's own pixels, not in model units.
  rowOrigin = columnOrigin = 0;
  height = raster->GetRows();
  width = raster->GetColumns();
}

namespace {

// The source pixels that one read of a row may take for each target pixel it fills.
constexpr int64_t kRunColumns = 64;

// The source index of each of the count target pixels of the step `step`
// (source pixels a target pixel) from `start`: the source pixel under the
// target pixel's centre, -1 where that lies outside the source's 0 … size.
std::vector<int32_t> nearestIndices(double start, double step, int32_t size, int32_t count) {
  std::vector<int32_t> indices(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    // Start -1, step 2 and size 4 give 0, 2, -1, -1 for four pixels. floor keeps -0.5 outside,
    // where a plain cast would make it 0, and the range is tested before the cast because a far
    // value would not fit the integer.
    const double at = std::floor(start + (k + 0.5) * step);
    indices[k] = at >= 0 && at < size ? static_cast<int32_t>(at) : -1;
  }
  return indices;
}

} // namespace

// Paints the raster into the bitmap by nearest pixel, three bytes each. Target pixels that the
// raster does not cover keep what the bitmap held.
void TRasterStore::DrawView(int32_t number, int32_t, TCanvas*, TBitmap* bitmap, int16_t) {
  TView& v = view(number);
  if (!v.entry || !v.transform || !bitmap) throw ENelpa("Raster view not ready");
  auto* raster = dynamic_cast<TFileRaster*>(v.entry->Raster());
  if (!raster || !raster->File()) throw ENelpa("Raster view entry without an open raster");
  const TRasterViewTransform& t = *v.transform;
  const int32_t width = std::min(t.Width(), bitmap->Width());
  const int32_t height = std::min(t.Height(), bitmap->Height());
  if (width < 1 || height < 1 || t.Scale() <= 0) return;
  const std::vector<int32_t> columns =
      nearestIndices((t.X() - raster->ModelLeft()) / raster->PixelWidth(),
                     t.Scale() / raster->PixelWidth(), raster->GetColumns(), width);
  const std::vector<int32_t> rows =
      nearestIndices((raster->ModelTop() - t.Top()) / raster->PixelHeight(),
                     t.Scale() / raster->PixelHeight(), raster->GetRows(), height);
  // The source columns that the target shows, in runs read a source row at a time. A run reads
  // at most kRunColumns source pixels for each target pixel it fills, so a view far out on a wide
  // raster reads its pixels one by one rather than whole rows of the raster.
  struct TRun {
    int32_t from, to; // target pixels from … to − 1
  };
  std::vector<TRun> runs;
  for (int32_t x = 0; x < width; ++x) {
    if (columns[x] < 0) continue;
    // At 10 source pixels a target pixel, two neighbours span 11 columns, within the limit of 128,
    // and join; at 200 they span 201 and get separate runs. This relies on the column indices
    // rising with x.
    const bool joins = !runs.empty() && runs.back().to == x &&
                       int64_t{columns[x]} - columns[runs.back().from] + 1 <=
                           kRunColumns * (int64_t{x} - runs.back().from + 1);
    if (joins)
      runs.back().to = x + 1;
    else
      runs.push_back({x, x + 1});
  }
  if (runs.empty()) return;
  int64_t widest = 0;
  for (const TRun& run : runs)
    widest = std::max<int64_t>(widest, columns[run.to - 1] - columns[run.from] + 1);
  // One buffer sized for the widest run serves all the reads.
  std::vector<uint8_t> source(static_cast<size_t>(widest) * 3);
  for (int32_t y = 0; y < height; ++y) {
    const int32_t row = rows[y];
    if (row < 0) continue;
    uint8_t* line = bitmap->ScanLine(y);
    // When magnified, neighbouring lines show the same source row, so the line above is copied
    // instead of read again. Only the runs are copied, which leaves uncovered pixels alone.
    if (y > 0 && rows[y - 1] == row) {
      const uint8_t* above = bitmap->ScanLine(y - 1);
      for (const TRun& run : runs)
        std::memcpy(line + 3 * run.from, above + 3 * run.from, size_t(run.to - run.from) * 3);
      continue;
    }
    for (const TRun& run : runs) {
      // Reads the run's whole span of source columns at full resolution; the loop below then picks
      // the chosen ones by their offset from first.
      const int32_t first = columns[run.from], span = columns[run.to - 1] - first + 1;
      if (!raster->File()->ReadWindowBGR(first, row, span, 1, span, 1, source.data(), span * 3))
        throw ENelpa("Raster row " + std::to_string(row) + " cannot be read");
      for (int32_t x = run.from; x < run.to; ++x)
        std::memcpy(line + 3 * x, source.data() + 3 * (columns[x] - first), 3);
    }
  }
}

// --- The factory and the engine ------------------------------------------------------------------

namespace {

// Each call makes a new object that the caller owns, as DoShift does by holding its rasters in
// unique_ptr.
class TFileRasterFactory : public TRasterServerFactory {
public:
  IRaster* CreateRaster() override { return new TFileRaster; }
  IViewEntry* CreateViewEntry() override { return new TRasterViewEntry; }
};

class TFileEngine : public TRasterEngine {
public:
  IRasStore* CreateRasStore() override { return new TRasterStore; }
  IViewTrfObj* CreateViewTrfObj() override { return new TRasterViewTransform; }
};

} // namespace

// The one factory is made on the first call and lives until the program ends; callers must not
// delete it.
TRasterServerFactory* FileRasterServerFactory() {
  static TFileRasterFactory factory;
  return &factory;
}

// Shared and kept in the same way as the factory above.
TRasterEngine* FileRasterEngine() {
  static TFileEngine engine;
  return &engine;
}

} // namespace kuv
