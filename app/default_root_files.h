// The program's default root: the files a fresh root folder receives.
#pragma once

#include "shell/default_root.h"

#include <vector>

namespace kuv {

// The files of app/default_root, as the build put them into the program.
const std::vector<TDefaultFile>& EmbeddedDefaultRootFiles();

// Those files and the symbol kinds "KUV\Zn.nel" (the element "Znacky_DBF"
// in the element store format).
const std::vector<TDefaultFile>& DefaultRootFiles();

} // namespace kuv
