// The colour palette: default colours, colour codes, entries and commands, the palette file, and
// the world that adopts the palette.
#include "symbology/color_palette.h"

#include "geometry/coordinate_systems.h"
#include "model/class_registry.h"
#include "model/register_classes.h"
#include "platform/exceptions.h"
#include "symbology/register_classes.h"

#include <gtest/gtest.h>

#include <string>

namespace kuv {
namespace {

const std::string dataFolder = KUV_TEST_DATA;

// Red sits in the lowest byte and blue in the third, so pure red is 255 and pure blue is 0xFF0000.
constexpr TColor rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

class ColorPaletteTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterSymbologyClasses();
    // The palette and its file name are global and outlive a test. Both are put back here, so that
    // no test depends on which one ran before it.
    ResetColorPalette();
    SetPaletteFileName("");
  }
  TColorPalette& palette() { return *GlobalColorPalette(); }
};

TEST_F(ColorPaletteTest, ResetGivesTheSixteenDefaultColours) {
  const TColor defaults[16] = {
      rgb(255, 255, 255), rgb(0, 0, 128),   rgb(0, 128, 0),   rgb(0, 128, 128),
      rgb(128, 0, 0),     rgb(128, 0, 128), rgb(128, 64, 64), rgb(128, 128, 128),
      rgb(0, 0, 255),     rgb(0, 255, 0),   rgb(0, 255, 255), rgb(255, 0, 0),
      rgb(255, 0, 255),   rgb(0, 0, 0),     rgb(255, 255, 0), rgb(192, 192, 192)};
  // Others may hold this pointer, so a reset must refill the same object rather than make a new
  // one. The extra seventeenth colour shows that old entries really go.
  TColorPalette* global = GlobalColorPalette();
  palette().SetNextColor(rgb(1, 2, 3));
  ResetColorPalette();
  EXPECT_EQ(GlobalColorPalette(), global);
  ASSERT_EQ(palette().Count(), 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(palette().GetColor(i), defaults[i]) << i;
    EXPECT_EQ(palette().Get(i)->GetName(), "Color " + std::to_string(i));
    EXPECT_EQ(palette().Get(i)->ClassType(), &TRGB_Color::StaticClass());
  }
}

