// The value encoding of element files: tagged values written through a
// buffer into a sink and read back from bytes in memory.
#include "model/element_store_values.h"

#include "platform/code_pages.h"
#include "platform/extended_real.h"
#include "platform/file_io.h"
#include "platform/utf8.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

namespace kuv {

// --- sinks ---------------------------------------------------------------------------------

namespace {

// Only bytes already appended can be replaced: anything past them would be
// overwritten again by the next append.
void checkOverwrite(uint64_t offset, size_t size, uint64_t appended) {
  // Comparing size with the room left, not offset + size with the total, keeps a huge size from
  // wrapping past the check, and the first test keeps the subtraction from going below zero. With
  // 10 bytes appended, offset 8 takes size 2 and refuses 3.
  if (offset > appended || size > appended - offset)
    throw EBadStream("overwriting past the end of the written bytes");
}

} // namespace

void TStringSink::Overwrite(uint64_t offset, const char* data, size_t size) {
  checkOverwrite(offset, size, Bytes.size());
  Bytes.replace(static_cast<size_t>(offset), size, data, size);
}

TFileSink::TFileSink(const std::string& fileName) {
  // Saves of this file that were killed while they wrote gave it no data,
  // only their temporaries: they go first (on a full disk, the space counts).
  RemoveInterruptedWrites(fileName);
  try {
    FFile = std::make_unique<TReplacingFile>(fileName);
  } catch (const ENelpa& e) {
    throw EBadStream(e.what());
  }
}

// Defined here because destroying the unique_ptr needs the complete TReplacingFile, which the
// header only declares.
TFileSink::~TFileSink() = default;

void TFileSink::Append(const char* data, size_t size) {
  try {
    FFile->Write(data, size);
    // Counted after Write returns, so a failed write does not widen the range that Overwrite
    // accepts.
    FAppended += size;
  } catch (const ENelpa& e) {
    throw EBadStream(e.what());
  }
}

void TFileSink::Overwrite(uint64_t offset, const char* data, size_t size) {
  checkOverwrite(offset, size, FAppended);
  try {
    FFile->WriteAt(offset, data, size);
  } catch (const ENelpa& e) {
    throw EBadStream(e.what());
  }
}

// Bytes still in a TValueWriter's buffer have not reached the file, so the writer must be flushed
// before this call.
void TFileSink::Commit() {
  try {
    FFile->Commit();
  } catch (const ENelpa& e) {
    throw EBadStream(e.what());
  }
}

// --- writing values --------------------------------------------------------------------------

TValueWriter::TValueWriter(TByteSink& sink) : FSink(sink), FBuffer(new char[kBufferSize]) {}

// The counters change only after Append returns. Moving FUsed into FFlushed leaves Position() the
// same, so positions handed out before a flush still hold after it.
void TValueWriter::Flush() {
  if (FUsed == 0) return;
  FSink.Append(FBuffer.get(), FUsed);
  FFlushed += FUsed;
  FUsed = 0;
}

// Values may straddle a flush: with 65530 bytes used, a 10-byte value puts 6 in the buffer,
// flushes, and starts the emptied buffer with the other 4. The flush comes just before more bytes
// are stored, so the buffer may be left exactly full.
void TValueWriter::putBytes(const void* data, size_t size) {
  auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    if (FUsed == kBufferSize) Flush();
    size_t n = std::min(size, kBufferSize - FUsed);
    std::memcpy(FBuffer.get() + FUsed, bytes, n);
    FUsed += n;
    bytes += n;
    size -= n;
  }
}

namespace {

void littleEndian(char* out, uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out[i] = static_cast<char>(value >> (8 * i));
}

} // namespace

uint64_t TValueWriter::WriteIntegerPlaceholder() {
  // The full 4-byte form is used whatever the later value, so patching never has to move the bytes
  // behind it. Written at position 100, the tag takes byte 100 and the answer is 101.
  char bytes[5] = {vaInt32, 0, 0, 0, 0};
  uint64_t at = Position() + 1;
  putBytes(bytes, 5);
  return at;
}

