// Tests of line joining: snapping, dividing at ends and crossings, duplicate stretches, fixed
// lines, long segments, the protocol, and pieces announced to features, trees and singularities.
#include "geometry/line_joining.h"

#include "geometry/features.h"
#include "geometry/line_segments.h"
#include "geometry/quad_tree.h"
#include "geometry/tests/geometry_test_support.h"
#include "geometry/topology_nodes.h"
#include "model/class_registry.h"
#include "model/store_tools.h"
#include "model/tests/crafted_store.h"
#include "model/worlds.h"
#include "model/xml_store.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace kuv {

// An owner that records the pieces announced to it with message 64.
class TDivisionRecorder : public TEntity {
  KUV_CLASS(TDivisionRecorder)
public:
  // The base class handles the message first. The message is passed by reference, so it is tested
  // again afterwards before its data is read.
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    TEntity::HandleMessage(message, handled);
    if (message && message->GetMessage() == tm_DivideGeometry) Pieces.push_back(message->GetData());
  }
  // Pieces in the order they were announced, not owned. A piece that is cut again later is freed,
  // so tests with repeated cuts use just the number of entries.
  std::vector<TElement*> Pieces;
};
KUV_IMPLEMENT_CLASS(TDivisionRecorder, TEntity, "JoiningTest") {}

// A line numbered by its "Cislo" attribute.
class TNumberedLine : public TPolyLineElement {
  KUV_CLASS(TNumberedLine)
public:
  int32_t FCislo = 0;
};
KUV_IMPLEMENT_CLASS(TNumberedLine, TPolyLineElement, "JoiningTest") {
  b.FieldInteger<&TNumberedLine::FCislo>("Cislo");
}

// An owner whose register of imported objects cannot be read.
class TBrokenRegisterOwner : public TEntity {
  KUV_CLASS(TBrokenRegisterOwner)
public:
  // The exception's text is what ends up after the colon in the protocol entries.
  TElement* GetObjectRegister() const { throw ENelpa("register unreadable"); }
};
KUV_IMPLEMENT_CLASS(TBrokenRegisterOwner, TEntity, "JoiningTest") {
  // The null setter makes the property read-only; reading it is enough to raise the error.
  b.Object<TElement, &TBrokenRegisterOwner::GetObjectRegister, nullptr>("ObjectRegister");
}

namespace test {
namespace {

using Points = std::vector<std::pair<double, double>>;

// Copies the vertices as they are, so comparisons of Points with EXPECT_EQ are exact, with no
// tolerance.
Points pointsOf(TPolyElement* line) {
  Points points;
  for (int i = 0; i < line->GetCoordsCount(); ++i)
    points.emplace_back(line->GetX(i), line->GetY(i));
  return points;
}

// Holds the layer to join, the tree of the last join and the additional owners. A test fills input
// with Line, calls Join and reads the outcome through Stored; whatever is left is freed in
// TearDown.
class LineJoiningTest : public WorldGeometryTest {
protected:
  void SetUp() override {
    WorldGeometryTest::SetUp();
    RegisterElementClass(&TDivisionRecorder::StaticClass());
    RegisterElementClass(&TNumberedLine::StaticClass());
    RegisterElementClass(&TBrokenRegisterOwner::StaticClass());
    input = new TRectEntity;
  }
  void TearDown() override {
    // A test that deletes the tree itself must set the pointer to null, or it would be freed twice
    // here.
    delete tree;
    delete input;
    for (TElement* owner : extraOwners) delete owner;
    WorldGeometryTest::TearDown();
  }

  // A line in the layer to join; the last added is joined first.
  TPolyLineElement* Line(Points points, TEntity* owner = nullptr) {
    auto* line = new TNumberedLine;
    // Numbers start at 1 and follow the order of adding; after input->FreeAll() they start at 1
    // again.
    line->FCislo = static_cast<int32_t>(input->Count()) + 1;
    for (auto [x, y] : points) line->AddXY(x, y);
    input->AddAndUpdateRect(line);
    // The line is then in two lists, and this owner is told when the line is divided.
    if (owner) owner->AddElement(line);
    return line;
  }
  TDivisionRecorder* Recorder() {
    auto* recorder = new TDivisionRecorder;
    // Freed in TearDown, so a recorder can still be read after the join.
    extraOwners.push_back(recorder);
    return recorder;
  }

