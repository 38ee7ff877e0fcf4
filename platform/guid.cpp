// GUIDs from the operating system's random source, and their text form.
#include "platform/guid.h"

#include "platform/exceptions.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace kuv {

// Null means the system generator. NewGuidText chooses between the two on each call and formats
// the bytes it gets.
static TGuidGenerator installedGenerator = nullptr;

TGuidBytes SystemGuid() {
  TGuidBytes bytes{};
  size_t done = 0;
  while (done < bytes.size()) {
    // May return fewer bytes than asked for, so the loop goes on after those already filled; an
    // interrupted call is simply repeated.
    ssize_t n = getrandom(bytes.data() + done, bytes.size() - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EOSError(std::string("GUID creation failed: ") + std::strerror(errno));
    }
    done += static_cast<size_t>(n);
  }
  // Keeps the low four bits: 0xAB becomes 0x4B.
  bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
  bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
  return bytes;
}

void SetGuidGenerator(TGuidGenerator generator) { installedGenerator = generator; }

std::string GuidToText(const TGuidBytes& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(38);
  text += '{';
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0x0F];
  }
  text += '}';
  return text;
}

std::string NewGuidText() {
  return GuidToText(installedGenerator ? installedGenerator() : SystemGuid());
}

} // namespace kuv
