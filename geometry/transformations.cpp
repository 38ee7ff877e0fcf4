// Identical points, their tables and the affine and collinear plane transformations fitted to them.
#include "geometry/transformations.h"

#include "model/class_registry.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kuv {

// --- TIDBod --------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TIDBod, TOwnerElement, "Transformations") {
  using T = TIDBod;
  // The fit reads zX, zY, zZ as the source position and cX, cY, cZ as the target. The Odch fields
  // are results, written by EvaluateDifferences as target minus transformed source. Vaha is the
  // point's weight, and Active decides whether it takes part in the fit.
  b.FieldFloat<&T::FcX>("cX");
  b.FieldFloat<&T::FcY>("cY");
  b.FieldFloat<&T::FcZ>("cZ");
  b.FieldFloat<&T::FzX>("zX");
  b.FieldFloat<&T::FzY>("zY");
  b.FieldFloat<&T::FzZ>("zZ");
  b.FieldFloat<&T::FOdchX>("OdchX");
  b.FieldFloat<&T::FOdchY>("OdchY");
  b.FieldFloat<&T::FOdchZ>("OdchZ");
  b.FieldInteger<&T::FCislo>("Cislo");
  b.FieldFloat<&T::FVaha>("Vaha");
  b.FieldString<&T::FComment>("Comment");
  b.FieldBoolean<&T::FActive>("Active");
}

std::string TIDBod::GetName() const { return std::to_string(FCislo); }

void TIDBod::SetName(const std::string& name) {
  int32_t number = 0;
  // The name is only a view of the number: "12" sets 12, while text that doesn't parse sets 0, and
  // GetName then returns "0".
  FCislo = TryStrToInt32Text(name, number) ? number : 0;
}

// --- TTransformationTable ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTransformationTable, TOwnerEntity, "Transformations") {
  using T = TTransformationTable;
  b.FieldString<&T::FTransformationName>("TransformationName");
  b.Integer<&T::GetActivePointsCount, nullptr>("ActivePointsCount").Stored(false);
  b.FieldFloat<&T::FmX>("mX");
  b.FieldFloat<&T::FmY>("mY");
  b.FieldFloat<&T::FmZ>("mZ");
  b.FieldFloat<&T::FmP>("mP");
}

// Counts with the same filter that Initialize uses to fill its arrays. The two must stay alike, or
// the arrays would be sized for a different number of points.
int32_t TTransformationTable::GetActivePointsCount() {
  int32_t count = 0;
  for (TElement* child : Elements()) {
    auto* point = As<TIDBod>(child);
    if (point && point->FActive) ++count;
  }
  return count;
}

TIDBod* TTransformationTable::GetIDBod(int index) { return As<TIDBod>(Get(index)); }

// --- TTransformation -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTransformation, TTool, "Transformations") {
  using T = TTransformation;
  b.FieldFloat<&T::FX>("X").Stored(false);
  b.FieldFloat<&T::FY>("Y").Stored(false);
  b.FieldFloat<&T::FZ>("Z").Stored(false);
  b.FieldFloat<&T::FTr_X>("Tr_X").Stored(false);
  b.FieldFloat<&T::FTr_Y>("Tr_Y").Stored(false);
  b.FieldFloat<&T::FTr_Z>("Tr_Z").Stored(false);
  b.FieldString<&T::FTransformationName>("TransformationName");
  b.FieldString<&T::FTransformationTableName>("TransformationTableName");
  b.Object<TTransformationTable, &T::GetTransformationTable, &T::SetTransformationTable>(
      "TransformationTable");
  b.FieldBoolean<&T::FInvert>("Invert").Stored(false);
  b.FieldInteger<&T::FDimense>("Dimense", TOrdType::otUByte);
  b.Boolean<nullptr, &T::SetEvalDiff>("EvalDiff").Stored(false);
}

