// The feature-kind catalogue of DireD data: each kind's name, colour and symbol read from the
// table "znacky.dbf", in collections of line, area and point kinds.
#pragma once

#include "model/element_ref.h"
#include "model/elements.h"

#include <cstdint>
#include <string>

namespace kuv {

// One kind; its Name is the kind's name.
class TDiredDruh : public TOwnerElement {
  KUV_CLASS(TDiredDruh)
public:
  int32_t FKOD = 0;    // the kind code (Druh of the DireD features)
  int32_t FBarva = 0;  // display colour code
  int32_t FZnacka = 0; // display symbol code
  char FTyp = 0;       // B point, L line, P area, anything else
  std::string FTrida;
  int32_t FZaloha = 0;
};

// A list of kinds with a current kind.
class TDiredDruhCollection : public TOwnerEntity {
  KUV_CLASS(TDiredDruhCollection)
public:
  // Selects the first kind of that code; none leaves no current kind.
  virtual void SetFindDruhKod(int32_t value);
  // Selects the kind of that name (ignoring case); none leaves no current kind.
  virtual void SetFindDruhName(const std::string& value);

  TDiredDruh* GetActualDruh() const { return FActualDruh.Get(); }
  void SetActualDruh(TDiredDruh* value) { FActualDruh = value; }
  // KOD of the current kind; 0 without one.
  int32_t GetActualDruhKod() const;
  // Name of the current kind; " " without one.
  std::string GetActualDruhName() const;

private:
  TElementRef<TDiredDruh> FActualDruh;
};

// The whole catalogue: the sub-collections "L", "P" and "B" and the kinds of
// other types. Setting DBFPath reads znacky.dbf in the folder DBFPath.
class TDiredDruhy : public TDiredDruhCollection {
  KUV_CLASS(TDiredDruhy)
public:
  // The catalogue holds collections, not kinds: both do nothing.
  void SetFindDruhKod(int32_t value) override;
  void SetFindDruhName(const std::string& value) override;

  const std::string& GetDBFPath() const { return FDBFPath; }
  // Reads the catalogue; a missing table is reported and keeps the content.
  // A table without one of the columns raises EDbfFieldNotFound, keeping
  // the kinds read before.
  void SetDBFPath(const std::string& value);
  // The sub-collection of that name, made on first access.
  TDiredDruhCollection* Collection(const std::string& name);
  TDiredDruhCollection* GetL() { return Collection("L"); }
  TDiredDruhCollection* GetP() { return Collection("P"); }
  TDiredDruhCollection* GetB() { return Collection("B"); }
  void SetFindLDruhKod(int32_t value);
  void SetFindLDruhName(const std::string& value);
  void SetFindBDruhKod(int32_t value);
  void SetFindBDruhName(const std::string& value);

private:
  std::string FDBFPath;
};

void RegisterDiredKindClasses();

} // namespace kuv
