// The attribute export of DireD features.
#include "exchange/attribute_export.h"

#include "exchange/dired_dbf_table.h"
#include "exchange/dired_elements.h"
#include "exchange/field_transfer.h"
#include "exchange/table_definitions.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_sets.h"
#include "model/string_utils.h"
#include "platform/dbase_file.h"
#include "platform/exceptions.h"
#include "platform/paths.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace kuv {

namespace {

// An empty path is refused before ResolvePath sees it. The error code keeps an unreadable path
// from throwing, so that also counts as no table.
bool exportTableExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(ResolvePath(path), ec);
}

} // namespace

KUV_IMPLEMENT_CLASS(TExportDBFClass, TTool, "ExpDBF") {
  using T = TExportDBFClass;
  b.String<&T::GetExpBlockName, &T::SetExpBlockName>("ExpBlockName");
  b.String<&T::GetControlDir, &T::SetControlDir>("ControlDir");
  b.Char<&T::GetObjectType, &T::SetObjectType>("ObjectType");
  b.Integer<&T::GetDruh, &T::SetDruh>("Druh", TOrdType::otSWord);
  b.String<&T::GetDBFName, nullptr>("DBFName");
  b.Object<TDynamicProperties, &T::GetDynamicProps, &T::SetDynamicProps>("DynamicProps");
  b.Boolean<&T::GetCreateFromSource, &T::SetCreateFromSource>("CreateFromSource");
  b.Boolean<&T::GetPlochyVHa, &T::SetPlochyVHa>("PlochyVHa");
  b.Integer<&T::GetRoundArea, &T::SetRoundArea>("RoundArea");
  b.Boolean<&T::GetBothSources, &T::SetBothSources>("BothSources");
}

TExportDBFClass::TExportDBFClass() = default;

TDynamicProperties* TExportDBFClass::GetDynamicProps() const {
  return As<TDynamicProperties>(FDynamicProps.Get());
}

void TExportDBFClass::SetDynamicProps(TDynamicProperties* value) { FDynamicProps = value; }

TExportDBFClass::~TExportDBFClass() {
  closeTable();
  delete FTransferList;
  delete FSourceTable;
}

std::string TExportDBFClass::GetDBFName() const {
  return ControlFileName(FExpBlockName, FObjectType, FDruh, ".DBF");
}

// Tries the control folder's definition first and then the table of the source feature;
// CreateFromSource skips the first. The flag ok carries the outcome between the two, and the last
// check also wants the file on disk, so openTable goes on only when there is something to open.
bool TExportDBFClass::CreateTable(TDireDElement* feature) {
  const std::string table = GetDBFName();
  bool ok = false;
  if (!FCreateFromSource)
    CreateDBFFromDefinitionFile(ControlFileName(FControlDir, FObjectType, FDruh, ".CRT"), table,
                                ok);
  if ((!ok || FCreateFromSource) && feature) {
    TDireDElement* source = feature->GetSourceDiredElement();
    const std::string definition = source ? source->GetDBFName() : std::string();
    if (!definition.empty()) CreateDBFFromDefinitionFile(definition, table, ok);
  }
  return ok && exportTableExists(table);
}

void TExportDBFClass::closeTable() {
  if (!FTable) return;
  // The destructor comes through here too, so a failed Close must not escape. The table object and
  // its name are dropped either way, and openTable can start afresh.
  try {
    FTable->Close();
  } catch (const ENelpa&) {
  }
  FTable.reset();
  FTableName.clear();
}

// The name changes with the block, the object type or the kind. Features that share a name go to
// the table already open, and a change of name closes it first.
bool TExportDBFClass::openTable(TDireDElement* feature) {
  const std::string name = GetDBFName();
  if (FTable && FTableName == name) return true;
  closeTable();
  // A table that is there already (an earlier export, or this one before
  // the tool switched tables) is appended to, never made anew.
  if (!exportTableExists(name) && !CreateTable(feature)) return false;
  auto table = std::make_unique<TDbfTable>();
  table->SetTableName(ResolvePath(name));
  try {
    table->Open();
  } catch (const ENelpa& e) {
    PostTextMsg(tm_AddToProtocol, e.what(), nullptr);
    return false;
  }
  // Set only after Open has succeeded, so a failed open leaves no table and the next feature tries
  // again.
  FTable = std::move(table);
  FTableName = name;
  return true;
}

TMovedItemContainer* TExportDBFClass::transferList() {
  if (FCreateFromSource) return nullptr;
  const std::string file = ControlFileName(FControlDir, FObjectType, FDruh, ".TDS");
  // The list is kept while its file name matches, so a run of features of one kind reads it once.
  // Without a file nothing is kept and the next call looks again.
  if (FTransferList && FTransferList->GetFileName() == file) return FTransferList;
  delete FTransferList;
  FTransferList = nullptr;
  if (!exportTableExists(file)) return nullptr;
  FTransferList = new TMovedItemContainer;
  FTransferList->ReadItems(file);
  return FTransferList;
}

