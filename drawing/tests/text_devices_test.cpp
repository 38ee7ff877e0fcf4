// The text-file device (Windows-1250, CR LF, its file errors) and the renderer that writes a
// line per element on it.
#include "drawing/text_devices.h"

#include "drawing/bitmap_devices.h"
#include "drawing/tests/drawing_test_support.h"
#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "model/property_access.h"
#include "platform/in_out_error.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// Fixture that gives each test an empty directory for its output, removed with its contents
// afterwards. The process id in the name keeps parallel runs apart.
class TextDevicesTest : public test::DrawingTest {
protected:
  void SetUp() override {
    test::DrawingTest::SetUp();
    dir = fs::temp_directory_path() / ("kuv_text_devices_" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    test::DrawingTest::TearDown();
  }
  std::string path(const char* name) const { return (dir / name).string(); }
  // Binary mode keeps the CR LF pairs and the single-byte characters exactly as the device wrote
  // them.
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir;
};

TEST_F(TextDevicesTest, ScriptPropertiesWriteTheFile) {
  // Made by class name and driven by its published properties, as scripts do.
  auto* device = As<TTextFileDevice>(CreateElementByClassName("TTextFileDevice"));
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetPage(), nullptr);
  std::string file = path("abc.txt");
  ASSERT_TRUE(SetPropStringByName(device, "FileName", file));
  EXPECT_EQ(GetPropStringByName(device, "FileName"), file);
  // Writing these properties is an action, not a stored value: the second Tx appends to the first,
  // and LnTx adds its text and the line end, giving "abc" and CR LF.
  SetPropStringByName(device, "Tx", "a");
  SetPropStringByName(device, "Tx", "b");
  SetPropStringByName(device, "LnTx", "c");
  // Tx flushes at once; the line end waits for the buffer or the close.
  device->Close();
  // Close also forgets the name, so the path is kept in a local for reading the file back.
  EXPECT_EQ(GetPropStringByName(device, "FileName"), "");
  EXPECT_EQ(contents(file), "abc\r\n");
  delete device;
}

// Each accented letter must come out as one byte, Ž as 8E for instance, where the UTF-8 source
// text has two.
TEST_F(TextDevicesTest, CzechTextIsWrittenAsWindows1250) {
  auto* device = new TTextFileDevice;
  std::string file = path("cz.txt");
  device->SetFileName(file);
  device->WriteLnText("Žluťoučký kůň");
  delete device; // closes the file
  EXPECT_EQ(contents(file), "\x8El\x75\x9Do\x75\xE8k\xFD k\xF9\xF2\r\n");
}

TEST_F(TextDevicesTest, SecondFileNameClosesTheFirstFile) {
  auto* device = new TTextFileDevice;
  device->SetFileName(path("one.txt"));
  device->WriteLnText("first");
  device->SetFileName(path("two.txt"));
  // Read while the device is still alive and has had no Close, so the switch to the second name
  // must have flushed the first file.
  EXPECT_EQ(contents(path("one.txt")), "first\r\n");
  EXPECT_EQ(contents(path("two.txt")), "");
  delete device;
}

TEST_F(TextDevicesTest, FileErrorsRaiseInOutErrors) {
  struct Case {
    const char* name;
    // Runs the whole sequence on a fresh device; the last call in it is the one expected to raise.
    std::function<void(TTextFileDevice&, const std::string&)> act;
  };
  const Case cases[] = {
      {"LnTx after DoReset",
       [](TTextFileDevice& d, const std::string& f) {
         d.SetFileName(f);
         d.SetDoReset(true);
         d.SetLnTx("x");
       }},
      {"Tx before any FileName", [](TTextFileDevice& d, const std::string&) { d.WriteText("x"); }},
      {"Close of a file never opened", [](TTextFileDevice& d, const std::string&) { d.Close(); }},
      {"Close twice",
       [](TTextFileDevice& d, const std::string& f) {
         d.SetFileName(f);
         d.Close();
         d.Close();
       }},
      {"a file that cannot be created",
       [](TTextFileDevice& d, const std::string& f) { d.SetFileName(f + "/no/such/dir/x.txt"); }},
  };
  // The cases share one path. By the last one errors.txt exists as an ordinary file, so no
  // directory can lie below it and creating the file fails.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* device = new TTextFileDevice;
    EXPECT_THROW(c.act(*device, path("errors.txt")), EInOutError);
    // A device must still be destroyable after a failed call, whether its file was open, closed or
    // never opened.
    delete device;
  }
}

// Counterpart of the DoReset case above: after true a write raises, after false the file stays
// open for writing.
TEST_F(TextDevicesTest, DoResetFalseChangesNothing) {
  auto* device = new TTextFileDevice;
  std::string file = path("keep.txt");
  device->SetFileName(file);
  device->SetDoReset(false);
  device->WriteLnText("still open");
  device->Close();
  EXPECT_EQ(contents(file), "still open\r\n");
  delete device;
}

TEST_F(TextDevicesTest, FileNameOnlyStoresWhileTheStoreLoads) {
  auto* device = new TTextFileDevice;
  std::string file = path("loaded.txt");
  {
    // The scope covers just the SetFileName call. Leaving it does not open the file afterwards, so
    // the later write raises as on a device that was never given a name.
    TLoadScope loading;
    device->SetFileName(file);
  }
  EXPECT_FALSE(fs::exists(file));
  EXPECT_THROW(device->WriteText("x"), EInOutError);
  delete device;
}

// The bitmap device gets the element first and the text file second. One line in the file shows
// that the first pass wrote nothing there and that the second wrote the prefix and the element's
// name.
TEST_F(TextDevicesTest, RendererWritesALinePerElementOnlyOnTextFiles) {
  auto* element = As<TNameElement>(CreateElementByClassName("TNameElement"));
  ASSERT_NE(element, nullptr);
  element->SetName("Les");
  std::string file = path("tdi.txt");
  TOwnerEntity holder;
  auto* textDevice = new TTextFileDevice;
  holder.AddElement(textDevice);
  textDevice->SetFileName(file);
  auto* other = new TBitmapDevice;
  holder.AddElement(other);
  // Declared after the holder, the renderer is destroyed before it and so does not outlive the
  // owner of its devices.
  TTextDeviceInterpret renderer;
  renderer.SetDevice(other);
  renderer.Process(element);
  renderer.SetDevice(textDevice);
  renderer.Process(element);
  // The line may still be in the buffer, so the file is closed before it is read.
  textDevice->Close();
  EXPECT_EQ(contents(file), "TDI: Les\r\n");
  delete element;
}

} // namespace
} // namespace kuv