void TTransformation::SetTransformationTable(TTransformationTable* table) {
  // A different table replaces the old one, which is freed; ForgetChild then empties the field,
  // and the next test relies on that. Setting the same table again keeps it and only runs the fit
  // anew.
  if (FTransformationTable && FTransformationTable != table)
    FreeElement(FTransformationTable); // forgets the field
  if (!FTransformationTable && table) {
    FTransformationTable = table;
    // A table that is already a child isn't added a second time.
    if (IndexOf(table) < 0) TTool::AddElement(table);
  }
  // Without a table the count stays 0 and no fit is run.
  FPocetIdentBodu = 0;
  if (FTransformationTable) {
    FPocetIdentBodu = FTransformationTable->Count();
    Initialize();
  }
}

void TTransformation::AddElement(TElement* element) {
  // The current table may be offered again as an ordinary child; it is ignored so that it isn't
  // listed twice.
  if (element && element == FTransformationTable && IndexOf(element) >= 0) return;
  TTool::AddElement(element);
}

void TTransformation::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  // Keeps the field from pointing at a table that is no longer a child, for instance after
  // SetTransformationTable has freed it.
  if (child && child == FTransformationTable) FTransformationTable = nullptr;
}

// Prepares the input of a fit: copies the active points into parallel arrays and moves both sets
// to their centroids. The models call it before fitting. Error 1 means there is no table.
void TTransformation::Initialize() {
  SetError(0);
  if (!FTransformationTable) {
    SetError(1);
    return;
  }
  FNelzeVypocistKlic = false;
  ZdrojStred = {};
  CilStred = {};
  FPocetIdentBodu = FTransformationTable->GetActivePointsCount();
  const bool withZ = FDimense == 3;
  Sta.assign(static_cast<size_t>(FPocetIdentBodu), TTrBod{});
  Nov.assign(static_cast<size_t>(FPocetIdentBodu), TTrBod{});
  Vaha.assign(static_cast<size_t>(FPocetIdentBodu), 0.0);
  size_t k = 0;
  // k advances only for active points, so Vaha[k], Sta[k] and Nov[k] describe the same point. With
  // the second of three points inactive, the third one lands at index 1.
  for (TElement* child : FTransformationTable->Elements()) {
    auto* point = As<TIDBod>(child);
    if (!point || !point->FActive) continue;
    Vaha[k] = point->FVaha;
    Sta[k] = {point->FzX, point->FzY, withZ ? point->FzZ : 0.0};
    Nov[k] = {point->FcX, point->FcY, withZ ? point->FcZ : 0.0};
    ++k;
  }
  if (k == 0) return; // no point, no centroid to reduce by
  // The centroids are plain means, without the weights. Source x values of 100, 200 and 300 give
  // 200, and the loop below reduces them to -100, 0 and 100. Smaller numbers lose less to rounding
  // in the fit, but each transformation must then subtract one centroid and add the other.
  for (size_t i = 0; i < k; ++i) {
    ZdrojStred.x += Sta[i].x;
    ZdrojStred.y += Sta[i].y;
    ZdrojStred.z += Sta[i].z;
    CilStred.x += Nov[i].x;
    CilStred.y += Nov[i].y;
    CilStred.z += Nov[i].z;
  }
  const double n = static_cast<double>(k);
  ZdrojStred = {ZdrojStred.x / n, ZdrojStred.y / n, ZdrojStred.z / n};
  CilStred = {CilStred.x / n, CilStred.y / n, CilStred.z / n};
  for (size_t i = 0; i < k; ++i) {
    Sta[i] = {Sta[i].x - ZdrojStred.x, Sta[i].y - ZdrojStred.y, Sta[i].z - ZdrojStred.z};
    Nov[i] = {Nov[i].x - CilStred.x, Nov[i].y - CilStred.y, Nov[i].z - CilStred.z};
  }
}

// The base class has no model: these leave the output arguments untouched, so DoIt on it keeps the
// old Tr_ values.
void TTransformation::TransformXY(double, double, double&, double&) {}
void TTransformation::InvTransformXY(double, double, double&, double&) {}
void TTransformation::TransformXYZ(double, double, double, double&, double&, double&) {}
void TTransformation::InvTransformXYZ(double, double, double, double&, double&, double&) {}

