// T_IniFile, T_IniWrite and T_IniRead: keys, whole sections, a missing file, the root folder.
#include "script/ini_tools.h"

#include "model/element_store.h"
#include "model/string_utils.h"
#include "model/tests/crafted_store.h"
#include "model/typed_values.h"
#include "platform/ini_file.h"
#include "script/tests/world_fixture.h"

namespace kuv {
namespace {

// Runs the ini tools on real files in the fixture's folder and compares what is on disk
// afterwards. A test usually writes a file and opens a T_IniFile on it. It then sets section,
// ident and value on that tool, or hands it as input to a T_IniRead or T_IniWrite, which act on it
// in DoIt. The section and ident act as an address: they must be set before Value or
// SectionElement is read or set, because those two work on the file at that address. The later
// tests store a tool and load it again while the file has other contents.
class IniTools : public test::WorldFixture {
protected:
  // The root folder outlives a single test, so it is emptied here. Otherwise file names in a
  // following test would count from this test's folder.
  void TearDown() override {
    SetRootFolder("");
    WorldFixture::TearDown();
  }
  // A T_IniFile on the file of that name in the folder.
  std::unique_ptr<T_IniFile> open(const std::string& name) {
    auto ini = std::make_unique<T_IniFile>();
    ini->SetFileName((folder / name).string());
    return ini;
  }
  // Gives the list as one text, such as "A=1,B=2". The "(no list)" answer keeps nil or an element
  // of another class apart from an empty list, which gives "".
  static std::string section(TEntity* list) {
    auto* strings = As<TStringListElement>(list);
    return strings ? strings->GetNameIsValueString() : "(no list)";
  }
};

TEST_F(IniTools, ReadGivesTheKeyOrTheDefaultPassedLast) {
  write("set.ini", "[Main]\r\nLanguage=cz\r\n");
  auto ini = open("set.ini");
  struct Case {
    const char* ident;
    const char* expected;
  };
  // The second row finds the key Language although the ident is in capitals. The third has no such
  // key, so property 2, the default, comes back.
  const Case cases[] = {{"Language", "cz"}, {"LANGUAGE", "cz"}, {"Missing", "en"}};
  for (const Case& c : cases) {
    T_IniRead reader;
    reader.SetInput(ini.get());
    // The properties go by position: 0 is the section, 1 the ident and 2 the default.
    reader.SetPropertyNumber(0, "Main");
    reader.SetPropertyNumber(1, c.ident);
    reader.SetPropertyNumber(2, "en");
    reader.DoIt();
    EXPECT_EQ(reader.GetResult(), c.expected) << c.ident;
  }
}

TEST_F(IniTools, ReadAndWriteThroughAnythingButAnIniToolDoNothing) {
  write("set.ini", "[Main]\r\nLanguage=cz\r\n");
  TNameEntity other;
  T_IniRead reader;
  // Set beforehand so that a run that does nothing can be told from one that clears the result or
  // gives an empty default.
  reader.SetResult("kept");
  reader.SetInput(&other);
  reader.SetSection("Main");
  reader.SetIdent("Language");
  reader.DoIt();
  EXPECT_EQ(reader.GetResult(), "kept");
  T_IniWrite writer;
  writer.SetInput(&other);
  writer.SetSection("Main");
  writer.SetIdent("Language");
  writer.SetValue("en");
  writer.DoIt();
  EXPECT_EQ(read("set.ini"), "[Main]\r\nLanguage=cz\r\n");
}

TEST_F(IniTools, WriteSetsTheToolsKeyAndWritesItAtOnce) {
  // No file is there yet. Opening just sets the name, and the write below creates the file.
  auto ini = open("set.ini");
  T_IniWrite writer;
  writer.SetInput(ini.get());
  writer.SetSection("Main");
  writer.SetIdent("Language");
  writer.SetValue("cz");
  writer.DoIt();
  // Read while the tool is still alive, so the text must have reached the disk during DoIt and not
  // when the tool is destroyed.
  EXPECT_EQ(read("set.ini"), "[Main]\r\nLanguage=cz\r\n");
  EXPECT_EQ(ini->GetSection(), "Main");
  EXPECT_EQ(ini->GetIdent(), "Language");
  EXPECT_EQ(ini->GetValue(), "cz");
}

TEST_F(IniTools, WithoutAFileValueIsTheDefaultAndNothingIsWritten) {
  // This tool gets no file name, so there is no ini behind it and the value set below has nowhere
  // to go.
  T_IniFile ini;
  ini.SetDefaultValue("default");
  ini.SetSection("Main");
  ini.SetIdent("Language");
  ini.SetValue("cz");
  EXPECT_EQ(ini.GetValue(), "default");
  EXPECT_EQ(ini.Ini(), nullptr);
  EXPECT_EQ(section(ini.GetSectionElement()), "");
  auto* list = TStringListElement::CreateFromStringList({"X=1"});
  ini.SetSectionElement(list);
  // The list given is not taken over: SLE stays empty, and the test deletes its own list.
  EXPECT_EQ(ini.SLE()->Count(), 0);
  delete list;
}

TEST_F(IniTools, FileNameCountsFromTheRootFolder) {
  // The folder is made as "kuv" but asked for as "KUV" with a backslash. Reading kuv/Set.ini back
  // shows that the name reached this existing folder.
  std::filesystem::create_directories(folder / "kuv");
  SetRootFolder(folder.string());
  T_IniFile ini;
  ini.SetFileName("KUV\\Set.ini");
  EXPECT_EQ(ini.GetFileName(), ExpandProgramPath("KUV\\Set.ini"));
  ini.SetSection("Main");
  ini.SetIdent("Language");
  ini.SetValue("cz");
  EXPECT_EQ(read("kuv/Set.ini"), "[Main]\r\nLanguage=cz\r\n");
}

// The section afterwards holds exactly what was set; SLE holds it too.
TEST_F(IniTools, SettingSectionElementReplacesTheWholeSection) {
  struct Case {
    const char* name;
    // Takes the tool because one case hands back the list of the very tool under test, which
    // exists only once the loop has opened it.
    std::function<TEntity*(T_IniFile&)> given;
    const char* expected;
  };
  auto list = [](std::vector<std::string> lines) {
    return
        [lines](T_IniFile&) -> TEntity* { return TStringListElement::CreateFromStringList(lines); };
  };
  const Case cases[] = {
      {"list", list({"X=1", "Y=2"}), "X=1,Y=2"},
      {"empty list", list({}), ""},
      {"nil", [](T_IniFile&) -> TEntity* { return nullptr; }, ""},
      {"entity",
       [](T_IniFile&) -> TEntity* {
         // The children have names but no values, so they become keys with empty values.
         auto* box = new TNameEntity;
         for (const char* name : {"First", "Second"}) {
           auto* child = new TNameEntity;
           child->SetName(name);
           box->AddElement(child);
         }
         return box;
       },
       "First=,Second="},
      // read, changed and written back: the list is SLE itself
      {"its own list",
       [](T_IniFile& ini) -> TEntity* {
         // Reading first fills SLE with A=1 and B=2, then C=3 is added to it. Clearing SLE before
         // copying the given list would lose these three lines.
         auto* own = As<TStringListElement>(ini.GetSectionElement());
         own->AddNameString("C", "3");
         return own;
       },
       "A=1,B=2,C=3"},
  };
  for (const Case& c : cases) {
    // Written anew for each case, since the case before has replaced [S]. [T] is there to show
    // that a neighbouring section stays.
    write("set.ini", "[S]\r\nA=1\r\nB=2\r\n[T]\r\nZ=9\r\n");
    auto ini = open("set.ini");
    ini->SetSection("S");
    TEntity* entity = c.given(*ini);
    ini->SetSectionElement(entity);
    EXPECT_EQ(section(ini->SLE()), c.expected) << c.name;
    EXPECT_EQ(section(ini->GetSectionElement()), c.expected) << c.name;
    EXPECT_EQ(TIniFile((folder / "set.ini").string()).ReadString("T", "Z", ""), "9") << c.name;
    // The tool does not own what it is given, so the test deletes it. The exception is SLE, which
    // belongs to the tool and would otherwise be freed twice.
    if (entity && entity != ini->SLE()) delete entity;
  }
}

TEST_F(IniTools, SectionElementIsTheChildSleAndLivesWithTheTool) {
  write("set.ini", "[S]\r\nA=1\r\n");
  auto ini = open("set.ini");
  ini->SetSection("S");
  TEntity* sle = ini->GetSectionElement();
  EXPECT_EQ(sle, ini->SLE());
  EXPECT_EQ(sle->GetName(), "SLE");
  EXPECT_EQ(ini->IndexOf(sle), 0);
  ini->SetSection("None");
  // Another section refills the same object, so a pointer taken earlier stays valid but its
  // contents change.
  EXPECT_EQ(ini->GetSectionElement(), sle);
  EXPECT_EQ(sle->Count(), 0);
  ini->FreeElement(sle);
  EXPECT_NE(ini->SLE(), nullptr); // a new one
}

// Value and SectionElement are the file's contents: loading a stored tool
// leaves the file alone.
TEST_F(IniTools, StoredToolKeepsTheAddressNotTheContents) {
  write("set.ini", "[S]\r\nA=1\r\n");
  auto ini = open("set.ini");
  ini->SetSection("S");
  ini->SetIdent("A");
  // Fills SLE before storing, so the tool has section contents at hand that a load could wrongly
  // put back.
  ini->GetSectionElement();
  TStringSink sink;
  TElementStoreWriter writer;
  writer.Write(ini.get(), sink);
  // The file changes between storing and loading. If loading set the stored value or section, A
  // would return to 1 and the comparison below would fail.
  write("set.ini", "[S]\r\nA=2\r\nB=3\r\n");
  TElementStoreReader reader;
  std::unique_ptr<TElement> loaded(reader.Load(sink.Bytes, "ini.nel"));
  auto* copy = As<T_IniFile>(loaded.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(read("set.ini"), "[S]\r\nA=2\r\nB=3\r\n");
  EXPECT_EQ(copy->GetFileName(), ini->GetFileName());
  // The value is read from the file as it is now, 2, not as it was when the tool was stored, 1.
  EXPECT_EQ(copy->GetValue(), "2");
}

// A file that gives the value itself (as a crafted or
// foreign file may) is loaded without writing them: loading sets data only.
TEST_F(IniTools, LoadingAFileThatGivesValuesWritesNothing) {
  write("set.ini", "[S]\r\nA=1\r\n");
  std::string file = test::OneElementFile("T_IniFile", {{"FileName", (folder / "set.ini").string()},
                                                        {"Section", "S"},
                                                        {"Ident", "A"},
                                                        {"Value", "9"}});
  TElementStoreReader reader;
  std::unique_ptr<TElement> loaded(reader.Load(file, "ini.nel"));
  auto* copy = As<T_IniFile>(loaded.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(read("set.ini"), "[S]\r\nA=1\r\n");
  // The stored 9 is dropped and the file's 1 is read.
  EXPECT_EQ(copy->GetValue(), "1");
  copy->SetValue("9"); // outside a load it writes
  EXPECT_EQ(read("set.ini"), "[S]\r\nA=9\r\n");
}

} // namespace
} // namespace kuv