  // Two lines to join with a fixed line whose register cannot be read: with
  // CompareOnlyDifferentSource every comparison fails, line 2 first.
  void FailingComparisons(TJoinLines* joiner) {
    auto* broken = new TBrokenRegisterOwner;
    extraOwners.push_back(broken);
    auto* fixed = new TRectEntity;
    extraOwners.push_back(fixed);
    auto* fixedLine = makePoly({{0, 0.005}, {10, 5}});
    fixed->AddAndUpdateRect(fixedLine);
    // The comparison of sources reads the register through this owner and throws.
    broken->AddElement(fixedLine);
    Line({{0, 5}, {10, 5.005}});
    Line({{0, 0}, {10, 0.005}});
    joiner->SetFixedLines(fixed);
    joiner->SetCompareOnlyDifferentSource(true);
  }

  // Takes over the joiner and deletes it, so options must be set beforehand and the pointer not
  // used afterwards. The output tree survives in the member tree; an earlier tree must have been
  // deleted by the test, as the member is simply overwritten.
  void Join(double snap, TJoinLines* joiner = nullptr) {
    if (!joiner) joiner = new TJoinLines;
    joiner->SetSnapDistance(snap);
    joiner->SetInput(input);
    joiner->DoIt();
    tree = As<TQTreeTopLin>(joiner->GetOutput());
    delete joiner;
  }

  // The stored lines of the joining's tree, by their vertices.
  std::vector<Points> Stored() const {
    std::vector<Points> result;
    // No tree counts as no lines, so a failed join shows up as a mismatch and not as a crash.
    if (!tree) return result;
    // The walker can come upon a line more than once, so the set lets just the first meeting
    // through.
    std::set<TElement*> seen;
    TQTreeWalker walker;
    for (TElement* e = walker.GetFirstElementForRectangle(tree, -1e9, -1e9, 1e9, 1e9, 0); e;
         e = walker.GetNextElement())
      if (seen.insert(e).second) result.push_back(pointsOf(static_cast<TPolyElement*>(e)));
    // The order of the walk depends on the tree, so the lines are sorted by their vertices.
    // Expected lists must be written in that order too.
    std::sort(result.begin(), result.end());
    return result;
  }

  TRectEntity* input = nullptr;
  TQTreeTopLin* tree = nullptr;
  std::vector<TElement*> extraOwners;
};

// The gap is 0.005. The line added last is stored first and stays put, so with a snap distance of
// 0.01 the other line's end moves from 10 to 10.005; with 0 the gap remains.
TEST_F(LineJoiningTest, EndsWithinTheSnapDistanceMeet) {
  struct Case {
    double snap;
    std::vector<Points> stored;
  } cases[] = {
      {0.01, {{{0, 0}, {10.005, 0}}, {{10.005, 0}, {20, 0}}}},
      {0, {{{0, 0}, {10, 0}}, {{10.005, 0}, {20, 0}}}},
  };
  for (const Case& c : cases) {
    Line({{0, 0}, {10, 0}});
    Line({{10.005, 0}, {20, 0}});
    Join(c.snap);
    EXPECT_EQ(Stored(), c.stored) << c.snap;
    delete tree;
    tree = nullptr;
    // Empties the layer for the next case, as the same input is used again.
    input->FreeAll();
  }
}

// The stored line is the one added last. The new line starts 0.005 above its interior, so the
// stored line is cut at (10, 0) and the new line's start moves there.
TEST_F(LineJoiningTest, EndNearTheMiddleOfAStoredLineCutsItInTwo) {
  TDivisionRecorder* owner = Recorder();
  Line({{10, 0.005}, {10, 10}});
  TPolyLineElement* stored = Line({{0, 0}, {20, 0}}, owner);
  // Taken before the join, because the line is freed when its pieces replace it.
  const uint64_t storedHandle = stored->Handle();
  Join(0.01);
  const std::vector<Points> expected = {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 0}, {20, 0}}};
  EXPECT_EQ(Stored(), expected);
  // The owner hears of the two pieces of its own line and not of the new line, which sits at index
  // 1 of the sorted list.
  ASSERT_EQ(owner->Pieces.size(), 2u);
  EXPECT_EQ(pointsOf(static_cast<TPolyElement*>(owner->Pieces[0])), expected[0]);
  EXPECT_EQ(pointsOf(static_cast<TPolyElement*>(owner->Pieces[1])), expected[2]);
  EXPECT_EQ(TElement::FromHandle(storedHandle), nullptr);
}

