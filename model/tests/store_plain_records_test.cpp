// Records of floats and child lists that the reader takes straight from its
// window, and the records of the same kind that it leaves to the general
// path: every one loads the values it holds, wherever the window ends.
#include "model/element_store.h"

#include "model/tests/store_test_support.h"
#include "platform/file_io.h"
#include "platform/tests/test_folder.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace kuv {
namespace {

// A point of two floats. Setting X to 666 fails; setting Drop to 13 frees
// the point itself, as code that a setter runs could.
class TPointProbe : public TNameElement {
  KUV_CLASS(TPointProbe)
public:
  double GetX() const { return FX; }
  void SetX(double value) {
    if (value == 666) throw EConvertError("no 666");
    FX = value;
  }
  double GetDrop() const { return 0; }
  void SetDrop(double value) {
    if (value == 13) delete this;
  }
  double FX = 0;
  double FY = 0;
};
KUV_IMPLEMENT_CLASS(TPointProbe, TNameElement, "tests") {
  b.Float<&TPointProbe::GetX, &TPointProbe::SetX>("X");
  b.FieldFloat<&TPointProbe::FY>("Y");
  b.Float<&TPointProbe::GetDrop, &TPointProbe::SetDrop>("Drop");
}

constexpr int kPoints = 120000; // about 4.5 MB: records straddle several windows

std::string tagged(uint8_t tag, const void* bytes, size_t size) {
  std::string out(1, static_cast<char>(tag));
  out.append(static_cast<const char*>(bytes), size);
  return out;
}

// The ways a point record is written, by its number.
enum TShape {
  sPlain,      // X and Y
  sZeros,      // 0 and -0
  sSwapped,    // Y before X: as long as a plain record, with other positions
  sDenormal,   // X the smallest denormal: the general conversion
  sDoubleTag,  // X as an 8-byte double (tag 21)
  sChildFlag,  // a child flag with an empty child list
  sNineValues, // X nine times, the last one holds
  sFailingSet, // X 666: the setter fails, Y is set
  sDropped,    // Drop 13 frees the point; Y after it is not set
  sShapes
};

struct TExpected {
  double X = 0, Y = 0;
  bool Dropped = false;
};

TExpected expectedPoint(int i) {
  TExpected e;
  e.X = -700000.25 - i * 0.375;
  e.Y = -1100000.5 + i / 7.0;
  switch (i % sShapes) {
  case sZeros:
    e.X = 0;
    e.Y = -0.0;
    break;
  case sDenormal:
    e.X = std::numeric_limits<double>::denorm_min();
    break;
  case sNineValues:
    e.X += 8;
    break;
  case sFailingSet:
    e.X = 0;
    break;
  case sDropped:
    e.Dropped = true;
    break;
  }
  return e;
}

void writePoint(TValueWriter& w, int i) {
  const TExpected e = expectedPoint(i);
  w.WriteInteger(0);
  // The stored index in each of its tags (the position is what counts),
  // the same one for a round of shapes: the records of a round differ in
  // their values and positions only.
  const int round = i / sShapes % 3;
  w.WriteInteger(round == 0 ? 5 : round == 1 ? 300 : 70000);
  w.WriteListBegin();
  switch (i % sShapes) {
  case sDenormal:
    w.WriteInteger(0);
    w.WriteFloat(e.X);
    break;
  case sDoubleTag: {
    w.WriteInteger(0);
    const uint64_t bits = std::bit_cast<uint64_t>(e.X);
    unsigned char little[8];
    for (int k = 0; k < 8; ++k) little[k] = static_cast<unsigned char>(bits >> (8 * k));
    w.WriteRaw(tagged(vaDouble, little, 8));
    break;
  }
  case sNineValues:
    for (int k = 0; k < 9; ++k) {
      w.WriteInteger(0);
      w.WriteFloat(e.X - 8 + k);
    }
    break;
  case sFailingSet:
    w.WriteInteger(0);
    w.WriteFloat(666);
    break;
  case sDropped:
    w.WriteInteger(0);
    w.WriteFloat(e.X);
    w.WriteInteger(2);
    w.WriteFloat(13);
    break;
  case sSwapped:
    w.WriteInteger(1);
    w.WriteFloat(e.Y);
    w.WriteInteger(0);
    w.WriteFloat(e.X);
    break;
  default:
    w.WriteInteger(0);
    w.WriteFloat(e.X);
  }
  if (i % sShapes != sSwapped) {
    w.WriteInteger(1);
    w.WriteFloat(e.Y);
  }
  w.WriteListEnd();
  if (i % sShapes == sChildFlag) {
    w.WriteInteger(1);
    w.WriteListBegin();
    w.WriteListEnd();
  } else {
    w.WriteInteger(0);
  }
}

// The file: the class records, the points, and a root that lists every
// point, then again the first point, a point after itself, a negative
// index and an index past the end.
std::string pointFile() {
  TStringSink sink;
  TValueWriter w(sink);
  w.WriteRaw("NEL0");
  for (const char* text : {"KUV", "4.0 BETA", "No comment"}) w.WriteString(text);
  w.WriteListBegin();
  w.WriteInteger(-1);
  w.WriteString("TPointProbe");
  w.WriteInteger(0);
  w.WriteListBegin();
  for (const char* name : {"X", "Y", "Drop"}) {
    w.WriteString(name);
    w.WriteInteger(tkFloat);
  }
  w.WriteListEnd();
  w.WriteInteger(-1);
  w.WriteString("TStoreProbe");
  w.WriteInteger(1);
  w.WriteListBegin();
  w.WriteListEnd();
  for (int i = 0; i < kPoints; ++i) writePoint(w, i);
  w.WriteInteger(1);
  w.WriteInteger(kPoints);
  w.WriteListBegin();
  w.WriteListEnd();
  w.WriteInteger(1);
  w.WriteListBegin();
  for (int i = 0; i < kPoints; ++i) w.WriteInteger(i);
  for (int index : {0, kPoints, -4, kPoints + 9}) w.WriteInteger(index);
  w.WriteListEnd();
  w.WriteListEnd();
  w.Flush();
  return sink.Bytes;
}

class StorePlainRecords : public test::StoreFolderTest {
protected:
  void SetUp() override {
    StoreFolderTest::SetUp();
    static const bool registered = [] {
      RegisterElementClass(&TPointProbe::StaticClass());
      return true;
    }();
    (void)registered;
  }
};

// What a load gave: the points' values by position in the root, and how
// many of each report.
std::string describe(TElement* loaded, const test::TRecordingReport& report) {
  std::string out;
  auto* root = As<TEntity>(loaded);
  if (!root) return "no root";
  std::map<std::string, int> texts;
  for (const std::string& t : report.Texts) {
    std::string key = t.substr(0, t.find(':'));
    if (t.find("cannot be a child") != std::string::npos) key += " (cannot be a child)";
    if (t.find("keeps no list") != std::string::npos) key += " (keeps no list)";
    ++texts[key];
  }
  for (const auto& [text, n] : texts) out += text + " x" + std::to_string(n) + "\n";
  out += "children " + std::to_string(root->Count()) + "\n";
  int position = 0;
  for (int i = 0; i < kPoints; ++i) {
    const TExpected e = expectedPoint(i);
    if (e.Dropped) continue;
    auto* point = As<TPointProbe>(root->At(position++));
    if (!point) return out + "point " + std::to_string(i) + " missing";
    if (std::bit_cast<uint64_t>(point->FX) != std::bit_cast<uint64_t>(e.X) ||
        std::bit_cast<uint64_t>(point->FY) != std::bit_cast<uint64_t>(e.Y))
      return out + "point " + std::to_string(i) + ": " + std::to_string(point->FX) + " " +
             std::to_string(point->FY);
  }
  return out;
}

// What describe gives for a load of pointFile.
std::string expectedDescription() {
  const int dropped = (kPoints + sShapes - 1 - sDropped) / sShapes;
  const int failing = (kPoints + sShapes - 1 - sFailingSet) / sShapes;
  return "Loader Error (cannot be a child) x1\n"
         "Loader Error (keeps no list) x1\n"
         "Loader Property Set Error x" +
         std::to_string(failing) + "\nchildren " + std::to_string(kPoints - dropped) + "\n";
}

TEST_F(StorePlainRecords, EveryShapeOfPointLoadsItsValuesWhereverTheWindowEnds) {
  const std::string bytes = pointFile();
  ASSERT_GT(bytes.size(), size_t{4} << 20);
  const std::string expected = expectedDescription();

  TElement* fromMemory = TElementStoreReader(&report).Load(bytes, "body.nel");
  EXPECT_EQ(describe(fromMemory, report), expected);
  delete fromMemory;

  // From a file, through the reader's window, and again with the file
  // starting a few bytes later in it so that other records straddle.
  for (size_t shift : {0, 1, 7, 23}) {
    SCOPED_TRACE(shift);
    report = test::TRecordingReport();
    std::string path = (dir / "points.nel").string();
    std::string padded = bytes;
    // A longer comment in the header moves every record by shift bytes.
    const std::string comment = "No comment";
    padded.replace(padded.find(comment), comment.size(), comment + std::string(shift, ' '));
    padded[padded.find(comment) - 1] = static_cast<char>(comment.size() + shift);
    std::ofstream(path, std::ios::binary) << padded;
    TElement* fromFile = TElementStoreReader(&report).LoadFile(path);
    EXPECT_EQ(describe(fromFile, report), expected);
    delete fromFile;
  }
}

// The elements of an earlier load, freed by a message while a later load
// pumps them, are no elements of the later load.
TEST_F(StorePlainRecords, AnEarlierLoadFreedWhileALoadRunsLeavesItWhole) {
  struct TFreeing : test::TRecordingReport {
    TElement* Earlier = nullptr;
    int Pumps = 0;
    void PumpMessages() override {
      if (++Pumps == 3) {
        delete Earlier;
        Earlier = nullptr;
      }
    }
  } freeing;
  const std::string bytes = pointFile();
  freeing.Earlier = TElementStoreReader(&report).Load(bytes, "earlier.nel");
  ASSERT_NE(freeing.Earlier, nullptr);
  TElement* later = TElementStoreReader(&freeing).Load(bytes, "later.nel");
  EXPECT_EQ(freeing.Earlier, nullptr);
  EXPECT_EQ(describe(later, freeing), expectedDescription());
  delete later;
}

// Whenever the load pumps messages, its scratch list holds every element
// made so far by position, a freed one as nil.
TEST_F(StorePlainRecords, TheScratchListHoldsEveryElementMadeWhenMessagesArePumped) {
  struct TWatching : test::TRecordingReport {
    TElementStoreReader* Reader = nullptr;
    std::vector<int> Counts;
    std::string Fault;
    void PumpMessages() override {
      TQuickEntity* list = Reader->Container();
      const int n = list ? list->Count() : -1;
      Counts.push_back(n);
      for (int i = 0; i < n && i < kPoints && Fault.empty(); ++i) {
        const TExpected e = expectedPoint(i);
        auto* point = As<TPointProbe>(list->At(i));
        if (e.Dropped
                ? point != nullptr
                : !point || std::bit_cast<uint64_t>(point->FX) != std::bit_cast<uint64_t>(e.X))
          Fault = "entry " + std::to_string(i) + " of " + std::to_string(n);
      }
    }
  } watching;
  TElementStoreReader reader(&watching);
  watching.Reader = &reader;
  TElement* loaded = reader.Load(pointFile(), "body.nel");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(watching.Fault, "");
  ASSERT_GT(watching.Counts.size(), size_t{20});
  EXPECT_EQ(watching.Counts.front(), 0);
  for (size_t k = 1; k < watching.Counts.size(); ++k)
    EXPECT_GT(watching.Counts[k], watching.Counts[k - 1]);
  // Every 100 KiB read: some 2,700 records.
  EXPECT_GT(watching.Counts.back(), kPoints - 3000);
  delete loaded;
}

} // namespace
} // namespace kuv
