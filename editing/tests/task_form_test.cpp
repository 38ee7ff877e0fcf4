// The task models and the message group.
#include "editing/task_form.h"

#include "editing/register_classes.h"
#include "model/messages.h"
#include "model/typed_values.h"

#include <gtest/gtest.h>

namespace kuv::test {
namespace {

// Records the messages it sees; marks them handled when asked to.
class TTaskGroupProbe : public TOwnerEntity {
  KUV_CLASS(TTaskGroupProbe)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    Seen.push_back(message->GetMessage());
    if (Handles) handled = true;
  }
  std::vector<int32_t> Seen;
  bool Handles = false;
};
KUV_IMPLEMENT_CLASS(TTaskGroupProbe, TOwnerEntity, "tests") {}

TEST(TaskModels, TasksListIsMadeOnceAndTheActualModelIsATaskModel) {
  RegisterEditingClasses();
  TTaskModel model;
  TStringListElement* tasks = model.GetTasks();
  ASSERT_NE(tasks, nullptr);
  EXPECT_EQ(tasks->GetName(), "TASKS");
  EXPECT_EQ(model.GetTasks(), tasks);
  EXPECT_EQ(model.Count(), 1);

  TTaskModelEntity entity;
  entity.SetNewClassName("TTaskModel");
  ASSERT_NE(entity.GetActualTaskModel(), nullptr);
  EXPECT_NE(entity.GetActualTaskModel()->GetTasks(), nullptr);
}

TEST(TaskModels, AGroupNeverHandsAMessageBackAndStopsWhenHandled) {
  TGroup group;
  auto* first = new TTaskGroupProbe;
  auto* second = new TTaskGroupProbe;
  group.AddElement(first);
  group.AddElement(second);
  // From the first child: only the second sees it.
  TNelpaMessage* message = TNelpaMessage::CreateAll(7, first, &group, nullptr, false);
  bool handled = false;
  group.HandleMessage(message, handled);
  EXPECT_TRUE(first->Seen.empty());
  EXPECT_EQ(second->Seen, std::vector<int32_t>{7});
  // The first marks it handled: the second does not see it.
  first->Handles = true;
  TNelpaMessage* other = TNelpaMessage::CreateAll(9, nullptr, &group, nullptr, false);
  handled = false;
  group.HandleMessage(other, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(first->Seen, std::vector<int32_t>{9});
  EXPECT_EQ(second->Seen, std::vector<int32_t>{7});
  delete message;
  delete other;
}

} // namespace
} // namespace kuv::test
