// Identical points, their tables and the plane transformations fitted to them by weighted least
// squares.
#pragma once

#include "model/tools.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

// A pair of positions of one point, in the source and in the target system,
// with the residuals of the last evaluation. Its name is its number: reading
// Name gives the text of Cislo, writing it reads the text as an integer (0
// when it is none). Created by a script or a reader and added to a
// TTransformationTable, which frees it with itself.
class TIDBod : public TOwnerElement {
  KUV_CLASS(TIDBod)
public:
  std::string GetName() const override;
  void SetName(const std::string& name) override;

  double FcX = 0, FcY = 0, FcZ = 0;          // target position
  double FzX = 0, FzY = 0, FzZ = 0;          // source position
  double FOdchX = 0, FOdchY = 0, FOdchZ = 0; // target minus transformed source
  int32_t FCislo = 0;
  double FVaha = 1;
  std::string FComment;
  bool FActive = true;
};

// The identical points of a transformation, as its children in order, with
// the mean errors of the last evaluation. Usually owned by one
// TTransformation, which frees it when another table replaces it. A child
// that is not a TIDBod takes no part in anything the table or its
// transformation computes.
class TTransformationTable : public TOwnerEntity {
  KUV_CLASS(TTransformationTable)
public:
  // The children whose Active is true.
  int32_t GetActivePointsCount();
  // The child at that index (EListError outside the list); nil when it is
  // not an identical point.
  TIDBod* GetIDBod(int index);

  std::string FTransformationName;
  double FmX = 0, FmY = 0, FmZ = 0, FmP = 0;
};

// A position of the fit: source or target, reduced to the centroid.
struct TTrBod {
  double x = 0, y = 0, z = 0;
};

// The coefficients of a transformation; the plane models use the first 6 or 8.
using TKlic = std::array<double, 21>;

// A transformation fitted to a table of identical points. Setting
// TransformationTable adopts the table as a child (freeing a different one
// held before) and fits the transformation; editing the points afterwards
// changes nothing until the table is set again. DoIt transforms X, Y (and Z)
// into Tr_X, Tr_Y (and Tr_Z), forward or, with Invert, backward. A failed
// fit leaves Error 1, 2 or 3 and KlicVypocten false; it raises nothing. Here
// the transform operations do nothing: the models below supply them.
class TTransformation : public TTool {
  KUV_CLASS(TTransformation)
public:
  // Prepares the fit: the active points reduced to their centroids.
  virtual void Initialize();
  // The forward and inverse transformation of one position; the outputs
  // keep the caller's values where the model has nothing to say.
  virtual void TransformXY(double srcX, double srcY, double& DestX, double& DestY);
  virtual void InvTransformXY(double srcX, double srcY, double& DestX, double& DestY);
  virtual void TransformXYZ(double srcX, double srcY, double srcZ, double& DestX, double& DestY,
                            double& DestZ);
  virtual void InvTransformXYZ(double srcX, double srcY, double srcZ, double& DestX, double& DestY,
                               double& DestZ);
  void DoIt() override;
  // Refuses a second entry of the table it holds (the store adds the
  // children of an entity after its properties).
  void AddElement(TElement* element) override;

  // Writes the residuals of every point of the table and the table's mean
  // errors; nothing without a table.
  void EvaluateDifferences();

  TTransformationTable* GetTransformationTable() const { return FTransformationTable; }
  void SetTransformationTable(TTransformationTable* table);
  void SetEvalDiff(bool) { EvaluateDifferences(); }

  int32_t GetPocetIdentBodu() const { return FPocetIdentBodu; }
  int32_t GetDostatecnyPocetDvojic() const { return FDostatecnyPocetDvojic; }
  bool GetNelzeVypocistKlic() const { return FNelzeVypocistKlic; }
  bool GetKlicVypocten() const { return !FNelzeVypocistKlic; }

  double FX = 0, FY = 0, FZ = 0;
  double FTr_X = 0, FTr_Y = 0, FTr_Z = 0;
  std::string FTransformationName;
  std::string FTransformationTableName;
  bool FInvert = false;
  uint8_t FDimense = 0;

protected:
  void ForgetChild(TElement* child) override;

  TElementRef<TTransformationTable> FTransformationTable;
  int32_t FPocetIdentBodu = 0;
  int32_t FDostatecnyPocetDvojic = 0;
  // No key before the first fit.
  bool FNelzeVypocistKlic = true;
  std::vector<TTrBod> Sta; // sources of the active points, reduced
  std::vector<TTrBod> Nov; // targets of the active points, reduced
  std::vector<double> Vaha;
  TTrBod ZdrojStred;
  TTrBod CilStred;
  TKlic Klic{};
  TKlic InvKlic{};
};

// A plane transformation: Initialize sets Dimense to 2. Not registered.
class TTransformation2D : public TTransformation {
  KUV_CLASS(TTransformation2D)
public:
  TTransformation2D() { FDimense = 2; }
  void Initialize() override;
  // The plane transformation of X and Y; Z becomes 0.
  void TransformXYZ(double srcX, double srcY, double srcZ, double& DestX, double& DestY,
                    double& DestZ) override;
  void InvTransformXYZ(double srcX, double srcY, double srcZ, double& DestX, double& DestY,
                       double& DestZ) override;
};

// The plane affine transformation: 6 coefficients, at least 3 points.
class TTransformation_Afinni2D : public TTransformation2D {
  KUV_CLASS(TTransformation_Afinni2D)
public:
  void Initialize() override;
  void TransformXY(double srcX, double srcY, double& DestX, double& DestY) override;
  void InvTransformXY(double srcX, double srcY, double& DestX, double& DestY) override;
};

// The plane collinear (projective) transformation: 8 coefficients, at least
// 4 points. A position on the line that the transformation sends to infinity
// raises EZeroDivide (EInvalidOp when the quotient is 0 / 0).
class TTransformation_Kolinearni2D : public TTransformation2D {
  KUV_CLASS(TTransformation_Kolinearni2D)
public:
  void Initialize() override;
  void TransformXY(double srcX, double srcY, double& DestX, double& DestY) override;
  void InvTransformXY(double srcX, double srcY, double& DestX, double& DestY) override;
};

// Inverts the row-major n × n matrix in place by Gauss-Jordan elimination
// with complete pivoting. False, with the matrix spoilt, for n above 21 or
// when a pivot is 0 (the matrix is singular).
bool InvertMatrixInPlace(double* matrix, int n);

// Weighted least squares: the solution of the normal equations, found
// without forming them. `design` holds the rows (row-major, `unknowns` values
// each), `observations` one value per row, `weights` one value per point of
// `rowsPerPoint` rows. The design, each row taken by the square root of its
// weight and each column scaled to a length near 1, is reduced by Householder
// reflections. True and the solution (resized to `unknowns`) when it is
// good to three digits; false, the solution left as it was, for more than 20
// unknowns, fewer rows than unknowns, a negative weight, a singular design,
// and one whose condition (of the scaled design) is so large that rounding
// would leave the solution less than three digits (about 4.5e12).
bool SolveNormalEquations(const std::vector<double>& weights, const std::vector<double>& design,
                          const std::vector<double>& observations, int rowsPerPoint, int unknowns,
                          std::vector<double>& solution);

// Registers the classes of the transformation unit (idempotent).
void RegisterTransformationClasses();

} // namespace kuv