void TValueWriter::Patch(uint64_t position, int32_t value) {
  char bytes[4];
  littleEndian(bytes, static_cast<uint32_t>(value), 4);
  // The first test protects the unsigned subtraction in the second; all four bytes must already be
  // written.
  if (position > Position() || Position() - position < 4)
    throw EBadStream("patching past the end of the written bytes");
  // The four bytes may lie in the sink, in the buffer, or across both when
  // a flush fell inside them.
  size_t inSink =
      position >= FFlushed ? 0 : static_cast<size_t>(std::min<uint64_t>(4, FFlushed - position));
  // With 65536 bytes flushed and position 65534, two bytes are replaced in the sink and the other
  // two land at buffer index 0. The position is passed on as a sink offset, so the sink must have
  // been empty when this writer started.
  if (inSink > 0) FSink.Overwrite(position, bytes, inSink);
  if (inSink < 4)
    std::memcpy(FBuffer.get() + (position + inSink - FFlushed), bytes + inSink, 4 - inSink);
}

void TValueWriter::WriteFloat(double value) {
  // room only makes space and reserves nothing; the bytes count as written once FUsed is advanced
  // below.
  char* out = room(1 + kExtendedSize);
  out[0] = vaExtended;
  DoubleToExtended(value, reinterpret_cast<unsigned char*>(out + 1));
  FUsed += 1 + kExtendedSize;
}

void TValueWriter::WriteString(std::string_view utf8) {
  char head[5];
  // UTF-16 units of well-formed UTF-8: one per lead byte, two for a 4-byte form.
  size_t units = 0;
  bool ascii = true;
  for (char ch : utf8) {
    auto b = static_cast<unsigned char>(ch);
    ascii = ascii && b < 0x80;
    // Continuation bytes (10xxxxxx) add nothing. A 2-byte C3 A9 counts one unit, and a 4-byte form
    // starting with F0 counts one here and one more on the next line.
    units += (b & 0xC0) != 0x80;
    units += b >= 0xF0;
  }
  // ASCII bytes read the same in the ANSI code page, so tags 6 and 12 need no conversion. The
  // empty string goes past this branch and, as 0 < 0 fails below, is stored as tag 18 with count
  // 0.
  if (!utf8.empty() && ascii) {
    // 14 characters with tag and length make 16 bytes, the most that room may be asked for.
    if (utf8.size() <= 14) { // small and common: straight into the buffer
      char* out = room(16);
      out[0] = vaString;
      out[1] = static_cast<char>(utf8.size());
      for (size_t i = 0; i < utf8.size(); ++i) out[2 + i] = utf8[i];
      FUsed += 2 + utf8.size();
      return;
    }
    if (utf8.size() <= 255) {
      head[0] = vaString;
      head[1] = static_cast<char>(utf8.size());
      putBytes(head, 2);
    } else {
      head[0] = vaLString;
      littleEndian(head + 1, utf8.size(), 4);
      putBytes(head, 5);
    }
    putBytes(utf8.data(), utf8.size());
    return;
  }
  // UTF-8 is taken only when it is strictly shorter than UTF-16. One ASCII letter and one 2-byte
  // letter make 3 bytes against 4, so tag 20; a 2-byte letter alone ties at 2 and goes to tag 18.
  if (utf8.size() < 2 * units) {
    head[0] = vaUTF8String;
    littleEndian(head + 1, utf8.size(), 4);
    putBytes(head, 5);
    putBytes(utf8.data(), utf8.size());
    return;
  }
  std::u16string wide = Utf8ToUtf16(utf8);
  // The count comes from the converted text, not from units, which is exact only for well-formed
  // input; the header thus matches the data that follows.
  head[0] = vaWString;
  littleEndian(head + 1, wide.size(), 4);
  putBytes(head, 5);
  for (char16_t u : wide) {
    char b[2];
    littleEndian(b, u, 2);
    putBytes(b, 2);
  }
}

// Units from 0x80 up are stored as UTF-16 without passing through UTF-8, so a lone surrogate half
// survives and ReadChar gives it back unchanged.
void TValueWriter::WriteChar(uint32_t unit) {
  unit &= 0xFFFF;
  if (unit < 0x80) {
    char bytes[3] = {vaString, 1, static_cast<char>(unit)};
    putBytes(bytes, 3);
    return;
  }
  char bytes[7] = {vaWString, 1, 0, 0, 0};
  littleEndian(bytes + 5, unit, 2);
  putBytes(bytes, 7);
}

// --- reading values --------------------------------------------------------------------------

TValueReader::TValueReader(std::string_view bytes, std::string fileName)
    : FData(bytes), FSize(bytes.size()), FFileName(std::move(fileName)) {}

// The window starts empty, so the first read goes through fill, which loads the first block.
TValueReader::TValueReader(TReadingFile& file, std::string fileName)
    : FSize(static_cast<size_t>(file.Size())), FFile(&file), FFileName(std::move(fileName)) {}

