// The forest map editors in the editor window's test harness: the forest classes registered, a
// count of the model-changed messages that reach the main tool, line layers in the object model,
// DireD lines placed by pixel, activation, dialog answers and the pixels of the window.
#pragma once

#include "drawing/bitmap_devices.h"
#include "drawing/input_events.h"
#include "drawing/page.h"
#include "editing/graphic_form.h"
#include "editing/tests/editor_harness.h"
#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "forest/register_classes.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/messages.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "symbology/register_classes.h"

#include <functional>
#include <utility>
#include <vector>

namespace kuv::test {

class ForestEditorTest : public EditorHarness {
protected:
  void SetUp() override {
    RegisterGeometryClasses();
    RegisterSymbologyClasses();
    RegisterExchangeClasses();
    RegisterForestClasses();
    EditorHarness::SetUp();
    modelChanged() = 0;
    // Every element message, to see which ones go to the main tool.
    SetMessageHook([](TWinMessage& m, bool& handled) {
      if (m.Msg == WM_NELPA_MESSAGE && m.WParam == NELPA_MESSAGE_WPARAM) {
        auto* message = reinterpret_cast<TNelpaMessage*>(m.LParam);
        if (message->GetMessage() == tm_ModelChanged) ++modelChanged();
      }
      World()->HandleWinMessage(m, handled);
    });
    formActive = true;
  }
  void TearDown() override {
    World()->AttachToApplication();
    EditorHarness::TearDown();
  }
  static int& modelChanged() {
    static int count = 0;
    return count;
  }
  template <class Layer = TPolyLineCollection> Layer* layer(const char* name) {
    auto* l = new Layer;
    l->SetName(name);
    World()->GetObjectModel()->AddElement(l);
    return l;
  }
  TDoubleCoord model(int32_t x, int32_t y) {
    return gw->GetDevice()->GetProjection()->GetModelPoint(x, y);
  }
  // A DireD line of that kind through the model points of the pixels.
  TDiredLineElement* line(TEntity* into, int16_t druh,
                          const std::vector<std::pair<int32_t, int32_t>>& pixels) {
    auto* poly = new TPolyLineElement;
    for (auto [x, y] : pixels) {
      const TDoubleCoord at = model(x, y);
      poly->AddXY(at.X, at.Y);
    }
    auto* feature = new TDiredLineElement;
    feature->SetGeometry(poly);
    feature->FDruh = druh;
    into->AddElement(feature);
    return feature;
  }
  // Selects the editor anew, so that it activates and builds its trees.
  void activate(TTool* editor) {
    select(editTool("PROBE"));
    select(editor);
  }
  void answer(std::vector<int32_t> answers, std::function<void()> onShow = {}) {
    ui.ModalAnswers.assign(answers.begin(), answers.end());
    ui.OnShowModal = [onShow](TGuiForm*) {
      if (onShow) onShow();
    };
  }
  TBitmap* bitmap() { return As<TBitmapDevice>(gw->GetDevice())->GetBitmap(); }
  std::vector<TColor> pixels() {
    TBitmap* b = bitmap();
    std::vector<TColor> all;
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) all.push_back(b->Pixel(x, y));
    return all;
  }
};

} // namespace kuv::test
