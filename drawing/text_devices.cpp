// Devices that receive lines of text instead of drawing: the text-file device, and the renderer
// that writes one line per element on it.
#include "drawing/text_devices.h"

#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "platform/code_pages.h"
#include "platform/in_out_error.h"

#include <cerrno>
#include <cstring>

namespace kuv {

namespace {

// The codes of the file errors, as the text-file routines number them.
constexpr int kFileNotOpen = 103;
constexpr int kFileNotOpenForOutput = 105;

[[noreturn]] void raiseOsError(const char* what, const std::string& name) {
  // errno is read first, because building the message could overwrite it.
  int code = errno;
  throw EInOutError(code, std::string(what) + name + ": " + std::strerror(code));
}

} // namespace

// --- TTextFileDevice -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTextFileDevice, TDevice, "D_Text") {
  using T = TTextFileDevice;
  b.String<&T::GetFileName, &T::SetFileName>("FileName");
  // DoReset, Tx and LnTx have no getter: assigning them performs the action, so a script's
  // assignments run as a sequence of file operations.
  b.Boolean<nullptr, &T::SetDoReset>("DoReset").Stored(false);
  b.String<nullptr, &T::SetTx>("Tx").Stored(false);
  b.String<nullptr, &T::SetLnTx>("LnTx").Stored(false);
}

TTextFileDevice::TTextFileDevice() : TDevice(TWithoutPage{}) {}

// The result of closing is ignored here, since an exception must not leave a destructor. Call
// Close to learn of a failed final write.
TTextFileDevice::~TTextFileDevice() {
  if (FFile) std::fclose(FFile);
}

std::string TTextFileDevice::GetFileName() const {
  return FMode == TMode::Output ? FName : std::string();
}

void TTextFileDevice::SetFileName(const std::string& value) {
  // Loading a stored device must not create or empty the file. The mode stays as it was, so on a
  // new device writing still raises until the name is set again or Reset opens the file for
  // reading.
  if (IsLoadUnderWay()) {
    FName = value;
    return;
  }
  // Closing comes before FName changes, so a failure names the old file and the new one is not
  // touched.
  if (FFile) closeFile();
  FName = value;
  // Binary mode keeps the CR LF written by WriteLnText from being translated. If opening fails,
  // the device is left closed with the new name kept.
  FFile = std::fopen(value.c_str(), "wb");
  if (!FFile) raiseOsError("Cannot open file ", value);
  FMode = TMode::Output;
}

void TTextFileDevice::SetDoReset(bool value) {
  if (value) Reset();
}

void TTextFileDevice::write(const std::string& bytes, bool flush) {
  if (FMode == TMode::Closed) throw EInOutError(kFileNotOpen, "File not open");
  if (FMode != TMode::Output) throw EInOutError(kFileNotOpenForOutput, "File not open for output");
  // Empty text skips the write but is still flushed when asked. A short write and a failed flush
  // raise the same error.
  if ((!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), FFile) != bytes.size()) ||
      (flush && std::fflush(FFile) != 0)) {
    int code = errno;
    throw EInOutError(code, "Unable to write to " + FName + ": " + std::strerror(code));
  }
}

void TTextFileDevice::WriteText(const std::string& aText) { write(EncodeAnsiText(aText), true); }

void TTextFileDevice::WriteLnText(const std::string& aText) {
  write(EncodeAnsiText(aText) + "\r\n", false);
}

void TTextFileDevice::Reset() {
  // The test is on the name, not on an open file, so Reset also works after Close, which keeps
  // FName.
  if (FName.empty()) throw EInOutError(kFileNotOpen, "File not open");
  if (FFile) closeFile();
  FFile = std::fopen(FName.c_str(), "rb");
  if (!FFile) raiseOsError("Cannot open file ", FName);
  FMode = TMode::Input;
}

void TTextFileDevice::Close() {
  if (!FFile) throw EInOutError(kFileNotOpen, "File not open");
  closeFile();
}

void TTextFileDevice::closeFile() {
  // The members are cleared before closing, because the handle is unusable even when fclose fails.
  // A raised error thus leaves the device closed, and the destructor does not close the file
  // twice.
  std::FILE* open = FFile;
  FFile = nullptr;
  FMode = TMode::Closed;
  if (std::fclose(open) != 0) raiseOsError("Unable to write to ", FName);
}

// --- TTextDeviceInterpret ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TTextDeviceInterpret, TInterpret, "D_Text") {}

void TTextDeviceInterpret::Process(TElement* element) {
  auto* device = As<TTextFileDevice>(GetDevice());
  // A device of another kind gives nil here and the element is passed over silently.
  if (!device || !element) return;
  device->WriteLnText("TDI: " + element->GetName());
}

void RegisterTextDeviceClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TTextFileDevice::StaticClass());
  RegisterElementClass(&TTextDeviceInterpret::StaticClass());
}

} // namespace kuv
