// Plug-in packages: shared libraries whose loading registers element classes, taken only when
// their version record shows they were built as plug-ins of this program.
#include "shell/plugins.h"

#include "platform/paths.h"

#include <dlfcn.h>

namespace kuv {

std::string PluginAbiTag() { return KUV_PLUGIN_ABI_TAG; }

std::string LoadPluginPackage(const std::string& path) {
  try {
    std::string file = ResolvePath(path);
    TFileVersion version;
    version.SetFileName(file);
    if (version.GetInternalName() != kPluginInternalName)
      return std::string("its internal name is not ") + kPluginInternalName;
    const std::string tag = version.InfoString("AbiTag");
    if (tag != PluginAbiTag()) return "it was built for another program (" + tag + ")";
    // A name without a folder would be looked up in the library path.
    if (file.find('/') == std::string::npos) file = "./" + file;
    if (!dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
      const char* why = dlerror();
      return why ? why : "it cannot be loaded";
    }
    return {};
  } catch (const std::exception& e) {
    return e.what();
  }
}

} // namespace kuv
