// The program's one URL download: through the main tool's download event when a host installed
// one, otherwise over HTTP.
#pragma once

#include "platform/http_client.h"

#include <string>

namespace kuv {

// Downloads the resource at the URL into the file (a path as scripts write
// it). When the world's main tool has an On_DownloadURL_Event, that answers;
// otherwise the HTTP client fetches http and https addresses (redirects
// included), and the file is written whole, only for a status below 400,
// or left as it was. True when stored; every failure, an exception of the
// event included, gives false. The limits bound a download over HTTP (a
// host's event is not bound by them).
bool DownloadUrlToFile(const std::string& url, const std::string& fileName,
                       const THttpLimits& limits = {});

} // namespace kuv