bool TValueReader::fill(size_t count) {
  if (FData.size() - FPos >= count) return true;
  // Refusing before any allocation means a corrupt length of billions costs no memory. A reader
  // over memory has no file and stops here too.
  if (!FFile || count > FSize - Position()) return false;
  // Blocks of 256 KiB: large enough that reading costs little beside the
  // copy, small enough to stay in the core's cache while the values are read.
  constexpr size_t kBlock = size_t{1} << 18;
  size_t kept = FData.size() - FPos;
  if (count > FCapacity || !FBuffer) {
    size_t capacity = std::max({count, kBlock, FCapacity});
    std::unique_ptr<char[]> grown(new char[capacity]);
    // The unread bytes are copied before FBuffer is replaced, because FData may still point into
    // the old buffer.
    if (kept > 0) std::memcpy(grown.get(), FData.data() + FPos, kept);
    FBuffer = std::move(grown);
    FCapacity = capacity;
  } else {
    // Source and target lie in the same buffer and may overlap, hence memmove.
    if (kept > 0) std::memmove(FBuffer.get(), FData.data() + FPos, kept);
  }
  // The window now starts at the read position. Position() stays the same, and FBase must be
  // updated before the size of the next read is worked out from it.
  FBase += FPos;
  FPos = 0;
  size_t have = kept;
  size_t want = std::min(FCapacity, FSize - FBase);
  try {
    while (have < want) {
      size_t n = FFile->Read(FBuffer.get() + have, want - have);
      if (n == 0) {
        FSize = FBase + have; // the file became shorter: it ends here
        break;
      }
      have += n;
    }
  } catch (const ENelpa& e) {
    // The unread bytes have moved and the old buffer may be gone, so the window is set to the kept
    // bytes before the error leaves.
    FData = std::string_view(FBuffer.get(), kept);
    throw EBadStream(e.what());
  }
  FData = std::string_view(FBuffer.get(), have);
  return have >= count;
}

void TValueReader::FailAt(size_t position, const std::string& what) const {
  throw EBadStream(FFileName + ", byte " + std::to_string(position) + ": " + what);
}

std::string_view TValueReader::ReadRaw(size_t count, const char* what) {
  if (!fill(count)) {
    // What is left cannot be read any more: later reads meet the end too.
    size_t at = Position();
    FBase = FSize;
    FPos = 0;
    FData = {};
    FailAt(at, std::string("the file ends inside ") + what + " (" + std::to_string(count) +
                   " bytes needed, " + std::to_string(FSize - at) + " left)");
  }
  // The view points into the window, which the next fill may move or replace; callers convert or
  // copy it first.
  std::string_view bytes = FData.substr(FPos, count);
  FPos += count;
  return bytes;
}

// The tag is consumed before the caller judges it, so callers note Position() beforehand to report
// the offset of the tag itself.
uint8_t TValueReader::readTag(const char* what) {
  if (!fill(1)) Fail(std::string("the file ends where ") + what + " was expected");
  return static_cast<uint8_t>(FData[FPos++]);
}

template <class T> T TValueReader::readLittle(const char* what) {
  std::string_view bytes = ReadRaw(sizeof(T), what);
  uint64_t value = 0;
  for (size_t i = 0; i < sizeof(T); ++i)
    value |= uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  // The bytes are gathered unsigned and the cast to T brings the sign back: FF read as int8_t
  // gives -1.
  return static_cast<T>(value);
}

uint8_t TValueReader::PeekTag() {
  if (!fill(1)) Fail("the file ends inside a list");
  return static_cast<uint8_t>(FData[FPos]);
}

void TValueReader::readListBeginSlow() {
  size_t at = Position();
  uint8_t tag = readTag("a list start");
  if (tag != vaList)
    FailAt(at, "a list start (tag 1) expected, tag " + std::to_string(tag) + " found");
}

void TValueReader::readListEndSlow() {
  size_t at = Position();
  uint8_t tag = readTag("a list end");
  if (tag != vaNull)
    FailAt(at, "a list end (tag 0) expected, tag " + std::to_string(tag) + " found");
}

// ReadInteger comes here for other tags and when fewer than 5 bytes are left in the window, as
// with a 2-byte tag 2 value at the very end.
int32_t TValueReader::readIntegerSlow() {
  size_t at = Position();
  switch (uint8_t tag = readTag("an integer")) {
  case vaInt8:
    return readLittle<int8_t>("an integer");
  case vaInt16:
    return readLittle<int16_t>("an integer");
  case vaInt32:
    return readLittle<int32_t>("an integer");
  default:
    FailAt(at, "an integer (tag 2, 3 or 4) expected, tag " + std::to_string(tag) + " found");
  }
}

