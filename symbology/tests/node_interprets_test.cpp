// The node renderers: what they draw on a device for a node, by its name and branch count.
#include "app/all_classes.h"
#include "drawing/device.h"
#include "drawing/page.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/topology_nodes.h"
#include "model/class_registry.h"
#include "symbology/node_interprets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kuv {
namespace {

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// Records pens, fonts, lines and texts, in model units; 5 page units are
// 10 model units on its page.
class TNodeRecordingDevice : public TDevice {
public:
  TNodeRecordingDevice() {
    FPage->SetRect(0, 0, 800, 600);
    FPage->SetResolution(1000, 1000);
    FProjection->ChangeProjection({400, 300}, 2000, FPage);
  }
  TPen* GetPen() override { return &pen; }
  void SetPen(const TPen& value) override {
    pen = value;
    char text[48];
    std::snprintf(text, sizeof text, "pen %06X width %d%s", static_cast<unsigned>(value.Color),
                  static_cast<int>(value.Width), value.Style == psSolid ? "" : " not solid");
    ops.push_back(text);
  }
  TFont* GetFont() override { return &font; }
  void SetFont(const TFont& value) override {
    font = value;
    ops.push_back("font " + std::to_string(value.Size));
  }
  void MoveTo(double X, double Y) override { ops.push_back("move " + number(X) + " " + number(Y)); }
  void LineTo(double X, double Y) override { ops.push_back("line " + number(X) + " " + number(Y)); }
  void TextOut(double X, double Y, const std::string& Text) override {
    ops.push_back("text " + number(X) + " " + number(Y) + " [" + Text + "]");
  }

  TPen pen;
  TFont font;
  std::vector<std::string> ops;
};

TPolyLineElement* line(std::initializer_list<std::pair<double, double>> points) {
  auto* l = new TPolyLineElement;
  for (auto [x, y] : points) l->AddXY(x, y);
  return l;
}

class NodeInterpretsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterAllClasses();
    device = new TNodeRecordingDevice;
    layer = new TPolyLineString;
    // Three lines leave (100, 200); a node stands at each of their ends.
    node = new TNode;
    for (TPolyLineElement* l : {line({{100, 200}, {150, 200}}), line({{100, 200}, {100, 260}}),
                                line({{40, 200}, {100, 200}})}) {
      layer->AddAndUpdateRect(l);
      if (!first) first = l;
      node->AddLine(l, l->GetCoordElement(0)->GetX() == 100);
    }
    layer->AddAndUpdateRect(node);
  }
  void TearDown() override {
    delete layer;
    delete device;
  }

  // One pass of the renderer of that class over the layer.
  std::vector<std::string> draw(const char* interpretClass) {
    auto* interpret = As<TInterpret>(CreateElementByClassName(interpretClass));
    EXPECT_NE(interpret, nullptr) << interpretClass;
    if (!interpret) return {};
    device->ops.clear();
    interpret->Reset(device);
    interpret->SetInput(layer);
    interpret->DoIt();
    interpret->Close();
    delete interpret;
    return device->ops;
  }

  TNodeRecordingDevice* device = nullptr;
  TPolyLineString* layer = nullptr;
  TNode* node = nullptr;
  TPolyLineElement* first = nullptr;
};

using Ops = std::vector<std::string>;

// The triangle round (100, 200) with r = 10, then the text at its upper right corner.
Ops nodeOps(const char* pen, const char* font, const char* text) {
  return {pen,
          "move 90 190",
          "line 100 210",
          "line 110 190",
          "line 90 190",
          font,
          std::string("text 110 210 [") + text + "]"};
}

TEST_F(NodeInterpretsTest, NodeIsATriangleWithItsBranchCountAndItsLinesAreLeftAlone) {
  ASSERT_NEAR(device->GetProjection()->GetModelLength(5), 10, 1e-9);
  EXPECT_EQ(draw("TNodeInterpret"), nodeOps("pen 0000FF width 3", "font 8", "3"));
}

TEST_F(NodeInterpretsTest, ExtendedRendererColoursAndMarksByTheNodeName) {
  struct Case {
    const char* name;
    const char* pen;
    const char* text;
  };
  const Case cases[] = {
      {"", "pen 0000FF width 3", " 3"},      // no number: red
      {"0", "pen 0000FF width 3", " 3"},     // red
      {"north", "pen 0000FF width 3", " 3"}, // no number: red
      {"12ab", "pen 0000FF width 3", " 3"},  // not wholly a number: red
      {"2", "pen 00FF00 width 3", " 3 *"},   // lime, starred
      {"3", "pen FF00FF width 3", " 3 !"},   // fuchsia, exclaimed
      {"7", "pen 00FF00 width 3", " 3"},     // lime
      {"-1", "pen 00FF00 width 3", " 3"},    // lime
  };
  for (const Case& c : cases) {
    node->SetName(c.name);
    EXPECT_EQ(draw("TNodeInterpretEx"), nodeOps(c.pen, "font 10", c.text)) << "name " << c.name;
  }
}

TEST_F(NodeInterpretsTest, ExtendedRendererIsANodeRendererForPassesThatAskForOne) {
  auto* interpret = As<TNodeInterpret>(CreateElementByClassName("TNodeInterpretEx"));
  ASSERT_NE(interpret, nullptr);
  EXPECT_TRUE(interpret->IsItsClass(node));
  EXPECT_FALSE(interpret->IsItsClass(first));
  EXPECT_FALSE(interpret->QGoInside(node));
  delete interpret;
}

} // namespace
} // namespace kuv
