// Solvers that repair what the checks found: a degenerate line removed, vertices too close
// together thinned out, the kind of a feature set from its colour and symbol.
#pragma once

#include "exchange/dired_kinds.h"
#include "model/element_ref.h"
#include "model/tools.h"

namespace kuv {

class TEntity;
class TErrorGeometryElement;

// The common parent of the solvers; not created by name.
class TSolveErrors : public TTool {
  KUV_CLASS(TSolveErrors)
};

// Removes a line of no length: Input is the line or an error element on it.
// A line of two or more vertices and a length other than exactly 0 is refused.
class TSolveZeroLine : public TSolveErrors {
  KUV_CLASS(TSolveZeroLine)
public:
  void DoIt() override;

  bool GetShowMessages() const { return FShowMessages; }
  void SetShowMessages(bool value) { FShowMessages = value; }
  bool GetKillErrorElements() const { return FKillErrorElements; }
  void SetKillErrorElements(bool value) { FKillErrorElements = value; }

private:
  bool FShowMessages = false;
  bool FKillErrorElements = false;
};

// Thins out the vertices of the Input line that lie closer than Tolerance to
// their neighbour; the end vertices stay. Lines of RefLines are not changed.
class TSolveCriticalLinePointDistances : public TSolveErrors {
  KUV_CLASS(TSolveCriticalLinePointDistances)
public:
  void DoIt() override;

  double GetTolerance() const { return FTolerance; }
  void SetTolerance(double value) { FTolerance = value; }
  TEntity* GetRefLines() const { return FRefLines; }
  void SetRefLines(TEntity* value) { FRefLines = value; }
  bool GetKillErrorElements() const { return FKillErrorElements; }
  void SetKillErrorElements(bool value) { FKillErrorElements = value; }
  bool GetShowMessages() const { return FShowMessages; }
  void SetShowMessages(bool value) { FShowMessages = value; }

private:
  double FTolerance = 0;
  TElementRef<TEntity> FRefLines;
  bool FKillErrorElements = false;
  bool FShowMessages = false;
};

// Sets the kind (Druh) of the features of Layer behind the error elements of
// Input to the one kind of Druhy with the feature's colour and symbol.
class TSolveDruhBarvaZnacka : public TSolveErrors {
  KUV_CLASS(TSolveDruhBarvaZnacka)
public:
  void DoIt() override;
  // Repairs the feature behind the error element, which is freed then;
  // false when there is no such feature or no single matching kind.
  bool SolveOneError(TErrorGeometryElement* error);

  TEntity* GetLayer() const { return FLayer; }
  void SetLayer(TEntity* value) { FLayer = value; }
  TDiredDruhCollection* GetDruhy() const { return FDruhy; }
  void SetDruhy(TDiredDruhCollection* value) { FDruhy = value; }
  bool GetByDruh() const { return FByDruh; }
  void SetByDruh(bool value) { FByDruh = value; }
  bool GetKillErrorElements() const { return FKillErrorElements; }
  void SetKillErrorElements(bool value) { FKillErrorElements = value; }

private:
  TElementRef<TEntity> FLayer;
  TElementRef<TDiredDruhCollection> FDruhy;
  bool FByDruh = false;
  bool FKillErrorElements = false;
};

void RegisterErrorSolverClasses();

} // namespace kuv