void TTransformation::DoIt() {
  // Only the value 3 selects the spatial methods; every other dimension goes through the plane
  // ones and leaves Tr_Z alone.
  if (FDimense == 3) {
    if (FInvert)
      InvTransformXYZ(FX, FY, FZ, FTr_X, FTr_Y, FTr_Z);
    else
      TransformXYZ(FX, FY, FZ, FTr_X, FTr_Y, FTr_Z);
  } else {
    if (FInvert)
      InvTransformXY(FX, FY, FTr_X, FTr_Y);
    else
      TransformXY(FX, FY, FTr_X, FTr_Y);
  }
}

void TTransformation::EvaluateDifferences() {
  TTransformationTable* table = FTransformationTable;
  if (!table) return;
  const bool withZ = FDimense == 3;
  // Residuals are written for every point, inactive ones included, so a point left out of the fit
  // can still be judged against it. Only active points enter the means below.
  for (TElement* child : table->Elements()) {
    auto* point = As<TIDBod>(child);
    if (!point) continue;
    double x = 0, y = 0, z = 0;
    // Serves both dimensions: the plane classes forward this call to TransformXY and return 0 for
    // z.
    TransformXYZ(point->FzX, point->FzY, point->FzZ, x, y, z);
    point->FOdchX = point->FcX - x;
    point->FOdchY = point->FcY - y;
    if (withZ) point->FOdchZ = point->FcZ - z;
  }
  int n = 0;
  double sumX = 0, sumY = 0, sumZ = 0;
  for (TElement* child : table->Elements()) {
    auto* point = As<TIDBod>(child);
    if (!point || !point->FActive) continue;
    ++n;
    sumX += point->FOdchX * point->FOdchX;
    sumY += point->FOdchY * point->FOdchY;
    if (withZ) sumZ += point->FOdchZ * point->FOdchZ;
  }
  // With fewer than two active points the divisor n - 1 would be 0 or less, so the means are set
  // to 0.
  if (n - 1 < 1) {
    table->FmX = table->FmY = table->FmZ = table->FmP = 0;
    return;
  }
  // Residuals of 1, -1 and 0 on x give a sum of squares of 2, divided by 2, so mX is 1.
  const double degrees = n - 1;
  table->FmX = std::sqrt(sumX / degrees);
  table->FmY = std::sqrt(sumY / degrees);
  // The axes are combined as the root of the sum of their squares: mX = 3 and mY = 4 give mP = 5.
  double squares = table->FmX * table->FmX + table->FmY * table->FmY;
  if (withZ) {
    table->FmZ = std::sqrt(sumZ / degrees);
    squares += table->FmZ * table->FmZ;
  }
  table->FmP = std::sqrt(squares);
}

// --- TTransformation2D and the two models --------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTransformation2D, TTransformation, "Transformations") {}

void TTransformation2D::Initialize() {
  // Set before the base call, which reads the dimension to decide whether z is copied or zeroed.
  FDimense = 2;
  TTransformation::Initialize();
}

