// The models that the ISLH reader fills, seen from this library: the forest model and the
// parcel model live in the libraries above and implement these interfaces.
#pragma once

#include <cstdint>
#include <string>

namespace kuv {

class TElement;

// The navigator of a forest model: each operation finds or creates the unit
// of its level inside the current unit of the level above, makes it current
// (clearing the levels below) and answers it; nil when the level above has
// no current unit.
class TForestModelSink {
public:
  virtual TElement* CreateLHCCislo(int32_t Value) = 0;
  virtual TElement* CreateLSCislo(int32_t Value) = 0;
  virtual TElement* CreateOddeleniCislo(int32_t Value) = 0;
  virtual TElement* CreateDilecName(const std::string& Value) = 0;
  virtual TElement* CreatePorostName(const std::string& Value) = 0;
  virtual TElement* CreateSkupinaName(const std::string& Value) = 0;
  // The current sub-compartment, nil when none.
  virtual TElement* CurrentDilec() = 0;
  // Recomputes the extents of every unit and of the model.
  virtual void UpdateAllUnits() = 0;
  // The stand group whose own area holds the point; nil when none.
  virtual TElement* StandGroupAt(double x, double y) = 0;

protected:
  ~TForestModelSink() = default;
};

// The navigator of a parcel model.
class TParcelModelSink {
public:
  // Finds or creates the cadastral area and makes it current.
  virtual TElement* CreateKatastrCislo(int32_t aCislo) = 0;
  // Finds or creates the parcel in the current area; nil without one.
  virtual TElement* CreateParcelaCislo(int32_t aParcis, int32_t aParpod,
                                       int32_t aKATUZE_KOD_PUV) = 0;
  // A new part of the current parcel, made current; nil without a parcel.
  virtual TElement* CreateParCast() = 0;
  virtual TElement* CurrentParcela() = 0;
  virtual TElement* CurrentParCast() = 0;
  // True for a parcel part of this model's kind.
  virtual bool IsParcelPart(const TElement* element) const = 0;

protected:
  ~TParcelModelSink() = default;
};

} // namespace kuv
