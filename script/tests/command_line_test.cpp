// The interpreter as other code uses it: single lines, files, result lines, smart mode, breaks.
#include "script/command_line.h"

#include "model/messages.h"
#include "model/tests/test_support.h"
#include "model/worlds.h"
#include "platform/application.h"

#include <filesystem>
#include <fstream>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// Runs small scripts through TCommandLine and checks the result lines, the variables left behind
// and the messages shown to the user. Each test gets a fresh world, attached to the application,
// and an empty scratch folder for script files. Most tests follow one path: set lines or a file
// name, call DoIt, then read the result lines or look a variable up with IsVar and read it through
// GetActualVar. Errors are looked for in the shown messages, or in the result lines where SetByDDE
// is on. Later tests cover nesting limits, break requests and the message-driven smart mode.
class CommandLineTest : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    RegisterCommandLineClasses();
    SetMainThread();
    // Messages left in the queue must not reach the world made next.
    ClearMessageQueue();
    world = new TWorld;
    SetWorld(world);
    world->AttachToApplication();
    // The process id keeps test programs that run at the same time out of each other's folder;
    // within one process the name repeats, so TearDown has to remove it.
    folder = fs::temp_directory_path() / ("kuv_cmdline_" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override {
    // Messages are dropped and the global world is unset before the delete, so that neither can
    // lead to the freed world.
    ClearMessageQueue();
    SetWorld(nullptr);
    delete world;
    fs::remove_all(folder);
    ModelTest::TearDown();
  }
  std::string write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // its path is returned. Binary mode keeps the line ends as given.
    std::ofstream(folder / name, std::ios::binary) << text;
    return (folder / name).string();
  }

  // The result lines of the lines run with errors in the result lines, over
  // a world whose object model holds Items with three children.
  std::vector<std::string> resultsOverItems(const std::vector<std::string>& lines) {
    // Callers run several cases over one world, so Items is added only once; a second one would
    // make the paths ambiguous.
    if (!world->GetObjectModel()->FindElementName("Items")) {
      auto* items = new TNameEntity;
      items->SetName("Items");
      for (int i = 0; i < 3; ++i) items->AddElement(new TNameEntity);
      world->GetObjectModel()->AddElement(items);
    }
    TCommandLine interpreter;
    // An error then stands among the returned lines and makes the caller's comparison fail with
    // its text.
    interpreter.SetByDDE(true);
    interpreter.SetLines(lines);
    interpreter.DoIt();
    return interpreter.GetResultLines();
  }

  TWorld* world = nullptr;
  fs::path folder;
};

TEST_F(CommandLineTest, LineIsEvaluatedAloneAndLeavesItsValue) {
  TCommandLine interpreter;
  interpreter.SetLines({"X:INTEGER = '1'"});
  // These lines are replaced by the SetLine that follows, which is why X must be unknown after the
  // run.
  interpreter.SetLine("WORLD.ObjectModel.Name");
  interpreter.DoIt();
  EXPECT_EQ(interpreter.GetResultLine(), "Object model");
  EXPECT_FALSE(interpreter.IsVar("X"));
}

TEST_F(CommandLineTest, LinesChangedBetweenRunsRunAsChanged) {
  // The same interpreter run again after its lines were changed in place,
  // replaced, added to or reloaded runs the lines as they are then.
  TCommandLine cl;
  cl.SetLines({"X:INTEGER = '1'", "FOR E IN WORLD", "END", "X"});
  cl.DoIt();
  EXPECT_EQ(cl.GetResultLine(), "1");
  cl.Lines()[0] = "X:INTEGER = '2'"; // same length, same place
  cl.DoIt();
  EXPECT_EQ(cl.GetResultLine(), "2");
  cl.Lines()[3] = "{X + 40}";
  cl.DoIt();
  EXPECT_EQ(cl.GetResultLine(), "42");
  // Adds a fifth line after the one that gives 42; the result line is that of the last line, 2 *
  // 3.
  cl.SetNextLine("{X * 3}");
  cl.DoIt();
  EXPECT_EQ(cl.GetResultLine(), "6");
  // Nothing declares X any more, here or in the file below, so both runs work on the variable left
  // by the earlier ones.
  cl.SetLines({"X = '7'", "{X}"});
  cl.DoIt();
  EXPECT_EQ(cl.GetResultLine(), "7");
  // Only the bare file name is set, and the folder comes after it, so the two can be joined no
  // earlier than in the run.
  cl.SetFileName(fs::path(write("a.pex", "X = '9'\n{X - 1}\n")).filename().string());
  cl.SetActualDirectory(folder.string());
  cl.DoIt();
  EXPECT_EQ(cl.GetResultLine(), "8");
}