namespace {

// The rows of one fit in the reduced positions: from `from` onto `to`, two
// rows per point, affine (6 unknowns) or collinear (8 unknowns).
void buildRows(const std::vector<TTrBod>& from, const std::vector<TTrBod>& to, bool collinear,
               std::vector<double>& design, std::vector<double>& observations) {
  const size_t u = collinear ? 8 : 6;
  // Assigning zeros clears the previous fit, since fitModel uses the same vectors for both
  // directions, and fills the columns that a row doesn't set.
  design.assign(from.size() * 2 * u, 0.0);
  observations.assign(from.size() * 2, 0.0);
  for (size_t k = 0; k < from.size(); ++k) {
    const TTrBod& s = from[k];
    const TTrBod& t = to[k];
    // Rows lie one after another, u values each. For the second point (k = 1) of an affine fit,
    // the x row starts at index 12 and the y row at 18.
    double* rx = &design[(2 * k) * u];
    double* ry = &design[(2 * k + 1) * u];
    rx[0] = s.x;
    rx[1] = s.y;
    rx[2] = 1;
    ry[3] = s.x;
    ry[4] = s.y;
    ry[5] = 1;
    // The model t.x = (K0 s.x + K1 s.y + K2) / (K6 s.x + K7 s.y + 1) isn't linear in the key.
    // Multiplied by its denominator it becomes linear, and the products with the target move to
    // this side with a minus sign.
    if (collinear) {
      rx[6] = -s.x * t.x;
      rx[7] = -s.y * t.x;
      ry[6] = -s.x * t.y;
      ry[7] = -s.y * t.y;
    }
    observations[2 * k] = t.x;
    observations[2 * k + 1] = t.y;
  }
}

// The fits of both models: the forward key, and the inverse key only after it.
void fitModel(TTransformation& self, bool collinear, const std::vector<TTrBod>& sta,
              const std::vector<TTrBod>& nov, const std::vector<double>& vaha, TKlic& klic,
              TKlic& invKlic, bool& failed) {
  const int u = collinear ? 8 : 6;
  std::vector<double> design, observations, solution;
  buildRows(sta, nov, collinear, design, observations);
  // On failure the forward key keeps its earlier values and the inverse isn't tried. Error 2
  // stands for a system that could not be solved, in either direction.
  if (!SolveNormalEquations(vaha, design, observations, 2, u, solution)) {
    failed = true;
    self.SetError(2);
    return;
  }
  std::copy(solution.begin(), solution.end(), klic.begin());
  // The inverse key is a least-squares fit of its own with the point sets swapped, not the
  // algebraic inverse of the forward key. When the points don't agree exactly, going there and
  // back need not return to the very same position.
  buildRows(nov, sta, collinear, design, observations);
  if (!SolveNormalEquations(vaha, design, observations, 2, u, solution)) {
    failed = true;
    self.SetError(2);
    return;
  }
  std::copy(solution.begin(), solution.end(), invKlic.begin());
}

} // namespace

void TTransformation2D::TransformXYZ(double srcX, double srcY, double, double& DestX, double& DestY,
                                     double& DestZ) {
  // The plane models ignore the source height and give 0 for the target one.
  DestZ = 0;
  TransformXY(srcX, srcY, DestX, DestY);
}

void TTransformation2D::InvTransformXYZ(double srcX, double srcY, double, double& DestX,
                                        double& DestY, double& DestZ) {
  DestZ = 0;
  InvTransformXY(srcX, srcY, DestX, DestY);
}

KUV_IMPLEMENT_CLASS(TTransformation_Afinni2D, TTransformation2D, "Transformations") {}

void TTransformation_Afinni2D::Initialize() {
  // Each pair gives two equations, so three pairs are the least that can settle the six affine
  // unknowns.
  FDostatecnyPocetDvojic = 3;
  int32_t active = FTransformationTable ? FTransformationTable->GetActivePointsCount() : 0;
  // A missing table counts as no points, so it ends with error 3 here and not with the base
  // class's error 1. The return comes before the arrays and keys are touched, so the key must not
  // be used while the flag is set.
  if (active < FDostatecnyPocetDvojic) {
    FNelzeVypocistKlic = true;
    SetError(3);
    return;
  }
  // Has to run before the fit: it clears the error and the flag, which fitModel may set again, and
  // fills Sta, Nov and Vaha.
  TTransformation2D::Initialize();
  fitModel(*this, false, Sta, Nov, Vaha, Klic, InvKlic, FNelzeVypocistKlic);
}

void TTransformation_Afinni2D::TransformXY(double srcX, double srcY, double& DestX, double& DestY) {
  // The key applies to reduced positions. With a source centroid of 200, a target centroid of 1000
  // and K[0] = 2 as the only nonzero coefficient, x = 250 becomes 2 * 50 + 1000 = 1100.
  const double sx = srcX - ZdrojStred.x;
  const double sy = srcY - ZdrojStred.y;
  const TKlic& K = Klic;
  DestX = K[0] * sx + K[1] * sy + K[2] + CilStred.x;
  DestY = K[3] * sx + K[4] * sy + K[5] + CilStred.y;
}

