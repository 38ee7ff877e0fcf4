// Loops over children whose passes run in the loop's own reader: what happens
// between their lines (messages changing the lines, freeing elements,
// redefining variables, breaking the work) gives what running each line
// through the general reader gives.
#include "script/command_line.h"

#include "model/messages.h"
#include "model/tests/test_support.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "script/flow_info.h"

#include <functional>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Runs an action once a number of pumps of the message queue have passed
// (the message reposts itself until then); a script line pumps once.
class TPassesMeddler : public TElement {
public:
  std::function<void()> Action;
  // Counts the deliveries down to the action. With 3, the first two deliveries post the message
  // again and the third acts. With 0 or 1 the first delivery acts.
  int Rounds = 0;
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    handled = true;
    // The count drops before the test, and the action's delivery posts nothing more, so the action
    // runs once for each message posted from outside.
    if (--Rounds > 0)
      PostMsg(message->GetMessage(), this, nullptr, false);
    else if (Action)
      Action();
  }
};

class LoopPassesTest : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    RegisterCommandLineClasses();
    SetMainThread();
    // Messages left by an earlier test would be delivered by the first pump here and would shift
    // the counts.
    ClearMessageQueue();
  }
  void TearDown() override {
    ClearMessageQueue();
    // The switch outlives the test, and a run through the general reader leaves it off.
    SetLoopPasses(true);
    ModelTest::TearDown();
  }

  struct Outcome {
    std::vector<std::string> results;
    std::vector<std::string> shown;
    bool operator==(const Outcome&) const = default;
  };
  using Meddle = std::function<void(TCommandLine&, TEntity& items)>;

  // Runs the lines over a fresh world whose Items hold the integers 0..19
  // (and what `fill` adds), with `meddle` done after `rounds` pumps.
  Outcome run(const std::vector<std::string>& lines, int rounds, const Meddle& meddle, bool passes,
              const std::function<void(TEntity&)>& fill = nullptr) {
    // Chosen before the interpreter exists, so that one reader setting holds for the whole run.
    SetLoopPasses(passes);
    auto* world = new TWorld;
    SetWorld(world);
    auto* items = new TNameEntity;
    items->SetName("Items");
    // The integers 0 to 19 add up to 190, the number the sums below start from.
    for (int i = 0; i < 20; ++i) items->AddElement(TIntegerElement::CreateValue(i));
    if (fill) fill(*items);
    world->GetObjectModel()->AddElement(items);
    Outcome outcome;
    {
      // The block ends the interpreter and the meddler before the world is freed, because both
      // work on elements inside it.
      TCommandLine interpreter;
      interpreter.SetByDDE(true);
      interpreter.SetLines(lines);
      TPassesMeddler meddler;
      meddler.Rounds = rounds;
      meddler.Action = [&] { meddle(interpreter, *items); };
      // Posted before DoIt, so the first pump of the script delivers it. Without a meddle nothing
      // is posted and the rounds do not matter.
      if (meddle) meddler.PostMsg(500, &meddler, nullptr, false);
      // Drops texts shown earlier, so the outcome holds those of this run alone.
      ui.Shown.clear();
      interpreter.DoIt();
      outcome.results = interpreter.GetResultLines();
      outcome.shown = ui.Texts();
      // Must come while the meddler is alive. If the script ends before its rounds are used up,
      // its message is still queued and points to it.
      ClearMessageQueue();
    }
    // The current world is cleared first, so it does not point to a freed object.
    SetWorld(nullptr);
    delete world;
    return outcome;
  }

  // The same run through the loop's reader and through the general one.
  void expectSame(const std::vector<std::string>& lines, const Meddle& meddle,
                  const std::string& what, const std::function<void(TEntity&)>& fill = nullptr) {
    // Moves the interruption on by one pump at a time. It falls on the declarations before the
    // loop, then between the lines of one pass after another, so a fault at a single spot in a
    // pass is still met.
    for (int rounds = 1; rounds <= 40; ++rounds) {
      // The runs share nothing: each builds its own world and variables, so what the meddle frees
      // or changes in one cannot reach the other.
      const Outcome general = run(lines, rounds, meddle, false, fill);
      const Outcome passes = run(lines, rounds, meddle, true, fill);
      EXPECT_EQ(passes.results, general.results) << what << " after " << rounds << " pumps";
      EXPECT_EQ(passes.shown, general.shown) << what << " after " << rounds << " pumps";
    }
  }

  // The body declares N again in each pass, which lets a test have N declared beforehand as
  // another kind.
  const std::vector<std::string> sum{"S:INTEGER = '0'",
                                     "FOR E IN WORLD.ObjectModel.Items",
                                     "  S = {S + E.Value}",
                                     "  N:INTEGER",
                                     "END",
                                     "S"};
  // T goes down by one per pass, so its final value tells how many passes ran that line: 20
  // children give -20. The body has two lines, so an interruption can also fall between them
  // within a pass.
  const std::vector<std::string> twoLines{"S:INTEGER = '0'",
                                          "T:INTEGER = '0'",
                                          "FOR E IN WORLD.ObjectModel.Items",
                                          "  S = {S + E.Value}",
                                          "  T = {T - 1}",
                                          "END",
                                          "S",
                                          "T"};
};

