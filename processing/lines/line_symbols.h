// Simple line work drawn from features, and point symbols taken out of the DireD line features
// that carry one.
#pragma once

#include "drawing/device.h"
#include "model/element_ref.h"
#include "model/technologies.h"

#include <string>

namespace kuv {

class TInterpret;

// Draws every child of Input with a renderer onto a recording device over
// Device and keeps each stroke as a plain DireD line (kind 1, colour 13,
// symbol 0) in Output, the last stroke first: symbolised lines, texts and
// symbols become simple line work. The renderer is the registered class
// InterpretName, or the standard map renderer when that is empty. Error 1
// without a device, an entity as Input or a usable Output (made when nil,
// a child of the tool).
class TCopyAsSimpleLines : public TTool {
  KUV_CLASS(TCopyAsSimpleLines)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  TDevice* GetDevice() const { return FDevice.Get(); }
  void SetDevice(TDevice* value) { FDevice = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  const std::string& GetInterpretName() const { return FInterpretName; }
  void SetInterpretName(const std::string& value) { FInterpretName = value; }
  // The renderer in use, a child of the tool; the one held before is freed.
  TInterpret* GetInterpret() const { return FInterpret.Get(); }
  void SetInterpret(TInterpret* value);

  // Children drawn (or lines kept) between two progress reports: a
  // hundredth of the count, from 1 to 50.
  static int ProgressStep(int count);

private:
  // The renderer InterpretName names, or the standard map renderer; nil
  // when the name is no registered renderer.
  TInterpret* makeInterpret();

  TElementRef<TDevice> FDevice;
  std::string FComment;
  std::string FInterpretName;
  TElementRef<TInterpret> FInterpret;
};

// For every DireD line feature of Input with a point symbol (Symbol above
// 0), a DireD point feature at the line's reference point (its label point):
// the symbol as Znacka, the line's colour, Group as the kind and the angle
// across the line. Output is a point collection, made as a child of the tool
// when none is set.
class TExtractSymbolsFromLines : public TTool {
  KUV_CLASS(TExtractSymbolsFromLines)
public:
  void DoIt() override;

  int32_t GetGroup() const { return FGroup; }
  void SetGroup(int32_t value) { FGroup = value; }

private:
  int32_t FGroup = 0;
};

void RegisterLineSymbolClasses();

} // namespace kuv