void TExportDBFClass::transferSourceRow(TDireDElement* feature, TMovedItemContainer* list) {
  TDireDElement* source = feature->GetSourceDiredElement();
  const std::string sourceTable = source ? source->GetDBFName() : std::string();
  // A feature without a source gives an empty table name and ends here, which is why source is
  // used unchecked below.
  if (!exportTableExists(sourceTable)) return;
  if (!FSourceTable) FSourceTable = new TDiredDBFTable;
  if (FSourceTable->SetForNameCislo(sourceTable, source->FCislo) && FSourceTable->GetTable()) {
    TransferFieldsFromDBF(*FTable, list, *FSourceTable->GetTable());
    return;
  }
  // One line in the protocol for each row missing, not a dialog each.
  PostTextMsg(tm_AddToProtocol,
              "Není nalezen záznam c." + std::to_string(source->FCislo) + "\r\n" + sourceTable,
              nullptr);
}

void TExportDBFClass::DoIt() {
  TTool::DoIt();
  auto* feature = As<TDireDElement>(GetInput());
  if (!feature || !feature->GetGeometry()) return;
  if (!openTable(feature)) return;
  try {
    FTable->Append();
    TDynamicProperties* values = GetDynamicProps();
    const bool supplied = values && values->Count() > 0;
    TMovedItemContainer* list = nullptr;
    // Supplied values replace the source row unless BothSources is set; then both are used, with
    // the source row transferred after the supplied values. The feature's own properties follow in
    // either case, and the standard fields come last.
    if (!supplied || FBothSources) {
      if (FBothSources && supplied) TransferFieldsFromDynamicProperties(*FTable, values);
      list = transferList();
      transferSourceRow(feature, list);
    } else {
      TransferFieldsFromDynamicProperties(*FTable, values);
      list = transferList();
    }
    TransferFieldsFromProperties(*FTable, list, feature);
    FillStandardFields(feature);
    FTable->Post();
  } catch (const ENelpa& e) {
    // The row is dropped; the table keeps what it held.
    try {
      FTable->Cancel();
    } catch (const ENelpa&) {
    }
    PostTextMsg(tm_AddToProtocol, e.what(), nullptr);
  }
}

void TExportDBFClass::FillStandardFields(TDireDElement* feature) {
  if (!feature || !FTable) return;
  TGeometry* geometry = feature->GetGeometry();
  // A table need not have all the standard fields: a name not found is passed over, and a value
  // the field refuses is swallowed so that the remaining fields still get theirs.
  auto setInteger = [this](const char* name, int64_t value) {
    const int field = FTable->FindField(name);
    if (field < 0) return;
    try {
      FTable->SetFieldAsInteger(field, value);
    } catch (const ENelpa&) {
    }
  };
  auto setFloat = [this](const char* name, double value) {
    const int field = FTable->FindField(name);
    if (field < 0) return;
    try {
      FTable->SetFieldAsFloat(field, value);
    } catch (const ENelpa&) {
    }
  };
  setInteger("CISLO", feature->GetID());
  setInteger("DRUH", feature->FDruh);
  setInteger("DISP_BARVA", feature->FBarva);
  setInteger("DISP_ZNAC", feature->FZnacka);
  if (!geometry) return;
  // The axes are swapped and their signs turned: a geometry at x = -700000, y = -1050000 gives X =
  // 1050000 and Y = 700000.
  setFloat("X", -geometry->GetY());
  setFloat("Y", -geometry->GetX());
  if (auto* poly = As<TPolyElement>(geometry)) {
    double length = poly->GetLength();
    // An area's perimeter closes its ring.
    const int count = poly->GetCoordsCount();
    // A square with side 10 stored as four points has a length of 30, and the distance from the
    // last point to the first makes it 40. A ring whose last point repeats the first adds 0.
    if (As<TAreaElement>(geometry) && count > 1)
      length +=
          std::hypot(poly->GetX(count - 1) - poly->GetX(0), poly->GetY(count - 1) - poly->GetY(0));
    setFloat("DELKA", length);
  }
  if (As<TDiredAreaElement>(feature)) {
    auto* area = As<TAreaElement>(geometry);
    double value = area ? area->GetArea() : 0;
    // The change to hectares comes before the rounding, so RoundArea applies to the unit that is
    // written: 12345 becomes 1.2345 and is rounded after that. RoundArea 0 leaves the value as it
    // is.
    if (FPlochyVHa) value /= 10000;
    if (FRoundArea != 0) value = RoundToDigit(value, static_cast<int8_t>(FRoundArea));
    setFloat("PLOCHA", value);
  }
}

void RegisterAttributeExportClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TExportDBFClass::StaticClass());
}

} // namespace kuv