double TValueReader::readFloatSlow() {
  size_t at = Position();
  switch (uint8_t tag = readTag("a float")) {
  case vaExtended: {
    std::string_view bytes = ReadRaw(kExtendedSize, "a float");
    return ExtendedToDouble(reinterpret_cast<const unsigned char*>(bytes.data()));
  }
  case vaDouble:
    return std::bit_cast<double>(readLittle<uint64_t>("a float"));
  case vaInt64:
    // Beyond 2^53 not every integer has a double: 2^53 + 1 becomes 2^53.
    return static_cast<double>(readLittle<int64_t>("an integer"));
  case vaInt8:
  case vaInt16:
  case vaInt32:
    --FPos; // the tag was the last byte read: it is still in the window
    return readIntegerSlow();
  default:
    FailAt(at,
           "a float (tag 5, 21, 19, 2, 3 or 4) expected, tag " + std::to_string(tag) + " found");
  }
}

namespace {

std::string ansiToUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);
  return CodePageToUtf8(bytes, TCodePage::cpWindows);
}

// UTF-8 from a file: kept as it is when well formed, each malformed byte U+FFFD.
std::string cleanUtf8(std::string_view bytes) {
  bool wellFormed = true;
  for (size_t i = 0; i < bytes.size() && wellFormed;) {
    size_t at = i;
    // U+FFFD stands for a malformed byte unless the file spelled it out.
    if (Utf8Next(bytes, i) == kReplacementCharacter && bytes.substr(at, 3) != "\xEF\xBF\xBD")
      wellFormed = false;
  }
  if (wellFormed) return std::string(bytes);
  std::string text;
  // Only a first guess: a malformed byte grows to the three bytes of U+FFFD.
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) Utf8Append(text, Utf8Next(bytes, i));
  return text;
}

} // namespace

std::string TValueReader::readStringSlow() {
  size_t at = Position();
  switch (uint8_t tag = readTag("a string")) {
  case vaString: {
    uint8_t length = readLittle<uint8_t>("a string length");
    return ansiToUtf8(ReadRaw(length, "a string"));
  }
  case vaLString:
    // The inner call finishes first, so ReadRaw starts just behind the length.
    return ansiToUtf8(ReadRaw(readLittle<uint32_t>("a string length"), "a string"));
  case vaUTF8String:
    return cleanUtf8(ReadRaw(readLittle<uint32_t>("a string length"), "a string"));
  case vaWString: {
    uint32_t count = readLittle<uint32_t>("a string length");
    std::string_view bytes =
        ReadRaw(uint64_t{count} * 2 > SIZE_MAX ? SIZE_MAX : count * size_t{2}, "a UTF-16 string");
    // Allocated after ReadRaw has found all the bytes, so a false count fails before it can claim
    // memory. Where size_t has 32 bits the doubled count could wrap, so SIZE_MAX is asked for
    // instead and refused.
    std::u16string units(count, u'\0');
    for (uint32_t i = 0; i < count; ++i)
      units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return Utf16ToUtf8(units);
  }
  default:
    FailAt(at, "a string (tag 6, 12, 18 or 20) expected, tag " + std::to_string(tag) + " found");
  }
}

uint32_t TValueReader::ReadChar() {
  size_t at = Position();
  std::u16string units;
  uint8_t tag = PeekTag();
  if (tag == vaWString) {
    ++FPos;
    uint32_t count = readLittle<uint32_t>("a string length");
    if (count > 2)
      FailAt(at,
             "a character expected, a string of " + std::to_string(count) + " UTF-16 units found");
    std::string_view bytes = ReadRaw(count * size_t{2}, "a UTF-16 string");
    for (uint32_t i = 0; i < count; ++i)
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                            static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  } else {
    // PeekTag left the tag unread, so ReadString takes the whole value.
    units = Utf8ToUtf16(ReadString());
  }
  // Two units pass only as a high surrogate followed by a low one: D83D DE00 answers D83D, while
  // "ab" raises.
  bool pair = units.size() == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF && units[1] >= 0xDC00 &&
              units[1] <= 0xDFFF;
  if (units.size() > 1 && !pair)
    FailAt(at, "a character expected, a string of " + std::to_string(units.size()) +
                   " characters found");
  return units.empty() ? 0 : units[0];
}

} // namespace kuv
