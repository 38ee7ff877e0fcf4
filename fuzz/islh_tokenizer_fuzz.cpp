// Fuzz target of the ISLH byte tokenizer: every tag of the bytes, to the end or the first error.
#include "exchange/islh_tokenizer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kuv;
  TIslhTokenizer tokenizer(std::string_view(reinterpret_cast<const char*>(data), size));
  TIslhTag tag;
  size_t attributes = 0;
  while (true) {
    const TIslhTokenizer::TToken token = tokenizer.Next(tag);
    if (token == TIslhTokenizer::TToken::End || token == TIslhTokenizer::TToken::Error) break;
    if (token == TIslhTokenizer::TToken::StartTag) {
      attributes += tag.Attributes.size();
      if (tag.Declaration) (void)IslhDeclaresUtf8(tag);
    }
  }
  (void)attributes;
  return 0;
}
