// Renderers of features and bare geometries: area features filled in their colour or hatched
// with their area symbol (with the forest and cadastre variants), polylines, and plain areas
// filled or outlined.
#pragma once

#include "drawing/interpret.h"

#include <cstdint>

namespace kuv {

class TAreaElement;
class TPlosneZnacky;

// Draws the area features of one class. A feature's colour code and symbol
// come from the feature (Get_Color, Get_Symbol), unless the last area layer
// met asked otherwise: its UseColor fills every area in its Color (a colour
// value) without symbol or outline, its UseSymbol replaces the feature's
// symbol by its Symbol. Symbols 1..999 fill solid with a black outline,
// 1000 and above hatch with the area symbol of that code, 0 and below draw
// nothing. The area symbols of a pass come from the symbols folder's
// Srafy.txt.
class TGeometryAreaElementInterpret : public TRectInterpret {
  KUV_CLASS(TGeometryAreaElementInterpret)
public:
  ~TGeometryAreaElementInterpret() override;

  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;
  bool IsItsClass(TElement* element) override;
  void Reset(TDevice* aDevice) override;
  void Close() override;
  bool CanUniGoInside(TElement* element) override;
  // The one feature class drawn (the class test is exact); nil when it is
  // not registered.
  virtual const TClass* GetElementClass();
  // The feature's colour code and symbol code.
  virtual int32_t Get_Color(TElement* Element);
  virtual int32_t Get_Symbol(TElement* Element);

  // Reads every symbol of the library's file (nothing before Reset).
  void ReadAllSymbols();

  TPlosneZnacky* GetPlosneZnacky() const { return PlosneZnacky; }
  bool GetUseColor() const { return FUseColor; }
  void SetUseColor(bool value) { FUseColor = value; }
  bool GetUseSymbol() const { return FUseSymbol; }
  void SetUseSymbol(bool value) { FUseSymbol = value; }
  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t value) { FColor = value; }
  int32_t GetSymbol() const { return FSymbol; }
  void SetSymbol(int32_t value) { FSymbol = value; }

protected:
  TPlosneZnacky* PlosneZnacky = nullptr;
  bool FUseColor = false;
  bool FUseSymbol = false;
  int32_t FColor = 0;
  int32_t FSymbol = 0;

private:
  void drawArea(TAreaElement* area, int32_t k, int32_t s);
  void freeLibrary();
};

// The forest units and the cadastre elements belong to libraries above this
// one: their renderers reach the class drawn by its registered name and the
// feature's colour and symbol codes by the property names Barva and Znacka.
#define KUV_UNIT_INTERPRET(Self, FeatureClass)                                                     \
  class Self : public TGeometryAreaElementInterpret {                                              \
    KUV_CLASS(Self)                                                                                \
  public:                                                                                          \
    const TClass* GetElementClass() override;                                                      \
    int32_t Get_Color(TElement* Element) override;                                                 \
    int32_t Get_Symbol(TElement* Element) override;                                                \
                                                                                                   \
  protected:                                                                                       \
    virtual const char* elementClassName() const { return FeatureClass; }                          \
                                                                                                   \
  private:                                                                                         \
    const TClass* FElementClass = nullptr;                                                         \
  };

KUV_UNIT_INTERPRET(Tgis_ForestUnitInterpret, "Tgis_ForestUnit")
KUV_UNIT_INTERPRET(Tgis_KatastralElementInterpret, "Tgis_KatastralElement")
// The areas of imported shapefiles (of the exchange library), by the colour
// and symbol codes the import gives them.
KUV_UNIT_INTERPRET(TSHPAreaElementInterpret, "TSHPAreaElement")

#undef KUV_UNIT_INTERPRET

#define KUV_NAMED_FEATURE_INTERPRET(Self, Parent, FeatureClass)                                    \
  class Self : public Parent {                                                                     \
    KUV_CLASS(Self)                                                                                \
  protected:                                                                                       \
    const char* elementClassName() const override { return FeatureClass; }                         \
  };