TEST_F(CommandLineTest, ElementByPathFollowsPropertiesAndChildren) {
  auto* data = new TNameEntity;
  data->SetName("Data");
  world->GetObjectModel()->AddElement(data);
  EXPECT_EQ(GetElementByPath("WORLD.ObjectModel"), world->GetObjectModel());
  EXPECT_EQ(GetElementByPath("WORLD.ObjectModel.Data"), data);
  EXPECT_EQ(GetElementByPath("WORLD"), world);
  // The name is given in lower case and still finds "Data".
  EXPECT_EQ(GetElementByPath("WORLD.ObjectModel.FINDELEMENTBYNAME(data)"), data);
  EXPECT_EQ(GetElementByPath("WORLD.ObjectModel.Nobody"), nullptr);
  EXPECT_EQ(GetEntityByPath("WORLD.ObjectModel.Data"), data);
  // The path ends in a text, not an element, so it gives null just as an unknown name does, and
  // neither shows a message.
  EXPECT_EQ(GetElementByPath("WORLD.ObjectModel.Data.Name"), nullptr);
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(CommandLineTest, ElementListsGiveOneLinePerChild) {
  TObjectModel* model = world->GetObjectModel();
  for (const char* name : {"A", "B"}) {
    auto* child = new TNameEntity;
    child->SetName(name);
    model->AddElement(child);
  }
  struct Case {
    const char* line;
    std::vector<std::string> lines;
  };
  // The cases share one world and their order counts: the assignment renames both children, and
  // the last case reads the new names. The "|" case puts both values of a child on one line, and a
  // childless element gives no line at all.
  const Case cases[] = {
      {"WORLD.ObjectModel.ELEMENT.Name", {"A", "B"}},
      {"WORLD.ObjectModel.ELEMENT.Name|_ClassName", {"A TNameEntity", "B TNameEntity"}},
      {"WORLD.ObjectModel.A.ELEMENT.Name", {}},
      {"WORLD.ObjectModel.Name", {"Object model"}},
      {"WORLD.ObjectModel.$Name", {"Object model"}},
      {"WORLD.ObjectModel.$A", {""}},
      {"WORLD.ObjectModel.ELEMENT.Name = 'same'", {"same"}},
      {"WORLD.ObjectModel.ELEMENT.Name", {"same", "same"}},
  };
  for (const Case& c : cases) {
    // A new interpreter for each case keeps result lines of one case out of the next.
    TCommandLine interpreter;
    interpreter.SetLine(c.line);
    interpreter.DoIt();
    EXPECT_EQ(interpreter.GetResultLines(), c.lines) << c.line;
  }
  EXPECT_TRUE(ui.Shown.empty());
}

// A word standing alone on the left names the variable of that name as it
// is when the line runs: declared later in the loop, or freed and declared
// anew, it is found again.
TEST_F(CommandLineTest, LoneWordFollowsVariablesDeclaredAndFreedInTheLoop) {
  struct Case {
    std::vector<std::string> lines;
    std::string result;
  };
  // In the first case Y has no variable in round one; from round two on it is set to 5, keeps that
  // through the repeated declaration and ends as 6. In the second S collects "1", then "11" twice,
  // because X restarts from 10 after the first round. In the third the name changes type within
  // the round.
  const Case cases[] = {
      {{"FOR E IN WORLD.ObjectModel.Items", "Y = '5'", "Y:INTEGER", "Y = {Y + 1}", "END", "Y"},
       "6"},
      {{"X:INTEGER = '0'", "S:STRING = ''", "FOR E IN WORLD.ObjectModel.Items", "X = {X + 1}",
        "S = {S + TOSTRING(X)}", "X.FREE()", "X:INTEGER = '10'", "END", "S"},
       "11111"},
      {{"X:INTEGER = '0'", "FOR E IN WORLD.ObjectModel.Items", "X = {X + 1}", "X.FREE()",
        "X:STRING = 'a'", "X = 'b'", "END", "X"},
       "b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(resultsOverItems(c.lines), std::vector<std::string>{c.result}) << c.lines[1];
}

// A whole number assigned to a variable leaves its text as the result line,
// whatever is read or reported after it.
TEST_F(CommandLineTest, WholeNumberAssignedIsTheResultLine) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> result;
  };
  // Each case ends with a single line: reading X after the assignment adds no second one, and
  // three rounds of the loop leave 3, not 1, 2 and 3. The declaration without a value starts X at
  // 0.
  const Case cases[] = {
      {{"X:INTEGER = '41'", "X = {X + 1}"}, {"42"}},
      {{"X:INTEGER = '41'", "X = {X - 50}", "X"}, {"-9"}},
      {{"X:STRING = 'a'", "X = {2 * 3}"}, {"6"}},
      {{"X:FLOAT = '1'", "X = {2 + 3}"}, {"5"}},
      {{"X:INTEGER", "FOR E IN WORLD.ObjectModel.Items", "X = {X + 1}", "END"}, {"3"}},
  };
  auto* items = new TNameEntity;
  items->SetName("Items");
  for (int i = 0; i < 3; ++i) items->AddElement(new TNameEntity);
  world->GetObjectModel()->AddElement(items);
  for (const Case& c : cases) {
    TCommandLine interpreter;
    interpreter.SetByDDE(true);
    interpreter.SetLines(c.lines);
    interpreter.DoIt();
    EXPECT_EQ(interpreter.GetResultLines(), c.result) << c.lines[1];
    EXPECT_EQ(interpreter.GetResultLine(), c.result.empty() ? "" : c.result[0]) << c.lines[1];
  }
  // An error reported after the assignment comes after its line.
  TCommandLine interpreter;
  interpreter.SetByDDE(true);
  // The lone END, with no block to close, provokes the error.
  interpreter.SetLines({"X:INTEGER = '1'", "X = {X + 2}", "END"});
  interpreter.DoIt();
  const std::vector<std::string>& lines = interpreter.GetResultLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "3");
  // A search that may match only at position 0 serves as a test for the beginning, so the rest of
  // the message is left open.
  EXPECT_EQ(lines[1].rfind("ERROR 0: Chyba Syntaxe", 0), 0u) << lines[1];
}

