// The picture formats that the picture class knows by file extension.
#pragma once

#include <string>
#include <vector>

namespace kuv {

// A picture format known to the picture class: the file extension, its
// description and the kind of picture ("JPEG", "PNG", ...).
struct TPictureFormat {
  std::string Extension;
  std::string Description;
  std::string Kind;
};

// Registers a file extension for a kind of picture; registering an
// extension again replaces its entry.
void RegisterPictureFormat(const std::string& extension, const std::string& description,
                           const std::string& kind);

// The registered formats in order of first registration.
const std::vector<TPictureFormat>& PictureFormats();

} // namespace kuv
