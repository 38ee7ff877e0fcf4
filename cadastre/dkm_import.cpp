// The cadastral map exchange file: records, point lines and their pairs, lines finished into
// layers and parcel areas, texts, and the two layouts' model steps.
#include "cadastre/dkm_import.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_model.h"
#include "exchange/dired_elements.h"
#include "exchange/tmp_texts.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/transformations.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/code_pages.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/ui_service.h"
#include "symbology/label_points.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kuv {

namespace {

// Zero bytes and line ends count as blanks too, so padding in a file does not stick to a token.
bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\0' || c == '\r' || c == '\n'; }

// The tokens of one line, read one after the other.
class DkmTokens {
public:
  // The tokens are views into the line, so the line must outlive this object and everything it
  // returned.
  explicit DkmTokens(std::string_view line) : FLine(line) {}
  // The next token; empty at the end of the line.
  std::string_view Next() {
    skip();
    size_t start = FPos;
    while (FPos < FLine.size() && !isSeparator(FLine[FPos])) ++FPos;
    // FPos does not pass the end of the line, so at the end this is a valid empty view, which
    // callers take as "no more tokens".
    return FLine.substr(start, FPos - start);
  }
  // The next token without taking it.
  std::string_view Peek() {
    size_t keep = FPos;
    std::string_view token = Next();
    FPos = keep;
    return token;
  }
  // A text token: between double quotes when it opens with one (blanks
  // kept, up to the closing quote or the line's end), else the token
  // without its first and last character.
  std::string Text() {
    skip();
    if (FPos < FLine.size() && FLine[FPos] == '"') {
      size_t close = FLine.find('"', FPos + 1);
      size_t end = close == std::string_view::npos ? FLine.size() : close;
      std::string text(FLine.substr(FPos + 1, end - FPos - 1));
      // Reading goes on behind the closing quote, so the pairs after a text can still be read:
      // from "12 a" K=28 the text is 12 a and the next token is K=28.
      FPos = close == std::string_view::npos ? FLine.size() : close + 1;
      return text;
    }
    std::string_view token = Next();
    if (token.size() < 2) return {};
    return std::string(token.substr(1, token.size() - 2));
  }
  // The next token when it is a pair name=value (split at the first "=",
  // both trimmed); false, taking nothing, otherwise.
  bool Pair(std::string& name, std::string& value) {
    // The token is looked at first and taken only if it is a pair, so a loop over pairs stops in
    // front of the first other token. "A=B=C" gives A and B=C. A token holds no blanks, so the
    // halves need no stripping.
    std::string_view token = Peek();
    size_t eq = token.find('=');
    if (token.empty() || eq == std::string_view::npos) return false;
    Next();
    name = std::string(token.substr(0, eq));
    value = std::string(token.substr(eq + 1));
    return true;
  }

private:
  void skip() {
    while (FPos < FLine.size() && isSeparator(FLine[FPos])) ++FPos;
  }
  std::string_view FLine;
  size_t FPos = 0;
};

// Changes the letters a to z and leaves other bytes alone, so UTF-8 text stays intact whatever the
// locale.
std::string upperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

} // namespace