TEST_F(LoopPassesTest, SumOverChildrenIsTheSum) {
  const std::vector<std::string> lines{"S:INTEGER = '0'", "FOR E IN WORLD.ObjectModel.Items",
                                       "  S = {S + E.Value - 1}", "END", "S"};
  // The sum 190 less 1 for each of the 20 children is 170.
  EXPECT_EQ(run(lines, 0, nullptr, true).results, std::vector<std::string>{"170"});
  EXPECT_EQ(run(sum, 0, nullptr, true).results, std::vector<std::string>{"190"});
  EXPECT_EQ(run(twoLines, 0, nullptr, true).results, std::vector<std::string>{"-20"});
}

TEST_F(LoopPassesTest, ChangedLinesRunAsChanged) {
  // Counted from 0, the lines of twoLines are: 3 and 4 the body, 5 the END. The changes below rely
  // on these places.
  expectSame(
      twoLines,
      [](TCommandLine& interpreter, TEntity&) { interpreter.Lines()[3] = "  S = {S + 1000}"; },
      "a body line changed");
  expectSame(
      twoLines, [](TCommandLine& interpreter, TEntity&) { interpreter.Lines()[5] = "S = {S + 7}"; },
      "the END changed");
  expectSame(
      twoLines,
      [](TCommandLine& interpreter, TEntity&) {
        // Goes in between the two body lines and moves the END from 5 to 6, so a place of the END
        // remembered before the loop no longer fits.
        interpreter.Lines().insert(interpreter.Lines().begin() + 4, "  T = {T + 100}");
      },
      "a line inserted");
  expectSame(
      twoLines,
      [](TCommandLine& interpreter, TEntity&) {
        interpreter.Lines().erase(interpreter.Lines().begin() + 5);
      },
      "the END removed");
}

TEST_F(LoopPassesTest, FreedElementsEndOrSkipAsInTheGeneralReader) {
  // Depending on the pump, the child at place 9 is still to come, current or already done. Its
  // loss moves the later children down by one place.
  expectSame(
      twoLines, [](TCommandLine&, TEntity& items) { items.FreeElement(items.At(9)); },
      "a child freed");
  expectSame(
      twoLines,
      [](TCommandLine&, TEntity& items) {
        // Takes the last child five times, so the integers 15 to 19 go and the loop has fewer
        // children than when it began.
        for (int i = 0; i < 5; ++i) items.FreeElement(items.At(items.Count() - 1));
      },
      "the last children freed");
  expectSame(
      twoLines, [](TCommandLine&, TEntity& items) { items.FreeAll(); }, "every child freed");
  expectSame(
      twoLines,
      [](TCommandLine& interpreter, TEntity&) {
        interpreter.GetVars()->FreeElement(interpreter.GetVars()->FindElementName("E"));
      },
      "the loop variable freed");
  expectSame(
      twoLines,
      [](TCommandLine& interpreter, TEntity&) {
        TEntity* blocks = interpreter.GetFlowInfos();
        // The last block is the innermost one, here the FOR. Before the loop begins there may be
        // no block, hence the check on the count.
        if (blocks->Count() > 0) blocks->FreeElement(blocks->At(blocks->Count() - 1));
      },
      "the loop's block freed");
}

