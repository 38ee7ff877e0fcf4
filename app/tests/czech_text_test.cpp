// The judge of the texts a user reads (mojibake, English, internal window titles), and the text
// files of the default root read as the program reads them: Czech, whatever reads them.
#include "app/default_root_files.h"
#include "app/tests/czech_text.h"
#include "platform/code_pages.h"
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace kuv {
namespace {

// Czech and Slovak letters, the Czech quotation marks, the dash and the degree sign.
const char* const kCzech = "áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽäľĺôŕÄĽĹÔŔ„“–…°";

TEST(CzechText, EveryCzechLetterReadFromUtf8AsWindows1250IsMojibake) {
  for (char32_t letter : test::CodePoints(kCzech)) {
    std::string utf8;
    Utf8Append(utf8, letter);
    SCOPED_TRACE(utf8);
    EXPECT_EQ(test::Mojibake("Les " + utf8 + "x"), "");
    const std::string misread = CodePageToUtf8(utf8, TCodePage::cpWindows);
    EXPECT_NE(test::Mojibake("Les " + misread + "x"), "") << misread;
  }
}

TEST(CzechText, TextsAreJudged) {
  const struct {
    const char* text;
    const char* fault; // the start of TextFault's answer; "" for none
  } cases[] = {
      {"PodporovanĂ© soubory", "mojibake \"Ă©\""},
      {"LesnĂ hospodĂˇĹ™skĂ˝ plĂˇn ISLH", "mojibake"},
      {"VĂ˝kres DXF", "mojibake \"Ă˝\""},
      {"Podporované soubory", ""},
      {"Lesní hospodářský plán ISLH (*.xml)", ""},
      {"ÚŠTĚK – „Šikmé šrafy 45°“", ""},
      {"the header is cut short: 53 bytes of 100.", "the English word \"the\""},
      {"Soubor /tmp/in/a.shp nelze načíst: hlavička je zkrácená: 53 bajtů ze 100.", ""},
      {"boundary 156057708: no arc made", "the English word \"arc\""},
      {"Import VFK: /tmp/in/katastr Bylany.vfk -> DATA.katastr Bylany_vfk (12 prvků)", ""},
      {"  vrstva LIN_PAR: 40 prvků", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string fault = test::TextFault(c.text);
    if (*c.fault)
      EXPECT_EQ(fault.substr(0, std::string(c.fault).size()), c.fault) << fault;
    else
      EXPECT_EQ(fault, "");
  }
}

TEST(CzechText, TitlesThatAreNamesOfTheCodeAreTold) {
  const struct {
    const char* title;
    bool internal;
  } cases[] = {
      {"StdtxtForm", true},
      {"TematicMap_Editor_Form", true},
      {"ThematicMapsEditor_Form", true},
      {"KUV64", true},
      {"?", true},
      {"", true},
      {"Dialog", true},
      {"TMainForm", true},
      {"Protokol", false},
      {"Vrstvy map", false},
      {"KUV verze 1.0.0.0 - Nový projekt", false},
      {"KUV", false},
      {"Plug-Ins", false},
      {"Import dat", false},
      {"Para", false},
      {"Možnosti", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(!test::InternalTitle(c.title).empty(), c.internal) << "\"" << c.title << "\"";
}

// --- the default root ---

// How the program reads a file of the default root.
enum class TReading {
  BomOrAnsi, // a byte-order mark names the encoding, without one Windows-1250 (scripts, ini)
  Ansi,      // always Windows-1250 (the symbol definitions, the sheet list)
  Utf8,      // UTF-8 (the guide's pages, which say so)
  Binary,    // not text (fonts, pictures, element stores)
  NotRead,   // a note for people, not read by the program
};

bool endsWithNoCase(std::string_view name, std::string_view end) {
  if (name.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - end.size() + i])) != end[i])
      return false;
  return true;
}

// Unknown files have no reading: the test asks for one.
bool readingOf(std::string_view name, TReading& reading) {
  const struct {
    const char* end; // lower case
    TReading reading;
  } table[] = {
      {".pex", TReading::BomOrAnsi},
      {"$ini", TReading::BomOrAnsi},
      {"symboly/paleta.txt", TReading::BomOrAnsi},
      {"symboly/fonty.txt", TReading::Ansi},
      {"symboly/linzn.txt", TReading::Ansi},
      {"symboly/srafy.txt", TReading::Ansi},
      {"symboly/styly.txt", TReading::Ansi},
      {"maplsmo.txt", TReading::Ansi},
      {".html", TReading::Utf8},
      {"symboly/hershey.txt", TReading::NotRead},
      {"projekty/readme.txt", TReading::NotRead},
      {".chr", TReading::Binary},
      {".kvf", TReading::Binary},
      {".lvf", TReading::Binary},
      {".png", TReading::Binary},
      {".nel", TReading::Binary},
  };
  for (const auto& row : table)
    if (endsWithNoCase(name, row.end)) {
      reading = row.reading;
      return true;
    }
  return false;
}

// Whether the bytes hold a byte above 127 and are UTF-8 throughout.
bool nonAsciiUtf8(std::string_view bytes) {
  bool high = false;
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    const int extra = b < 0x80 ? 0 : b >= 0xC2 && b < 0xE0 ? 1 : b >= 0xE0 && b < 0xF0 ? 2 : -1;
    if (extra < 0 || i + extra >= bytes.size()) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    high = high || extra > 0;
    i += extra + 1;
  }
  return high;
}

TEST(DefaultRootTexts, EveryTextFileReadsAsCzechTheWayTheProgramReadsIt) {
  int texts = 0;
  for (const TDefaultFile& file : EmbeddedDefaultRootFiles()) {
    const std::string name(file.Name);
    SCOPED_TRACE(name);
    TReading reading{};
    ASSERT_TRUE(readingOf(name, reading)) << "say how the program reads this file";
    const std::string_view bytes = file.Bytes;
    size_t bom = 0;
    const bool marked = DetectBom(bytes, &bom) != TTextEncoding::Ansi;
    std::string text;
    switch (reading) {
    case TReading::Binary:
    case TReading::NotRead:
      continue;
    case TReading::BomOrAnsi:
      // UTF-8 without the mark would be read as Windows-1250.
      EXPECT_FALSE(!marked && nonAsciiUtf8(bytes)) << "UTF-8 text without a byte-order mark";
      text = DecodeTextFileBytes(bytes);
      break;
    case TReading::Ansi:
      EXPECT_FALSE(marked) << "its reader takes no byte-order mark";
      EXPECT_FALSE(nonAsciiUtf8(bytes)) << "UTF-8 text where Windows-1250 is read";
      text = CodePageToUtf8(bytes, TCodePage::cpWindows);
      break;
    case TReading::Utf8:
      text = std::string(bytes.substr(bom));
      break;
    }
    ++texts;
    EXPECT_EQ(test::Mojibake(text), "");
  }
  EXPECT_GT(texts, 50);
}

} // namespace
} // namespace kuv
