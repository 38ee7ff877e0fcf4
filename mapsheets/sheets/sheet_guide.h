// The sheet guide: a copy of the SMO sheet index for one job, with guide pages that can be
// pruned to the selected sheets, the national sheets, user map spaces and a vector drawing.
#pragma once

#include "mapsheets/sheets/smo_index.h"
#include "model/element_ref.h"

#include <string>

namespace kuv {

class TMapsZM;
class TUserMapSpace;
class TZMSpace;

// The guide's user map spaces: TUserMapSpace sheets.
class TUserMapSpaces : public TRectEntity {
  KUV_CLASS(TUserMapSpaces)
};

// The guide's free vector drawing.
class TVectors : public TOwnerEntity {
  KUV_CLASS(TVectors)
};

class TGuidePage_2 : public TSMO_2 {
  KUV_CLASS(TGuidePage_2)
};

// A 1:5 000 page: pruning keeps only its selected detail sheets.
class TGuidePage_5 : public TSMO_5 {
  KUV_CLASS(TGuidePage_5)
public:
  TSMO_2* Create_SMO_2() override { return new TGuidePage_2; }
  void FreeEmptySpaces() override;
  bool GetFlag() const { return false; }
};

// A 1:10 000 page: pruning keeps only its selected detail sheets.
class TGuidePage_10 : public TSMO_10 {
  KUV_CLASS(TGuidePage_10)
public:
  TSMO_5* NewSMO_5() override { return new TGuidePage_5; }
  void FreeEmptySpaces() override;
};

// A 1:25 000 page: its detail pages prune themselves, then the pages left
// without detail and the empty columns go.
class TGuidePage_25 : public TSMO_25 {
  KUV_CLASS(TGuidePage_25)
public:
  void FreeEmptySpaces() override;
};

class TGuidePage_50 : public TSMO_50 {
  KUV_CLASS(TGuidePage_50)
public:
  TSMO_10* NewSMO_10() override { return new TGuidePage_10; }
  TSMO_25* NewSMO_25() override { return new TGuidePage_25; }
  void FreeEmptySpaces() override;
};

// The guide ("Průvodce "). Its parts are children made on demand: the user
// map spaces, the ZM space, the ZM sheets and the vector drawing, kept in
// that drawing order so that the vector drawing is drawn last. Setting
// Vectors or UserMapSpaces frees the present part and keeps the given one,
// adding it as a child when it is not one yet, so that nothing is kept that
// nobody owns.
class TGuide : public TSMO {
  KUV_CLASS(TGuide)
public:
  std::string GetName() const override { return "Průvodce "; }
  TSMO_50* NewSMO_50() override { return new TGuidePage_50; }
  // The index's record, then the store IDs of the vector drawing and the
  // user map spaces (-1 for none). A drawing of another class (written by
  // an older version) is taken over by a TVectors of the same name.
  void Load(TValueReader& reader, TEntity* index) override;
  void Save(TValueWriter& writer) override;

  // The sheet list "MAPLSMO.txt" of the program's folder.
  void CreateByStandardScript();
  void CreateByRasters() { CreateByStandardScript(); }
  void AddUserMapSpace(TUserMapSpace* space);
  // The last user map space that holds the point (edges included).
  TUserMapSpace* GetUserMapSpace(double x, double y);
  using TSMO::FreeEmptySpaces;
  // With all, every 1:50 000 page prunes itself first; then the pages
  // without detail go.
  void FreeEmptySpaces(bool all);

  TVectors* GetVectors();
  void SetVectors(TVectors* value);
  TUserMapSpaces* GetUserMapSpaces();
  void SetUserMapSpaces(TUserMapSpaces* value);
  bool HasVectors() const { return FVectors.Get() != nullptr; }
  bool HasUserMapSpaces() const { return FUserMapSpaces.Get() != nullptr; }
  TMapsZM* GetZM();
  TZMSpace* GetZMSpace();

private:
  // Makes the four parts that are missing and restores their order.
  void ensureParts();
  template <class T> void exchangePart(TElementRef<T>& field, T* value);

  TElementRef<TVectors> FVectors;
  TElementRef<TUserMapSpaces> FUserMapSpaces;
  TElementRef<TMapsZM> FZM;
  TElementRef<TZMSpace> FZMSpace;
};

void RegisterSheetGuideClasses();

} // namespace kuv