TEST_F(LoopPassesTest, RedefinedVariablesAreTheNewOnes) {
  // Another interpreter sharing the variables frees one and declares it
  // again, of the same kind or another.
  auto redefine = [](const std::vector<std::string>& lines) {
    // Answers a meddle that keeps its own copy of the lines, since it runs long after this call
    // has returned.
    return [lines](TCommandLine& interpreter, TEntity&) {
      TCommandLine other;
      other.SetByDDE(true);
      // Sharing the variables is what makes S.FREE() here free the S of the running loop. The
      // inner script runs to its end between two lines of the outer one.
      other.SetVars(interpreter.GetVars());
      other.SetLines(lines);
      other.DoIt();
    };
  };
  // The new S has the same name and kind but is another object. A reader that kept hold of the old
  // one would add to a freed variable and miss the 5000.
  expectSame(twoLines, redefine({"S.FREE()", "S:INTEGER = '5000'"}), "S as an integer");
  // From here on {T - 1} meets a text instead of an integer, so what was worked out for the old
  // kind of T no longer holds.
  expectSame(twoLines, redefine({"T.FREE()", "T:STRING = 'x'"}), "T as a text");
  // No FREE here: the object stays and just its value changes, so a sum kept outside the variable
  // would go on from the wrong number.
  expectSame(twoLines, redefine({"S = '-3'"}), "S assigned");
  expectSame(twoLines, redefine({"E.FREE()", "E:INTEGER = '1'"}), "E as an integer");
  // Uses the other script, because its body declares N. When the text N comes first, the body's
  // own N:INTEGER meets a variable of another kind.
  expectSame(sum, redefine({"N:STRING = 'n'"}), "a body's declaration taken first");
}

TEST_F(LoopPassesTest, ChildrenOfOtherKindsAndBreaksRunAsInTheGeneralReader) {
  // A child whose value is no whole number: that line runs the general way.
  expectSame(twoLines, nullptr, "a text among the children",
             [](TEntity& items) { items.InsertElement(7, TStringElement::CreateValue("12")); });
  // Children of another class between integers, each read by its own
  // property, and the integers after them read as before.
  expectSame(twoLines, nullptr, "bytes among the children", [](TEntity& items) {
    // The places rise, so an insertion does not move the bytes already put in. They end up at
    // exactly 3, 4, 11 and 20: two side by side and two alone between integers.
    for (int at : {3, 4, 11, 20}) items.InsertElement(at, TByteElement::CreateValue(200));
  });
  // Four bytes of 7 add 28 to 190, which makes 218. The element's value stands first in the sum
  // here, unlike in the shared scripts.
  EXPECT_EQ(
      run({"S:INTEGER = '0'", "FOR E IN WORLD.ObjectModel.Items", "S = {E.Value + S}", "END", "S"},
          0, nullptr, true,
          [](TEntity& items) {
            for (int at : {3, 4, 11, 20}) items.InsertElement(at, TByteElement::CreateValue(7));
          })
          .results,
      std::vector<std::string>{"218"});
  expectSame(
      twoLines, [](TCommandLine& interpreter, TEntity&) { interpreter.SetBreakWork(true); },
      "a break");
  expectSame(
      twoLines,
      [](TCommandLine& interpreter, TEntity&) {
        TEntity* blocks = interpreter.GetFlowInfos();
        if (blocks->Count() > 0)
          if (auto* loop = As<TFlowInfo>(blocks->At(blocks->Count() - 1)))
            loop->SetStatus(fi_Shadow);
      },
      "the loop shadowed");
}

} // namespace
} // namespace kuv
