// DireD texts and point symbols turned into lines and shapes, and label texts cleaned up.
#pragma once

#include "mapsheets/annotations/text_rectangles.h"

#include <memory>

namespace kuv {

class TDireDSymbols;
class TGeometryElementCollection;
class TPolyLine_Device;

// The recording set-up of the conversions into lines: a polyline recording
// device over the tool's device, whose lines a scratch collection of the
// tool receives. The lines recorded become DireD lines of kind 1, colour 13
// and symbol 0 in the output, the last first.
class TLineRecording {
public:
  TLineRecording(TTool* owner, TDevice* device);
  ~TLineRecording();
  TPolyLine_Device* Device() const { return FDevice; }
  TGeometryElementCollection* Lines() const { return FLines; }
  // Hands the recorded lines to the output as DireD lines and grows its rectangle.
  void MakeDiredLines(TEntity* output);

private:
  TTool* FOwner;
  TPolyLine_Device* FDevice;
  TGeometryElementCollection* FLines;
};

// Turns the DireD texts of Input into DireD lines (Output, made when nil):
// each text is measured (with InfoByDruh and ColorByDruh as set) and drawn
// by the stroke font; every stroke becomes a line. Error 1 without a
// device, an entity as Input or a usable Output.
class TDiredTextToLines : public TCheckDiredTextRectangle {
  KUV_CLASS(TDiredTextToLines)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

protected:
  // Error 1 and nil unless there are a device, an entity Input and an
  // entity Output (made when nil); else Error 0 and the Input.
  TEntity* startRun();
};

// Turns the DireD texts of Input into areas (or, with CreateGeometryElements,
// into features carrying the text as attributes) bounded by the
// parallelogram that encloses the text, named with the text.
class TDiredTextToShapes : public TDiredTextToLines {
  KUV_CLASS(TDiredTextToShapes)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  void CreateShape(TElement* text);

  bool FCreateGeometryElements = false;
};

// Cleans up label texts of the kinds Style, Style1, AltStyle and AltStyle1
// that are not plain numbers: the leading letters become a text of their
// own (kind NStyle or NAltStyle) in Input, leading and trailing dashes and
// underscores texts of their own in Lins; texts left empty are deleted.
class TSeparateNoNumberTexts : public TCheckDiredTextRectangle {
  KUV_CLASS(TSeparateNoNumberTexts)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  // The dash and underscore texts split off, made on first use.
  TEntity* GetLins();

  int32_t FStyle = 0;
  int32_t FStyle1 = 0;
  int32_t FAltStyle = 0;
  int32_t FAltStyle1 = 0;
  int32_t FNStyle = 0;
  int32_t FNAltStyle = 0;
  double FLinkDistance = 0;
  int32_t FNModify = 0;

private:
  void Process(TElement* text, TEntity* input);

  TElementRef<TEntity> FLins;
};

// Turns the DireD points of Input into DireD lines: each point's symbol is
// drawn by the symbol library onto the recording device.
class TDiredPointToLines : public TTool {
  KUV_CLASS(TDiredPointToLines)
public:
  TDiredPointToLines();
  ~TDiredPointToLines() override;
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  TDevice* GetDevice() const { return FDevice.Get(); }
  void SetDevice(TDevice* value);
  TDireDSymbols* GetSymbols() const { return FSymbols; }

  std::string FComment;

protected:
  TEntity* startRun();

private:
  TElementRef<TDevice> FDevice;
  TDireDSymbols* FSymbols = nullptr;
};

// Replaces every DireD point of Input by the rectangle its symbol's strokes
// cover, as an area (or a feature carrying the point as attributes) named
// "kind:symbol".
class TDiredPointToShapes : public TDiredPointToLines {
  KUV_CLASS(TDiredPointToShapes)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  void CreateShape(TElement* point, TLineRecording& recording);

  bool FCreateGeometryElements = false;
};

void RegisterDiredToolClasses();

} // namespace kuv
