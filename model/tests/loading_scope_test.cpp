// The "load under way" mark: nesting, pauses, threads, and messages handled while a load pumps.
#include "model/loading_scope.h"

#include "model/class_registry.h"
#include "model/messages.h"
#include "model/tests/test_support.h"
#include "model/worlds.h"
#include "platform/application.h"

#include <thread>

namespace kuv {
namespace {

using LoadingScope = test::ModelTest;

TEST_F(LoadingScope, ScopesNestAndPausesLiftThemForTheirLifetime) {
  EXPECT_FALSE(IsLoadUnderWay());
  {
    TLoadScope outer;
    {
      TLoadScope inner;
      EXPECT_TRUE(IsLoadUnderWay());
    }
    EXPECT_TRUE(IsLoadUnderWay());
    {
      TLoadPause pause;
      EXPECT_FALSE(IsLoadUnderWay());
      TLoadScope nested; // a handler that loads a file of its own
      EXPECT_TRUE(IsLoadUnderWay());
    }
    EXPECT_TRUE(IsLoadUnderWay());
    bool elsewhere = true;
    std::thread([&] { elsewhere = IsLoadUnderWay(); }).join();
    EXPECT_FALSE(elsewhere);
  }
  EXPECT_FALSE(IsLoadUnderWay());
}

// Records whether a load was under way when it handled a message.
class TLoadWitness : public TOwnerElement {
  KUV_CLASS(TLoadWitness)
public:
  int handled = 0;
  bool sawLoad = false;
  void HandleMessage(TNelpaMessage*& message, bool& done) override {
    ++handled;
    sawLoad = IsLoadUnderWay();
    done = true;
    (void)message;
  }
};
KUV_IMPLEMENT_CLASS(TLoadWitness, TOwnerElement, "tests") {}

TEST_F(LoadingScope, MessagesHandledWhileALoadPumpsAreNotPartOfIt) {
  SetMainThread();
  TWorld world;
  world.AttachToApplication();
  TLoadWitness witness;
  witness.PostMsg(tm_Done, &witness, nullptr, false);
  {
    TLoadScope loading;
    ProcessMessages();
    EXPECT_TRUE(IsLoadUnderWay());
  }
  EXPECT_EQ(witness.handled, 1);
  EXPECT_FALSE(witness.sawLoad);
}

} // namespace
} // namespace kuv
