// The value encoding of element files: tagged values written through a
// buffer into a sink and read back from bytes in memory.
#pragma once

#include "platform/exceptions.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace kuv {

class TReadingFile;
class TReplacingFile;

// A file name that names no file ("Chybné jméno souboru : ...").
class EBadStreamName : public ENelpa {
public:
  using ENelpa::ENelpa;
};

// A file that cannot be read or written as an element store. Reader
// failures name the file, what was expected and the byte offset.
class EBadStream : public ENelpa {
public:
  using ENelpa::ENelpa;
};

// The tags of the value encoding.
enum TValueTag : uint8_t {
  vaNull = 0,        // end of a list
  vaList = 1,        // start of a list
  vaInt8 = 2,        // 1 byte, signed
  vaInt16 = 3,       // 2 bytes, signed
  vaInt32 = 4,       // 4 bytes, signed
  vaExtended = 5,    // 10 bytes, 80-bit extended real
  vaString = 6,      // 1-byte length, ANSI bytes
  vaLString = 12,    // 4-byte length, ANSI bytes
  vaWString = 18,    // 4-byte count of UTF-16 code units, UTF-16LE
  vaInt64 = 19,      // 8 bytes, signed (read only)
  vaUTF8String = 20, // 4-byte length, UTF-8 bytes
  vaDouble = 21,     // 8-byte IEEE double (read only)
};

// Where written bytes go.
class TByteSink {
public:
  virtual ~TByteSink() = default;
  virtual void Append(const char* data, size_t size) = 0;
  // Replaces bytes appended earlier, from offset on; bytes not appended yet
  // raise EBadStream.
  virtual void Overwrite(uint64_t offset, const char* data, size_t size) = 0;
};

// Bytes collected in memory.
class TStringSink : public TByteSink {
public:
  void Append(const char* data, size_t size) override { Bytes.append(data, size); }
  void Overwrite(uint64_t offset, const char* data, size_t size) override;
  std::string Bytes;
};

// Bytes written into a file that replaces its target only when complete
// (see TReplacingFile); what earlier writes of the target that were killed
// left beside it is removed first (RemoveInterruptedWrites). Failures raise
// EBadStream.
class TFileSink : public TByteSink {
public:
  explicit TFileSink(const std::string& fileName);
  ~TFileSink() override;
  void Append(const char* data, size_t size) override;
  void Overwrite(uint64_t offset, const char* data, size_t size) override;
  void Commit();

private:
  std::unique_ptr<TReplacingFile> FFile;
  uint64_t FAppended = 0;
};

// Writes values of the encoding through a 64 KiB buffer into a sink.
// Flush hands the buffer on; the owner calls it when the writing is done.
class TValueWriter {
public:
  explicit TValueWriter(TByteSink& sink);
  void WriteRaw(std::string_view bytes) { putBytes(bytes.data(), bytes.size()); }
  void WriteListBegin() { put(vaList); }
  void WriteListEnd() { put(vaNull); }
  // The shortest of tags 2, 3 and 4 that holds the value.
  void WriteInteger(int32_t value) {
    char* out = room(5);
    if (value >= -128 && value <= 127) {
      out[0] = vaInt8;
      out[1] = static_cast<char>(value);
      FUsed += 2;
    } else if (value >= -32768 && value <= 32767) {
      out[0] = vaInt16;
      putLittle(out + 1, static_cast<uint16_t>(value), 2);
      FUsed += 3;
    } else {
      out[0] = vaInt32;
      putLittle(out + 1, static_cast<uint32_t>(value), 4);
      FUsed += 5;
    }
  }
  // Tag 5: the double widened exactly.
  void WriteFloat(double value);
  // Tag 6, 12, 20 or 18 by the length of the UTF-8 text against its UTF-16 length.
  void WriteString(std::string_view utf8);
  // A one-character string of the UTF-16 code unit.
  void WriteChar(uint32_t unit);
  // A 4-byte integer (tag 4) whose value Patch gives later; answers the
  // position of its four value bytes.
  uint64_t WriteIntegerPlaceholder();
  // Writes the value into the four bytes at position, wherever they are by
  // now (sink, buffer or both); past the written bytes it raises EBadStream.
  void Patch(uint64_t position, int32_t value);
  uint64_t Position() const { return FFlushed + FUsed; }
  void Flush();

private:
  static constexpr size_t kBufferSize = 64 * 1024;
  void put(uint8_t byte) {
    if (FUsed == kBufferSize) Flush();
    FBuffer[FUsed++] = static_cast<char>(byte);
  }
  // Room for n (at most 16) bytes at the end of the buffer.
  char* room(size_t n) {
    if (kBufferSize - FUsed < n) Flush();
    return FBuffer.get() + FUsed;
  }
  void putBytes(const void* data, size_t size);
  static void putLittle(char* out, uint64_t value, int size) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, &value, static_cast<size_t>(size));
    } else {
      for (int i = 0; i < size; ++i) out[i] = static_cast<char>(value >> (8 * i));
    }
  }
  TByteSink& FSink;
  std::unique_ptr<char[]> FBuffer;
  size_t FUsed = 0;
  uint64_t FFlushed = 0;
};

