// Plug-in packages: shared libraries whose loading registers element classes, taken only when
// their version record shows they were built as plug-ins of this program.
#pragma once

#include "platform/sanitizers.h"
#include "shell/file_version.h"

#include <string>

namespace kuv {

// The internal name that a plug-in's version record carries.
inline constexpr const char* kPluginInternalName = "LEN";

#ifdef KUV_ADDRESS_SANITIZER
#define KUV_PLUGIN_ABI_BUILD " asan"
#else
#define KUV_PLUGIN_ABI_BUILD ""
#endif

// The program's ABI tag: a plug-in shares the program's element classes and
// allocator, so it must come from the same headers, compiler and build kind.
// Raise the number whenever a change of the element model's headers breaks
// plug-ins built before it.
#define KUV_PLUGIN_ABI_TAG "kuv-elements-1 " __VERSION__ KUV_PLUGIN_ABI_BUILD

// Puts the version record of a plug-in into the plug-in being built: its
// version ("major.minor.release.build"), Czech texts, the internal name
// "LEN", the program's ABI tag (key AbiTag) and a description.
#define KUV_PLUGIN_RECORD(name, version, description)                                              \
  KUV_VERSION_RECORD(name, "FixedFileVersion=" version "\nTranslation=0405 04E2\n"                 \
                           "InternalName=LEN\nAbiTag=" KUV_PLUGIN_ABI_TAG                          \
                           "\nFileDescription=" description "\n")

// The ABI tag of this program.
std::string PluginAbiTag();

// Loads the plug-in package at that path (relative to the current folder):
// its version record must name the internal name "LEN" and this program's
// ABI tag; then the library is loaded, and its initialisation registers its
// classes. A library already loaded is not loaded again. Answers empty on
// success, else why the package was not taken. Never throws.
std::string LoadPluginPackage(const std::string& path);

} // namespace kuv
