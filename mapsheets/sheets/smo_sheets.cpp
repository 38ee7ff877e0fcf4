// The SMO sheet series: detail sheets, names, neighbours and copies.
#include "mapsheets/sheets/smo_sheets.h"

#include "mapsheets/sheets/smo_index.h"
#include "model/class_registry.h"
#include "model/element_store_values.h"

namespace kuv {

// Builds the sheets of a nested map series and finds, names, copies and stores them. A coarser
// sheet computes each finer sheet's corners from its own, sets Col, Row and name, and hands it to
// AddSpace, which files it by its centre; the 1:25 000 quarters become direct children instead.
// The Add methods that take a Col and Row look for a present sheet first. From 1:50 000 to 1:5 000
// both numbers count in 1:5 000 steps from the north-east corner of the 1:50 000 sheet.
KUV_IMPLEMENT_CLASS(TSMO_2, TMapSpace, "SMO") {
  using T = TSMO_2;
  b.Integer<&T::GetCol, &T::SetCol>("Col");
  b.Integer<&T::GetRow, &T::SetRow>("Row");
}

KUV_IMPLEMENT_CLASS(TSMO_5, TSMO_2, "SMO") {}
KUV_IMPLEMENT_CLASS(TSMO_10, TSMO_5, "SMO") {}
KUV_IMPLEMENT_CLASS(TSMO_25, TSMO_5, "SMO") {}
KUV_IMPLEMENT_CLASS(TSMO_50, TSMO_10, "SMO") {}

namespace {

// The sheet size of a series, X x Y in metres.
void sheetSize(double scale, double& width, double& height) {
  if (scale == 2000) {
    width = 1250, height = 1000;
  } else if (scale == 5000) {
    width = 2500, height = 2000;
  } else if (scale == 10000) {
    width = 5000, height = 4000;
  } else if (scale == 25000) {
    width = 12500, height = 10000;
  } else {
    width = 25000, height = 20000;
  }
}

void setCorners(TRectEntity* sheet, double minX, double minY, double maxX, double maxY) {
  sheet->SetByDoubleRect({minX, minY, maxX, maxY});
}

} // namespace

// --- TSMO_2 ----------------------------------------------------------------------------

TMapSpace* TSMO_2::neighbour(int dx, int dy) {
  TSMO* smo = GetSMO();
  if (!smo) return nullptr;
  double width, height;
  sheetSize(GetScale(), width, height);
  // The point asked for is the neighbour's own centre: for a 1:5 000 sheet dx = 1 moves it 2500 m
  // east and dy = -1 moves it 2000 m south.
  return smo->GetSheetOfScale(GetScale(), GetCenterX() + dx * width, GetCenterY() + dy * height);
}

std::string TSMO_2::neighbourName(int dx, int dy, bool full) {
  TSMO* smo = GetSMO();
  if (!smo) return {};
  double width, height;
  sheetSize(GetScale(), width, height);
  return smo->GetNameOfScale(GetScale(), GetCenterX() + dx * width, GetCenterY() + dy * height,
                             full);
}

TMapSpace* TSMO_2::GetTopMapSpace() { return neighbour(0, 1); }
TMapSpace* TSMO_2::GetBottomMapSpace() { return neighbour(0, -1); }
TMapSpace* TSMO_2::GetLeftMapSpace() { return neighbour(-1, 0); }
TMapSpace* TSMO_2::GetRightMapSpace() { return neighbour(1, 0); }
std::string TSMO_2::GetTopMSName() { return neighbourName(0, 1, false); }
std::string TSMO_2::GetBottomMSName() { return neighbourName(0, -1, false); }
std::string TSMO_2::GetLeftMSName() { return neighbourName(-1, 0, false); }
std::string TSMO_2::GetRightMSName() { return neighbourName(1, 0, false); }
std::string TSMO_2::GetTopMSFullName() { return neighbourName(0, 1, true); }
std::string TSMO_2::GetBottomMSFullName() { return neighbourName(0, -1, true); }
std::string TSMO_2::GetLeftMSFullName() { return neighbourName(-1, 0, true); }
std::string TSMO_2::GetRightMSFullName() { return neighbourName(1, 0, true); }

std::string TSMO_2::GetColRowText() {
  // Under a 1:5 000 sheet at Col 3, Row 4, number 2 reads "3-4 / 2"; without such an owner the
  // text is empty.
  auto* parent = static_cast<TSMO_5*>(FindClassInOwners(&TSMO_5::StaticClass()));
  if (!parent) return {};
  return parent->GetColRowText() + " / " + std::to_string(FCislo);
}

TSMO_2* TSMO_2::findByColRow(int aCol, int aRow) {
  TSpaceMatrix* matrix = HeldMatrix();
  if (!matrix) return nullptr;
  for (int c = 0; c < matrix->Count(); ++c) {
    TSpaces* column = matrix->GetColumn(c);
    if (!column || column->GetNoSpaces()) continue;
    // The southernmost sheet speaks for its whole column. This needs all sheets of a column to
    // share one Col, which holds because the Add methods derive the east edge from Col alone.
    auto* first = As<TSMO_2>(column->GetSpace(0));
    if (!first || first->FCol != aCol) continue;
    for (int r = 0; r < column->Count(); ++r)
      if (auto* sheet = As<TSMO_2>(column->GetSpace(r)); sheet && sheet->FRow == aRow) return sheet;
  }
  return nullptr;
}

TSMO_2* TSMO_2::copyWithColRow() {
  auto* copy = static_cast<TSMO_2*>(copyWithoutDetail());
  copy->FCol = FCol;
  copy->FRow = FRow;
  return copy;
}

void TSMO_2::saveColRow(TValueWriter& writer) {
  // The casts to uint32_t keep the shifts well defined for negative values. Col 5, Row 3 gives the
  // bytes 05 00 00 00 03 00 00 00.
  char bytes[8];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<char>((static_cast<uint32_t>(FCol) >> (8 * i)) & 0xFF);
    bytes[4 + i] = static_cast<char>((static_cast<uint32_t>(FRow) >> (8 * i)) & 0xFF);
  }
  writer.WriteRaw(std::string_view(bytes, 8));
}