KUV_NAMED_FEATURE_INTERPRET(Tgis_LSInterpret, Tgis_ForestUnitInterpret, "Tgis_LS")
KUV_NAMED_FEATURE_INTERPRET(Tgis_OddeleniInterpret, Tgis_ForestUnitInterpret, "Tgis_Oddeleni")
KUV_NAMED_FEATURE_INTERPRET(Tgis_PorostInterpret, Tgis_ForestUnitInterpret, "Tgis_Porost")
KUV_NAMED_FEATURE_INTERPRET(Tgis_PorostniSkupinaInterpret, Tgis_ForestUnitInterpret,
                            "Tgis_PorostniSkupina")
KUV_NAMED_FEATURE_INTERPRET(TSRFPlochaInterpret, Tgis_ForestUnitInterpret, "TSRFPlocha")
KUV_NAMED_FEATURE_INTERPRET(TTezPlochaInterpret, Tgis_ForestUnitInterpret, "TTEZPlocha")
KUV_NAMED_FEATURE_INTERPRET(Tgis_LTInterpret, Tgis_ForestUnitInterpret, "Tgis_LT")
KUV_NAMED_FEATURE_INTERPRET(Tgis_UserAreaElementInterpret, Tgis_ForestUnitInterpret,
                            "Tgis_UserAreaElement")
KUV_NAMED_FEATURE_INTERPRET(Tgis_KatastrInterpret, Tgis_KatastralElementInterpret, "Tgis_Katastr")
KUV_NAMED_FEATURE_INTERPRET(Tgis_SkupinaParcelInterpret, Tgis_KatastralElementInterpret,
                            "Tgis_SkupinaParcel")
KUV_NAMED_FEATURE_INTERPRET(Tgis_ParcelaInterpret, Tgis_KatastralElementInterpret, "Tgis_Parcela")
KUV_NAMED_FEATURE_INTERPRET(Tgis_ParcelaCastInterpret, Tgis_KatastralElementInterpret,
                            "Tgis_ParcelaCast")

#undef KUV_NAMED_FEATURE_INTERPRET

// Draws polylines (TPolyLineElement and descendants) in Color, optionally
// with a red square round each vertex (LinePoints).
class TPolyLineElementInterpret : public TRectInterpret {
  KUV_CLASS(TPolyLineElementInterpret)
public:
  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;
  // An element outside the clip (or too small) needs no pass: the pass has
  // no steps but these. A renderer derived from this one that adds a step
  // overrides this again.
  bool PassesOver(TElement* element) override;
  bool IsItsClass(TElement* element) override;

  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t value) { FColor = value; }
  bool GetLinePoints() const { return FShowPoints; }
  void SetLinePoints(bool value) { FShowPoints = value; }

protected:
  int32_t FColor = 0;
  bool FShowPoints = false;
};

// Draws area geometries filled with a black outline and a red cross through
// each reference point; a multi-part area in MultiColor.
class TAreaElementInterpret : public TRectInterpret {
  KUV_CLASS(TAreaElementInterpret)
public:
  bool QGoInside(TElement* element) override;
  bool QProcessBefore(TElement* element) override;
  void Process(TElement* element) override;
  // An element outside the clip (or too small) needs no pass: the pass has
  // no steps but these. A renderer derived from this one that adds a step
  // overrides this again.
  bool PassesOver(TElement* element) override;
  bool IsItsClass(TElement* element) override;

  int32_t GetColor() const { return FColor; }
  void SetColor(int32_t value) { FColor = value; }
  int32_t GetMultiColor() const { return FMultiColor; }
  void SetMultiColor(int32_t value) { FMultiColor = value; }

protected:
  int32_t FColor = 0xFFFF00;      // aqua
  int32_t FMultiColor = 0x0000FF; // red

private:
  void drawOne(TAreaElement* area);
};

// Draws area geometries as outlines in Color.
class TAreaAsLineInterpret : public TAreaElementInterpret {
  KUV_CLASS(TAreaAsLineInterpret)
public:
  void Process(TElement* element) override;
};

void RegisterGeometryInterpretClasses();

} // namespace kuv