// Reads values of the encoding from bytes in memory, or from a file through
// a window of large blocks. Every failure raises EBadStream: file name, what
// was expected and the byte offset. A length is checked against what
// remains before anything is allocated.
class TValueReader {
public:
  TValueReader(std::string_view bytes, std::string fileName);
  // Reads the open file from its current position (its start) to its size;
  // the file stays the caller's and must outlive the reader.
  TValueReader(TReadingFile& file, std::string fileName);
  TValueReader(const TValueReader&) = delete;
  TValueReader& operator=(const TValueReader&) = delete;
  size_t Position() const { return FBase + FPos; }
  size_t Size() const { return FSize; }
  bool AtEnd() const { return Position() >= FSize; }
  const std::string& FileName() const { return FFileName; }
  // The bytes stay valid until the next read.
  std::string_view ReadRaw(size_t count, const char* what);
  uint8_t PeekTag();
  // True when the next value is the end of a list (tag 0).
  bool NextIsListEnd() { return FPos < FData.size() ? FData[FPos] == vaNull : PeekTag() == vaNull; }
  void ReadListBegin() {
    if (FPos < FData.size() && FData[FPos] == vaList)
      ++FPos;
    else
      readListBeginSlow();
  }
  void ReadListEnd() {
    if (FPos < FData.size() && FData[FPos] == vaNull)
      ++FPos;
    else
      readListEndSlow();
  }
  // Tags 2, 3 and 4.
  int32_t ReadInteger() {
    int32_t value;
    if (FData.size() - FPos >= 5)
      if (const size_t size = IntegerAt(FData.data() + FPos, value)) {
        FPos += size;
        return value;
      }
    return readIntegerSlow();
  }
  // Tag 5 (rounded to the nearest double), 21, 19 and the integer tags.
  double ReadFloat() {
    if (FData.size() - FPos >= 11 && FData[FPos] == vaExtended) {
      double value;
      if (ExtendedNormal(FData.data() + FPos + 1, value)) {
        FPos += 11;
        return value;
      }
    }
    return readFloatSlow();
  }
  // Tags 6 and 12 (Windows-1250), 20 (UTF-8, malformed bytes become
  // U+FFFD) and 18 (UTF-16LE); the text as UTF-8.
  std::string ReadString() {
    // The common case: a short ASCII string of tag 6.
    if (FData.size() - FPos >= 2 && FData[FPos] == vaString) {
      auto length = static_cast<unsigned char>(FData[FPos + 1]);
      if (FData.size() - FPos - 2 >= length) {
        const char* p = FData.data() + FPos + 2;
        bool ascii = true;
        for (size_t i = 0; i < length; ++i) ascii &= static_cast<unsigned char>(p[i]) < 0x80;
        if (ascii) {
          FPos += 2 + length;
          return std::string(p, length);
        }
      }
    }
    return readStringSlow();
  }
  // A string of at most one UTF-16 code unit; its unit, 0 for the empty string.
  uint32_t ReadChar();
  // What is left of the window: bytes readable without touching the file
  // (possibly none). Skip moves past count bytes of it.
  std::string_view Window() const { return FData.substr(FPos); }
  void Skip(size_t count) { FPos += count; }
  [[noreturn]] void Fail(const std::string& what) const { FailAt(Position(), what); }
  [[noreturn]] void FailAt(size_t position, const std::string& what) const;