void TSMO_2::loadColRow(TValueReader& reader) {
  const std::string_view bytes = reader.ReadRaw(8, "Col, Row");
  uint32_t col = 0, row = 0;
  for (int i = 0; i < 4; ++i) {
    // Going through unsigned char stops a byte of 0x80 or more from being sign-extended into the
    // higher bits.
    col |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    row |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[4 + i])) << (8 * i);
  }
  FCol = static_cast<int32_t>(col);
  FRow = static_cast<int32_t>(row);
}

void TSMO_2::Load(TValueReader& reader, TEntity* index) {
  TMapSpace::Load(reader, index);
  loadColRow(reader);
}

void TSMO_2::Save(TValueWriter& writer) {
  TMapSpace::Save(writer);
  saveColRow(writer);
}

// --- TSMO_5 ----------------------------------------------------------------------------

TSMO_2* TSMO_5::Add_SMO_2_ByCR(int aCol, int aRow) {
  if (TSMO_2* present = Get_SMO_2_ByCR(aCol, aRow)) return present;
  TSMO_2* sheet = Create_SMO_2();
  // Col 0 is the east half and Row 0 the north half. With MaxX 10000 and MaxY 8000, Col 1 and Row
  // 0 give X 7500 to 8750 and Y 7000 to 8000. The corners must be set before AddSpace, which reads
  // the centre.
  const double east = aCol == 0 ? GetMaxX() : GetMaxX() - 1250;
  const double north = aRow == 0 ? GetMaxY() : GetMaxY() - 1000;
  setCorners(sheet, east - 1250, north - 1000, east, north);
  sheet->SetCol(aCol);
  sheet->SetRow(aRow);
  // Numbers run 1 north-west, 2 north-east, 3 south-west, 4 south-east, so against the direction
  // of Col.
  const int number = aCol == 0 ? (aRow == 0 ? 2 : 4) : (aRow == 0 ? 1 : 3);
  sheet->SetCislo(number);
  sheet->SetName(GetName() + " / " + std::to_string(number));
  sheet->SetZkratka(FZkratka);
  AddSpace(sheet);
  return sheet;
}

void TSMO_5::MakeDetail() {
  for (int col = 0; col <= 1; ++col)
    for (int row = 0; row <= 1; ++row) Add_SMO_2_ByCR(col, row);
}

std::string TSMO_5::GetColRowText() { return std::to_string(FCol) + "-" + std::to_string(FRow); }

TMapSpace* TSMO_5::GetSelfCopyWithDetail() {
  TSMO_2* copy = copyWithColRow();
  // MakeDetail is virtual, so a 1:10 000 copy gets its 1:5 000 sheets here. The blank name comes
  // after it because Add_SMO_2_ByCR builds the children's names from this one.
  copy->MakeDetail();
  copy->SetName(" ");
  return copy;
}

