// The reader of ISLH exchange files (forest management plans): it fills the forest model, the
// parcel model and a set of feature layers, then derives stand-group colours and boundary layers.
#pragma once

#include "model/element_ref.h"
#include "model/store_tools.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kuv {

class TElement;
class TEntity;
class TForestModelSink;
class TGeometryElement;
class TParcelModelSink;
class TPolyLineAreaElement;
class TPolyLineElement;
class TRectEntity;
class TStringListElement;
struct TIslhTag;

enum TGeometryStatus : uint8_t { gsNil, gsArea, gsLine, gsPoint, gsText };
enum TAreaStatus : uint8_t { asNil, asMain, asHole };

// The colour, hatch and age stage of a stand group from its stand layers
// (age, stocking) in file order.
struct TStandGroupCodes {
  int32_t Barva = 15;
  int32_t Znacka = 1;
  uint8_t VEK_ST = 0;
};
TStandGroupCodes StandGroupCodes(const std::vector<std::pair<int32_t, int32_t>>& layers,
                                 bool format2013, int32_t previousZnacka);

// One start tag, decoded: the name and the attributes (name, value) in file
// order; lookups by name ignore ASCII case and take the first match.
class TIslhElement {
public:
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Items;

  const std::string& Get(std::string_view name) const;
  // The whole integer of the value; 0 when it is missing or no integer.
  int32_t GetInt(std::string_view name) const;
};

// Created by import scripts, one per file: FileName (argument 0) names the
// file; Layers, LHCModel and ParcelModel are the caller's, which the reader
// fills but does not own. Reading is inert: it creates features and units and
// nothing else. Problems of single items go to the protocol (message 8) and
// one message box sums them up at the end; a construct cut short by the end
// of the file ends the reading with an error that names its byte offset,
// and what was read until then is kept and finished.
class TLHC_XMLLoader : public TNelpaLoader {
  KUV_CLASS(TLHC_XMLLoader)
public:
  void DoIt() override;

  // A name-and-attributes list as a start tag of the file would bring it.
  void ProcessElement(TStringListElement* aElement);
  void UpdateLayers();
  void UpdatePSKByWorkLevel();
  void FindDetLines();
  void MakeParcelLines();

  int32_t GetXMLSize() const { return FXMLSize; }
  TEntity* GetLayers() const { return FLayers.Get(); }
  void SetLayers(TEntity* value);
  TRectEntity* GetLHCModel() const { return FLHCModel.Get(); }
  void SetLHCModel(TRectEntity* value);
  TRectEntity* GetParcelModel() const { return FParcelModel.Get(); }
  void SetParcelModel(TRectEntity* value);
  TEntity* GetARE_Druhy_L() const { return FKindLists[0].Get(); }
  void SetARE_Druhy_L(TEntity* value) { setKindList(0, value); }
  TEntity* GetLIN_Druhy_L() const { return FKindLists[1].Get(); }
  void SetLIN_Druhy_L(TEntity* value) { setKindList(1, value); }
  TEntity* GetPNT_Druhy_L() const { return FKindLists[2].Get(); }
  void SetPNT_Druhy_L(TEntity* value) { setKindList(2, value); }
  TEntity* GetTXT_Druhy_L() const { return FKindLists[3].Get(); }
  void SetTXT_Druhy_L(TEntity* value) { setKindList(3, value); }
  TEntity* GetTestLayer() const { return FTestLayer.Get(); }
  void SetTestLayer(TEntity* value) { FTestLayer = value; }
  TEntity* GetAreaEntity() const { return FAreaEntity.Get(); }
  void SetAreaEntity(TEntity* value) { FAreaEntity = value; }
  std::string GetTempDirectory() const;
  void SetTempDirectory(const std::string& value);

  bool FNewFormat = false;
  bool FFormat2013 = false;
  bool FIgnoreL_ = false;
  bool FPAR = false;
  bool FG_DIL = false;
  bool FTest = false;
  bool Futf8 = false;
  bool FPerPartes = false;
  bool FTrm = false;
  bool FDilecBYPorost = false;
  std::string FTestElement;
  std::string FSkip;
  std::string FTestType;
  std::string FLHC_KOD;

  TGeometryStatus GeometryStatus = gsNil;
  TAreaStatus AreaStatus = asNil;
  TElementRef<TGeometryElement> Actual_Area;
  TElementRef<TPolyLineAreaElement> Actual_GArea;
  TElementRef<TPolyLineAreaElement> Actual_Hole;
  TElementRef<TPolyLineElement> Actual_GLine;
  TElementRef<TGeometryElement> Actual_Line;
  TElementRef<TGeometryElement> Actual_Point;
  TElementRef<TGeometryElement> Actual_Text;

  // The problems of the last run that went to the protocol.
  int32_t ErrorCount() const { return FErrorCount; }

protected:
  void ForgetChild(TElement* child) override;

private:
  friend class TIslhElementHandlers;

  void setKindList(int index, TEntity* value);
  void readBuffer(std::string_view data);
  void dispatch(const TIslhElement& e);
  void reportError(const std::string& text);
  void PostToProtocol(const std::string& text);
  // Geometry that has nowhere to go (no layer, model or current feature).
  void skipGeometry();
  TEntity* layer(const std::string& name, const char* className);
  TForestModelSink* forest() const;
  TParcelModelSink* parcels() const;

  void loadLHC(const TIslhElement& e);
  void loadODD(const TIslhElement& e);
  void loadDIL(const TIslhElement& e);
  void loadPOR(const TIslhElement& e);
  void loadPSK(const TIslhElement& e, std::string_view attribute);
  void loadETZ(const TIslhElement& e);
  void loadL();
  void loadB(const TIslhElement& e);
  void loadSymbol(const TIslhElement& e, char kind);
  void loadPAR(const TIslhElement& e, int32_t aTyp);
  void loadPAR_B();
  void loadL_KN_KAT();
  void loadCES(const TIslhElement& e);
  void loadTest();
  void addToLayer(TEntity* target, TElement* feature);
  std::string kindLayerName(char letter, const std::string& kind) const;
  void makeBoundaryLines(const char* lineLayer, const char* lineClass, const char* areaLayer,
                         const char* areaClass, bool parcels);

  int32_t FXMLSize = 0;
  int32_t FErrorCount = 0;
  int32_t FSkippedGeometry = 0;
  std::string FTempDirectory;
  TElementRef<TEntity> FLayers;
  TElementRef<TRectEntity> FLHCModel;
  TElementRef<TRectEntity> FParcelModel;
  TElementRef<TEntity> FKindLists[4];
  TElementRef<TEntity> FTestLayer;
  TElementRef<TEntity> FAreaEntity;
  std::vector<std::string> FSkipNames; // upper-cased, built by DoIt from Skip
  // Layers by upper-cased name, so that a stand group does not search them.
  std::unordered_map<std::string, TElementRef<TEntity>> FLayerCache;
};

void RegisterIslhLoaderClasses();

} // namespace kuv
