// Canvas fonts: heights and sizes, and the faces that draw the names scripts and files ask for.
#include "platform/graphics/canvas.h"

#include "platform/graphics/graphics_app.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdlib>

namespace kuv {

namespace {

// a * b / c rounded half away from zero; 0 when c is 0.
int32_t mulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return 0;
  const int64_t p = static_cast<int64_t>(a) * b;
  // Adding half the divisor rounds the magnitude, and the sign is put back afterwards. Everything
  // is doubled so that an odd divisor's half stays whole: 11 * 72 / 96 gives (1584 + 96) / 192 =
  // 8.
  const int64_t q = (std::llabs(p) * 2 + std::llabs(c)) / (std::llabs(static_cast<int64_t>(c)) * 2);
  return static_cast<int32_t>((p < 0) != (c < 0) ? -q : q);
}

// Folds ASCII letters only; other bytes, UTF-8 sequences included, must match exactly.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

constexpr const char* kFallbackFace = "Liberation Sans";

} // namespace

int32_t TCanvasFont::Size(int32_t dpi) const { return mulDiv(std::abs(Height), 72, dpi); }

// The minus sign marks a character height: size 8 at 96 dpi gives 768 / 72, rounded to 11, so -11,
// which Size turns back into 8.
int32_t TCanvasFont::HeightOfSize(int32_t size, int32_t dpi) { return -mulDiv(size, dpi, 72); }

TCanvasFont CanvasFontOf(const TFont& font, int32_t dpi) {
  TCanvasFont result;
  result.Name = font.Name.empty() ? result.Name : font.Name;
  result.Color = font.Color;
  result.Height = TCanvasFont::HeightOfSize(font.Size, dpi);
  result.Style = font.Style;
  result.Charset = font.Charset;
  return result;
}

// Escapement is not carried over, and a positive Height comes back negative through CanvasFontOf.
TFont FontValueOf(const TCanvasFont& font, int32_t dpi) {
  TFont result;
  result.Name = font.Name;
  result.Color = font.Color;
  result.Size = font.Size(dpi);
  result.Style = font.Style;
  result.Charset = font.Charset;
  return result;
}

const std::vector<TFontSubstitute>& FontSubstitutes() {
  // Never freed, so the returned reference stays valid even while static objects are destroyed at
  // exit.
  static const auto* table = new std::vector<TFontSubstitute>{
      {"Arial", "Liberation Sans"},
      {"Arial CE", "Liberation Sans"},
      {"Helvetica", "Liberation Sans"},
      {"MS Sans Serif", "Liberation Sans"},
      {"Microsoft Sans Serif", "Liberation Sans"},
      {"Tahoma", "DejaVu Sans"},
      {"Verdana", "DejaVu Sans"},
      {"System", "DejaVu Sans"},
      {"Times New Roman", "Liberation Serif"},
      {"Times New Roman CE", "Liberation Serif"},
      {"Courier New", "Liberation Mono"},
      {"Courier New CE", "Liberation Mono"},
      {"Courier", "Liberation Mono"},
  };
  return *table;
}

std::string SubstituteFontName(std::string_view name) {
  // The table wins over installed fonts: "Arial" gives Liberation Sans even where Arial itself is
  // installed.
  for (const TFontSubstitute& entry : FontSubstitutes())
    if (sameName(entry.Name, name)) return entry.Face;
  // The font database needs the application object, so this must precede the query.
  StartGraphics();
  const QString asked = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  // A match returns the database's own spelling, not the caller's.
  for (const QString& family : QFontDatabase::families())
    if (family.compare(asked, Qt::CaseInsensitive) == 0) return family.toStdString();
  return kFallbackFace;
}

} // namespace kuv
