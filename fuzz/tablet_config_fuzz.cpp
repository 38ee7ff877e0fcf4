// Fuzz target of the tablet configuration file: the lines read as a file,
// and a file that is accepted decodes a report of its own length.
#include "devices/serial/tablet_config.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TTabletConfig config;
  std::string error;
  if (!ParseTabletConfig(SplitTextLines(bytes), config, error)) {
    if (error.empty()) std::abort(); // a refusal says why
    return 0;
  }
  if (config.InitStr.size() > 255 || config.PromptStr.size() > 255) std::abort();
  if (config.BinarniFormat && config.XByte != 0 &&
      config.BytesPerCoordinate * config.BitsPerByte > 32)
    std::abort();
  TTabletDecoder decoder;
  decoder.Config = config;
  std::string report(static_cast<size_t>(config.DelkaVystupnihoRetezce), '1');
  if (config.BinarniFormat)
    decoder.ProcessBinaryWord(std::string(1, static_cast<char>(config.OdlisovaciBit)) + report);
  else
    decoder.ProcessTextWord(report);
  return 0;
}