// Takes a decimal comma or point whatever the locale: "1234,56" and "1234.56" both give 1234.56.
// The fixed format allows no exponent, so "1e5" gives 0, as does any other token that is not
// wholly a number. Callers cannot tell such a token from a real zero.
double DkmNumber(std::string_view aToken) {
  if (aToken.empty() || aToken.size() > 64) return 0;
  std::string text(aToken);
  std::replace(text.begin(), text.end(), ',', '.');
  const char* first = text.data();
  const char* last = first + text.size();
  if (*first == '+') ++first;
  double value = 0;
  auto [end, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
  // from_chars also accepts "inf" and "nan", which the last test turns into 0.
  if (first == last || ec != std::errc() || end != last || !std::isfinite(value)) return 0;
  return value;
}

KUV_IMPLEMENT_CLASS(TCreateParcelModelFromDKM, TCreateParcelModelFromDGN,
                    "T_CreateParcelModel_Other") {
  using T = TCreateParcelModelFromDKM;
  b.FieldBoolean<&T::FRCoord>("RCoord");
  b.FieldString<&T::FFileName1>("FileName1");
  b.FieldBoolean<&T::FVGI>("VGI");
}

void TCreateParcelModelFromDKM::ForgetChild(TElement* child) {
  TCreateParcelModelFromDGN::ForgetChild(child);
  // When the open polyline is freed from outside, the reading of it ends as well, so the next
  // FinishLineElement does nothing.
  if (child == FLastLineElement) {
    FLastLineElement = nullptr;
    FLineReading = false;
  }
  if (child == FHID.Get()) FHID = nullptr;
}

TtmpText* TCreateParcelModelFromDKM::GetLastTmpText() const { return FLastTmpText.Get(); }
void TCreateParcelModelFromDKM::SetLastTmpText(TtmpText* value) { FLastTmpText = value; }
TPolyLineAreaElement* TCreateParcelModelFromDKM::GetLastARE() const { return FLastARE.Get(); }
void TCreateParcelModelFromDKM::SetLastARE(TPolyLineAreaElement* value) { FLastARE = value; }
TPolyLineAreaElement* TCreateParcelModelFromDKM::GetLastHole() const { return FLastHole.Get(); }
void TCreateParcelModelFromDKM::SetLastHole(TPolyLineAreaElement* value) { FLastHole = value; }

TEntity* TCreateParcelModelFromDKM::GetHID() {
  if (!FHID) {
    auto* hid = new TOwnerEntity;
    hid->SetName("HID");
    AddElement(hid);
    FHID = hid;
  }
  return FHID.Get();
}

// The polyline being read is a child of the tool until a feature takes it. The field is emptied
// before FreeElement, so ForgetChild does not match it and leaves FLineReading to the callers.
void TCreateParcelModelFromDKM::SetLastLineElement(TPolyLineElement* value) {
  if (value == FLastLineElement) return;
  TPolyLineElement* present = FLastLineElement;
  FLastLineElement = nullptr;
  if (present) FreeElement(present); // only detached when a feature holds it
  if (value) {
    AddElement(value);
    FLastLineElement = value;
  }
}

// Turning it on while a parcel is being read adds a new empty hole to its area. Turning it off
// drops just the reference, and the hole stays with the area. Without an open parcel the flag is
// set but there is no hole to fill.
void TCreateParcelModelFromDKM::SetHoleReading(bool value) {
  FHoleReading = value;
  if (!value) {
    FLastHole = nullptr;
    return;
  }
  if (FPARcelaReading && FLastARE) {
    auto* hole = new TPolyLineAreaElement;
    FLastARE->AddHole(hole);
    FLastHole = hole;
  }
}

void TCreateParcelModelFromDKM::OpenFile() {
  TCreateParcelModelFromDGN::OpenFile();
  if (GetError() > 0) return;
  if (!FVGI) {
    // The slashes are searched along with the dot, so that a dot in a directory name is not taken
    // for an extension: in "maps.vgi/file" the last hit is the slash. A flag set by the script
    // stays set, and the layout chosen here holds for both files.
    size_t dot = FFileName.find_last_of(".\\/");
    FVGI = dot != std::string::npos && FFileName[dot] == '.' &&
           upperAscii(FFileName.substr(dot)) == ".VGI";
  }
  // The second file is optional, but once named it has to exist before anything is read.
  if (!FFileName1.empty() && !RegularFileExists(FFileName1))
    Fail("Soubor " + FFileName1 + " neexistuje .. KONEC!");
}

void TCreateParcelModelFromDKM::ReadData() {
  auto* texts = new TOwnerEntity;
  texts->SetName("TXTs");
  // The container must be there before reading starts, because the text records add to it.
  SetTexts(texts);
  if (!ReadOneFile(FFileName)) return;
  if (!FFileName1.empty()) {
    EndProgress();
    ProcessMessages();
    StartProgress("Import Parcel z " + FFileName1, 0, 100);
    SetProgressText("Soubor č.2...");
    if (!ReadOneFile(FFileName1)) return;
  }
  // The closing steps run once, after both files, so lines and texts from the two are fitted
  // together.
  ProcessAfterRead();
  RunUserDialog();
  Transform();
  if (GetError() > 0) return;
  if (auto* layer = As<TRectEntity>(GetLIN_PAR())) layer->Update();
}

bool TCreateParcelModelFromDKM::ReadOneFile(const std::string& aFileName) {
  std::string bytes;
  try {
    if (!ReadWholeFile(ResolvePath(aFileName), bytes)) {
      Fail("Soubor " + aFileName + " nelze číst, operace končí");
      return false;
    }
  } catch (const std::exception&) {
    Fail("Soubor " + aFileName + " nelze číst, operace končí");
    return false;
  }
  // The bytes become UTF-8 before they are split. The record marks and separators are ASCII and
  // remain single bytes, so the parser can work byte by byte.
  ReadText(CodePageToUtf8(bytes, TCodePage::cpWindows));
  return true;
}

// Level, object and open polyline belong to one file and are reset here. The offsets and the
// parcel being read are not, and hold until a record changes them.
void TCreateParcelModelFromDKM::ReadText(std::string_view aText) {
  FLastLevel = 0;
  FLastObject.clear();
  SetLastLineElement(nullptr);
  FLineReading = false;
  size_t lineCount = std::count(aText.begin(), aText.end(), '\n') + 1;
  SetMaxProgress(static_cast<int32_t>(std::min<size_t>(lineCount, INT32_MAX)));
  size_t pos = 0;
  int32_t lineNo = 0;
  // With <= the loop also visits the empty piece after a final line break, which ProcessLine
  // ignores. For "a\n" the positions are 0 and 2, and the next one, 3, ends the loop.
  while (pos <= aText.size()) {
    size_t end = aText.find('\n', pos);
    if (end == std::string_view::npos) end = aText.size();
    std::string_view line = aText.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (++lineNo % 200 == 0) {
      SetProgress(lineNo);
      ProcessMessages();
    }
    ProcessLine(std::string(line));
    pos = end + 1;
  }
  // The polyline still open at the end of the file belongs to the file.
  FinishLineElement(nullptr, 0, 0, 0);
}

// Callers finish the previous polyline first, because one still open here would be dropped without
// a feature. The line attributes return to their defaults, so the pairs of its points must be read
// after this call.
void TCreateParcelModelFromDKM::StartLineElement() {
  SetLastLineElement(new TPolyLineElement);
  FLineReading = true;
  FL_T = 0;
  FL_K = 219;
}

// Turns the open polyline into a feature. With nothing open it returns at once, which lets every
// record and the end of the file call it. A given layer comes with its own attributes; with null
// the line goes to LIN_PAR and is styled by its code.
void TCreateParcelModelFromDKM::FinishLineElement(TEntity* aLayer, int32_t aKind, int32_t aColor,
                                                  int32_t aSymbol) {
  TPolyLineElement* line = FLastLineElement;
  if (!FLineReading || !line) return;
  // A polyline of fewer than two points makes no line and is dropped by SetLastLineElement below.
  if (line->GetCoordsCount() > 1) {
    line->RecalculateRect();
    line->CalculateLabelProps();
    // In the VGI layout the polyline is also a boundary. An open hole comes before the parcel
    // area, so inner rings do not end up in the outer one.
    if (FVGI) {
      if (FHoleReading && FLastHole)
        FLastHole->AddPolyLine(line, true);
      else if (FPARcelaReading && FLastARE)
        FLastARE->AddPolyLine(line, true);
    }
    auto* feature = new TDiredLineElement;
    feature->SetGeometry(line);
    TEntity* layer = aLayer;
    if (layer) {
      feature->FDruh = static_cast<int16_t>(aKind);
      feature->FBarva = static_cast<int16_t>(aColor);
      feature->FZnacka = static_cast<int16_t>(aSymbol);
    } else {
      // All VGI lines count as parcel lines. In the other layout 219 selects the parcel attributes
      // and any other code the katastr ones.
      if (FVGI) FL_K = 219;
      bool parcel = FL_K == 219;
      feature->FDruh = static_cast<int16_t>(parcel ? FLin_ParcelaGroup : FLin_KatastrGroup);
      feature->FBarva = static_cast<int16_t>(FRealLostPoint ? 11
                                             : parcel       ? FLin_ParcelaColor
                                                            : FLin_KatastrColor);
      feature->FZnacka = static_cast<int16_t>(parcel ? FLin_ParcelaSymbol : FLin_KatastrSymbol);
      layer = GetLIN_PAR();
    }
    // The field has 8 bits, so the low byte is kept: 300 would become 44.
    feature->FPresnost = static_cast<uint8_t>(FL_T & 0xFF);
    if (layer)
      layer->AddElement(feature);
    else
      delete feature;
  }
  SetLastLineElement(nullptr);
  FL_T = 0;
  FL_K = 219;
  FLineReading = false;
}

void TCreateParcelModelFromDKM::AddIDBod(double x, double y, const std::string& aKey,
                                         const std::string& aNumber) {
  auto* group = As<TEntity>(GetHID()->FindOrCreateElementName(&TOwnerEntity::StaticClass(), aKey));
  // The first point with a given number in a group stays, and later ones with the same number are
  // ignored.
  if (!group || group->FindElementName(aNumber)) return;
  auto* point = new TIDBod;
  point->SetName(aNumber);
  point->FzX = x;
  point->FzY = y;
  group->AddElement(point);
}

// Completes a point noted by AddIDBod with its target position. It enters the transformation table
// only here, so the table gets no point that lacks one of its two positions.
void TCreateParcelModelFromDKM::AddIDBodFinal(double x, double y, const std::string& aKey,
                                              const std::string& aNumber) {
  auto* group = As<TEntity>(GetHID()->FindElementName(aKey));
  if (!group) return;
  auto* point = As<TIDBod>(group->FindElementName(aNumber));
  if (!point) return;
  point->FcX = x;
  point->FcY = y;
  GetTrafoTable()->AddElement(point);
}

void TCreateParcelModelFromDKM::EnsureKatastr() {
  Tgis_ParcelModel* model = GetParcelModel();
  // Does nothing when the model already has a current katastr, such as the one made by a V record.
  if (!model || model->GetActualKatastr()) return;
  model->CreateKatastrCislo(FKU_KOD == 0 ? 1 : FKU_KOD);
  model->CreateSkupinaParcelCislo(1);
}

void TCreateParcelModelFromDKM::parcelRecord(int32_t aCislo, int32_t aPodlomeni) {
  Tgis_ParcelModel* model = GetParcelModel();
  if (!model) return;
  // The holes of the previous parcel end with it.
  SetHoleReading(false);
  // The reading state is cleared before anything can fail, and set again at the very end. If the
  // model gives no parcel or part, the lines that follow are not added to the previous parcel.
  FPARcelaReading = false;
  FLastARE = nullptr;
  EnsureKatastr();
  auto* parcel = As<Tgis_Parcela>(model->CreateParcelaCislo(aCislo, aPodlomeni, 0));
  if (!parcel) return;
  parcel->FBarva = FAre_ParcelaColor;
  parcel->FZnacka = 1;
  auto* part = As<Tgis_ParcelaCast>(model->CreateParCast());
  if (!part) return;
  part->FBarva = FAre_ParcelaColor;
  part->FZnacka = 1;
  // The area starts empty. Its boundary arrives later, as FinishLineElement adds the polylines
  // read after this record.
  auto* area = new TPolyLineAreaElement;
  part->AddGeometry(area);
  if (TEntity* layer = GetARE_PAR(); layer && !part->IsMyOwner(layer)) layer->AddElement(part);
  FPARcelaReading = true;
  FLastARE = area;
}

// A line starting with '&' is a record that sets state or opens an object. Other lines continue
// the polyline in hand and count only in the right context: object KLADPAR in the VGI layout,
// level 1 in the other.
void TCreateParcelModelFromDKM::ProcessLine(const std::string& aLine) {
  DkmTokens tokens(aLine);
  std::string_view first = tokens.Next();
  if (first.empty()) return;

  bool takenObject = FVGI ? FLastObject == "KLADPAR" : false;
  auto readPoint = [&](double& x, double& y) {
    double a = DkmNumber(tokens.Next());
    double b = DkmNumber(tokens.Next());
    // Reduced coordinates get the offsets of the V record back before the sign is turned: 100.5
    // with an offset of 1000000 becomes -1000100.5.
    if (FRCoord) {
      a += FX0;
      b += FY0;
    }
    x = 0.0 - a; // (no negative zero)
    y = 0.0 - b;
  };
  auto readPointPairs = [&]() {
    std::string name, value;
    while (tokens.Pair(name, value)) {
      if (name == "T")
        FL_T = std::max(FL_T, ParcelTextToInt(value, 0));
      else if (name == "K")
        FL_K = ParcelTextToInt(std::string_view(value).substr(0, 3), 219);
    }
  };
  auto addPoint = [&]() {
    double x = 0, y = 0;
    readPoint(x, y);
    // A point with no open polyline is read and dropped.
    if (FLastLineElement) FLastLineElement->AddXY(x, y);
    readPointPairs();
  };

  if (first[0] == '&') {
    // Any record ends the open polyline. This comes before the switch, so that the last line of a
    // parcel still joins that parcel when the record starts a new one.
    FinishLineElement(nullptr, 0, 0, 0);
    FIDReading = false;
    char record = first.size() > 1 ? first[1] : '\0';
    switch (record) {
    case 'V': {
      FKVAL_B = 3;
      std::string_view code = tokens.Next();
      if (code.empty()) break;
      // The number is cut out of the token: "AB600016" gives 600016, and a token without digits
      // gives 0.
      size_t digits = code.find_first_of("0123456789");
      size_t digitsEnd = code.find_first_not_of("0123456789", digits);
      FKU_KOD = digits == std::string_view::npos
                    ? 0
                    : ParcelTextToInt(code.substr(digits, digitsEnd == std::string_view::npos
                                                              ? std::string_view::npos
                                                              : digitsEnd - digits),
                                      0);
      std::string_view x0 = tokens.Next();
      if (!x0.empty()) {
        FX0 = DkmNumber(x0);
        std::string_view y0 = tokens.Next();
        if (!y0.empty()) {
          FY0 = DkmNumber(y0);
          for (std::string_view more = tokens.Next(); !more.empty(); more = tokens.Next()) {
            // After the two offsets, length tells the tokens apart. With "4 600016" the first sets
            // FKVAL_B to 4 and the second replaces the code found in the first token.
            if (more.size() < 4)
              FKVAL_B = ParcelTextToInt(more, 3);
            else
              FKU_KOD = ParcelTextToInt(more, 0);
          }
        }
      }
      // VGI parcels are created while the file is read, so their katastr and group must exist from
      // here on.
      if (FVGI) {
        if (Tgis_ParcelModel* model = GetParcelModel()) {
          model->CreateKatastrCislo(FKU_KOD);
          model->CreateSkupinaParcelCislo(1);
        }
      }
      break;
    }
    case 'D': {
      std::string name, value;
      while (tokens.Pair(name, value)) {
        if (name != "S") continue;
        FCoordinateSystem = ParcelTextToInt(value, 0);
        // These are the two codes for which Transform has a sheet set.
        if (FCoordinateSystem == 2 || FCoordinateSystem == 3) FTrafoRequired = true;
        break;
      }
      break;
    }
    case 'R': {
      for (int i = 0; i < 4; ++i) tokens.Next();
      std::string_view fifth = tokens.Next();
      // The sixth token decides, and "R" switches the offsets on. With fewer than five tokens the
      // present setting stays.
      if (!fifth.empty()) FRCoord = tokens.Next() == "R";
      break;
    }
    case 'O':
      FLastObject = upperAscii(tokens.Next());
      break;
    case 'U':
      FLastLevel = ParcelTextToInt(tokens.Next(), 0);
      break;
    case 'A': {
      std::string name, value;
      if (!tokens.Pair(name, value) || name != "PARCIS") break;
      // "PARCIS=123.4" gives parcel 123 with subdivision 4, and "PARCIS=123" gives subdivision 0.
      // The separator is a dot here, not the slash of the drawing texts.
      size_t dot = value.find('.');
      int32_t cislo = ParcelTextToInt(std::string_view(value).substr(0, dot), 0);
      int32_t podlomeni = dot == std::string::npos
                              ? 0
                              : ParcelTextToInt(std::string_view(value).substr(dot + 1), 0);
      parcelRecord(cislo, podlomeni);
      break;
    }
    case 'L': {
      if (FVGI && FLastObject == "TEXT") {
        // Leaves the text state for a name that matches no known object, so the lines that follow
        // are ignored until the next O record.
        if (tokens.Next() == "P") FLastObject = "-";
        break;
      }
      if (FVGI ? !takenObject : FLastLevel != 1) break;
      if (tokens.Next() != "P") break;
      // Starting comes before addPoint, because it makes the polyline that takes the point and
      // resets the attributes that the point's pairs then set.
      StartLineElement();
      addPoint();
      break;
    }
    case 'T': {
      if (FVGI ? !takenObject : FLastLevel != 2) break;
      double x = 0, y = 0;
      readPoint(x, y);
      std::string text = tokens.Text();
      std::string name, value;
      while (tokens.Pair(name, value)) {
        if (name != "K") continue;
        // Code 28 gets the same minus as the building texts of a drawing, so "45" is later read as
        // number -45.
        if (ParcelTextToInt(value, 0) == 28) text = "-" + text;
        break;
      }
      auto* tmp = new TtmpText;
      tmp->FText = text;
      // A rectangle of no size, so its centre is the point itself, and that is where CreateParcels
      // looks for the area.
      tmp->SetByDoubleRect({x, y, x, y});
      tmp->SetAbsRefX(x);
      tmp->SetAbsRefY(y);
      if (TEntity* texts = GetTexts())
        texts->AddElement(tmp);
      else
        AddElement(tmp);
      FLastTmpText = tmp;
      // A text ends the boundary of the parcel, so polylines read after it are not added to the
      // area.
      FPARcelaReading = false;
      if (FVGI) FLastObject = "TEXT";
      break;
    }
    default:
      break;
    }
    return;
  }

  // While FIDReading is on, continuation lines are passed over. The next '&' record clears it.
  if (FIDReading) return;
  if (FVGI ? !takenObject : FLastLevel != 1) return;
  if (first == "P") {
    FinishLineElement(nullptr, 0, 0, 0);
    StartLineElement();
    addPoint();
  } else if (first == "NL") {
    // The polyline is finished before the hole flag changes, so it still goes to the ring it was
    // read for.
    FinishLineElement(nullptr, 0, 0, 0);
    SetHoleReading(!FHoleReading);
    StartLineElement();
    addPoint();
  } else if (first == "L") {
    addPoint();
  }
}

void TCreateParcelModelFromDKM::CreateAreas() {
  // In the VGI layout the areas were built from their boundaries during reading, so there is
  // nothing to derive from the lines.
  if (!FVGI) TCreateParcelModelFromDGN::CreateAreas();
}

// In the VGI layout the parcels exist already. What is left is to update the layer and the holes
// of its areas, and then to run the placer over the result.
void TCreateParcelModelFromDKM::CreateParcels() {
  if (!FVGI) {
    TCreateParcelModelFromDGN::CreateParcels();
    return;
  }
  TEntity* layer = GetARE_PAR();
  if (!layer) return; // freed by a script while the file was read
  if (auto* rect = As<TRectEntity>(layer)) rect->Update();
  for (int i = 0; i < layer->Count(); ++i) {
    auto* feature = As<TGeometryElement>(layer->At(i));
    auto* area = feature ? As<TAreaElement>(feature->GetGeometry()) : nullptr;
    if (!area) continue;
    // The holes were added empty and filled later, so they are updated here, when their boundaries
    // are complete.
    if (TRectEntity* holes = area->GetHoles(); holes && holes->Count() > 0) holes->Update();
  }
  auto* placer = new TMultiAreaPointPlacer;
  placer->SetInput(layer);
  try {
    placer->DoIt();
  } catch (...) {
    // Frees the placer and lets the exception go on, as in the base class.
    delete placer;
    throw;
  }
  delete placer;
}

// A second call returns at once, so start-up code may call it more than once.
void RegisterDkmImportClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCreateParcelModelFromDKM::StaticClass());
}

} // namespace kuv
