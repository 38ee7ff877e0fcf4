// The old stream format ("TPF0"): its reader TLoader and writer TSaver, and TKuv30Loader, the
// reader of element files of data version 3.0.
#pragma once

#include "model/store_tools.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

struct TSaveRun;

// Reads an old-format file from its bytes: the signature, then one record per
// element, each made by its class's constructor and filled by its Load.
// Answers the last element, which the caller then owns; elements of the file
// that it does not reach (through children, element properties or the
// references their records took) are freed.
// - A wrong signature and a broken list frame raise EBadStream; a file
//   without elements raises EListError ("List index out of bounds (-1)").
// - An unregistered class shows "Neregistrovaný element: " + name, a record
//   that cannot be read (truncated, malformed, or naming an element that is
//   not read yet) shows "Chyba při čtení elementu: " + name; both answer nil.
// Whatever fails, no element of the file is left behind.
TElement* LoadOldStream(std::string_view bytes, const std::string& fileName);

// The reader of the old format as a tool: Name is the file ("NELPA.NEL"
// unless set), DoIt leaves the file's last element in Output (nil when the
// load stopped on a shown error), and the caller owns it.
class TLoader : public TTool {
  KUV_CLASS(TLoader)
public:
  TLoader();
  static TLoader* CreateAll(const std::string& streamName);
  // An empty Name raises EBadStreamName "Chybné jméno streamu :  !", a file
  // that cannot be read EBadStream; the rest as LoadOldStream.
  void DoIt() override;
};

// The writer of the old format as a recursor: Name is the file ("NELPA.NEL"
// unless set), Input the root. It writes the elements whose ID is not above
// the current visit marker, children before their entity, each numbered by
// its position in the file; it draws no marker of its own, so stamp the tree
// first (reading WholeCount does). An element written gets its position as
// ID and is not written again. The file is replaced only when complete: a
// failed save raises and leaves the previous file.
class TSaver : public TRecursor {
  KUV_CLASS(TSaver)
public:
  TSaver();
  static TSaver* CreateAll(const std::string& fileName);
  void DoIt() override;
  // True for an entity, except one that contains itself: that is not entered again.
  bool QGoInside(TElement* element) override;
  bool QProcessAfter(TElement* element) override;
  void Process(TElement* element) override;

private:
  // The walk of the recursor from Input, without recursion.
  void walk();

  int32_t FElementIndex = 0;
  TSaveRun* FRun = nullptr; // while DoIt runs
};

// The reader of element files of data version 3.0: loads as TLoad does, with
// the attribute classes of the old DireD layers read as the current DireD
// elements, and the link from a geometry to its attributes turned around:
// with DiredElements set the DireD element takes the geometry as its
// Geometry; without it the geometry is named after the attributes
// ("Druh,Barva,Znacka,Presnost"). The DireD and geometry classes are reached
// by name only. ARE_SRF, PNT_SRF, ARE_TEZ and PNT_TEZ are accepted and kept
// without use. The entities it is given are references that do not own.
class TKuv30Loader : public TStreamLoader {
  KUV_CLASS(TKuv30Loader)
public:
  // Position 0 is FileName, 1 DiredElements, any other as TStreamLoader.
  std::string NumberToPropertyName(int32_t number) override;
  void LoadClass(TStoredClass& record) override;
  bool SetProperty(TElement* element, const std::string& property, TElement* value) override;

private:
  TElementRef<TEntity> FDiredElements;
  TElementRef<TEntity> FARE_SRF;
  TElementRef<TEntity> FPNT_SRF;
  TElementRef<TEntity> FARE_TEZ;
  TElementRef<TEntity> FPNT_TEZ;
};

// Registers TLoader, TSaver and TKuv30Loader (idempotent).
void RegisterOldStreamClasses();

} // namespace kuv
