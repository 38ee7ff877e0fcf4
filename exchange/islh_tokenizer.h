// The byte tokenizer of the ISLH reader: start tags with their attributes, end tags, and the
// constructs it passes over (character data, comments, declarations, processing instructions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kuv {

// One start tag: views of the name and of the raw attribute bytes (names
// and values as they stand in the file, undecoded), valid while the buffer
// lives and until the next call of Next.
struct TIslhTag {
  std::string_view Name;
  std::vector<std::pair<std::string_view, std::string_view>> Attributes;
  // A tag that holds children ("<a>"), not an empty one ("<a/>").
  bool Open = false;
  // The XML declaration "<?xml ...?>".
  bool Declaration = false;
  size_t Offset = 0; // of its "<"
};

// Walks a buffer held by the caller from its start to its end without
// recursion: nesting is not tracked, end tags are reported and not matched.
// A construct cut short by the end of the buffer (a tag, a comment, a
// declaration, an attribute value) ends the walk with an error that names
// the byte offset; after it Next answers End.
class TIslhTokenizer {
public:
  enum class TToken { End, StartTag, EndTag, Error };

  explicit TIslhTokenizer(std::string_view data) : FData(data) {}

  TToken Next(TIslhTag& tag);
  size_t Position() const { return FPos; }
  size_t Size() const { return FData.size(); }
  // The text of the last error (Czech, as the protocol shows it), with the
  // line and byte offset where the cut construct begins.
  const std::string& ErrorText() const { return FError; }
  // The line (from 1) of a byte offset.
  int32_t LineAt(size_t offset) const;

private:
  TToken fail(const std::string& what, size_t offset);
  TToken readStartTag(TIslhTag& tag, bool declaration);

  std::string_view FData;
  size_t FPos = 0;
  std::string FError;
};

// Equal names without regard to ASCII case.
bool IslhSameName(std::string_view a, std::string_view b);

// Whether the declaration's attributes name the encoding UTF-8 (any case).
bool IslhDeclaresUtf8(const TIslhTag& declaration);

} // namespace kuv