TEST_F(CommandLineTest, MissingFileIsReportedWithTheJoinedPathInThisSystemsForm) {
  TCommandLine interpreter;
  interpreter.SetByDDE(true);
  interpreter.SetActualDirectory("C:\\Scripts");
  interpreter.SetFileName("a.pex");
  interpreter.DoIt();
  ASSERT_EQ(interpreter.GetResultLines().size(), 1u);
  // The drive "C:" is gone and the backslash has become a slash, so this expects a system with
  // slash-separated paths.
  EXPECT_EQ(interpreter.GetResultLine(), "ERROR 1: Skriptový soubor /Scripts/a.pex nenalezen !");
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(CommandLineTest, ActualDirectoryGetsItsBackslash) {
  TCommandLine interpreter;
  interpreter.SetActualDirectory("");
  // Even an empty directory becomes a lone backslash, while one that already ends in its separator
  // is left unchanged.
  EXPECT_EQ(interpreter.GetActualDirectory(), "\\");
  interpreter.SetActualDirectory("C:\\x\\");
  EXPECT_EQ(interpreter.GetActualDirectory(), "C:\\x\\");
  // A folder of this system gets its own separator, once.
  interpreter.SetActualDirectory("/srv/skripty");
  EXPECT_EQ(interpreter.GetActualDirectory(), "/srv/skripty/");
  interpreter.SetActualDirectory("/srv/skripty/");
  EXPECT_EQ(interpreter.GetActualDirectory(), "/srv/skripty/");
}

// With neither lines nor a file name, the run ends without an error message or a result line.
TEST_F(CommandLineTest, EmptyFileNameRunsNothing) {
  TCommandLine interpreter;
  interpreter.DoIt();
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_TRUE(interpreter.GetResultLines().empty());
}

TEST_F(CommandLineTest, ActualDirectoryAndFileNameAreJoinedAndResolved) {
  fs::create_directories(folder / "Sub");
  write("Sub/script.pex", "X:INTEGER = '41'\nX = {X + 1}\n");
  TCommandLine interpreter;
  // Folder and file are written in another case than on disk, so the names must be resolved
  // without regard to case even where the file system is strict.
  interpreter.SetActualDirectory(folder.string() + "/SUB");
  interpreter.SetFileName("SCRIPT.PEX");
  interpreter.DoIt();
  // The streamed text is evaluated only when the check fails, so index 0 is not touched while
  // nothing has been shown.
  EXPECT_TRUE(ui.Shown.empty()) << ui.Texts()[0];
  EXPECT_EQ(interpreter.GetResultLine(), "42");
  // After the run the current line and its number are back at their idle values.
  EXPECT_EQ(interpreter.GetLine(), "");
  EXPECT_EQ(interpreter.LineNumber, 0);
  // The loaded lines stay: a second run does not read the file again.
  fs::remove(folder / "Sub/script.pex");
  // The result is 42 again and not 43, because the first line sets X back to 41.
  interpreter.DoIt();
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_EQ(interpreter.GetResultLine(), "42");
}

TEST_F(CommandLineTest, ResultLinesWithoutDuplicatesStaySorted) {
  TCommandLine interpreter;
  interpreter.SetResultLine("b");
  interpreter.SetResultLine("a");
  interpreter.SetResultLine("b");
  EXPECT_EQ(interpreter.GetResultLines(), (std::vector<std::string>{"b", "a", "b"}));
  // Switching this on also sorts and thins out the lines already collected, not only those added
  // later.
  interpreter.SetResultLinesNoDuplicates(true);
  EXPECT_EQ(interpreter.GetResultLines(), (std::vector<std::string>{"a", "b"}));
  interpreter.SetResultLine("Č");
  interpreter.SetResultLine("c");
  // Equal to the "a" already there when case is ignored, so it is dropped; "Č" sorts after "c" as
  // a letter of its own.
  interpreter.SetResultLine("A");
  EXPECT_EQ(interpreter.GetResultLines(), (std::vector<std::string>{"a", "b", "c", "Č"}));
}

TEST_F(CommandLineTest, ErrorsGoToResultLinesWithByDDE) {
  TCommandLine interpreter;
  interpreter.SetByDDE(true);
  // The unknown type in the third line stops the script, so the last assignment does not run. The
  // second line leaves no result line and X stays at 0.
  interpreter.SetLines({"X:INTEGER", "X = WORLD", "Y:LONG", "X = '1'"});
  interpreter.DoIt();
  EXPECT_TRUE(ui.Shown.empty());
  ASSERT_EQ(interpreter.GetResultLines().size(), 1u);
  EXPECT_EQ(interpreter.GetResultLine(), "ERROR 2: Soubor , řádek.č.3:\r\n\"Y:LONG\"\r\r\nChyba: "
                                         "Chybná definice proměnné- Neznámý typ: LONG");
  // IsVar comes first because it makes the variable it finds the one that GetActualVar returns.
  ASSERT_TRUE(interpreter.IsVar("X"));
  EXPECT_EQ(interpreter.GetActualVar()->GetAsString(), "0");
}

// Lines of a function that failed once do not stay behind: the next call
// runs the whole body again.
TEST_F(CommandLineTest, FunctionRunsWholeAgainAfterAnError) {
  TCommandLine interpreter;
  interpreter.SetByDDE(true);
  // F('1') enters the IF and fails inside it; F('2') must skip the IF and reach the line "n",
  // which gives "2". A leftover of the first call would show in R.
  interpreter.SetLines({
      "FUNCTION F(n:INTEGER)",
      "  IF n = 1 THEN",
      "    X = Nowhere.Thing",
      "  END",
      "  n",
      "END",
      "R:STRING = F('1')",
      "R:STRING = F('2')",
  });
  interpreter.DoIt();
  // The error inside the function is expected among the shown messages, although SetByDDE is on.
  EXPECT_EQ(ui.Texts().size(), 1u);
  ASSERT_TRUE(interpreter.IsVar("R"));
  EXPECT_EQ(interpreter.GetActualVar()->GetAsString(), "2");
}

TEST_F(CommandLineTest, RunawayRecursionEndsWithAnError) {
  TCommandLine interpreter;
  interpreter.SetLines(
      {"FUNCTION Down(n:INTEGER)", "  Down({n + 1})", "END", "Down('0')", "Done:STRING = 'yes'"});
  interpreter.DoIt();
  // One message for the whole chain of calls, not one per level, and the script goes on to declare
  // Done.
  ASSERT_EQ(ui.Texts().size(), 1u);
  EXPECT_NE(ui.Texts()[0].find("Příliš mnoho vnořených volání funkce Down"), std::string::npos);
  ASSERT_TRUE(interpreter.IsVar("Done"));
  ASSERT_TRUE(interpreter.IsFunction("Down"));
  // Iteration -1 with no copies is the idle state, so unwinding after the error must have released
  // each level.
  EXPECT_EQ(interpreter.GetActualFunction()->GetIteration(), -1);
  EXPECT_EQ(interpreter.GetActualFunction()->GetIterationCopies()->Count(), 0);
}

// Interpreters that run themselves without end, by DOIT or as a called
// tool, stop at the nesting limit with an error; the outermost run goes on.
TEST_F(CommandLineTest, RunawayNestedRunsEndWithAnError) {
  // The file starts an interpreter on itself, so a single call from outside nests until the limit.
  write("tool.pex",
        "SELF.TCommandLine(FileName:'tool.pex', ActualDirectory:'" + folder.string() + "')\n");
  struct TCase {
    std::vector<std::string> lines;
    std::string error;
  };
  const TCase cases[] = {
      {{"SELF.DOIT()", "Done:STRING = 'yes'"}, "Příliš mnoho vnořených volání skriptu"},
      {{"TCommandLine(FileName:'tool.pex', ActualDirectory:'" + folder.string() + "')",
        "Done:STRING = 'yes'"},
       "Příliš mnoho vnořených volání skriptu tool.pex"},
  };
  for (const TCase& c : cases) {
    // The cases share the message list, and the check below looks at its first entry.
    ui.Shown.clear();
    auto* interpreter = new TCommandLine;
    {
      // The inner block ends this use of the interpreter before RunDepth is read, and the depth
      // must then be back at 0.
      TCommandLineUse use(interpreter, true);
      interpreter->SetLines(c.lines);
      interpreter->DoIt();
      ASSERT_FALSE(ui.Shown.empty()) << c.lines[0];
      EXPECT_NE(ui.Shown[0].text.find(c.error), std::string::npos) << ui.Shown[0].text;
      EXPECT_TRUE(interpreter->IsVar("Done")) << c.lines[0];
    }
    EXPECT_EQ(TCommandLine::RunDepth(), 0);
  }
}

TEST_F(CommandLineTest, RecursionLeavesNoActivationBehind) {
  TCommandLine interpreter;
  interpreter.SetLines(
      {"FUNCTION F(n:INTEGER)", "  IF n > 0 THEN", "    F({n - 1})", "  END", "END", "F('20')"});
  interpreter.DoIt();
  EXPECT_TRUE(ui.Shown.empty());
  ASSERT_TRUE(interpreter.IsFunction("f"));
  EXPECT_EQ(interpreter.GetActualFunction()->GetIteration(), -1);
  EXPECT_EQ(interpreter.GetActualFunction()->GetIterationCopies()->Count(), 0);
}

// Sets the BreakWork of a running interpreter once it has seen a number of
// pumps of the message queue (the message reposts itself until then).
class TBreaker : public TElement {
public:
  TCommandLine* Target = nullptr;
  int Rounds = 0;
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    handled = true;
    // With Rounds at 50 the first 49 deliveries post the message again and the 50th asks for the
    // break.
    if (--Rounds > 0)
      PostMsg(message->GetMessage(), this, nullptr, false);
    else
      Target->SetBreakWork(true);
  }
};

