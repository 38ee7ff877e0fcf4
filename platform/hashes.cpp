// Message digests of byte strings (MD5, SHA-1) as lower-case hexadecimal text.
#include "platform/hashes.h"

#include "platform/exceptions.h"

#include <openssl/evp.h>

namespace kuv {

namespace {

// Both public functions come through here and differ only in the algorithm. The buffer fits
// OpenSSL's longest digest, so length says how many bytes count.
std::string digestHex(const EVP_MD* type, std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, type, nullptr) != 1)
    throw ENelpa("The digest cannot be computed");
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  // High half first: byte 0x3A gives "3", then "a", so leading zeros stay.
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

} // namespace

std::string Md5Hex(std::string_view bytes) { return digestHex(EVP_md5(), bytes); }
std::string Sha1Hex(std::string_view bytes) { return digestHex(EVP_sha1(), bytes); }

} // namespace kuv