void TTransformation_Afinni2D::InvTransformXY(double srcX, double srcY, double& DestX,
                                              double& DestY) {
  // The centroids change roles, because the inverse key was fitted from reduced target positions
  // to reduced source ones.
  const double tx = srcX - CilStred.x;
  const double ty = srcY - CilStred.y;
  const TKlic& K = InvKlic;
  DestX = K[0] * tx + K[1] * ty + K[2] + ZdrojStred.x;
  DestY = K[3] * tx + K[4] * ty + K[5] + ZdrojStred.y;
}

KUV_IMPLEMENT_CLASS(TTransformation_Kolinearni2D, TTransformation2D, "Transformations") {}

void TTransformation_Kolinearni2D::Initialize() {
  // Eight unknowns at two equations per pair need at least four pairs.
  FDostatecnyPocetDvojic = 4;
  int32_t active = FTransformationTable ? FTransformationTable->GetActivePointsCount() : 0;
  if (active < FDostatecnyPocetDvojic) {
    FNelzeVypocistKlic = true;
    SetError(3);
    return;
  }
  TTransformation2D::Initialize();
  fitModel(*this, true, Sta, Nov, Vaha, Klic, InvKlic, FNelzeVypocistKlic);
}

namespace {

// The projective quotient; a zero denominator raises as the arithmetic of
// the system does.
double projective(double numerator, double denominator) {
  // Only an exact zero raises: 0/0 or a NaN numerator gives EInvalidOp, any other numerator
  // EZeroDivide.
  if (denominator == 0) {
    if (numerator == 0 || std::isnan(numerator))
      throw EInvalidOp("Invalid floating point operation");
    throw EZeroDivide("Floating point division by zero");
  }
  return numerator / denominator;
}

void collinear(const TKlic& K, const TTrBod& from, const TTrBod& to, double srcX, double srcY,
               double& DestX, double& DestY) {
  const double sx = srcX - from.x;
  const double sy = srcY - from.y;
  // Zero along one line of the plane, where the model has no image. With K[6] = 0.5 and K[7] = 0,
  // a reduced x of 2 gives 2, while -2 gives 0 and raises.
  const double d = K[6] * sx + K[7] * sy + 1;
  // Both quotients are computed before either output is written, so an exception leaves DestX and
  // DestY as they were.
  const double x = projective(K[0] * sx + K[1] * sy + K[2], d);
  const double y = projective(K[3] * sx + K[4] * sy + K[5], d);
  DestX = to.x + x;
  DestY = to.y + y;
}

} // namespace

void TTransformation_Kolinearni2D::TransformXY(double srcX, double srcY, double& DestX,
                                               double& DestY) {
  collinear(Klic, ZdrojStred, CilStred, srcX, srcY, DestX, DestY);
}

void TTransformation_Kolinearni2D::InvTransformXY(double srcX, double srcY, double& DestX,
                                                  double& DestY) {
  collinear(InvKlic, CilStred, ZdrojStred, srcX, srcY, DestX, DestY);
}

// --- the least-squares solver --------------------------------------------------------------------

