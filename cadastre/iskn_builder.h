// The parcel model from the cadastre exchange file (VFK): boundary lines from numbered points,
// parcels and their parts, cadastral areas, persons, ownership, title deeds and owners.
#pragma once

#include "cadastre/dkm_import.h"
// (The base class's header refers to these classes' members inline.)
#include "exchange/tmp_texts.h"
#include "geometry/composite_geometries.h"
#include "model/element_ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kuv {

class TDevice;
class TPointElement;
class TVfkBlock;
class TVfkReader;
class Tgis_Majitele;
class Tgis_ParcelaCast;
class Tgis_People;
class Tgis_Person;
class Tgis_Vlastnictvi;
class tgis_Tel;
struct TVfkLine;
struct TVfkProblem;

// The points of one boundary line, as children named by their sequence
// numbers, each holding a point of the tool's point list. ParSpoj is the
// connection parameter of the points (16: an arc through three points).
class THPEntity : public TOwnerEntity {
  KUV_CLASS(THPEntity)
public:
  int32_t FParSpoj = 0;
};

// Made by scripts by class name, configured and run once (DoIt). The work
// lists (points, lines, parcel entries, ownership, persons, title deeds) are
// the tool's children until it is freed or runs again; what goes into the
// model, Lide and Majitele stays there. Problems of the file (with its name
// and line) and refused boundary lines are kept in Protocol, and reading
// goes on past them.
class TCreateParcelModelFromISKN : public TCreateParcelModelFromDKM {
  KUV_CLASS(TCreateParcelModelFromISKN)
public:
  TCreateParcelModelFromISKN();
  ~TCreateParcelModelFromISKN() override;

  void AssignParcelArea(TtmpText* aText, int32_t aCislo, int32_t aPodlomeni,
                        TAreaElement* aArea) override;
  void CHeckProperties() override;
  void ReadData() override;
  void CreateModel() override;
  void ProcessAfterRead() override;
  // One line of a file, as UTF-8 text.
  void ProcessLine(const std::string& aLine) override;
  void FinishLineTest() override;

  void PrepareData();
  void FinishData();
  THPEntity* GetHP(const std::string& aID);
  THPEntity* GetOB(const std::string& aID);
  THPEntity* GetDPM(const std::string& aID);

  // A line as the exchange-file reader gives it.
  void ProcessVfkLine(const TVfkLine& aLine);
  // Reads the bytes as one file of the run (after PrepareData). False (and
  // Error 1 with the reason) when no line of them could be read.
  bool ReadVfkBytes(const std::string& aFileName, std::string_view aBytes);

  // The long lines FinishLineTest noted: (TestID, number of points).
  const std::vector<std::pair<std::string, std::string>>& GetErrID() const { return FErrID; }
  // Problems of the files read and the lines refused, one text each.
  const std::vector<std::string>& GetProtocol() const { return FProtocol; }

  Tgis_Majitele* GetMajitele() const;
  void SetMajitele(Tgis_Majitele* value);
  Tgis_People* GetLide() const;
  void SetLide(Tgis_People* value);
  TEntity* GetPNT() const { return FPNT.Get(); }
  void SetPNT(TEntity* value) { FPNT = value; }
  TEntity* GetDPMTextLayer() const { return FDPMTextLayer.Get(); }
  void SetDPMTextLayer(TEntity* value) { FDPMTextLayer = value; }
  TEntity* GetDPMTextFilter() const { return FDPMTextFilter.Get(); }
  void SetDPMTextFilter(TEntity* value);
  TEntity* GetDPMTextErr() const { return FDPMTextErr.Get(); }
  TDevice* GetDevice() const;
  void SetDevice(TDevice* value);
  void SetTestFile(bool) {}

  bool FNoPar = false;
  bool FNoMaj = false;
  int32_t FTXNopar = 0;
  bool FParcelyFromModel = false;
  bool FDPMOnly = false;

protected:
  void ForgetChild(TElement* child) override;

private:
  struct TBlocks;
  struct TWork;

  void protocol(std::string text);
  void boundaryPoint(const TVfkLine& line);
  // A text of another map element ("&DDPM") into the DPM text layer.
  void dpmText(const TVfkLine& line);
  void parcel(const TVfkLine& line);
  void person(const TVfkLine& line);
  void buildLines(int pass);
  Tgis_ParcelaCast* partOf(const std::string& parID);

  TElementRef<Tgis_Majitele> FMajitele;
  TElementRef<Tgis_People> FLide;
  TElementRef<TEntity> FPNT;
  TElementRef<TEntity> FDPMTextLayer;
  TElementRef<TEntity> FDPMTextFilter;
  TElementRef<TEntity> FDPMTextErr;
  TElementRef<TDevice> FDevice;
  std::unique_ptr<TBlocks> FBlocks;
  std::unique_ptr<TWork> FWork;
  std::vector<std::string> FProtocol;
  std::vector<std::pair<std::string, std::string>> FErrID;
  TVfkReader* FReader = nullptr; // the file being read
};

void RegisterIsknBuilderClasses();

} // namespace kuv