TEST_F(CommandLineTest, EndlessLoopStopsOnBreakRequest) {
  TCommandLine interpreter;
  interpreter.SetLines({"N:INTEGER", "WHILE 1 = 1", "  N = {N + 1}", "END", "After:INTEGER"});
  TBreaker breaker;
  breaker.Target = &interpreter;
  breaker.Rounds = 50;
  // Posted before DoIt, since the loop does not end by itself: the break can come only if the
  // running script pumps the queue.
  breaker.PostMsg(500, &breaker, nullptr, false);
  interpreter.DoIt();
  // The request is used up by the run, so it does not stop a later one.
  EXPECT_FALSE(interpreter.GetBreakWork());
  ASSERT_TRUE(interpreter.IsVar("N"));
  // Only a lower bound is checked, as the number of rounds per pump is not fixed here. The missing
  // After below shows that a break ends the whole script, not just the loop.
  EXPECT_GT(interpreter.GetActualVar()->GetAsInteger(), 10);
  EXPECT_FALSE(interpreter.IsVar("After"));
}

TEST_F(CommandLineTest, SmartModeRunsOneLinePerMessage) {
  TCommandLine interpreter;
  interpreter.SetSmartMode(true);
  interpreter.SetLines({"X:INTEGER = '1'", "", "IF X = 1 THEN", "X = {X + 1}"});
  // In smart mode this only starts the work: the interpreter is busy, but no line has run until
  // messages are processed.
  interpreter.DoIt();
  EXPECT_TRUE(interpreter.GetBusy());
  EXPECT_FALSE(interpreter.IsVar("X"));
  ProcessMessages();
  ASSERT_TRUE(interpreter.IsVar("X"));
  EXPECT_EQ(interpreter.GetActualVar()->GetAsInteger(), 1);
  // The limit of ten pumps turns a run that does not finish into a failed check instead of an
  // endless test.
  for (int i = 0; i < 10 && interpreter.GetBusy(); ++i) ProcessMessages();
  EXPECT_FALSE(interpreter.GetBusy());
  EXPECT_EQ(interpreter.GetActualVar()->GetAsInteger(), 2);
  // "IF X = 1 THEN" ran as a statement: a call-free operand with no effect.
  EXPECT_TRUE(ui.Shown.empty()) << ui.Texts()[0];
}