bool InvertMatrixInPlace(double* a, int n) {
  // The limit comes from the fixed index arrays below. An empty matrix counts as inverted.
  if (n > 21) return false;
  if (n <= 0) return true;
  int rowOf[21];
  int columnOf[21];
  auto at = [a, n](int i, int j) -> double& { return a[i * n + j]; };
  for (int q = 0; q < n; ++q) {
    // The largest element of the remaining block; the first of equal ones.
    int pr = q, pc = q;
    double big = at(q, q);
    // Searches the whole remaining block, not just one column. Dividing by the largest element
    // keeps the multipliers at 1 or below and so holds rounding errors down.
    for (int i = q; i < n; ++i)
      for (int j = q; j < n; ++j)
        if (std::fabs(at(i, j)) > std::fabs(big)) {
          big = at(i, j);
          pr = i;
          pc = j;
        }
    rowOf[q] = pr;
    columnOf[q] = pc;
    if (pr != q)
      for (int j = 0; j < n; ++j) std::swap(at(q, j), at(pr, j));
    if (pc != q)
      for (int i = 0; i < n; ++i) std::swap(at(i, q), at(i, pc));
    // The largest element being 0 means the whole remaining block is 0, so the matrix is singular.
    // By now its contents have been changed, and the caller can't use them after a false result.
    if (big == 0) return false;
    // The exchange step on the pivot (q, q).
    for (int j = 0; j < n; ++j)
      if (j != q) at(q, j) = -at(q, j) / big;
    // Relies on row q being already divided by the negated pivot and on column q being still
    // undivided; f is read from that column, so dividing it has to wait for the next loop.
    for (int i = 0; i < n; ++i) {
      if (i == q) continue;
      const double f = at(i, q);
      for (int j = 0; j < n; ++j)
        if (j != q) at(i, j) += f * at(q, j);
    }
    for (int i = 0; i < n; ++i)
      if (i != q) at(i, q) /= big;
    at(q, q) = 1 / big;
  }
  // A row exchange of the matrix is a column exchange of its inverse, and
  // the other way round.
  for (int q = n - 1; q >= 0; --q) {
    if (columnOf[q] != q)
      for (int j = 0; j < n; ++j) std::swap(at(q, j), at(columnOf[q], j));
    if (rowOf[q] != q)
      for (int i = 0; i < n; ++i) std::swap(at(i, q), at(i, rowOf[q]));
  }
  return true;
}

