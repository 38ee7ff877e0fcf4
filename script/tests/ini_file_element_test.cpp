// TIniFileElement: keys read and written as properties, section lists, a missing file, storing.
#include "script/ini_file_element.h"

#include "model/element_store.h"
#include "model/tests/crafted_store.h"
#include "model/typed_values.h"
#include "script/tests/world_fixture.h"

#include <unistd.h>

namespace kuv {
namespace {

class IniFileElement : public test::WorldFixture {
protected:
  // An element on the file of that name in the folder, a child of the
  // object model; scripts reach it through the variable of findIni.
  TIniFileElement* element(const std::string& name, const std::string& section) {
    auto* ini = new TIniFileElement;
    ini->SetFileName((folder / name).string());
    ini->SetSection(section);
    world->GetObjectModel()->AddElement(ini);
    return ini;
  }
  static constexpr const char* findIni =
      "Ini:TElement = WORLD.ObjectModel.FINDELEMENTBYCLASS(TIniFileElement)";

  static std::vector<std::pair<std::string, std::string>> items(TStringListElement* list) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int i = 0; list && i < list->Count(); ++i)
      out.emplace_back(list->GetNameAtIndex(i), list->GetString(i));
    return out;
  }
};

using Items = std::vector<std::pair<std::string, std::string>>;

TEST_F(IniFileElement, SectionIsKeptOnlyWhenTheFileHasItWithKeys) {
  struct Case {
    const char* file; // nullptr: no file
    const char* section;
    const char* kept;
  };
  const Case cases[] = {
      {"[Main]\r\nA=1\r\n", "Main", "Main"},
      {"[Main]\r\nA=1\r\n", "MAIN", "MAIN"},
      {"[Main]\r\nA=1\r\n", "Other", ""},
      {"[Empty]\r\n[Main]\r\nA=1\r\n", "Empty", ""},
      {nullptr, "Main", ""},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(folder / "set.ini");
    if (c.file) write("set.ini", c.file);
    TIniFileElement ini;
    ini.SetFileName((folder / "set.ini").string());
    ini.SetSection(c.section);
    EXPECT_EQ(ini.GetSection(), c.kept) << c.section << " in " << (c.file ? c.file : "no file");
  }
}

TEST_F(IniFileElement, ValueReadsTheKeyTheDefaultOrNothingWithoutAFile) {
  struct Case {
    bool file;
    const char* ident;
    const char* expected;
  };
  const Case cases[] = {
      {true, "Language", "cz"}, {true, "language", "cz"}, {true, "Missing", "en"}, // the default
      {true, "Empty", ""},     // present with an empty value: not the default
      {false, "Language", ""}, // no file: empty, not the default
  };
  for (const Case& c : cases) {
    std::filesystem::remove(folder / "set.ini");
    if (c.file) write("set.ini", "[Main]\r\nLanguage=cz\r\nEmpty=\r\n");
    TIniFileElement ini;
    ini.SetFileName((folder / "set.ini").string());
    ini.SetSection("Main");
    ini.SetIdent(c.ident);
    ini.SetDefaultValue("en");
    EXPECT_EQ(ini.GetValue(), c.expected) << c.ident << (c.file ? "" : " without a file");
  }
}

