// Reading element files through a window of blocks, and the inline reading
// of integers and floats: the same values, positions and failures as reading
// the bytes whole with the general conversions.
#include "model/element_store.h"

#include "model/tests/store_test_support.h"
#include "platform/extended_real.h"
#include "platform/file_io.h"
#include "platform/tests/test_folder.h"

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kuv {
namespace {

// The fixture supplies the folder `dir` that the files are written to and the `report` that the
// loads are given.
class StoreBlockReading : public test::StoreFolderTest {
protected:
  // Writes the bytes to a file in the test folder and returns its path, ready for opening. Binary
  // mode keeps byte 10 from being translated on Windows, and the temporary stream is closed at the
  // end of its statement, before the path is returned.
  std::string write(const std::string& name, const std::string& bytes) {
    std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

// Builds a stored float of 11 bytes: the tag, the significand with its low byte first, then the
// word of sign (bit 15) and exponent (bits 0 to 14), also low byte first. No check is made, so
// invalid patterns can be built too.
std::string extended(unsigned word, uint64_t significand) {
  std::string bytes(1, static_cast<char>(vaExtended));
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>(significand >> (8 * i));
  bytes += static_cast<char>(word);
  bytes += static_cast<char>(word >> 8);
  return bytes;
}

// Floats are compared by their bits, because == would take -0.0 for 0.0 and would never match a
// NaN with itself.
uint64_t bitsOf(double v) { return std::bit_cast<uint64_t>(v); }

// The general conversion of the ten bytes after the tag.
uint64_t generalBits(const std::string& tagged) {
  return bitsOf(ExtendedToDouble(reinterpret_cast<const unsigned char*>(tagged.data() + 1)));
}

TEST_F(StoreBlockReading, FloatsReadInlineAsTheGeneralConversionAtEveryEdge) {
  // The extended format stores its leading one explicitly, as bit 63. A double keeps 52 bits below
  // it, so the low 11 bits of the significand are rounded away and 0x400 is exactly half an ulp.
  // With 0xC00 the last kept bit (0x800) is set and the rest is a tie, so it rounds up to the even
  // 0x1000.
  constexpr uint64_t top = uint64_t{1} << 63;
  constexpr unsigned bias = 16383;
  struct Case {
    const char* what;
    unsigned word;
    uint64_t significand;
  } cases[] = {
      {"zero", 0, 0},
      {"negative zero", 0x8000, 0},
      {"one", bias, top},
      {"minus one", 0x8000 | bias, top},
      {"below half an ulp", bias, top | 0x3FF},
      {"a tie to the even neighbour below", bias, top | 0x400},
      {"a tie to the odd neighbour: up", bias, top | 0xC00},
      {"above half an ulp", bias, top | 0x401},
      {"rounding carries into the exponent", bias, ~uint64_t{0}},
      {"the smallest normal double", bias - 1022, top},
      {"a subnormal just below the smallest normal", bias - 1023, ~uint64_t{0} << 12},
      {"rounds up to the smallest normal double", bias - 1023, ~uint64_t{0}},
      {"a subnormal double", bias - 1030, top | 0x12345},
      {"the smallest subnormal double", bias - 1074, top},
      {"half the smallest subnormal: to zero", bias - 1075, top},
      {"below the double range", bias - 2000, top},
      {"the largest double", bias + 1023, ~uint64_t{0} << 11},
      {"rounds up beyond the largest double", bias + 1023, ~uint64_t{0}},
      {"rounds up into the top binade", bias + 1022, ~uint64_t{0}},
      {"beyond the double range", bias + 1024, top},
      {"an extended denormal", 0, 0x1234},
      {"a pseudo-denormal", 0, top | 5},
      {"an unnormal", bias, 0x4000000000000000},
      {"an unnormal zero", bias, 0},
      {"infinity", 0x7FFF, top},
      {"minus infinity", 0xFFFF, top},
      {"a pseudo-infinity", 0x7FFF, 0},
      {"a quiet NaN", 0x7FFF, top | (uint64_t{1} << 62)},
      {"a NaN with a payload", 0xFFFF, top | 0x123456789ABC800},
      {"a NaN whose payload lies below a double's", 0x7FFF, top | 0x7FF},
  };
  for (const Case& c : cases) {
    std::string tagged = extended(c.word, c.significand);
    TValueReader r(tagged, "x");
    // The expected bits come from the general conversion, not from the table, so a case only has
    // to name an input.
    EXPECT_EQ(bitsOf(r.ReadFloat()), generalBits(tagged)) << c.what;
    // Being at the end shows that all 11 bytes were consumed, also where the value itself is zero
    // or a NaN.
    EXPECT_TRUE(r.AtEnd()) << c.what;
  }
  // Patterns at random, most of them in the range read inline.
  std::mt19937_64 next(17);
  // The fixed seed gives the same patterns on each run, and a failure prints the word and
  // significand that caused it.
  for (int i = 0; i < 20000; ++i) {
    uint64_t significand = next();
    unsigned word = static_cast<unsigned>(next());
    // Every second word keeps its sign but has its exponent folded into bias - 1100 to bias + 947.
    // That reaches from below the smallest subnormal double (bias - 1074) well into the normal
    // range, where an unfolded 15-bit exponent seldom falls.
    if (i % 2) word = (word & 0x8000) | ((bias - 1100 + (word & 0x7FF)) & 0x7FFF);
    std::string tagged = extended(word, significand);
    TValueReader r(tagged, "x");
    ASSERT_EQ(bitsOf(r.ReadFloat()), generalBits(tagged)) << word << " " << significand;
  }
}

TEST_F(StoreBlockReading, WrittenDoublesReadBackBitForBit) {
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                -1.5,
                                0.1,
                                -743256.123456789,
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(),
                                -std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::lowest(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::bit_cast<double>(uint64_t{0x7FF8000000000001}),
                                std::bit_cast<double>(uint64_t{0xFFF4000000000000})};
  std::mt19937_64 next(4711);
  // Any 64-bit pattern may come up here, NaNs and subnormals included, hence the comparison by
  // bits below.
  for (int i = 0; i < 5000; ++i) values.push_back(std::bit_cast<double>(next()));
  TStringSink sink;
  TValueWriter w(sink);
  for (double v : values) w.WriteFloat(v);
  w.Flush();
  TValueReader r(sink.Bytes, "x");
  for (double v : values) ASSERT_EQ(bitsOf(r.ReadFloat()), bitsOf(v)) << v;
}

TEST_F(StoreBlockReading, IntegersReadInlineWithTheirTags) {
  // Each tag, with the value ending exactly at the end of the bytes, where
  // the inline path has too few bytes to look ahead.
  struct Case {
    // A literal with a zero byte in it needs its length given, since the conversion from a plain
    // literal would stop at that byte.
    std::string bytes;
    int32_t value;
  } cases[] = {
      {"\x02\x80", -128},
      {std::string("\x03\x00\x80", 3), -32768},
      {std::string("\x04\xFF\xFF\xFF\x7F", 5), INT32_MAX},
      {std::string("\x04\x00\x00\x00\x80", 5), INT32_MIN},
  };
  for (const Case& c : cases) {
    // Three integers of two bytes each put the tested one at offset 6 instead of 0, so it is also
    // read after the reader has moved on.
    for (std::string before : {std::string(), std::string("\x02\x01\x02\x01\x02\x01", 6)}) {
      std::string data = before + c.bytes;
      TValueReader r(data, "x");
      for (size_t i = 0; i < before.size() / 2; ++i) r.ReadInteger();
      EXPECT_EQ(r.ReadInteger(), c.value);
      EXPECT_TRUE(r.AtEnd());
    }
  }
  // Tag 4 announces four bytes and only three follow, so the read must throw instead of making a
  // value from what is there.
  std::string cut("\x04\x01\x02\x03", 4);
  TValueReader r(cut, "x");
  EXPECT_THROW(r.ReadInteger(), EBadStream);
}

// Values of every length laid over the borders of the reading blocks (256 KiB), and one
// string longer than a block.
std::string valuesAcrossBlocks() {
  TStringSink sink;
  TValueWriter w(sink);
  std::mt19937 next(99);
  for (int i = 0; i < 120000; ++i) {
    // Shifting by 0 to 31 bits spreads the values from the full 32 bits down to 0 and -1.
    w.WriteInteger(static_cast<int32_t>(next()) >> (next() % 32));
    w.WriteFloat(static_cast<double>(next()) / 7);
    w.WriteString(std::string(next() % 20, static_cast<char>('a' + i % 26)));
    if (i % 1000 == 0) w.WriteString("Smrk ztepilý č. " + std::to_string(i));
    // 1.5 MiB, the length of six blocks, so this string can't fit in one window wherever it
    // starts.
    if (i == 70000) w.WriteString(std::string((3 << 20) / 2, 'x'));
    w.WriteChar(i % 2 ? u'ř' : 'k');
  }
  w.WriteListEnd();
  w.Flush();
  return sink.Bytes;
}

// Reads the values written by valuesAcrossBlocks; what it read, as text.
std::string readAll(TValueReader& r) {
  // The calls must mirror valuesAcrossBlocks in order and in both conditions, as one read out of
  // step would meet the wrong tag. Floats enter the text as bits, and the long string only as its
  // length.
  std::string seen;
  for (int i = 0; i < 120000; ++i) {
    seen += std::to_string(r.ReadInteger()) + " ";
    seen += std::to_string(bitsOf(r.ReadFloat())) + " ";
    seen += r.ReadString() + " ";
    if (i % 1000 == 0) seen += r.ReadString() + " ";
    if (i == 70000) seen += std::to_string(r.ReadString().size()) + " ";
    seen += std::to_string(r.ReadChar()) + ";";
  }
  r.ReadListEnd();
  return seen;
}

TEST_F(StoreBlockReading, AFileReadInBlocksGivesWhatTheWholeBytesGive) {
  std::string bytes = valuesAcrossBlocks();
  // More than 3 MiB means over twelve blocks, so the values cross many borders.
  ASSERT_GT(bytes.size(), size_t{3} << 20);
  TValueReader whole(bytes, "x");
  std::string expected = readAll(whole);
  TReadingFile file;
  ASSERT_TRUE(file.Open(write("values.bin", bytes)));
  TValueReader blocks(file, "x");
  EXPECT_EQ(blocks.Size(), bytes.size());
  EXPECT_EQ(readAll(blocks), expected);
  // The position counts from the start of the file, not of the current block.
  EXPECT_EQ(blocks.Position(), bytes.size());
  EXPECT_TRUE(blocks.AtEnd());
  EXPECT_THROW(blocks.ReadInteger(), EBadStream);
}

TEST_F(StoreBlockReading, ACutFileFailsAtTheSameByteAsTheCutBytes) {
  std::string bytes = valuesAcrossBlocks();
  // The cuts fall exactly on a block border (1 MiB is four blocks), three bytes past it, on a
  // later border, and before the very last byte, which belongs to the closing list end.
  for (size_t cut : {size_t{1} << 20, (size_t{1} << 20) + 3, size_t{2} << 20, bytes.size() - 1}) {
    std::string shorter = bytes.substr(0, cut);
    std::string wholeFailure, blockFailure;
    try {
      // Both readers get the same name "x", so that their messages can be compared as text.
      TValueReader whole(shorter, "x");
      readAll(whole);
    } catch (const EBadStream& e) {
      wholeFailure = e.what();
    }
    TReadingFile file;
    ASSERT_TRUE(file.Open(write("cut.bin", shorter)));
    try {
      TValueReader blocks(file, "x");
      readAll(blocks);
    } catch (const EBadStream& e) {
      blockFailure = e.what();
    }
    // Without this check, two loads that both failed to throw would compare equal as empty
    // strings.
    EXPECT_FALSE(wholeFailure.empty()) << cut;
    EXPECT_EQ(blockFailure, wholeFailure) << cut;
  }
}

TEST_F(StoreBlockReading, ALargeTreeRoundTripsThroughAFile) {
  auto* root = test::probe("kořen");
  for (int i = 0; i < 40000; ++i) {
    auto* p = test::probe(("dílec " + std::to_string(i)).c_str());
    // Every third ratio is a multiple of the smallest subnormal (zero for i = 0), and the others
    // are ordinary negative numbers, so both kinds of float occur throughout the file.
    p->FRatio = i % 3 ? -700000.0 - i / 7.0 : std::numeric_limits<double>::denorm_min() * i;
    // Runs from -1000000 to 38079023, turning positive at i = 1024, without overflowing an int.
    p->FInt = i * 977 - 1000000;
    p->FText = std::string(static_cast<size_t>(i % 40), 'z');
    root->AddElement(p);
  }
  std::string path = (dir / "les.nel").string();
  TElementStoreWriter(&report).WriteFile(root, path);
  // Over 1 MiB, the file is longer than four blocks, and cutting 300000 bytes off it below still
  // leaves most of it.
  ASSERT_GT(std::filesystem::file_size(path), uintmax_t{1} << 20);
  TElement* loaded = TElementStoreReader(&report).LoadFile(path);
  EXPECT_TRUE(test::TreeComparison().Compare(root, loaded).empty());
  // Equal trees are not enough: the load must also have reported no loader trouble on the way.
  EXPECT_FALSE(report.Has("Loader"));
  delete loaded;
  delete root;
  // The same file cut inside an element record: the load fails and frees
  // what it made.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 300000);
  EXPECT_THROW(TElementStoreReader(&report).LoadFile(path), EBadStream);
}

} // namespace
} // namespace kuv
