// Fuzz target of the version record reader: the bytes read as a program or
// plug-in file, every field of its record asked.
#include "fuzz/fuzz_support.h"
#include "shell/file_version.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  TFileVersion version;
  version.SetFileName(fuzz::InputFile("input.so", data, size));
  (void)version.GetMajorVersion();
  (void)version.GetMinorVersion();
  (void)version.GetRelease();
  (void)version.GetBuild();
  (void)version.GetFileFlags();
  (void)version.GetFileFlagsMask();
  (void)version.GetLanguage();
  (void)version.GetProductName();
  (void)version.GetFileVersion();
  (void)version.GetInternalName();
  (void)version.InfoString("");
  return 0;
}