  // The extended value at p (10 bytes) as a double, when it is a zero or a
  // normal number whose nearest double is normal too (nearly every stored
  // coordinate); false for the others, which the general conversion takes.
  static bool ExtendedNormal(const char* p, double& value) {
    const uint64_t significand = Little(p, 8);
    const unsigned word = static_cast<unsigned>(Little(p + 8, 2));
    const unsigned exponent = word & 0x7FFFu; // biased by 16383
    // The integer bit set and an exponent that a double keeps even when
    // rounding up carries into it (16383 - 1022 to 16383 + 1022).
    if ((significand >> 63) && exponent - 15361u <= 2044u) {
      const uint64_t sign = uint64_t{word & 0x8000u} << 48;
      const uint64_t biased = static_cast<uint64_t>(exponent - 15361u) << 52;
      const uint64_t mantissa = significand >> 11;
      const uint64_t rest = significand & 0x7FF;
      // Nearly every value was a double when it was written: nothing to round.
      if (rest == 0) {
        value = std::bit_cast<double>(sign + biased + mantissa);
        return true;
      }
      // Rounded to the nearest, ties to even; a carry out of the 53 bits
      // raises the exponent by one, as adding the mantissa (integer bit
      // included) to the biased exponent does.
      const uint64_t rounded = mantissa + ((rest > 0x400) | ((rest == 0x400) & mantissa));
      value = std::bit_cast<double>(sign + biased + rounded);
      return true;
    }
    if (significand == 0 && exponent == 0) {
      value = std::bit_cast<double>(uint64_t{word & 0x8000u} << 48);
      return true;
    }
    return false;
  }

  // The integer (tags 2, 3 and 4) at p, which has 5 bytes readable, and its
  // bytes with the tag; 0 for other tags.
  static size_t IntegerAt(const char* p, int32_t& value) {
    if (p[0] == vaInt8) { // the most common tag, ahead of the others
      value = static_cast<int8_t>(p[1]);
      return 2;
    }
    switch (p[0]) {
    case vaInt16:
      value = static_cast<int16_t>(Little(p + 1, 2));
      return 3;
    case vaInt32:
      value = static_cast<int32_t>(Little(p + 1, 4));
      return 5;
    default:
      return 0;
    }
  }
  // The bytes of an integer (tags 2, 3 and 4) with its tag; 0 for other tags.
  static size_t IntegerSize(char tag) {
    switch (tag) {
    case vaInt8:
      return 2;
    case vaInt16:
      return 3;
    case vaInt32:
      return 5;
    default:
      return 0;
    }
  }
  // The little-endian number of size (at most 8) bytes at p.
  static uint64_t Little(const char* p, int size) {
    uint64_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&value, p, static_cast<size_t>(size));
    } else {
      for (int i = 0; i < size; ++i) value |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
    }
    return value;
  }

private:
  // Makes count bytes from the position on readable in the window when the
  // stream holds them; false when it does not (nothing is allocated then).
  bool fill(size_t count);
  void readListBeginSlow();
  void readListEndSlow();
  int32_t readIntegerSlow();
  double readFloatSlow();
  std::string readStringSlow();
  uint8_t readTag(const char* what);
  template <class T> T readLittle(const char* what);
  std::string_view FData; // the window: bytes FBase... of the stream
  size_t FPos = 0;        // in the window
  size_t FBase = 0;
  size_t FSize = 0; // of the stream
  TReadingFile* FFile = nullptr;
  std::unique_ptr<char[]> FBuffer;
  size_t FCapacity = 0;
  std::string FFileName;
};

} // namespace kuv