TEST_F(IniFileElement, ScriptPropertiesAreKeysOfTheSectionEvenItsOwnNames) {
  write("set.ini", "[Main]\r\nFileName=from the file\r\n");
  TIniFileElement* ini = element("set.ini", "Main");
  const std::string path = ini->GetFileName();
  EXPECT_EQ(run({findIni, "Ini.Language = 'cz'", "X:STRING = Ini.Language", "X"}), "cz");
  EXPECT_EQ(read("set.ini"), "[Main]\r\nFileName=from the file\r\nLanguage=cz\r\n");
  EXPECT_EQ(run({findIni, "X:STRING = Ini.FileName", "X"}), "from the file");
  EXPECT_EQ(ini->GetFileName(), path);
  EXPECT_EQ(ini->GetIdent(), "FileName");
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(IniFileElement, WritesOfKeysDoNotCreateAMissingFile) {
  TIniFileElement* ini = element("none.ini", "Main");
  run({findIni, "Ini.Language = 'cz'"});
  ini->SetIdent("Other");
  ini->SetValue("x");
  EXPECT_FALSE(exists("none.ini"));
  EXPECT_EQ(run({findIni, "X:STRING = Ini.Language", "X"}), "");
}

TEST_F(IniFileElement, SectionListsGiveKeysWithValuesAndValuesAsItems) {
  struct Case {
    const char* section;
    Items idents;
    Items values;
  };
  const Case cases[] = {
      {"[S]\r\nA=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}, {{"1", ""}, {"2", ""}}},
      // an empty value is left out of the values, one holding "=" is a named item
      {"[S]\r\nA=\r\nB=x=y\r\nC=3\r\n",
       {{"A", ""}, {"B", "x=y"}, {"C", "3"}},
       {{"x", "y"}, {"3", ""}}},
  };
  for (const Case& c : cases) {
    write("set.ini", std::string(c.section) + "[T]\r\nZ=9\r\n");
    TIniFileElement ini;
    ini.SetFileName((folder / "set.ini").string());
    ini.SetSection("S");
    std::unique_ptr<TStringListElement> idents(ini.GetIdents());
    std::unique_ptr<TStringListElement> values(ini.GetValues());
    EXPECT_EQ(items(idents.get()), c.idents) << c.section;
    EXPECT_EQ(items(values.get()), c.values) << c.section;
  }
}

TEST_F(IniFileElement, SectionListsAreNilWithoutFileOrKeys) {
  struct Case {
    const char* file; // nullptr: no file
    const char* section;
  };
  const Case cases[] = {
      {nullptr, "S"},
      {"[S]\r\nA=1\r\n", "Other"}, // the section becomes empty: keys of no section
      {"[S]\r\n", "S"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(folder / "set.ini");
    if (c.file) write("set.ini", c.file);
    TIniFileElement ini;
    ini.SetFileName((folder / "set.ini").string());
    ini.SetSection(c.section);
    auto* preset = new TStringListElement;
    ini.SetPreSetStringListElement(preset);
    EXPECT_EQ(ini.GetIdents(), nullptr) << c.section;
    EXPECT_EQ(ini.GetValues(), nullptr) << c.section;
    EXPECT_EQ(preset->Count(), 0);
    delete preset;
  }
}

TEST_F(IniFileElement, PresetListIsFilledAndEveryItemOfItGetsItsKeysValue) {
  write("set.ini", "[S]\r\nA=1\r\nB=2\r\n");
  TIniFileElement ini;
  ini.SetFileName((folder / "set.ini").string());
  ini.SetSection("S");
  auto* preset = new TStringListElement;
  preset->AddNameString("B", "old");
  preset->AddNameString("Z", "old");
  ini.SetPreSetStringListElement(preset);
  EXPECT_EQ(ini.GetIdents(), preset);
  EXPECT_EQ(items(preset), (Items{{"B", "2"}, {"Z", ""}, {"A", "1"}, {"B", "2"}}));
  EXPECT_EQ(ini.GetValues(), preset);
  EXPECT_EQ(preset->Count(), 6);
  EXPECT_EQ(preset->GetNameAtIndex(4), "1");
  delete preset;
  EXPECT_EQ(ini.GetPreSetStringListElement(), nullptr); // freed: reads nil
  std::unique_ptr<TStringListElement> fresh(ini.GetIdents());
  EXPECT_EQ(items(fresh.get()), (Items{{"A", "1"}, {"B", "2"}}));
}

TEST_F(IniFileElement, ValuesElementWrittenCreatesTheFileAndNilWritesNothing) {
  TIniFileElement ini;
  ini.SetFileName((folder / "new.ini").string());
  ini.SetSection("S"); // no file yet: the section becomes empty
  EXPECT_EQ(ini.GetSection(), "");
  ini.SetValues(nullptr);
  EXPECT_FALSE(exists("new.ini"));
  write("new.ini", "[S]\r\nOld=0\r\n");
  ini.SetSection("S");
  std::unique_ptr<TStringListElement> list(
      TStringListElement::CreateFromStringList({"X=1", "Y=2"}));
  std::filesystem::remove(folder / "new.ini");
  ini.SetValues(list.get());
  EXPECT_EQ(read("new.ini"), "[S]\r\nX=1\r\nY=2\r\n");
}

TEST_F(IniFileElement, FileNameWithoutFolderStaysAsGiven) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  write("Set.ini", "[Main]\r\nLanguage=cz\r\n");
  TIniFileElement ini;
  ini.SetFileName("Set.ini");
  ini.SetSection("Main");
  ini.SetIdent("Language");
  EXPECT_EQ(ini.GetValue(), "cz");
  // Not in the working folder: this system has no Windows folder to look in,
  // and the name is not turned into one in the root folder.
  ini.SetFileName("Other.ini");
  EXPECT_EQ(ini.GetFileName(), "Other.ini");
  std::filesystem::current_path(previous);
}

// Value and ValuesElement are the file's contents: a stored model keeps the
// file's name, section and key, and loading it leaves the file alone.
TEST_F(IniFileElement, StoredModelKeepsTheAddressNotTheContents) {
  write("set.ini", "[S]\r\nA=1\r\n");
  TIniFileElement ini;
  ini.SetFileName((folder / "set.ini").string());
  ini.SetSection("S");
  ini.SetIdent("A");
  TStringSink sink;
  TElementStoreWriter writer;
  writer.Write(&ini, sink);
  write("set.ini", "[S]\r\nA=2\r\n");
  TElementStoreReader reader;
  std::unique_ptr<TElement> loaded(reader.Load(sink.Bytes, "ini.nel"));
  auto* copy = As<TIniFileElement>(loaded.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetFileName(), ini.GetFileName());
  EXPECT_EQ(copy->GetSection(), "S");
  EXPECT_EQ(copy->GetIdent(), "A");
  EXPECT_EQ(read("set.ini"), "[S]\r\nA=2\r\n");
  EXPECT_EQ(copy->GetValue(), "2");
}

// A file that gives the values themselves (as a crafted or foreign file may)
// is loaded without writing them: loading sets data only.
TEST_F(IniFileElement, LoadingAFileThatGivesValuesWritesNothing) {
  write("set.ini", "[S]\r\nA=1\r\n");
  std::string file =
      test::OneElementFile("TIniFileElement", {{"FileName", (folder / "set.ini").string()},
                                               {"Section", "S"},
                                               {"Ident", "A"},
                                               {"Value", "9"}});
  TElementStoreReader reader;
  std::unique_ptr<TElement> loaded(reader.Load(file, "ini.nel"));
  auto* copy = As<TIniFileElement>(loaded.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetIdent(), "A");
  EXPECT_EQ(read("set.ini"), "[S]\r\nA=1\r\n");
  copy->SetValue("9"); // outside a load it writes
  EXPECT_EQ(read("set.ini"), "[S]\r\nA=9\r\n");
}

} // namespace
} // namespace kuv
