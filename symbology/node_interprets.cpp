// Renderers that mark topology nodes.
#include "symbology/node_interprets.h"

#include "drawing/device.h"
#include "drawing/page.h"
#include "geometry/topology_nodes.h"
#include "model/class_registry.h"
#include "platform/graphic_objects.h"

#include <charconv>

namespace kuv {

// Marks TNode elements with a closed triangle and a short text. The predicates accept nodes and
// refuse to go inside them; Process then chooses text, colour and font size, and drawNode does the
// drawing for both renderers. TNodeInterpretEx replaces only Process, so it selects elements by
// the inherited rules.
KUV_IMPLEMENT_CLASS(TNodeInterpret, TRectInterpret, "NodeInterprets") {}
KUV_IMPLEMENT_CLASS(TNodeInterpretEx, TNodeInterpret, "NodeInterprets") {}

bool TNodeInterpret::IsItsClass(TElement* element) { return As<TNode>(element) != nullptr; }

bool TNodeInterpret::QGoInside(TElement* element) {
  return !As<TNode>(element) && TRectInterpret::QGoInside(element);
}

bool TNodeInterpret::QProcessBefore(TElement* element) { return As<TNode>(element) != nullptr; }

void TNodeInterpret::drawNode(TNode* node, int32_t color, int32_t fontSize,
                              const std::string& text) {
  TDevice* device = GetDevice();
  if (!node || !device) return;
  TPen pen;
  // Starting from a copy of the current pen keeps the attributes not set below. The changed pen
  // stays in the device afterwards, as does the font.
  if (const TPen* present = device->GetPen()) pen = *present;
  pen.Color = color;
  pen.Width = 3;
  pen.Style = psSolid;
  device->SetPen(pen);
  TPageProjection* projection = device->GetProjection();
  // Converting from page units keeps the mark the same size on the page at any scale. Without a
  // projection r is 0: the triangle shrinks to the node's point and the text starts there.
  const double r = projection ? projection->GetModelLength(5) : 0;
  const double x = node->GetNodeX();
  const double y = node->GetNodeY();
  device->MoveTo(x - r, y - r);
  device->LineTo(x, y + r);
  device->LineTo(x + r, y - r);
  device->LineTo(x - r, y - r);
  TFont font;
  if (const TFont* present = device->GetFont()) font = *present;
  font.Size = fontSize;
  device->SetFont(font);
  device->TextOut(x + r, y + r, text);
}

void TNodeInterpret::Process(TElement* element) {
  auto* node = As<TNode>(element);
  if (!node) return;
  drawNode(node, clRed, 8, std::to_string(node->GetBranchCount()));
}

namespace {

// The whole name as a decimal integer; 0 when it is not one.
int32_t nameNumber(const std::string& name) {
  int32_t value = 0;
  const char* end = name.data() + name.size();
  auto [at, error] = std::from_chars(name.data(), end, value);
  // The test on the end pointer rejects trailing characters: "3" gives 3, while "3a", an empty
  // name and a number too large for 32 bits give 0.
  return error == std::errc() && at == end ? value : 0;
}

} // namespace

void TNodeInterpretEx::Process(TElement* element) {
  auto* node = As<TNode>(element);
  if (!node) return;
  const int32_t number = nameNumber(node->GetName());
  // With four branches, a node named 3 gets fuchsia and " 4 !", one named 2 gets lime and " 4 *",
  // and one named 7 gets lime and " 4".
  const int32_t color = number == 0 ? clRed : number == 3 ? clFuchsia : clLime;
  std::string text = " " + std::to_string(node->GetBranchCount());
  if (number == 2) text += " *";
  if (number == 3) text += " !";
  drawNode(node, color, 10, text);
}

void RegisterNodeInterpretClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TNodeInterpret::StaticClass());
  RegisterElementClass(&TNodeInterpretEx::StaticClass());
}

} // namespace kuv
