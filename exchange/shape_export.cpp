// The shapefile export.
#include "exchange/shape_export.h"

#include "exchange/shape_elements.h"
#include "exchange/shape_format.h"
#include "exchange/shape_table.h"
#include "exchange/table_definitions.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/string_utils.h"
#include "model/technologies.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/dbase_file.h"
#include "platform/exceptions.h"
#include "platform/file_io.h"
#include "platform/in_out_error.h"
#include "platform/locale_text.h"
#include "platform/paths.h"
#include "platform/ui_service.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace kuv {

namespace {

using TRing = std::vector<std::pair<double, double>>;

// The file kind a geometry is written as: 1 point, 3 line, 5 polygon, 0 none.
int32_t kindOf(TGeometry* g) {
  if (As<TPointElement>(g)) return shpPoint;
  // A multi-part line counts as a line here, since TMultiPolyLineElement is also a
  // TPolyLineElement. In the same way a TMultiAreaElement passes the area test below. Neither
  // needs a kind of its own; CreateExportElements and writeRecord take them apart later.
  if (As<TPolyLineElement>(g)) return shpPolyLine;
  if (As<TAreaElement>(g)) return shpPolygon;
  return 0;
}

TRing verticesOf(TPolyElement* poly) {
  TRing ring;
  const int n = poly->GetCoordsCount();
  // One place more than the vertices need, because orientedRing may append the first vertex again
  // to close the ring.
  ring.reserve(static_cast<size_t>(n) + 1);
  for (int i = 0; i < n; ++i)
    if (T2DCoordinate* c = poly->GetCoordElement(i)) ring.emplace_back(c->GetX(), c->GetY());
  return ring;
}

// Twice the signed area; positive when the ring runs clockwise.
double clockwiseArea(const TRing& ring) {
  double sum = 0;
  // Each edge adds its width times the sum of its end heights, and the modulo supplies the edge
  // from the last vertex back to the first. The unit square (0,0), (0,1), (1,1), (1,0) runs
  // clockwise: only the top edge counts, with 1 * 2 = 2, twice the area of 1.
  for (size_t i = 0; i < ring.size(); ++i) {
    const auto& a = ring[i];
    const auto& b = ring[(i + 1) % ring.size()];
    sum += (b.first - a.first) * (b.second + a.second);
  }
  return sum;
}

// The ring closed by its first vertex and turned to run clockwise (outer) or
// counter-clockwise (hole).
TRing orientedRing(TRing ring, bool clockwise) {
  if (ring.empty()) return ring;
  // Closing compares the coordinates exactly, so a ring that already ends on its first vertex gets
  // no second copy. Reversing afterwards keeps it closed, as both ends are the same point.
  if (ring.front() != ring.back()) ring.push_back(ring.front());
  const double area = clockwiseArea(ring);
  // A ring of zero area has no direction and stays as it came, whichever way was asked for.
  if ((clockwise && area < 0) || (!clockwise && area > 0)) std::reverse(ring.begin(), ring.end());
  return ring;
}

// The items of a definition: comma-separated, quoted items kept whole,
// blanks outside quotes separating as well.
std::vector<std::string> splitDefinition(const std::string& text) {
  std::vector<std::string> items;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  while (i < n) {
    std::string item;
    if (text[i] == '"') {
      ++i;
      while (i < n) {
        if (text[i] == '"') {
          // A doubled quote inside a quoted item stands for one quote character, so "A ""B"""
          // gives the item A "B". A quoted item without its closing quote runs to the end of the
          // text.
          if (i + 1 < n && text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < n && text[i] != ',' && text[i] != ' ') item += text[i++];
    }
    items.push_back(item);
    while (i < n && text[i] == ' ') ++i;
    // At most one comma is taken after an item, so empty items keep their place: "A,,B" gives
    // three items, the middle one empty. A comma at the very end adds an empty item, so "A," gives
    // two.
    if (i < n && text[i] == ',') {
      ++i;
      while (i < n && text[i] == ' ') ++i;
      if (i == n) items.emplace_back();
    }
  }
  return items;
}

std::optional<int> integerItem(const std::string& text) {
  const std::string t = TrimSpaces(text);
  int value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  // The whole trimmed text must be a number that fits an int: "12" passes, while "12a", an empty
  // text or an overflowing number gives no value. The callers then put in their own default.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

// Returns the first child that has both the type and the name, and otherwise adds a new one to the
// owner. The getters built on it therefore always have an element to return, and repeated calls
// give the same one while it stays a child under that name.
template <class C> C* childNamed(TEntity* owner, const std::string& name) {
  for (int i = 0; i < owner->Count(); ++i)
    if (auto* child = As<C>(owner->At(i)))
      if (child->GetName() == name) return child;
  auto* child = new C;
  child->SetName(name);
  owner->AddElement(child);
  return child;
}

void putLE32(std::string& out, int32_t v) {
  unsigned char b[4];
  ShpPutLE32(b, v);
  out.append(reinterpret_cast<const char*>(b), 4);
}

void putDouble(std::string& out, double v) {
  unsigned char b[8];
  ShpPutDouble(b, v);
  out.append(reinterpret_cast<const char*>(b), 8);
}

} // namespace

// A nullptr in the place of a getter or setter leaves the property without that direction.
// TransferModel can only be read, then filled through the list it returns, and NextFieldDef can
// only be assigned, each valid assignment appending one more field.
KUV_IMPLEMENT_CLASS(TExportSHPFile, TTool, "t_ShpExport") {
  using T = TExportSHPFile;
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  b.Object<TEntity, &T::GetLayer, &T::SetLayer>("Layer");
  b.String<&T::GetComment, &T::SetComment>("Comment");
  b.Object<TStringListElement, &T::GetTransferModel, nullptr>("TransferModel");
  b.String<nullptr, &T::SetNextFieldDef>("NextFieldDef");
  b.Boolean<&T::GetExportDBF, &T::SetExportDBF>("ExportDBF");
  b.String<&T::GetCRTFileName, &T::SetCRTFileName>("CRTFileName");
}

TExportSHPFile::~TExportSHPFile() { CloseDBF(); }

TStringListElement* TExportSHPFile::GetTransferModel() {
  return childNamed<TStringListElement>(this, "T_Model");
}

TGeometryElementCollection* TExportSHPFile::GetExportLayer() {
  return childNamed<TGeometryElementCollection>(this, "Export_Layer");
}

TEntity* TExportSHPFile::GetFieldDefs() { return childNamed<TStringListElement>(this, "DBF_Def"); }

void TExportSHPFile::report(const std::string& text) {
  TWorld* world = World();
  // The message goes out through the world's main tool when there is one; a tool outside a world
  // posts it through itself, with no main tool as the argument.
  TTechnology* main = world ? world->GetMainTool() : nullptr;
  (main ? static_cast<TElement*>(main) : this)->PostTextMsg(tm_AddToProtocol, text, main);
}

void TExportSHPFile::SetNextFieldDef(const std::string& value) {
  const std::vector<std::string> items = splitDefinition(value);
  if (items.size() < 3) {
    UI().ShowMessage("Error field definition: " + value);
    return;
  }
  // Only the first letter of the type counts, in upper case, and an empty type means 'C'. So
  // "CISLO,numeric,10,2" defines a field of type 'N', width 10 and 2 decimals. A width that is no
  // number becomes 3, missing or unreadable decimals become 0.
  const char type = items[1].empty() ? 'C' : AsciiUpperCase(items[1].substr(0, 1))[0];
  const int width = integerItem(items[2]).value_or(3);
  const int decimals = items.size() > 3 ? integerItem(items[3]).value_or(0) : 0;
  auto* def = new TFieldDefElement;
  // The clamp comes before the narrowing cast, which would otherwise wrap: a width of 70000
  // becomes 65535 instead of 4464.
  def->SetField(items[0], type, static_cast<uint16_t>(std::clamp(width, 0, 65535)),
                static_cast<uint16_t>(std::clamp(decimals, 0, 65535)));
  GetFieldDefs()->AddElement(def);
}

int32_t TExportSHPFile::FindShapeType() {
  TEntity* layer = GetLayer();
  // Only the first element decides. A layer that starts with something other than a geometry
  // element, or with a geometry of no known kind, gives 0, and DoIt then refuses it even if later
  // elements could be written.
  if (!layer || layer->Count() == 0) return 0;
  auto* feature = As<TGeometryElement>(layer->At(0));
  return feature ? kindOf(feature->GetGeometry()) : 0;
}

void TExportSHPFile::DoIt() {
  TTool::DoIt();
  TEntity* layer = GetLayer();
  if (!layer || layer->Count() == 0) {
    UI().ShowMessage(FComment + " Vrstva pro export není definována nebo je prázdná!");
    return;
  }
  if (FComment.empty()) FComment = "Export SHP";
  // The kind must be settled before CreateExportElements, which compares every geometry with it,
  // and before ExportToFile, which writes it to the headers and chooses the record layout by it.
  FShapeType = FindShapeType();
  if (FShapeType == 0) {
    UI().ShowMessage(FComment + " Vrstva obsahuje elementy neznámého typu!");
    return;
  }
  if (FFileName.empty()) {
    UI().ShowMessage(FComment + " Chybí jméno souboru pro export!");
    return;
  }
  StartProgress(FComment, 0, std::max(layer->Count() - 1, 0));
  try {
    CreateExportElements();
    ExportToFile();
  } catch (...) {
    EndProgress();
    throw;
  }
  EndProgress();
}

void TExportSHPFile::CreateExportElements() {
  TEntity* layer = GetLayer();
  TGeometryElementCollection* out = GetExportLayer();
  // The features of an earlier run are freed first; otherwise a second export would write them
  // again beside the new ones.
  out->FreeAll();
  if (!layer) return;
  SetProgressText("Příprava vrstvy pro export...");
  SetMaxProgress(std::max(layer->Count() - 1, 0));
  SetProgress(0);
  ProcessMessages();
  int32_t counter = 1;
  int skipped = 0;
  // Numbers are given per record written, not per source feature. A multi-area with three members
  // that comes first takes the numbers 1 to 3, and all three keep the same source for their
  // attributes, so its row values appear three times.
  auto add = [&](TGeometryElement* source, TGeometry* geometry) {
    auto* feature = new TSHPExportElement;
    feature->FShapeType = FShapeType;
    feature->FRecNo = counter++;
    feature->SetGeometry(geometry);
    feature->SetExportProperties(source);
    feature->FBarva = 9;
    feature->FZnacka = 1;
    out->AddAndUpdateRect(feature);
  };
  for (int i = 0; i < layer->Count(); ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
    }
    auto* source = As<TGeometryElement>(layer->At(i));
    TGeometry* geometry = source ? source->GetGeometry() : nullptr;
    if (!geometry) continue;
    if (kindOf(geometry) != FShapeType) {
      // Only the first 20 features of another kind get a line of their own, while the count goes
      // on. With 25 of them the protocol shows 20 lines and a closing one that says 25.
      if (skipped++ < 20)
        report(FComment + ": " + GetLayer()->GetName() + ", prvek " + std::to_string(i + 1) + " (" +
               source->ClassName() + ") není druhu souboru, nezapisuje se");
      continue;
    }
    // A multi-area is split into one record per member. This test comes before the one for a
    // chained area. Areas made of line chains are first turned into plain areas by
    // CreateAreaElement, as writeRecord reads its vertices straight from the area.
    if (auto* multi = As<TMultiAreaElement>(geometry)) {
      for (int k = 0; k < multi->Count(); ++k) {
        auto* member = As<TAreaElement>(multi->At(k));
        if (!member) continue;
        if (auto* chain = As<TPolyLineAreaElement>(member))
          add(source, chain->CreateAreaElement());
        else
          add(source, member);
      }
    } else if (auto* chain = As<TPolyLineAreaElement>(geometry)) {
      add(source, chain->CreateAreaElement());
    } else {
      add(source, geometry);
    }
  }
  if (skipped > 0)
    report(FComment + ": " + std::to_string(skipped) +
           " prvků jiného druhu, než je soubor, se nezapsalo");
}

bool TExportSHPFile::CreateDBF(const std::string& path) {
  if (!FExportDBF) return false;
  // A definition file takes precedence: when its name is set, the definitions in "DBF_Def" are not
  // looked at, not even if the file fails.
  if (!FCRTFileName.empty()) {
    bool ok = false;
    CreateDBFFromDefinitionFile(ExpandProgramPath(FCRTFileName), path, ok);
    if (!ok) return false;
  } else {
    TEntity* defs = GetFieldDefs();
    if (defs->Count() == 0) {
      UI().ShowMessage("Pro tvorbu DBF Nutno zadat CRT nebo man.definici!");
      return false;
    }
    CreateDBFFromFieldDefs(path, defs);
  }
  // The table is stored in the member before it is opened, so that dropDBF can free it if opening
  // raises.
  FDBF = new TShapeDBFTable;
  try {
    FDBF->SetReadOnly(false);
    FDBF->SetTableName(path);
    FDBF->OpenShapeTable();
  } catch (const ENelpa& e) {
    report(FComment + ": " + path + ": " + e.what());
    dropDBF();
    return false;
  }
  return true;
}

void TExportSHPFile::CloseDBF() {
  if (!FDBF) return;
  // The member is cleared and the table handed to the local owner before CloseTable runs. If that
  // raises, the table is still freed, and a later CloseDBF finds nothing to close.
  std::unique_ptr<TShapeDBFTable> table(FDBF);
  FDBF = nullptr;
  table->CloseTable();
}

void TExportSHPFile::dropDBF() {
  try {
    CloseDBF();
  } catch (const ENelpa&) {
    // Dropped after a failure: that failure is the one told.
  }
}

void TExportSHPFile::ExportDBFRec(TSHPExportElement* feature) {
  if (!FDBF) return;
  TDbfTable* table = FDBF->GetTable();
  table->Append();
  // Attribute values come from the source feature; the export feature itself stands in when no
  // source is set.
  TElement* source = feature->GetExportProperties();
  if (!source) source = feature;
  TStringListElement* model = GetTransferModel();
  for (int i = 0; i < model->Count(); ++i) {
    TElement* item = model->At(i);
    const std::string name = item->GetName();
    const std::string field = model->GetString(i);
    if (!FDBF->FieldExists(field)) continue;
    std::string value;
    // The name of the model item chooses where the value comes from. "RecNo" in any case is the
    // record number, "G_" with something after it asks the geometry, so "G_Area" reads its
    // property "Area", and any other name is a property of the source. The prefix must be a
    // capital G.
    if (AsciiSameText(name, "RecNo")) {
      value = std::to_string(feature->FRecNo);
    } else if (name.size() > 2 && name[0] == 'G' && name[1] == '_') {
      if (TGeometry* g = feature->GetGeometry()) value = g->GetPropertyStringByName(name.substr(2));
    } else {
      value = source->GetPropertyStringByName(name);
    }
    const int index = table->FindField(field);
    const char type = table->Fields()[static_cast<size_t>(index)].Type;
    // Numeric fields need a decimal point, so "12,5" becomes "12.5". A value that already has a
    // point is left alone, because its commas may not be decimal ones.
    if ((type == 'N' || type == 'F') && value.find('.') == std::string::npos)
      std::replace(value.begin(), value.end(), ',', '.');
    // A value the field does not take costs only that field. The row is still posted, which
    // matters because rows belong to shapes by position: one missing row would shift the
    // attributes of all later records.
    try {
      table->SetFieldAsString(index, value);
    } catch (const EDbfError& e) {
      report(FComment + ": record " + std::to_string(feature->FRecNo) + ": " + e.what());
    }
  }
  table->Post();
}

void TExportSHPFile::writeRecord(TSHPExportElement* feature, TGeometry* geometry) {
  // The content is collected in memory first, as the index entry and the record header both state
  // its length and go out before it. The early returns below leave all files untouched.
  std::string content;
  std::vector<TRing> parts;
  if (FShapeType == shpPoint) {
    if (!As<TPointElement>(geometry)) return;
    putLE32(content, shpPoint);
    putDouble(content, geometry->GetX());
    putDouble(content, geometry->GetY());
  } else if (FShapeType == shpPolyLine) {
    auto* line = As<TPolyLineElement>(geometry);
    if (!line) return;
    if (auto* multi = As<TMultiPolyLineElement>(line)) {
      // Each part as a part of the record, in the direction the chain takes it.
      for (int k = 0; k < multi->Count(); ++k)
        if (auto* part = As<TPolyElement>(multi->At(k))) {
          TRing ring = verticesOf(part);
          if (!multi->GetOrigin(k)) std::reverse(ring.begin(), ring.end());
          if (!ring.empty()) parts.push_back(std::move(ring));
        }
    } else {
      parts.push_back(verticesOf(line));
    }
  } else {
    // The outer ring comes first, then the holes. The directions are set here whatever way the
    // vertices run in the model, since direction is what tells a hole from an outer ring in the
    // file.
    auto* area = As<TAreaElement>(geometry);
    if (!area) return;
    parts.push_back(orientedRing(verticesOf(area), true));
    if (TRectEntity* holes = area->GetHoles())
      for (int k = 0; k < holes->Count(); ++k)
        if (auto* hole = As<TAreaElement>(holes->At(k)))
          parts.push_back(orientedRing(verticesOf(hole), false));
  }
  if (FShapeType != shpPoint) {
    int32_t numPoints = 0;
    double box[4] = {0, 0, 0, 0};
    // The first vertex sets the box. Starting from the zeros instead would pull the origin into
    // it: x values from 500 to 600 would give a box from 0 to 600.
    bool first = true;
    for (const TRing& ring : parts)
      for (const auto& [x, y] : ring) {
        if (first) {
          box[0] = box[2] = x;
          box[1] = box[3] = y;
          first = false;
        }
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
        ++numPoints;
      }
    putLE32(content, FShapeType);
    for (double v : box) putDouble(content, v);
    putLE32(content, static_cast<int32_t>(parts.size()));
    putLE32(content, numPoints);
    // Each part is given by the index of its first point among all points of the record. Parts of
    // 5 and 4 points get the starts 0 and 5.
    int32_t start = 0;
    for (const TRing& ring : parts) {
      putLE32(content, start);
      start += static_cast<int32_t>(ring.size());
    }
    for (const TRing& ring : parts)
      for (const auto& [x, y] : ring) {
        putDouble(content, x);
        putDouble(content, y);
      }
  }
  const auto words = static_cast<int32_t>(content.size() / 2);
  TShpIndexRec index;
  // The offset is the size of the main file before this record, so it must be taken before
  // FShpSize grows. Sizes count in 16-bit words: the first record starts after the 100-byte header
  // at word 50, and after a point record of 8 + 20 bytes the next starts at word 64.
  index.SetOffset(static_cast<int32_t>(FShpSize / 2));
  index.SetContentLength(words);
  FShx->Write(reinterpret_cast<const char*>(index.Bytes), TShpIndexRec::Size);
  FShxSize += TShpIndexRec::Size;
  TShpFileRecHeader header;
  header.SetRecNo(feature->FRecNo);
  header.SetRecLength(words);
  // Only 8 of the header's 12 bytes are written. The last four are the shape type, which already
  // opens the content and is counted in its length.
  FShp->Write(reinterpret_cast<const char*>(header.Bytes), 8);
  FShp->Write(content.data(), content.size());
  FShpSize += 8 + content.size();
  ExportDBFRec(feature);
}

void TExportSHPFile::ExportToFile() {
  FFileName = ChangeFileExt(FFileName, ".shp");
  const std::string shpPath = ResolvePath(FFileName);
  const std::string shxPath = ResolvePath(ChangeFileExt(FFileName, ".shx"));
  const std::string dbfPath = ResolvePath(ChangeFileExt(FFileName, ".dbf"));
  const std::string cpgPath = ResolvePath(ChangeFileExt(FFileName, ".cpg"));
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::path(shpPath).parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
    std::filesystem::create_directories(folder, ec);
  if (ec) throw EInOutError(3, "Unable to create folder " + folder.string());

  // All files are written under temporary names first and put in place
  // together; what a killed export left beside them goes first.
  for (const std::string* path : {&shpPath, &shxPath, &dbfPath, &cpgPath})
    RemoveInterruptedWrites(*path);
  TGeometryElementCollection* out = GetExportLayer();
  TReplacingFile shp(shpPath);
  TReplacingFile shx(shxPath);
  std::unique_ptr<TReplacingFile> dbf, cpg;
  FShp = &shp;
  FShx = &shx;
  FShpSize = FShxSize = 0;
  try {
    // The table code opens its file by name, so it gets the temporary name instead of going
    // through Write. If no table comes about, the pointer is reset and the shapes are exported
    // without ".dbf" and ".cpg".
    if (FExportDBF) dbf = std::make_unique<TReplacingFile>(dbfPath);
    if (dbf && !CreateDBF(dbf->HandOverByName())) dbf.reset();
    TShpFileHeader header;
    header.SetFileCode(9994);
    header.SetVersion(1000);
    header.SetShapeType(FShapeType);
    // These headers hold the place at the start of both files. The extent and the lengths are
    // known only after the last record, and WriteAt then puts the finished header over them.
    shp.Write(reinterpret_cast<const char*>(header.Bytes), TShpFileHeader::Size);
    shx.Write(reinterpret_cast<const char*>(header.Bytes), TShpFileHeader::Size);
    FShpSize = FShxSize = TShpFileHeader::Size;
    SetProgress(0);
    SetMaxProgress(std::max(out->Count() - 1, 0));
    const char* what = FShapeType == shpPolyLine  ? "ARCů"
                       : FShapeType == shpPolygon ? "POLYGONů"
                                                  : "čehosi";
    SetProgressText(std::string("Export ") + what + " do souboru " + FFileName);
    ProcessMessages();
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (int i = 0; i < out->Count(); ++i) {
      auto* feature = As<TSHPExportElement>(out->At(i));
      if (!feature) continue;
      if (i % 50 == 0) {
        SetProgress(i);
        ProcessMessages();
      }
      TGeometry* geometry = feature->GetGeometry();
      if (!geometry) continue;
      writeRecord(feature, geometry);
      double a, b, c, d;
      geometry->GetExtent(a, b, c, d);
      // The extent of the file starts from the first written geometry for the same reason as the
      // box of a record. With no geometry it stays all zero.
      if (first) {
        minX = a, minY = b, maxX = c, maxY = d;
        first = false;
      } else {
        minX = std::min(minX, a), minY = std::min(minY, b);
        maxX = std::max(maxX, c), maxY = std::max(maxY, d);
      }
    }
    // The table must be closed before CommitTogether puts the files in place, so that its file is
    // complete by then. A failure to close raises here and nothing is replaced.
    CloseDBF();
    header.SetXMin(minX);
    header.SetYMin(minY);
    header.SetXMax(maxX);
    header.SetYMax(maxY);
    header.SetFileLength(static_cast<int32_t>(FShpSize / 2));
    shp.WriteAt(0, reinterpret_cast<const char*>(header.Bytes), TShpFileHeader::Size);
    header.SetFileLength(static_cast<int32_t>(FShxSize / 2));
    shx.WriteAt(0, reinterpret_cast<const char*>(header.Bytes), TShpFileHeader::Size);
    if (dbf) {
      cpg = std::make_unique<TReplacingFile>(cpgPath);
      cpg->Write("1250", 4);
    }
    CommitTogether({&shp, &shx, dbf.get(), cpg.get()});
  } catch (...) {
    // Both pointers refer to local objects and must not outlive them. The table is dropped while
    // its temporary file's object still exists, as that is declared outside the try block.
    FShp = FShx = nullptr;
    dropDBF();
    throw;
  }
  FShp = FShx = nullptr;
}

void RegisterShapeExportClasses() {
  // Repeated calls register the class once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TExportSHPFile::StaticClass());
}

} // namespace kuv
