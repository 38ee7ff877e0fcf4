// The picture formats that the picture class knows by file extension.
#include "platform/picture_formats.h"

namespace kuv {

namespace {

std::vector<TPictureFormat>& formats() {
  static std::vector<TPictureFormat> table;
  return table;
}

} // namespace

void RegisterPictureFormat(const std::string& extension, const std::string& description,
                           const std::string& kind) {
  for (TPictureFormat& format : formats()) {
    if (format.Extension == extension) {
      format = {extension, description, kind};
      return;
    }
  }
  formats().push_back({extension, description, kind});
}

const std::vector<TPictureFormat>& PictureFormats() { return formats(); }

} // namespace kuv
