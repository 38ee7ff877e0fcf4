// The parcel model from a digital cadastral map exchange file (text records): boundary lines,
// parcel-number texts and, in the object layout, the parcels with their areas as read.
#pragma once

#include "cadastre/dgn_parcels.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

class TPolyLineAreaElement;
class TPolyLineElement;

// Reads FileName (and FileName1 after it, with the same state) line by
// line, each file decoded from Windows-1250 to UTF-8 as it is read. The
// reading state is public so that descendants with other record sets can
// use the same machinery through ProcessLine. The polyline being read, the
// identical points (HID) and the texts are the tool's children and are
// freed with it; lines and parcels go into the script's layers and model.
class TCreateParcelModelFromDKM : public TCreateParcelModelFromDGN {
  KUV_CLASS(TCreateParcelModelFromDKM)
public:
  virtual void ProcessAfterRead() {}
  // One line of the file, UTF-8, without its line end.
  virtual void ProcessLine(const std::string& aLine);
  virtual void FinishLineTest() {}

  void PrepareLines() override {}
  void CreateAreas() override;
  void CreateParcels() override;
  void OpenFile() override;
  void ReadData() override;

  // Reads one decoded text as a file: every line, then the polyline left
  // open at its end is finished.
  void ReadText(std::string_view aText);

  void StartLineElement();
  // Finishes the polyline being read: one of two points or more becomes a
  // line feature in aLayer with the given attributes (without a layer, in
  // LIN_PAR with the configured ones); a shorter one is dropped.
  void FinishLineElement(TEntity* aLayer, int32_t aKind, int32_t aColor, int32_t aSymbol);
  void AddIDBod(double x, double y, const std::string& aKey, const std::string& aNumber);
  void AddIDBodFinal(double x, double y, const std::string& aKey, const std::string& aNumber);

  TEntity* GetHID();
  TPolyLineElement* GetLastLineElement() const { return FLastLineElement; }
  void SetLastLineElement(TPolyLineElement* value);
  TtmpText* GetLastTmpText() const;
  void SetLastTmpText(TtmpText* value);
  TPolyLineAreaElement* GetLastARE() const;
  void SetLastARE(TPolyLineAreaElement* value);
  TPolyLineAreaElement* GetLastHole() const;
  void SetLastHole(TPolyLineAreaElement* value);
  bool GetHoleReading() const { return FHoleReading; }
  void SetHoleReading(bool value);

  bool FRCoord = false;
  std::string FFileName1;
  bool FVGI = false;

  int32_t FLastLevel = 0;
  std::string FLastObject;
  bool FLineReading = false;
  bool FIDReading = false;
  bool FPARcelaReading = false;
  int32_t FL_K = 219;
  int32_t FL_T = 0;
  int32_t FKVAL_B = 3;
  double FX0 = 0;
  double FY0 = 0;
  bool FLostPoint = false;
  bool FRealLostPoint = false;
  int32_t FTestID = 0;

protected:
  void ForgetChild(TElement* child) override;
  // Reads one file; false (after the message) when it cannot be read.
  bool ReadOneFile(const std::string& aFileName);
  // The cadastral area that parcel records go to: the actual one, else
  // KU_KOD (0 read as 1).
  void EnsureKatastr();

private:
  void parcelRecord(int32_t aCislo, int32_t aPodlomeni);

  TPolyLineElement* FLastLineElement = nullptr;
  TElementRef<TtmpText> FLastTmpText;
  TElementRef<TPolyLineAreaElement> FLastARE;
  TElementRef<TPolyLineAreaElement> FLastHole;
  TElementRef<TEntity> FHID;
  bool FHoleReading = false;
};

// A number of the file: "." or "," as the decimal sign; 0 for anything else.
double DkmNumber(std::string_view aToken);

void RegisterDkmImportClasses();

} // namespace kuv