TEST_F(CommandLineTest, NestedInterpretersReportTheirOwnErrorsAndReturn) {
  const std::string inner = write("inner.pex", "Y:LONG\n");
  TCommandLine interpreter;
  interpreter.SetLines({"X:INTEGER = '1'", "CALL(" + inner + ")", "X = '2'"});
  interpreter.DoIt();
  ASSERT_EQ(ui.Texts().size(), 1u);
  EXPECT_EQ(ui.Texts()[0], "Soubor " + inner + ", řádek.č.1:\r\n\"Y:LONG\"\r\r\nChyba: " +
                               "Chybná definice proměnné- Neznámý typ: LONG");
  ASSERT_TRUE(interpreter.IsVar("X"));
  EXPECT_EQ(interpreter.GetActualVar()->GetAsInteger(), 2);
}

TEST_F(CommandLineTest, PositionalArgumentsOfTheInterpreterItself) {
  TCommandLine interpreter;
  EXPECT_EQ(interpreter.NumberToPropertyName(0), "FileName");
  EXPECT_EQ(interpreter.NumberToPropertyName(1), "ActualDirectory");
  // A number beyond the two known positions gives an empty name.
  EXPECT_EQ(interpreter.NumberToPropertyName(2), "");
}

TEST_F(CommandLineTest, InputBecomesTheActiveElement) {
  TCommandLine interpreter;
  EXPECT_EQ(interpreter.GetActiveElement(), world);
  interpreter.SetInput(world->GetObjectModel());
  EXPECT_EQ(interpreter.GetActiveElement(), world->GetObjectModel());
  // A null input does not take back the active element; the object model set before stays.
  interpreter.SetInput(nullptr);
  EXPECT_EQ(interpreter.GetActiveElement(), world->GetObjectModel());
}

} // namespace
} // namespace kuv
