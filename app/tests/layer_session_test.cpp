// The layer line editor tried as a user would: on a virtual screen the user picks a line of the
// layer LIN, drags its end vertex onto a vertex of the other line, leaves with Esc and "&Ne",
// then does it again and stores with Ctrl+Enter; a shortcut script saves the project, and the
// saved data holds the snapped end, the stamps, and the backup of the data before.
#include "app/tests/map_session.h"
#include "geometry/features.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kuv {
namespace {

using test::MapSessionView;

using LayerSessionPoints = std::vector<std::pair<double, double>>;

const LayerSessionPoints kLineA = {{300, 400}, {400, 400}, {480, 400}};
const LayerSessionPoints kLineB = {{520, 300}, {520, 420}, {600, 500}};

// A saved feature of LIN: its vertices and stamps.
struct LayerSessionFeature {
  LayerSessionPoints Points;
  std::string UUID, UID;
};

// The map window with the layer line editor over DATA.LIN (F2), snapping to
// line vertices within 10 m, and the viewer (F3); Ctrl+S saves the project
// through the main tool, as its menu does.
class LayerSession : public test::MapSession {
protected:
  void addTools(TToolModel*, TToolModel* edit) override {
    addModel(edit, "LAYER", "TPolyLineEditorNoFrame")->SetShortCut("F2");
    addModel(edit, "ZOOM", "TStandardViewer")->SetShortCut("F3");
  }
  std::string startScript() override {
    const std::string editor = "WORLD.MainTool.EDITOR";
    return "WORLD.UID = 'tester'\r\n" + editor + ".CREATEELEMENT(TPointLineSnapTool, SNAP)\r\n" +
           "S:TElement = " + editor +
           ".SNAP\r\nS.SnapDistance = '10'\r\nS.SnapToLine = 'True'\r\n"
           "S.SnapToLinePoint = 'True'\r\nS.SnapToLineBody = 'False'\r\n" +
           "L:TElement = " + gwPath +
           ".EDIT.LAYER\r\nL.LevelName = 'ObjectModel.DATA.LIN'\r\n"
           "L.PixelTolerance = '5'\r\nL.SnapTool = S\r\n" +
           "G:TElement = " + gwPath + ".MONITORS.KEYS\r\n" +
           "G.NewShortCutScriptName = 'Ctrl+S | ulozit'\r\nG.ActualScript = '" +
           (base / "prog" / "KUV" / "Save.pex").string() + "'\r\n";
  }
  void addData(TOwnerEntity* data) override {
    auto* layer = new TPolyLineCollection;
    layer->SetName("LIN");
    for (const auto& [name, points] : {std::pair{"A", kLineA}, std::pair{"B", kLineB}}) {
      auto* line = new TPolyLineElement;
      for (auto [x, y] : points) line->AddXY(x, y);
      line->RecalculateRect();
      auto* feature = new TGeometryElement;
      feature->SetName(name);
      feature->SetGeometry(line);
      layer->AddAndUpdateRect(feature);
    }
    data->AddElement(layer);
  }
  void writeSaveScript() {
    // A save message of the object model, posted to the main tool; the one
    // of the save before is delivered and freed first.
    test::WriteTestFile(base / "prog" / "KUV" / "Save.pex",
                        "ACTIVEELEMENT = WORLD.ObjectModel\r\n"
                        "U:TElement = FINDELEMENTBYNAME(TNelpaMessage)\r\n"
                        "IF U <> NIL THEN\r\n"
                        "  ElementToFree = U\r\n"
                        "END\r\n"
                        "CREATEELEMENT(TNelpaMessage, Ulozit)\r\n"
                        "TNelpaMessage.Receiver = WORLD.MainTool\r\n"
                        "TNelpaMessage.PostIt = '100'\r\n");
  }

  // Ctrl+S; waits until the save has left the backup file of that name.
  bool saveByShortcut(const std::string& backup) {
    key("ctrl+s");
    return test::WaitFor(
        [&] {
          return test::fs::exists(base / "projekt" / backup) &&
                 !test::fs::exists(base / "projekt" / "P.NQN");
        },
        20);
  }