void TSMO_5::Load(TValueReader& reader, TEntity* index) {
  TSMO_2::Load(reader, index);
  // The pair is stored twice, by TSMO_2 and again here, 16 bytes in all. Both must be read, or
  // everything after them in the stream would shift.
  loadColRow(reader);
}

void TSMO_5::Save(TValueWriter& writer) {
  TSMO_2::Save(writer);
  saveColRow(writer);
}

// --- TSMO_10 ---------------------------------------------------------------------------

TSMO_5* TSMO_10::Get_SMO_5_ByCR(int aCol, int aRow) { return As<TSMO_5>(findByColRow(aCol, aRow)); }

TSMO_5* TSMO_10::Add_SMO_5_ByCR(int aCol, int aRow) {
  if (TSMO_5* present = Get_SMO_5_ByCR(aCol, aRow)) return present;
  TSMO_5* sheet = NewSMO_5();
  // aCol and aRow count across the whole 1:50 000 sheet, so their parity tells the half: in the
  // sheet at Col 4, column 4 is the east half and 5 the west.
  const double east = aCol % 2 != 0 ? GetMaxX() - 2500 : GetMaxX();
  const double north = aRow % 2 != 0 ? GetMaxY() - 2000 : GetMaxY();
  setCorners(sheet, east - 2500, north - 2000, east, north);
  sheet->SetCol(aCol);
  sheet->SetRow(aRow);
  sheet->SetName(FZkratka + " " + std::to_string(aCol) + "-" + std::to_string(aRow));
  sheet->SetZkratka(FZkratka);
  AddSpace(sheet);
  return sheet;
}

void TSMO_10::MakeDetail() {
  for (int col = FCol; col <= FCol + 1; ++col)
    for (int row = FRow; row <= FRow + 1; ++row) Add_SMO_5_ByCR(col, row);
}

// --- TSMO_25 ---------------------------------------------------------------------------

void TSMO_25::Make5Detail() {
  TSMO* smo = GetSMO();
  if (!smo) return;
  TSMO_50* sheet50 = smo->GetSMO_50(GetMinX() + 10, GetMinY() + 10);
  if (!sheet50) return;
  // Only 1:5 000 sheets that Get_SMO_5_ByCR finds are taken; none is made here. AddElement makes
  // them direct children, outside this sheet's matrix.
  for (int col = FCol; col <= FCol + 4; ++col)
    for (int row = FRow; row <= FRow + 4; ++row)
      if (TSMO_5* sheet = sheet50->Get_SMO_5_ByCR(col, row)) AddElement(sheet);
}

std::string TSMO_25::GetColRowText() { return "25-" + std::to_string(FCislo); }

TMapSpace* TSMO_25::GetSelfCopyWithDetail() {
  TSMO_2* copy = copyWithColRow();
  // Make5Detail returns at once when the copy's GetSMO gives null, so the copy goes under the SMO
  // first.
  if (TSMO* smo = GetSMO()) smo->AddElement(copy);
  static_cast<TSMO_25*>(copy)->Make5Detail();
  copy->SetName(" ");
  return copy;
}

// --- TSMO_50 ---------------------------------------------------------------------------

int TSMO_50::Number25ByCR(int aCol, int aRow) {
  // The split lies at 5 both ways: Col 7, Row 2 gives 1 (north-west) and Col 2, Row 7 gives 4
  // (south-east).
  if (aRow < 5 && aCol > 4) return 1;
  if (aRow < 5 && aCol < 5) return 2;
  return aCol < 5 ? 4 : 3;
}

TSMO_10* TSMO_50::Get_SMO_10_ByCR(int aCol, int aRow) {
  // A 1:10 000 sheet carries the even Col and Row of its north-east 1:5 000 sheet, so position 7,
  // 4 leads to 6, 4.
  return As<TSMO_10>(findByColRow(aCol - aCol % 2, aRow - aRow % 2));
}

TSMO_5* TSMO_50::Get_SMO_5_ByCR(int aCol, int aRow) {
  TSMO_10* sheet10 = Get_SMO_10_ByCR(aCol, aRow);
  return sheet10 ? sheet10->Get_SMO_5_ByCR(aCol, aRow) : nullptr;
}

