// Message digests of byte strings (MD5, SHA-1) as lower-case hexadecimal text.
#pragma once

#include <string>
#include <string_view>

namespace kuv {

// The digest of the bytes in lower-case hexadecimal digits: 32 for MD5
// (RFC 1321), 40 for SHA-1 (FIPS 180).
std::string Md5Hex(std::string_view bytes);
std::string Sha1Hex(std::string_view bytes);

} // namespace kuv
