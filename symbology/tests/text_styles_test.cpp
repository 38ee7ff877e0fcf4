// Text styles: the lines of the styles file, and a value that cannot be read.
#include "symbology/stroke_font.h"

#include "model/messages.h"
#include "model/tests/tool_test_support.h"

#include <fstream>

namespace kuv::test {
namespace {

const std::string styly = std::string(KUV_TEST_DATA) + "/Styly.txt";

class TextStylesTest : public ToolTest {};

TEST_F(TextStylesTest, StylesFileLinesMakeStyles) {
  auto* styles = new TTextStyles;
  styles->SetFileName(styly);
  ASSERT_EQ(styles->Count(), 3);
  const struct {
    const char* name;
    int32_t druh;
    uint8_t rezim, font;
    double vyska, sirka, sklon, rozestupy;
    int32_t barva, druhCary;
    double silaPera;
  } expected[] = {
      {"Porost", 12, 2, 3, 2.5, 0.8, 15, 0.5, 4, 2, 0.35}, // lower-case m with blanks: mode 2
      {"Dvě M", 13, 1, 0, 0, 0, 0, 0, 0, 0, 0},            // two letters: mode 1
      {"Chybná hodnota", 15, 0, 0, 0, 0, 0, 0, 7, 0, 0},   // FONT skipped, VYSKA unreadable
  };
  for (int i = 0; i < 3; ++i) {
    auto* s = As<TStrokeTextStyle>(styles->Get(i));
    const auto& e = expected[i];
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetName(), e.name);
    EXPECT_EQ(s->Druh, e.druh) << e.name;
    EXPECT_EQ(s->RezimTextu, e.rezim) << e.name;
    EXPECT_EQ(s->Font, e.font) << e.name;
    EXPECT_DOUBLE_EQ(s->Vyska, e.vyska) << e.name;
    EXPECT_DOUBLE_EQ(s->KoefSirky, e.sirka) << e.name;
    EXPECT_DOUBLE_EQ(s->Sklon, e.sklon) << e.name;
    EXPECT_DOUBLE_EQ(s->Rozestupy, e.rozestupy) << e.name;
    EXPECT_EQ(s->Barva, e.barva) << e.name;
    EXPECT_EQ(s->DruhCary, e.druhCary) << e.name;
    EXPECT_DOUBLE_EQ(s->SilaPera, e.silaPera) << e.name;
  }
  // A style opened again before its end, and one left open, are dropped.
  EXPECT_EQ(styles->GetStyleOfCode(14), nullptr);
  EXPECT_EQ(styles->GetStyleOfCode(16), nullptr);
  EXPECT_EQ(styles->GetStyleOfCode(11), nullptr);
  EXPECT_EQ(styles->GetStyleOfCode(13), styles->Get(1));
  delete styles;
}

TEST_F(TextStylesTest, ValueThatIsNoIntegerSkipsItsLineWithALogText) {
  auto* styles = new TTextStyles;
  EXPECT_NO_THROW(styles->SetFileName(styly));
  ProcessMessages();
  const auto texts = DeliveredTexts(tm_AddToProtocol);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("řádek 30"), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find("FONT"), std::string::npos) << texts[0];
  EXPECT_EQ(styles->GetStyleOfCode(15)->Barva, 7); // the lines after it are read
  delete styles;
}

TEST_F(TextStylesTest, StylesOfTheFileAreNoFormattedTextStyles) {
  // TTextStyle names the style of formatted text runs; these styles are a
  // class of their own.
  auto* styles = new TTextStyles;
  styles->SetFileName(styly);
  ASSERT_GT(styles->Count(), 0);
  EXPECT_NE(styles->Get(0)->ClassName(), "TTextStyle");
  delete styles;
}

TEST_F(TextStylesTest, MissingFileLeavesNoStylesAndNewFileReplacesThem) {
  auto* styles = new TTextStyles;
  styles->SetFileName(styly);
  ASSERT_EQ(styles->Count(), 3);
  styles->SetFileName(::testing::TempDir() + "no-such-folder/Styly.txt");
  EXPECT_EQ(styles->Count(), 0);
  const std::string path = ::testing::TempDir() + "one_style.txt";
  std::ofstream(path, std::ios::binary) << "[STYL]\nDRUH=$10\nREZIM=d\n[END]\n";
  styles->SetFileName(path);
  ASSERT_EQ(styles->Count(), 1);
  EXPECT_EQ(As<TStrokeTextStyle>(styles->Get(0))->Druh, 16);
  EXPECT_EQ(As<TStrokeTextStyle>(styles->Get(0))->RezimTextu, 1);
  delete styles;
}

} // namespace
} // namespace kuv::test
