// The world: lazily created children, role setters and the application properties.
#include "model/worlds.h"

#include "model/class_registry.h"
#include "model/meta_models.h"
#include "model/tests/test_support.h"

namespace kuv {
namespace {

using Worlds = test::ModelTest;

// The count starts at 1 for the registry; the object model, system register and work place each
// add one on first read, giving 4. Repeated reads return the same pointer and add nothing.
TEST_F(Worlds, RoleChildrenAreCreatedOnceOnFirstRead) {
  TWorld world;
  EXPECT_EQ(world.GetCount(), 1); // the class registry
  TObjectModel* model = world.GetObjectModel();
  EXPECT_EQ(world.GetObjectModel(), model);
  EXPECT_EQ(model->GetName(), "Object model");
  EXPECT_EQ(world.GetSystemRegister()->GetName(), "System register");
  EXPECT_EQ(world.GetWorkPlace()->GetName(), "Work place");
  EXPECT_EQ(world.GetCount(), 4);
  EXPECT_EQ(world.FindElementName("objectclasses"), NelpaClasses());
  EXPECT_EQ(world.GetPropertyStringByName("ObjectModel"), ObjectToText(model));
}

TEST_F(Worlds, SettingARoleFreesThePreviousChild) {
  TWorld world;
  // The handle is saved as a number because the pointer dangles once the setter frees the old
  // model; looking up a dead handle yields nil.
  uint64_t old = world.GetObjectModel()->Handle();
  auto* replacement = new TObjectModel;
  world.SetPropertyStringByName("ObjectModel", ObjectToText(replacement));
  EXPECT_EQ(TextToObject(std::to_string(old)), nullptr);
  EXPECT_EQ(world.GetObjectModel(), replacement);
  EXPECT_EQ(world.IndexOf(replacement), world.GetCount() - 1);

  // Kept alive by another owner, the previous child is only detached.
  TEntity keeper;
  // The replacement now has two owners, the world and the keeper, so the next set takes the count
  // from 2 to 1 instead of freeing it.
  keeper.AddElement(replacement);
  world.SetObjectModel(new TObjectModel);
  EXPECT_EQ(replacement->GetOwnersCount(), 1);
  EXPECT_EQ(world.IndexOf(replacement), -1);
}

TEST_F(Worlds, RoleChildFreedThroughTheWorldIsRecreated) {
  TWorld world;
  TObjectModel* model = world.GetObjectModel();
  // Freeing the child must also clear the world's role, or the next read would return a dangling
  // pointer. The new address is not compared with the old one, since the allocator may reuse it.
  world.FreeElement(model);
  TObjectModel* fresh = world.GetObjectModel();
  EXPECT_NE(fresh, nullptr);
  EXPECT_EQ(world.GetCount(), 2);
}

// Unlike the other roles, reading the main tool creates nothing; nil reads as "0" in text.
TEST_F(Worlds, WorldWithoutMainToolAnswersNil) {
  TWorld world;
  EXPECT_EQ(world.GetMainTool(), nullptr);
  EXPECT_EQ(world.GetPropertyStringByName("MainTool"), "0");
}

TEST_F(Worlds, ApplicationProperties) {
  TWorld world;
  std::string dir = world.GetPropertyStringByName("ApplicDir");
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  world.SetPropertyStringByName("ApplicTitle", "KUV64");
  EXPECT_EQ(world.GetPropertyStringByName("ApplicTitle"), "KUV64");
  world.SetPropertyStringByName("ApplicShowHint", "False");
  EXPECT_EQ(world.GetPropertyStringByName("ApplicShowHint"), "False");
  world.SetPropertyStringByName("ApplicShowHint", "True");
  EXPECT_EQ(world.GetPropertyStringByName("ApplicMainForm"), "0");
  EXPECT_NE(world.GetPropertyStringByName("Application"), "0");
}

TEST_F(Worlds, WritingObjectClassesLeavesTheRegistry) {
  TWorld world;
  TNameEntity other;
  // The write is ignored: treated like the object model role, it would free the registry, which
  // other worlds use too, and leave the world holding a stack object.
  world.SetPropertyStringByName("ObjectClasses", ObjectToText(&other));
  EXPECT_EQ(world.GetObjectClasses(), NelpaClasses());
}

TEST_F(Worlds, RegistrySurvivesTheWorld) {
  { TWorld world; }
  // The inner block has already destroyed the first world, which must not take the registry with
  // it.
  EXPECT_EQ(GetRegisteredClass("TWorld"), &TWorld::StaticClass());
  TWorld second;
  EXPECT_EQ(second.GetObjectClasses(), NelpaClasses());
}

TEST_F(Worlds, HandleExceptionShowsWorldLevelError) {
  TWorld world;
  world.HandleException(nullptr, std::runtime_error("boom"));
  ASSERT_EQ(ui.Texts().size(), 1u);
  EXPECT_EQ(ui.Texts()[0], "World Level Error :boom");
}

TEST_F(Worlds, TestElementIsKeptAsAReference) {
  TWorld world;
  auto* element = new TOwnerElement;
  world.SetPropertyStringByName("TestElement", ObjectToText(element));
  EXPECT_EQ(TestElement(), element);
  // The world does not own this element, so the test deletes it; the deletion itself resets the
  // reference to nil.
  delete element;
  EXPECT_EQ(TestElement(), nullptr);
}

} // namespace
} // namespace kuv
