// Simple line work drawn from features, and point symbols extracted from line features.
#include "processing/lines/line_symbols.h"

#include "drawing/device.h"
#include "drawing/interpret.h"
#include "drawing/interpret_script.h"
#include "drawing/universal_interpret.h"
#include "exchange/dired_elements.h"
#include "geometry/geometry_elements.h"
#include "mapsheets/annotations/dired_tools.h"
#include "mapsheets/annotations/polyline_device.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "symbology/renderer_table.h"

#include <algorithm>

namespace kuv {

// --- TCopyAsSimpleLines --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCopyAsSimpleLines, TTool, "t_LineSymbols") {
  using T = TCopyAsSimpleLines;
  b.Object<TDevice, &T::GetDevice, &T::SetDevice>("Device").Stored(false);
  b.String<&T::GetComment, &T::SetComment>("Comment");
  b.String<&T::GetInterpretName, &T::SetInterpretName>("InterpretName");
}

std::string TCopyAsSimpleLines::NumberToPropertyName(int32_t number) {
  switch (number) {
  case 0:
    return "Device";
  case 1:
    return "Comment";
  case 2:
    return "Output";
  case 3:
    return "InterpretName";
  default:
    return TTool::NumberToPropertyName(number);
  }
}

void TCopyAsSimpleLines::SetInterpret(TInterpret* value) {
  ExchangeFieldElement(FInterpret, value);
}

// 30 children give 0, raised to 1; 2000 give 20; 10000 give 100, cut to 50. The lower bound also
// keeps the remainder by step in DoIt from dividing by zero.
int TCopyAsSimpleLines::ProgressStep(int count) { return std::clamp(count / 100, 1, 50); }

// A given name is binding: when it yields no renderer the result is nil, with no fall back to the
// standard one. DoIt passes the new object to SetInterpret, which makes it the tool's.
TInterpret* TCopyAsSimpleLines::makeInterpret() {
  if (!FInterpretName.empty()) {
    const TClass* cls = GetRegisteredClass(FInterpretName);
    TObject* made = cls ? cls->CreateInstance() : nullptr;
    if (auto* renderer = As<TInterpret>(made)) return renderer;
    // An instance of some other class is dropped here; for an unregistered name made is nil and
    // the delete does nothing.
    delete made;
    return nullptr;
  }
  auto* renderer = new TUniversalInterpret;
  TUniversalDiredScriptCreator creator;
  creator.SetNoRect(true);
  creator.DoIt();
  if (auto* script = As<TInterpretScript>(creator.GetOutput())) {
    // The creator is a local object and ends with this function, while the renderer goes on using
    // the script. The script is therefore taken from its Output and from its children first, so
    // that it does not go with the creator.
    creator.SetOutput(nullptr);
    if (creator.IndexOf(script) >= 0) creator.RemoveElement(script);
    renderer->SetScript(script);
  }
  return renderer;
}

void TCopyAsSimpleLines::DoIt() {
  TTool::DoIt();
  // Set in advance, so each return before SetError(0) reports the error without setting it itself.
  SetError(1);
  auto* input = As<TEntity>(GetInput());
  if (!GetDevice() || !input) return;
  if (!GetOutput()) {
    auto* layer = new TGeometryElementCollection;
    SetOutput(layer);
    AddElement(layer);
  }
  auto* output = As<TEntity>(GetOutput());
  if (!output) return;
  SetError(0);

  // The renderer draws on this recording's device, and the strokes gathered there become lines
  // only in MakeDiredLines at the end.
  TLineRecording recording(this, GetDevice());
  SetInterpret(makeInterpret());
  TInterpret* renderer = GetInterpret();
  if (!renderer) return;
  renderer->SetNoRect(true);
  renderer->Reset(recording.Device());

  const int count = input->Count();
  const int step = ProgressStep(count);
  {
    // The enclosing block ends this progress run before the strokes are turned into lines.
    TToolProgressRun run(this);
    StartProgress(FComment, 0, count - 1);
    recording.Device()->Reset();
    for (int i = 0; i < input->Count(); ++i) {
      if (i % step == 0) {
        SetProgress(i);
        ProcessMessages();
        // The input is compared first, so Count is not called on one that is gone. After the break
        // the renderer and device are still closed, and what was drawn so far is kept as lines.
        if (GetInput() != input || i >= input->Count()) break; // freed meanwhile
      }
      renderer->SetInput(input->At(i));
      renderer->DoIt();
    }
    // The renderer outlives this run as a child of the tool, so it must not keep pointing at the
    // last child drawn.
    renderer->SetInput(nullptr);
    renderer->Close();
    recording.Device()->Close();
  }
  recording.MakeDiredLines(output);
}

// --- TExtractSymbolsFromLines --------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TExtractSymbolsFromLines, TTool, "t_LineSymbols") {
  using T = TExtractSymbolsFromLines;
  b.Integer<&T::GetGroup, &T::SetGroup>("Group");
}

void TExtractSymbolsFromLines::DoIt() {
  TTool::DoIt();
  auto* input = As<TEntity>(GetInput());
  if (!input) return;
  if (!GetOutput()) {
    auto* points = new TPointCollection;
    AddElement(points);
    SetOutput(points);
  }
  auto* output = As<TEntity>(GetOutput());
  if (!output) return;
  constexpr double quarterTurn = 1.5707963267948966;
  for (int i = 0; i < input->Count(); ++i) {
    auto* line = As<TDiredLineElement>(input->At(i));
    // Entries of other classes and lines with symbol 0 or below produce no point.
    if (!line || line->FSymbol <= 0) continue;
    auto* point = new TPointElement;
    point->SetMinX(line->GetX());
    point->SetMinY(line->GetY());
    TGeometry* geometry = line->GetGeometry();
    // Angles are in radians: a line at 0 gives a symbol at about 1.5708, and so does a line
    // feature without geometry.
    point->SetAngle((geometry ? geometry->GetAngle() : 0) + quarterTurn);
    auto* feature = new TDiredPointElement;
    feature->SetGeometry(point);
    feature->FBarva = line->FBarva;
    feature->FZnacka = line->FSymbol;
    // The kind is stored in 16 bits, so Group has to lie between -32768 and 32767 to arrive
    // unchanged.
    feature->FDruh = static_cast<int16_t>(FGroup);
    output->AddElement(feature);
  }
  // Done once after the last point, not for each one added.
  if (auto* rect = As<TRectEntity>(output)) rect->ResetAndUpdate();
}

void RegisterLineSymbolClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCopyAsSimpleLines::StaticClass());
  RegisterElementClass(&TExtractSymbolsFromLines::StaticClass());
}

} // namespace kuv
