// Tests of one line of the line and area network (a border between forest units, between
// hatched or felling areas, a line of a given layer or accuracy) and the selection of the
// border lines of a line layer.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <string>

namespace kuv {

class TIntegerListElement;
class TStringListElement;

// Every test answers in Result: true unless the line has the property
// tested. An input that is no polyline leaves Result true.

// Whether a line borders two different forest units of FrameClass (default
// the stand), found from the areas on its sides through the units of
// RefFrameClass (default the stand group) that own them. An area with a
// unit on one side only is a border; a line touching no unit is none. With
// KURespect, stand groups of one unit in different cadastral areas also
// count as different. A class name is looked up when the class is still
// unset at DoIt; a name the registry does not know is reported once and
// the default class kept.
class TForestBorderTestTool : public TBooleanTool {
  KUV_CLASS(TForestBorderTestTool)
public:
  void DoIt() override;

  const std::string& GetFrameClassName() const { return FFrameClassName; }
  void SetFrameClassName(const std::string& value) { FFrameClassName = value; }
  const std::string& GetRefFrameClassName() const { return FRefFrameClassName; }
  void SetRefFrameClassName(const std::string& value) { FRefFrameClassName = value; }
  bool GetKURespect() const { return FKURespect; }
  void SetKURespect(bool value) { FKURespect = value; }
  const TClass* GetFrameClass() const { return FFrameClass; }
  void SetFrameClass(const TClass* value) { FFrameClass = value; }
  const TClass* GetRefFrameClass() const { return FRefFrameClass; }
  void SetRefFrameClass(const TClass* value) { FRefFrameClass = value; }

private:
  std::string FFrameClassName, FRefFrameClassName;
  bool FKURespect = false;
  const TClass* FFrameClass = nullptr;
  const TClass* FRefFrameClass = nullptr;
};

// Adds to Output (a new line layer when there is none) each DireD line of
// the Input entity whose geometry the forest border test finds a border:
// the features themselves, not copies. The classes resolve as the border
// test's do.
class TSelectForestBorderLines : public TTool {
  KUV_CLASS(TSelectForestBorderLines)
public:
  void DoIt() override;

  const std::string& GetFrameClassName() const { return FFrameClassName; }
  void SetFrameClassName(const std::string& value) { FFrameClassName = value; }
  const std::string& GetRefFrameClassName() const { return FRefFrameClassName; }
  void SetRefFrameClassName(const std::string& value) { FRefFrameClassName = value; }
  const TClass* GetFrameClass() const { return FFrameClass; }
  void SetFrameClass(const TClass* value) { FFrameClass = value; }
  const TClass* GetRefFrameClass() const { return FRefFrameClass; }
  void SetRefFrameClass(const TClass* value) { FRefFrameClass = value; }

private:
  std::string FFrameClassName, FRefFrameClassName;
  const TClass* FFrameClass = nullptr;
  const TClass* FRefFrameClass = nullptr;
};

// False when the line is the geometry of a DireD line lying directly in the
// layer named exactly "LIN_ZAK".
class TPolyLineISFromZAKTool : public TBooleanTool {
  KUV_CLASS(TPolyLineISFromZAKTool)
public:
  void DoIt() override;
};

// False when the line is the geometry of a DireD line lying directly in a
// layer whose name LNames holds (ignoring case). Setting Layers appends its
// comma-separated names to LNames, a list the tool owns.
class TPolyLineISFromLayerTool : public TBooleanTool {
  KUV_CLASS(TPolyLineISFromLayerTool)
public:
  void DoIt() override;

  const std::string& GetLayers() const { return FLayers; }
  void SetLayers(const std::string& value);
  TStringListElement* GetLNames() const { return FLNames.Get(); }

protected:
  void ForgetChild(TElement* child) override;

private:
  std::string FLayers;
  TElementRef<TStringListElement> FLNames;
};

// Whether a line borders two hatched areas (felling areas with TEZ) that
// differ: hatched areas by their hatch, felling areas by method, urgency,
// hatch or stand group. One area on one side only is a border.
class TSRFBorderTestTool : public TBooleanTool {
  KUV_CLASS(TSRFBorderTestTool)
public:
  void DoIt() override;

  bool GetTEZ() const { return FTEZ; }
  void SetTEZ(bool value) { FTEZ = value; }

private:
  bool FTEZ = false;
};

// False when the line is the geometry of a DireD line lying directly in the
// layer named exactly LayerName whose accuracy is one of Vals. Setting
// Values adds its comma-separated integers to Vals (it never clears it).
class TPresnostTestTool : public TBooleanTool {
  KUV_CLASS(TPresnostTestTool)
public:
  void DoIt() override;

  const std::string& GetValues() const { return FValues; }
  void SetValues(const std::string& value);
  const std::string& GetLayerName() const { return FLayerName; }
  void SetLayerName(const std::string& value) { FLayerName = value; }
  // The list of accuracies: a child named "Values", made on first use.
  TIntegerListElement* GetVals();

protected:
  void ForgetChild(TElement* child) override;

private:
  std::string FValues, FLayerName;
  TElementRef<TIntegerListElement> FVals;
};

void RegisterForestLineTestClasses();

} // namespace kuv
