// GUIDs: random 128-bit identifiers and their braced text form, from a replaceable generator.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kuv {

using TGuidBytes = std::array<uint8_t, 16>;

// A generator fills the 16 bytes of a new GUID, in text order.
using TGuidGenerator = TGuidBytes (*)();

// The system generator: random version-4 GUIDs from the operating system's
// random source. Throws EOSError when the source fails.
TGuidBytes SystemGuid();

// Installs the generator that NewGuidText() uses from now on; nullptr
// restores SystemGuid. One process-wide setting, not guarded for threads.
void SetGuidGenerator(TGuidGenerator generator);

// The text of 16 bytes: "{" 8-4-4-4-12 upper-case hexadecimal digits "}",
// 38 characters.
std::string GuidToText(const TGuidBytes& bytes);

// The text of a new GUID from the installed generator.
std::string NewGuidText();

} // namespace kuv