TSMO_10* TSMO_50::Add_SMO_10_ByCR(int aCol, int aRow) {
  aCol -= aCol % 2;
  aRow -= aRow % 2;
  if (auto* present = As<TSMO_10>(findByColRow(aCol, aRow))) return present;
  TSMO_10* sheet = NewSMO_10();
  // For Col 6, Row 4 the sheet's east edge lies 15000 m west of MaxX and its north edge 8000 m
  // south of MaxY.
  const double east = GetMaxX() - (aCol / 2) * 5000.0;
  const double north = GetMaxY() - (aRow / 2) * 4000.0;
  setCorners(sheet, east - 5000, north - 4000, east, north);
  sheet->SetCol(aCol);
  sheet->SetRow(aRow);
  sheet->SetName(FZkratka + " " + std::to_string(aCol) + "-" + std::to_string(aRow));
  sheet->SetZkratka(FZkratka);
  Add_SMO_10(sheet);
  return sheet;
}

TSMO_5* TSMO_50::Add_SMO_5_ByCR(int aCol, int aRow) {
  return Add_SMO_10_ByCR(aCol, aRow)->Add_SMO_5_ByCR(aCol, aRow);
}

TSMO_25* TSMO_50::Get_SMO_25_ByCR(int aCol, int aRow) {
  const int number = Number25ByCR(aCol, aRow);
  for (int i = 0; i < Count(); ++i)
    if (auto* sheet = As<TSMO_25>(At(i)); sheet && sheet->GetCislo() == number) return sheet;
  return nullptr;
}

TSMO_25* TSMO_50::Add_SMO_25_ByCR(int aCol, int aRow) {
  if (TSMO_25* present = Get_SMO_25_ByCR(aCol, aRow)) return present;
  return Add_SMO_25_ByNo(Number25ByCR(aCol, aRow));
}

// Makes a new sheet without looking for a present one; that check sits in Add_SMO_25_ByCR. Number
// 3 gets the south-west quarter and Col 5, Row 5, the position from which Make5Detail counts its 5
// x 5 sheets.
TSMO_25* TSMO_50::Add_SMO_25_ByNo(int aNo) {
  TSMO_25* sheet = NewSMO_25();
  const double minX = GetMinX(), minY = GetMinY(), maxX = GetMaxX(), maxY = GetMaxY();
  const bool west = aNo == 1 || aNo == 3;
  const bool north = aNo == 1 || aNo == 2;
  setCorners(sheet, west ? minX : minX + 12500, north ? minY + 10000 : minY,
             west ? minX + 12500 : maxX, north ? maxY : minY + 10000);
  sheet->SetCol(west ? 5 : 0);
  sheet->SetRow(north ? 0 : 5);
  sheet->SetCislo(aNo);
  sheet->SetName(FZkratka + "25-" + std::to_string(aNo));
  sheet->SetZkratka(FZkratka);
  Add_SMO_25(sheet);
  return sheet;
}

// A quarter does not fit the matrix: its edge at 12500 m runs through the middle of the third
// column of 5000 m wide sheets. Putting it first keeps the quarters ahead of the matrix among the
// children.
void TSMO_50::Add_SMO_25(TSMO_25* aSMO_25) {
  if (Count() == 0)
    AddElement(aSMO_25);
  else
    InsertElement(0, aSMO_25);
}

void TSMO_50::Make10Detail() {
  // Add_SMO_10_ByCR rounds to even numbers, so each sheet is asked for four times and made at most
  // once: 100 calls, 25 sheets.
  for (int col = 0; col <= 9; ++col)
    for (int row = 0; row <= 9; ++row) Add_SMO_10_ByCR(col, row);
}

void TSMO_50::Make25Detail() {
  for (int number = 1; number <= 4; ++number) Add_SMO_25_ByNo(number);
}

void TSMO_50::MakeDetail() {
  Make10Detail();
  Make25Detail();
}

TMapSpace* TSMO_50::GetSelfCopyWithDetail10() {
  auto* copy = static_cast<TSMO_50*>(copyWithColRow());
  copy->Make10Detail();
  copy->SetName(" ");
  return copy;
}

TMapSpace* TSMO_50::GetSelfCopyWithDetail25() {
  auto* copy = static_cast<TSMO_50*>(copyWithColRow());
  copy->Make25Detail();
  copy->SetName(" ");
  return copy;
}

void RegisterSmoSheetClasses() {
  static bool done = false;
  if (done) return;
  // Set before the calls, so that a call back into this function returns at once.
  done = true;
  RegisterMapSpaceClasses();
  RegisterElementClass(&TSMO_2::StaticClass());
  RegisterElementClass(&TSMO_5::StaticClass());
  RegisterElementClass(&TSMO_10::StaticClass());
  RegisterElementClass(&TSMO_25::StaticClass());
  RegisterElementClass(&TSMO_50::StaticClass());
  RegisterSmoIndexClasses();
}

} // namespace kuv