TEST_F(LineJoiningTest, PiecesOfALongStoredLineKeepTheVerticesFarFromTheCut) {
  // Only the stored segments near the new line enter the comparison; the
  // pieces still cover the whole stored line.
  Line({{25, 0.005}, {25, 10}});
  Line({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
  Join(0.01);
  // The cut at x = 25 falls between the vertices 20 and 30: the first piece keeps 0, 10 and 20,
  // the second 30 and 40, and both get the new vertex.
  const std::vector<Points> expected = {
      {{0, 0}, {10, 0}, {20, 0}, {25, 0}}, {{25, 0}, {25, 10}}, {{25, 0}, {30, 0}, {40, 0}}};
  EXPECT_EQ(Stored(), expected);
}

// Neither line has a vertex at (5, 5); the crossing is computed and becomes an end of all four
// pieces.
TEST_F(LineJoiningTest, CrossingLinesAreCutIntoFourPieces) {
  Line({{0, 0}, {10, 10}});
  Line({{0, 10}, {10, 0}});
  Join(0.01);
  const std::vector<Points> expected = {
      {{0, 0}, {5, 5}}, {{0, 10}, {5, 5}}, {{5, 5}, {10, 0}}, {{5, 5}, {10, 10}}};
  EXPECT_EQ(Stored(), expected);
}

TEST_F(LineJoiningTest, AScratchInputGivesTheJoinOfTheListAndIsLeftEmpty) {
  // A grid of crossing lines: most lines are cut as lines met before the
  // walk reaches them, and their pieces are cut again.
  struct Result {
    // Taken as plain values, since the tree and the lines are freed before the two runs are
    // compared.
    std::vector<Points> stored;
    size_t announced;
    int left;
  };
  auto run = [&](bool scratch) {
    // A new recorder per run, so that the announcements are counted from zero.
    TDivisionRecorder* owner = Recorder();
    for (int k = 0; k < 4; ++k) {
      Line({{0, 2.0 * k + 1}, {10, 2.0 * k + 1.5}}, owner);
      Line({{2.0 * k + 1, 0}, {2.0 * k + 1.5, 10}}, owner);
    }
    Line({{20, 20}, {30, 20}}, owner); // away from the others
    auto* joiner = new TJoinLines;
    joiner->SetInputIsScratch(scratch);
    Join(0.01, joiner);
    // Must be read before the tree is deleted and the input emptied.
    Result result{Stored(), owner->Pieces.size(), input->Count()};
    delete tree;
    tree = nullptr;
    input->FreeAll();
    return result;
  };
  const Result plain = run(false);
  const Result scratch = run(true);
  // Each crossing line crosses four others (five pieces each); the last is whole.
  EXPECT_EQ(plain.stored.size(), 41u);
  EXPECT_EQ(scratch.stored, plain.stored);
  // Compares the number of announcements alone, since the recorded pieces have been freed by now.
  EXPECT_EQ(scratch.announced, plain.announced);
  EXPECT_EQ(plain.left, 1); // the line not cut stays in a list that is not scratch
  EXPECT_EQ(scratch.left, 0);
}

// Both lists must lose exactly the crossed lines without disturbing the order of the rest, also
// when the list is not in the order of the layer.
TEST_F(LineJoiningTest, CutLinesLeaveEveryPlainListAndTheOthersKeepTheirPlaces) {
  // A comb of lines, every other one crossed by a long line: the crossed ones
  // leave the layer and a second list holding the comb backwards (which takes
  // in their pieces at its end), the others stay where they were in both.
  auto* backwards = new TPolyLineString;
  extraOwners.push_back(backwards);
  std::vector<TPolyLineElement*> comb;
  for (int k = 0; k < 60; ++k)
    comb.push_back(Line({{double(k), k % 2 ? 6.0 : 0.0}, {double(k), 10}}));
  // The long line is added afterwards and goes into the input alone, so its pieces do not appear
  // in this second list.
  for (auto it = comb.rbegin(); it != comb.rend(); ++it) backwards->AddElement(*it);
  Line({{-1, 5}, {61, 5}});
  Join(0.01);
  std::vector<TElement*> kept, keptBackwards;
  // Odd lines start at y = 6, above the long line at y = 5, and so stay whole.
  for (int k = 1; k < 60; k += 2) kept.push_back(comb[size_t(k)]);
  for (int i = 0; i < input->Count(); ++i)
    EXPECT_EQ(input->At(i), i < 30 ? kept[size_t(i)] : nullptr);
  EXPECT_EQ(input->Count(), 30);
  keptBackwards.assign(kept.rbegin(), kept.rend());
  // 30 uncut lines, then two pieces for each of the 30 cut ones. Checked with ASSERT because the
  // loop below reads by position.
  ASSERT_EQ(backwards->Count(), 30 + 30 * 2);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(backwards->At(i), keptBackwards[size_t(i)]);
  // The long line is cut at each of the thirty it crosses.
  EXPECT_EQ(Stored().size(), 30u * 2 + 31 + 30);
}

// The stretch from (10, 0) to (20, 0) lies on both lines. The stored line is cut into three
// pieces, the new one keeps its two outer parts, and the stretch is stored once, giving five lines
// and not six.
TEST_F(LineJoiningTest, SharedStretchIsReplacedByTheStoredLine) {
  TDivisionRecorder* newOwner = Recorder();
  Line({{10, 10}, {10, 0}, {20, 0}, {20, 10}}, newOwner);
  Line({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
  Join(0.01);
  const std::vector<Points> expected = {{{0, 0}, {10, 0}},
                                        {{10, 0}, {20, 0}},
                                        {{10, 10}, {10, 0}},
                                        {{20, 0}, {20, 10}},
                                        {{20, 0}, {30, 0}}};
  EXPECT_EQ(Stored(), expected);
  // The new line's owner receives its two pieces and the stored line for the stretch.
  ASSERT_EQ(newOwner->Pieces.size(), 3u);
  EXPECT_EQ(pointsOf(static_cast<TPolyElement*>(newOwner->Pieces[1])), expected[1]);
}

// With a minimum of 1, the line of length 0.5 is left out and the one of length 3 is stored.
TEST_F(LineJoiningTest, LinesNotLongerThanMinLengthStayOutOfTheTree) {
  Line({{0, 0}, {0.5, 0}});
  Line({{5, 0}, {8, 0}});
  auto* joiner = new TJoinLines;
  joiner->SetMinLength(1);
  Join(0.01, joiner);
  EXPECT_EQ(Stored(), std::vector<Points>({{{5, 0}, {8, 0}}}));
}

TEST_F(LineJoiningTest, FixedLinesNeverMoveButAreCutWhereLinesEndOnThem) {
  auto* fixed = new TRectEntity;
  extraOwners.push_back(fixed);
  auto* fixedLine = makePoly({{0, 0}, {20, 0}});
  fixed->AddAndUpdateRect(fixedLine);
  Line({{20.005, 0.003}, {30, 0}});
  Line({{10, 0.005}, {10, 10}});
  auto* joiner = new TJoinLines;
  // The fixed lines come in through a list of their own, yet their pieces are in the resulting
  // tree along with the joined lines.
  joiner->SetFixedLines(fixed);
  Join(0.01, joiner);
  const std::vector<Points> expected = {
      {{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 0}, {20, 0}}, {{20, 0}, {30, 0}}};
  EXPECT_EQ(Stored(), expected);
}

// A length of 25 with at most 10 per segment needs three parts of 25 / 3. Without
// DivideOutputLines they become vertices of one line, with it three separate lines.
TEST_F(LineJoiningTest, LongSegmentsAreDividedIntoEqualPieces) {
  struct Case {
    double roundKoef;
    bool divideLines;
    std::vector<Points> stored;
  } cases[] = {
      {0, false, {{{0, 0}, {25.0 / 3, 0}, {50.0 / 3, 0}, {25, 0}}}},
      {0,
       true,
       {{{0, 0}, {25.0 / 3, 0}}, {{25.0 / 3, 0}, {50.0 / 3, 0}}, {{50.0 / 3, 0}, {25, 0}}}},
  };
  for (const Case& c : cases) {
    Line({{0, 0}, {25, 0}});
    auto* joiner = new TJoinLines;
    joiner->SetMaxOutputAbscLength(10);
    joiner->SetRoundKoef(c.roundKoef);
    joiner->SetDivideOutputLines(c.divideLines);
    Join(0.01, joiner);
    std::vector<Points> stored = Stored();
    ASSERT_EQ(stored.size(), c.stored.size()) << c.divideLines;
    for (size_t i = 0; i < stored.size(); ++i) {
      ASSERT_EQ(stored[i].size(), c.stored[i].size());
      for (size_t k = 0; k < stored[i].size(); ++k) {
        // Compared with a tolerance, because thirds have no exact double.
        EXPECT_NEAR(stored[i][k].first, c.stored[i][k].first, 1e-9);
        EXPECT_NEAR(stored[i][k].second, c.stored[i][k].second, 1e-9);
      }
    }
    delete tree;
    tree = nullptr;
    input->FreeAll();
  }
}

// The second path lies in a directory that is not created, so the protocol cannot be opened. The
// join must still deliver its tree, and the user gets a message in place of the entries.
TEST_F(LineJoiningTest, ComparisonFailuresGoToTheProtocolAndTheRunGoesOn) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kuv_join_protocol";
  std::filesystem::create_directories(dir);
  struct Case {
    std::string path;
    bool opens;
  } cases[] = {{(dir / "protokol.txt").string(), true},
               {(dir / "missing" / "protokol.txt").string(), false}};
  for (const Case& c : cases) {
    // Removes texts left by the previous case, so that those checked below come from this run.
    ui.Clear();
    auto* joiner = new TJoinLines;
    FailingComparisons(joiner);
    joiner->SetProtocol(c.path);
    joiner->SetUseProtocol(true);
    Join(0.01, joiner);
    ASSERT_NE(tree, nullptr) << c.path;
    // This is the fixed line; the two lines whose comparison failed are not stored.
    EXPECT_EQ(Stored().size(), 1u) << c.path;
    if (c.opens) {
      std::ifstream in(c.path, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(bytes, "Chyba p\xF8i komparaci linie \xE8.2: register unreadable\r\n"
                       "Chyba p\xF8i komparaci linie \xE8.1: register unreadable\r\n");
      EXPECT_TRUE(ui.Texts().empty());
    } else {
      EXPECT_EQ(ui.Texts(), std::vector<std::string>({"Protocol " + c.path + " open error"}));
    }
    delete tree;
    tree = nullptr;
    input->FreeAll();
  }
  std::filesystem::remove_all(dir);
}

// A joiner read from a file keeps the protocol's name and leaves that file as
// it is; a run that writes the protocol starts it afresh, one that does not
// leaves it alone.
TEST_F(LineJoiningTest, LoadedProtocolIsStartedAfreshOnlyByARunThatWritesIt) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / "kuv_join_loaded_protocol";
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "protokol.txt").string();
  // Opens the file anew on each call, so it sees what has reached the disk at that moment.
  auto contents = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string theirs = "dopis\r\n";
  const std::string entries = "Chyba p\xF8i komparaci linie \xE8.2: register unreadable\r\n"
                              "Chyba p\xF8i komparaci linie \xE8.1: register unreadable\r\n";
  struct Reader {
    const char* name;
    std::function<TElement*()> load;
  } readers[] = {
      {"binary",
       [&] {
         const std::string file = (dir / "joiner.nel").string();
         // The temporary stream closes at the end of this statement, so the file is complete
         // before it is loaded.
         std::ofstream(file, std::ios::binary)
             << OneElementFile("TJoinLines", {{"Protocol", path}});
         return LoadElementFile(file);
       }},
      {"XML",
       [&] {
         TXmlStoreReader reader;
         return reader.Load("<TJoinLines Protocol='" + path + "'/>\r\n", "joiner.xml");
       }},
  };
  for (const Reader& r : readers) {
    // Puts the old content back for each reader, since the previous one ended with a run that
    // overwrote it.
    std::ofstream(path, std::ios::binary) << theirs;
    auto* joiner = As<TJoinLines>(r.load());
    ASSERT_NE(joiner, nullptr) << r.name;
    EXPECT_EQ(joiner->GetProtocol(), path) << r.name;
    // Loading sets the name but must not open or empty the file.
    EXPECT_EQ(contents(), theirs) << r.name;
    // The run without the protocol comes first, while the old content is still there to be
    // preserved; the second run with the same joiner must replace it.
    for (bool use : {false, true}) {
      // Needed for each run, as the input has been emptied and the fixed lines must be set again.
      FailingComparisons(joiner);
      joiner->SetUseProtocol(use);
      joiner->SetSnapDistance(0.01);
      joiner->SetInput(input);
      joiner->DoIt();
      // This test calls DoIt itself and not Join, so it has to free the output tree itself.
      delete joiner->GetOutput();
      input->FreeAll();
      // Checked while the joiner is still alive, so the entries must be on disk when DoIt returns
      // and not just after its deletion.
      EXPECT_EQ(contents(), use ? entries : theirs) << r.name << " UseProtocol " << use;
    }
    delete joiner;
  }
  std::filesystem::remove_all(dir);
}

// Each feature stands in a layer of the object model and in a quad tree, and both must exchange it
// for the features of the pieces.
TEST_F(LineJoiningTest, FeaturesOfCutLinesBecomeOneFeaturePerPieceInLayerAndTree) {
  auto* layer = new TPolyLineCollection;
  world->GetObjectModel()->AddElement(layer);
  auto* features = new TRectEntityQTree;
  extraOwners.push_back(features);
  features->SetForRectangle(-50, -50, 50, 50);
  // The lines cross at (10, 0), so two features become four.
  for (Points points : {Points{{0, 0}, {20, 0}}, Points{{10, 10}, {10, -10}}}) {
    auto* feature = new TGeometryElement;
    // The line is at once the feature's geometry and a member of the input, which is how cutting
    // it reaches the feature.
    feature->SetGeometry(Line(points));
    layer->AddElement(feature);
    features->Add(feature);
  }
  Join(0.01);
  ASSERT_EQ(layer->Count(), 4);
  std::set<TElement*> inTree;
  TQTreeWalker walker;
  for (TElement* e = walker.GetFirstElementForRectangle(features, -50, -50, 50, 50, 0); e;
       e = walker.GetNextElement())
    inTree.insert(e);
  // Comparing the sets of pointers shows that no old feature is left in the tree and no new one is
  // missing from it.
  std::set<TElement*> inLayer(layer->Elements().begin(), layer->Elements().end());
  EXPECT_EQ(inTree, inLayer);
  std::vector<Points> geometries;
  for (TElement* e : inLayer) {
    TGeometry* geometry = static_cast<TGeometryElement*>(e)->GetGeometry();
    ASSERT_NE(geometry, nullptr);
    geometries.push_back(pointsOf(static_cast<TPolyElement*>(geometry)));
  }
  std::sort(geometries.begin(), geometries.end());
  // The features must carry the very lines the join stored, so both sorted lists agree.
  EXPECT_EQ(geometries, Stored());
}

TEST_F(LineJoiningTest, SingularityFollowsItsVertexIntoThePiece) {
  TPolyLineElement* line = Line({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}});
  Line({{35, 10}, {35, -10}});
  auto* singularity = new TSingularity;
  extraOwners.push_back(singularity);
  singularity->SetLine(line);
  // Vertex 3 is (30, 0). The cut comes at x = 35, between vertices 3 and 4, so the first piece
  // holds vertices 0 to 3 and the new end, and the index stays 3.
  singularity->SetCoordIndex(3);
  Join(0.01);
  ASSERT_NE(singularity->GetLine(), nullptr);
  EXPECT_EQ(pointsOf(singularity->GetLine()), Points({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {35, 0}}));
  EXPECT_EQ(singularity->GetCoordIndex(), 3);
}

// A line whose box cannot be put on the grid of a segment tree (a coordinate that is no number,
// or one far beyond the grid) is reported in the protocol and leaves nothing behind.
TEST_F(LineJoiningTest, ALineOffTheGridIsReportedAndLeavesNothingBehind) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kuv_join_offgrid";
  std::filesystem::create_directories(dir);
  const std::string protocol = (dir / "protokol.txt").string();
  // The comparators add to the file, so entries left from an earlier run would spoil the
  // comparison at the end.
  std::filesystem::remove(protocol);
  const double nan = std::nan("");
  const Points lines[] = {{{nan, nan}, {nan, nan}}, {{0, 0}, {1e300, 5}}};
  // Built by hand, since the comparator is used here without a joiner; TearDown deletes it.
  tree = new TQTreeTopLin;
  tree->SetForRectangle(0, 0, 100, 100);
  for (const Points& points : lines) {
    TPolyLineElement* line = Line(points);
    // A new comparator for each line, so the second entry also shows that the first one's entry is
    // kept, and that the tree still serves after a failure.
    TLinComparator comparator;
    comparator.SetProtocol(protocol);
    comparator.SetUseProtocol(true);
    comparator.SetQTree(tree);
    comparator.SetInput(line);
    comparator.DoIt();
    // The failure is caught within DoIt: no exception reaches the test, and the output is null.
    EXPECT_EQ(comparator.GetOutput(), nullptr);
  }
  std::ifstream in(protocol, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes,
            "Chyba p\xF8i komparaci linie \xE8.1: Chyba p\xF8i roz\x9Ai\xF8ov\xE1n\xED QTree\r\n"
            "Chyba p\xF8i komparaci linie \xE8.2: Chyba p\xF8i roz\x9Ai\xF8ov\xE1n\xED QTree\r\n");
  std::filesystem::remove_all(dir);
}

} // namespace
} // namespace test
} // namespace kuv
