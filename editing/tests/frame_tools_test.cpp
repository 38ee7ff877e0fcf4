// The frame a frame tool finds through its selector.
#include "editing/frame_tools.h"

#include "model/tests/test_support.h"
#include "model/typed_values.h"

namespace kuv {
namespace {

// Answers the element it holds for points right of x = 0, none elsewhere.
class TTestSelector : public TFrameSelector {
public:
  void DoIt() override { SetOutput(GetX() > 0 ? Answer : nullptr); }
  TElement* Answer = nullptr;
};

class FrameTools : public test::ModelTest {};

TEST_F(FrameTools, AFrameIsTheSelectorsEntityForThePoint) {
  TEntity frame;
  TIntegerElement notAnEntity;
  TFrameTool tool;
  EXPECT_EQ(tool.FindFrame(5, 5), nullptr) << "no selector, no frame";
  TTestSelector selector;
  tool.SetFrameSelector(&selector);
  struct Row {
    TElement* answer;
    double x;
    TEntity* frame;
  } rows[] = {{&frame, 5, &frame}, {&frame, -5, nullptr}, {&notAnEntity, 5, nullptr}};
  for (const Row& row : rows) {
    selector.Answer = row.answer;
    EXPECT_EQ(tool.FindFrame(row.x, 7), row.frame);
    EXPECT_EQ(selector.GetX(), row.x);
    EXPECT_EQ(selector.GetY(), 7);
  }
}

TEST_F(FrameTools, TheBaseSelectorLeavesItsOutput) {
  TEntity frame;
  TFrameSelector selector;
  selector.SetOutput(&frame);
  selector.SetX(1);
  selector.SetY(2);
  selector.DoIt();
  EXPECT_EQ(selector.GetOutput(), &frame);
}

} // namespace
} // namespace kuv