TEST_F(ColorPaletteTest, ColourCodesReadThePaletteOrTheirOwnBits) {
  // Zero and positive codes are palette indexes, and one past the end gives black. A negative code
  // holds its colour in the magnitude, five bits a channel with blue lowest: 30 × 32 is green 30,
  // which is 30 × 8 = 240. A full channel of 31 becomes 255, not 248. The magnitude 32768 leaves
  // all fifteen bits at zero, which is black.
  const struct {
    int16_t code;
    TColor color;
  } cases[] = {
      {0, rgb(255, 255, 255)}, {13, rgb(0, 0, 0)},       {16, rgb(0, 0, 0)},
      {32767, rgb(0, 0, 0)},   {-1, rgb(0, 0, 8)},       {-32767, rgb(255, 255, 255)},
      {-32768, rgb(0, 0, 0)},  {-31744, rgb(255, 0, 0)}, {-30 * 32, rgb(0, 240, 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(ColorCodeToColor(c.code), c.color) << c.code;
}

TEST_F(ColorPaletteTest, BlackBecomesADirectCodeThatReadsBackAsBlack) {
  // Colours lose their low three bits, so (7, 7, 7) has nothing left in its channels. A plain 0
  // would then be palette index 0, which is white by default. That is why black gets -32768, the
  // one negative code with empty colour bits.
  const struct {
    TColor color;
    int16_t code;
  } cases[] = {
      {rgb(255, 255, 255), -32767}, {rgb(0, 0, 0), -32768}, {rgb(7, 7, 7), -32768},
      {rgb(255, 0, 0), -31744},     {rgb(0, 0, 8), -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColorToDirectCode(c.color), c.code) << c.color;
    EXPECT_EQ(ColorCodeToColor(ColorToDirectCode(c.color)), DirectCodeToColor(c.code));
  }
  // Every direct code comes back as itself.
  for (int code = -32768; code < 0; ++code)
    ASSERT_EQ(ColorToDirectCode(DirectCodeToColor(static_cast<int16_t>(code))), code);
  EXPECT_EQ(DirectCodeToColor(5), 0);

  // The index is looked up and its colour turned into a direct code that no longer depends on the
  // palette. A missing index becomes black, and a code that is already direct passes through
  // unchanged.
  EXPECT_EQ(ColorCodeToDirectCode(13), -32768);
  EXPECT_EQ(ColorCodeToColor(ColorCodeToDirectCode(13)), rgb(0, 0, 0));
  EXPECT_EQ(ColorCodeToDirectCode(0), -32767);
  EXPECT_EQ(ColorCodeToDirectCode(16), -32768);
  EXPECT_EQ(ColorCodeToDirectCode(-5), -5);
}

TEST_F(ColorPaletteTest, ChannelsAreTheBytesOfTheValue) {
  auto* entry = new TRGB_Color;
  // The bytes from the lowest up are red 3, green 2 and blue 1. Setting green to 200, which is
  // 0xC8, replaces only the middle byte and gives 0x01C803.
  entry->SetAsInteger(static_cast<int32_t>(0x7F010203));
  EXPECT_EQ(entry->GetPropertyIntByName("R"), 3);
  EXPECT_EQ(entry->GetPropertyIntByName("G"), 2);
  EXPECT_EQ(entry->GetPropertyIntByName("B"), 1);
  entry->SetPropertyStringByName("G", "200");
  EXPECT_EQ(entry->GetAsInteger(), 0x01C803); // the top byte cleared
  entry->SetPropertyStringByName("Comment", "podklad");
  EXPECT_EQ(entry->GetPropertyStringByName("Comment"), "podklad");
  delete entry;
}

TEST_F(ColorPaletteTest, NextRGBColorAppendsFromItsParts) {
  // Parts are split at the first three commas, and whatever follows belongs to the name, so a name
  // may contain a comma itself. Missing channels are 0 and blanks around numbers are ignored.
  // Channels keep only their low byte: 256 becomes 0, 257 becomes 1 and -1 becomes 255.
  const struct {
    const char* text;
    TColor color;
    const char* name;
  } cases[] = {
      {"255,0,0", rgb(255, 0, 0), "Color"},
      {"10", rgb(10, 0, 0), "Color"},
      {" 1 , 2 ", rgb(1, 2, 0), "Color"},
      {"1, 2, 3, Louka, mokrá", rgb(1, 2, 3), "Louka, mokrá"},
      {"256, 257, -1", rgb(0, 1, 255), "Color"},
      {"", rgb(0, 0, 0), "Color"},
  };
  for (const auto& c : cases) {
    const int before = palette().Count();
    palette().SetPropertyStringByName("NextRGBColor", c.text);
    ASSERT_EQ(palette().Count(), before + 1) << c.text;
    EXPECT_EQ(palette().GetColor(before), c.color) << c.text;
    EXPECT_EQ(palette().Get(before)->GetName(), c.name);
  }
  const int before = palette().Count();
  // A part that is not a number must raise the error before an entry is added, so a failed command
  // leaves the palette at its old length.
  for (const char* text : {"x", "1, y", "1, 2, 3x, name"})
    EXPECT_THROW(palette().SetNextRGBColor(text), EConvertError) << text;
  EXPECT_EQ(palette().Count(), before);
}

TEST_F(ColorPaletteTest, NextColorIsNamedByItsIndex) {
  palette().SetPropertyStringByName("NextColor", "255");
  ASSERT_EQ(palette().Count(), 17);
  EXPECT_EQ(palette().Get(16)->GetName(), "Color 16");
  EXPECT_EQ(ColorCodeToColor(16), rgb(255, 0, 0));
  palette().PutColor(16, rgb(0, 0, 255));
  EXPECT_EQ(palette().GetColor(16), rgb(0, 0, 255));
  // Direct access checks the index and raises an error, unlike ColorCodeToColor, which quietly
  // gives black for an index past the end.
  EXPECT_THROW(palette().GetColor(17), EListError);
  palette().AddColorName(rgb(1, 1, 1), "Šedá");
  EXPECT_EQ(palette().Get(17)->GetName(), "Šedá");
}

TEST_F(ColorPaletteTest, PaletteFileReplacesThePalette) {
  SetPaletteFileName("C:\\KUV\\PALETA.TXT");
  LoadColorPalette(dataFolder + "/paleta.txt"); // any case, as Windows paths are
  const struct {
    TColor color;
    const char* name;
  } expected[] = {
      {rgb(255, 255, 255), "Color 0"},
      {rgb(128, 0, 0), "Dark red"},
      {rgb(135, 0, 0), "Color 2"},
      {rgb(0, 0, 3), "Blue three"},
      {rgb(48, 52, 56), "Split over two lines"}, // numbers are read across line ends
      {rgb(4, 8, 12), "Zelená louka"},
  };
  ASSERT_EQ(palette().Count(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(palette().GetColor(i), expected[i].color) << i;
    EXPECT_EQ(palette().Get(i)->GetName(), expected[i].name) << i;
  }
  EXPECT_EQ(PaletteFileName(), "C:\\KUV\\PALETA.TXT"); // a successful read keeps it
}

TEST_F(ColorPaletteTest, UnreadableLinesLeaveAnEmptyPaletteThatDrawsBlack) {
  // The file is found, so the old colours are dropped even though no line yields a new one. Index
  // 0 is then past the end, and both conversions fall back to black.
  LoadColorPalette(dataFolder + "/unreadable.txt");
  EXPECT_EQ(palette().Count(), 0);
  EXPECT_EQ(ColorCodeToColor(0), rgb(0, 0, 0));
  EXPECT_EQ(ColorCodeToDirectCode(0), -32768);
}

TEST_F(ColorPaletteTest, MissingFileKeepsThePaletteAndForgetsTheFileName) {
  SetPaletteFileName("PALETA.TXT");
  // An empty path is ignored and leaves the stored name alone. A path that cannot be read clears
  // the name but keeps the colours, so a missing file never leaves the program without its default
  // palette.
  LoadColorPalette("");
  EXPECT_EQ(PaletteFileName(), "PALETA.TXT");
  LoadColorPalette(dataFolder + "/none.txt");
  EXPECT_EQ(PaletteFileName(), "");
  EXPECT_EQ(palette().Count(), 16);
  LoadColorPalette(dataFolder); // a folder reads as no file
  EXPECT_EQ(palette().Count(), 16);
}

TEST_F(ColorPaletteTest, WorldAdoptsTheGlobalPaletteFirst) {
  // This seventeenth colour is there to be lost: the count of 16 below shows that creating a world
  // resets the palette. The world also holds the global object itself at index 0, and that global
  // must still be usable once the world is deleted.
  palette().SetNextColor(rgb(1, 2, 3));
  auto* world = new TWCSWorld;
  ASSERT_GT(world->Count(), 1);
  EXPECT_EQ(world->Get(0), GlobalColorPalette());
  EXPECT_EQ(world->GetColorPalette(), GlobalColorPalette());
  EXPECT_EQ(palette().Count(), 16); // reset by the world
  EXPECT_EQ(world->Get(1), NelpaClasses());
  // Scripts reach it through the property.
  auto* viaProperty =
      As<TColorPalette>(TextToObject(world->GetPropertyStringByName("ColorPalette")));
  EXPECT_EQ(viaProperty, GlobalColorPalette());
  delete world;
  ASSERT_NE(GlobalColorPalette(), nullptr);
  EXPECT_EQ(palette().Count(), 16);
}

TEST_F(ColorPaletteTest, ClassesAreRegistered) {
  EXPECT_EQ(GetRegisteredClass("TRGB_Color"), &TRGB_Color::StaticClass());
  EXPECT_EQ(GetRegisteredClass("TColorPalette"), &TColorPalette::StaticClass());
  // Creation accepts the class name without its leading T, while the registry lookup above uses
  // the full name.
  TElement* created = CreateElementByClassName("ColorPalette");
  EXPECT_NE(As<TColorPalette>(created), nullptr);
  delete created;
}

} // namespace
} // namespace kuv
