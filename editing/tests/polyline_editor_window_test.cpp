// The polyline editor as a tool of the map window: the window's input reaches it, its store
// reaches the model, and a full redraw after the store leaves no trace of its feedback.
#include "editing/polyline_editor.h"

#include "drawing/bitmap_devices.h"
#include "drawing/page.h"
#include "editing/graphic_form.h"
#include "editing/tests/editor_harness.h"
#include "geometry/geometry_elements.h"
#include "platform/graphics/bitmap.h"

namespace kuv::test {
namespace {

// Keeps the lines it is given.
class TKeepingStoreTool : public TTool {
  KUV_CLASS(TKeepingStoreTool)
public:
  void DoIt() override {
    if (auto* line = As<TPolyElement>(GetInput())) {
      kept.push_back(line);
      layer->AddElement(line);
    }
  }
  std::vector<TPolyElement*> kept;
  TEntity* layer = nullptr;
};
KUV_IMPLEMENT_CLASS(TKeepingStoreTool, TTool, "tests") {}

class PolylineEditorInWindow : public EditorHarness {
protected:
  std::vector<THarnessTool> groupTools() override {
    auto tools = EditorHarness::groupTools();
    tools.push_back({"LINE", "TPolyLineEditor", "Linie", "Kreslení linie"});
    return tools;
  }
  std::vector<TColor> snapshot() {
    TBitmap* bitmap = As<TBitmapDevice>(gw->GetDevice())->GetBitmap();
    std::vector<TColor> pixels;
    for (int y = 0; y < bitmap->Height(); ++y)
      for (int x = 0; x < bitmap->Width(); ++x) pixels.push_back(bitmap->Pixel(x, y));
    return pixels;
  }
};

TEST_F(PolylineEditorInWindow, ClicksThroughTheWindowDrawAndStoreALine) {
  auto* line = As<TPolyLineEditor>(editTool("LINE"));
  ASSERT_NE(line, nullptr);
  line->SetCanCreateNewObject(true);
  auto* layer = new TNameEntity;
  World()->GetObjectModel()->AddElement(layer);
  auto* store = new TKeepingStoreTool;
  store->layer = layer;
  line->SetStoreTool(store);
  select(line);
  ASSERT_EQ(gw->GetActiveTool(), line);
  ASSERT_EQ(line->GetDevice(), gw->GetDevice());
  TPageProjection* projection = gw->GetDevice()->GetProjection();
  const std::pair<int, int> pixels[] = {{100, 100}, {300, 100}, {300, 200}};
  for (auto [x, y] : pixels) click(x, y);
  TPolyElement* drawn = line->GetPolyElement();
  ASSERT_EQ(drawn->GetCoordsCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(drawn->GetX(i), projection->GetModelX(pixels[i].first));
    EXPECT_EQ(drawn->GetY(i), projection->GetModelY(pixels[i].second));
  }
  EXPECT_NE(snapshot(), std::vector<TColor>(400 * 300, snapshot().front())) << "feedback shows";
  key(13, 1u << 2);
  ASSERT_EQ(store->kept, std::vector<TPolyElement*>{drawn});
  EXPECT_EQ(layer->IndexOf(drawn), 0);
  EXPECT_EQ(line->GetPolyElement()->GetCoordsCount(), 0);
  // Nothing of the feedback stays: a full redraw changes no pixel.
  const std::vector<TColor> afterStore = snapshot();
  gw->PostMsg(tm_Review, gw, nullptr, false);
  runUntilIdle();
  EXPECT_EQ(afterStore, snapshot());
}

} // namespace
} // namespace kuv::test