bool SolveNormalEquations(const std::vector<double>& weights, const std::vector<double>& design,
                          const std::vector<double>& observations, int rowsPerPoint, int unknowns,
                          std::vector<double>& solution) {
  // The bound of 20 matches the fixed arrays `scale`, `x` and `inverse` (20 * 20) below; raising
  // it means enlarging all three.
  if (unknowns > 20 || unknowns <= 0 || rowsPerPoint <= 0) return false;
  const size_t u = static_cast<size_t>(unknowns);
  const size_t rows = observations.size();
  if (design.size() < rows * u || weights.size() * static_cast<size_t>(rowsPerPoint) < rows)
    return false;
  if (rows < u) return false; // fewer observations than unknowns: no unique key
  // The weighted rows: a weight is the square of the factor its rows take. A
  // negative weight makes no least squares.
  std::vector<double> a(rows * u);
  std::vector<double> b(rows);
  for (size_t r = 0; r < rows; ++r) {
    // There is one weight per point, shared by its rows: with two rows per point, rows 6 and 7
    // both take weight 3.
    const double w = weights[r / static_cast<size_t>(rowsPerPoint)];
    // The negated test catches NaN too. A weight of 0 is allowed and turns the point's rows into
    // zeros, although they still count in the row check above.
    if (!(w >= 0) || !std::isfinite(w)) return false;
    // A weight of 4 multiplies the rows by 2 and so the squared residuals by 4.
    const double f = std::sqrt(w);
    for (size_t j = 0; j < u; ++j) a[r * u + j] = f * design[r * u + j];
    b[r] = f * observations[r];
  }
  // The unknowns of one fit differ by many orders of magnitude (a shift
  // against a product of coordinates), so each column is scaled to a length
  // near 1 by a power of two, which rounds nothing. A column of zeros leaves
  // its unknown free.
  double scale[20];
  for (size_t j = 0; j < u; ++j) {
    double sum = 0;
    for (size_t r = 0; r < rows; ++r) sum += a[r * u + j] * a[r * u + j];
    const double length = std::sqrt(sum);
    if (!(length > 0) || !std::isfinite(length)) return false;
    int exponent = 0;
    // frexp splits the length into a fraction in [0.5, 1) and a power of two: 10 is 0.625 * 16, so
    // the scale is 1/16 and the column ends with length 0.625.
    std::frexp(length, &exponent);
    scale[j] = std::ldexp(1.0, -exponent);
    for (size_t r = 0; r < rows; ++r) a[r * u + j] *= scale[j];
  }
  // Householder QR of the scaled design, the right side taken along: R is
  // left in the upper triangle, Q'b in b. The normal equations are never
  // formed, so the key is as good as the design allows, not its square.
  for (size_t k = 0; k < u; ++k) {
    double sum = 0;
    for (size_t r = k; r < rows; ++r) sum += a[r * u + k] * a[r * u + k];
    const double norm = std::sqrt(sum);
    if (norm == 0) return false; // the column depends on the ones before it
    // Taking the sign opposite to the diagonal element avoids cancellation in the subtraction
    // below. For a column (3, 4) the norm is 5, alpha is -5 and the reflector becomes (8, 4).
    const double alpha = a[k * u + k] > 0 ? -norm : norm;
    a[k * u + k] -= alpha; // the reflector v lies in column k, rows k..
    double vv = 0;
    for (size_t r = k; r < rows; ++r) vv += a[r * u + k] * a[r * u + k];
    // Subtracts 2 (v.c) / (v.v) times v from a column c. For v = (8, 4) and c = (3, 4), the dot
    // product is 40 and vv is 80, so the factor is 1 and the result is (-5, 0). The stride lets it
    // serve both a column of the design and the vector b.
    auto reflect = [&](double* column, size_t stride) {
      double dot = 0;
      for (size_t r = k; r < rows; ++r) dot += a[r * u + k] * column[r * stride];
      const double f = 2 * dot / vv;
      for (size_t r = k; r < rows; ++r) column[r * stride] -= f * a[r * u + k];
    };
    for (size_t j = k + 1; j < u; ++j) reflect(&a[j], u);
    reflect(b.data(), 1);
    // Stored only after all the reflections, since until then this slot holds the first element of
    // v. The rest of v stays below the diagonal, where the later steps don't read.
    a[k * u + k] = alpha;
  }
  // The condition of the scaled design, that of R: ||R|| ||R^-1|| in the
  // Frobenius norm (at least the condition in the 2-norm, at most u times
  // it). Rounding leaves the scaled key wrong by about eps times it, relative
  // to its size; a key that is not good to three digits is refused, whatever
  // the units of the points.
  double inverse[400] = {};
  // Solves R times a column of the inverse equals a unit column, for each c, from row c upwards.
  // The division is defined because a zero norm has already been refused, so no diagonal element
  // is 0.
  for (size_t c = 0; c < u; ++c)
    for (size_t i = c + 1; i-- > 0;) {
      double v = i == c ? 1 : 0;
      for (size_t k = i + 1; k <= c; ++k) v -= a[i * u + k] * inverse[k * u + c];
      inverse[i * u + c] = v / a[i * u + i];
    }
  double normR = 0, normInverse = 0;
  for (size_t i = 0; i < u; ++i)
    for (size_t j = i; j < u; ++j) {
      normR += a[i * u + j] * a[i * u + j];
      normInverse += inverse[i * u + j] * inverse[i * u + j];
    }
  const double condition = std::sqrt(normR) * std::sqrt(normInverse);
  // With an epsilon of about 2.2e-16 this admits conditions up to roughly 4.5e12. The negated form
  // also refuses a NaN condition.
  if (!(std::numeric_limits<double>::epsilon() * condition <= 1e-3)) return false;
  // R x = Q'b, and the scaling undone.
  double x[20];
  // The last unknown stands alone in its row, so solving runs upwards and each row uses the
  // unknowns found below it. The countdown form keeps the unsigned index from wrapping.
  for (size_t i = u; i-- > 0;) {
    double v = b[i];
    for (size_t k = i + 1; k < u; ++k) v -= a[i * u + k] * x[k];
    x[i] = v / a[i * u + i];
  }
  // `solution` is written only here, so after a false result it still holds what the caller passed
  // in.
  solution.assign(u, 0.0);
  // A column multiplied by s yields an unknown divided by s, so multiplying by s restores it: with
  // s = 1/16, a scaled 32 becomes 2.
  for (size_t j = 0; j < u; ++j) solution[j] = x[j] * scale[j];
  return true;
}

void RegisterTransformationClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TIDBod::StaticClass());
  RegisterElementClass(&TTransformationTable::StaticClass());
  RegisterElementClass(&TTransformation::StaticClass());
  RegisterElementClass(&TTransformation_Afinni2D::StaticClass());
  RegisterElementClass(&TTransformation_Kolinearni2D::StaticClass());
}

} // namespace kuv