  // Feature `name` of LIN in a saved data file.
  LayerSessionFeature savedFeature(const std::string& file, const std::string& name) {
    LayerSessionFeature result;
    TElement* loaded = LoadElementFile((base / "projekt" / file).string());
    auto* data = As<TEntity>(loaded);
    auto* layer = data ? As<TEntity>(data->FindElementName("LIN")) : nullptr;
    auto* feature = layer ? As<TGeometryElement>(layer->FindElementName(name)) : nullptr;
    if (feature) {
      result.UUID = feature->GetUUID();
      result.UID = feature->GetUID();
      if (auto* line = As<TPolyElement>(feature->GetGeometry()))
        for (int i = 0; i < line->GetCoordsCount(); ++i)
          result.Points.push_back({line->GetX(i), line->GetY(i)});
    }
    if (loaded) DestroyElement(loaded);
    return result;
  }

  // Learns where the model lies on the screen: three clicks of the viewer
  // centre the view on the clicked points at one scale.
  bool calibrate() {
    key("F3");
    const int p[3] = {400, 500, 600};
    MapSessionView v[3];
    for (int i = 0; i < 3; ++i) {
      clickAt(p[i], p[i]);
      v[i] = view();
    }
    perPixel = (v[2].X - 2 * v[1].X + v[0].X) / (p[2] - p[1]);
    if (!(perPixel > 0)) return false;
    centreX = p[1] - (v[1].X - v[0].X) / perPixel;
    centreY = p[1] + (v[1].Y - v[0].Y) / perPixel;
    last = v[2];
    return true;
  }
  int screenX(double x) const {
    return static_cast<int>(std::lround(centreX + (x - last.X) / perPixel));
  }
  int screenY(double y) const {
    return static_cast<int>(std::lround(centreY - (y - last.Y) / perPixel));
  }
  // Clicks line A in its middle, then drags its end vertex to the model point.
  void pickAAndDragEndTo(double x, double y) {
    clickAt(screenX(350), screenY(400));
    dragFromTo(screenX(480), screenY(400), screenX(x), screenY(y));
  }

  double perPixel = 0, centreX = 0, centreY = 0;
  MapSessionView last;
};

TEST_F(LayerSession, AnEndVertexDraggedOntoAnotherLineSnapsAndIsSavedWithItsStamps) {
  writeProgramFolder();
  writeSaveScript();
  writeProject();
  display = test::StartVirtualScreen(screen);
  ASSERT_FALSE(display.empty()) << "the virtual screen did not start";
  ASSERT_FALSE(startAndAwaitEditor().empty()) << "the editor did not open\n" << errors();
  ASSERT_TRUE(calibrate()) << errors();
  // 3.6 m from B's vertex (520, 420): within the snap distance, off by pixels.
  const double nearX = 517, nearY = 418;
  ASSERT_GT(std::hypot(screenX(nearX) - screenX(520), screenY(nearY) - screenY(420)), 1);

  // Esc, and "&Ne" to the question: the line stays as it was.
  key("F2");
  pickAAndDragEndTo(nearX, nearY);
  key("Escape");
  ASSERT_TRUE(awaitWindow("LAYER")) << "no question after Esc\n" << errors();
  key("alt+n");
  ASSERT_TRUE(saveByShortcut("P.NQ_")) << errors();
  EXPECT_EQ(savedFeature("P.nel", "A").Points, kLineA) << errors();

  // Again, stored with Ctrl+Enter: the end is B's vertex exactly.
  pickAAndDragEndTo(nearX, nearY);
  key("ctrl+Return");
  ASSERT_TRUE(saveByShortcut("P.NQ ")) << errors();
  ASSERT_TRUE(closeByMenu()) << "the program did not end\n" << errors();

  const LayerSessionFeature a = savedFeature("P.nel", "A");
  LayerSessionPoints expected = kLineA;
  expected.back() = kLineB[1];
  EXPECT_EQ(a.Points, expected) << errors();
  EXPECT_EQ(a.UUID.size(), 38u) << a.UUID;
  EXPECT_EQ(a.UID, "tester");
  EXPECT_EQ(savedFeature("P.nel", "B").Points, kLineB);
  // The save before this one is the backup: A as it was.
  EXPECT_EQ(savedFeature("P.NQ_", "A").Points, kLineA);
  EXPECT_EQ(errors().find("Sanitizer"), std::string::npos) << errors();
}

} // namespace
} // namespace kuv
