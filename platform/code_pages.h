// 8-bit code pages, text-file encodings (BOM) and the splitting of text into lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// The 8-bit code pages of texts and files: DOS code page 437 (cpIBM), code
// page 852 (cpLatin2), the Kamenický page, Windows-1250 (cpWindows, the
// system's "ANSI" page) and ISO 8859-2. A stored text names its page by one
// of the first four, in this order, in one byte; ISO 8859-2 comes only with
// texts from outside. The lower half of each page is ASCII; a byte of the
// upper half that has no character in its page stands for U+0080..U+00FF of
// the same value, so bytes survive a round trip through UTF-8 unchanged.
enum class TCodePage : uint8_t { cpIBM, cpLatin2, cpKamenickych, cpWindows, cpISO8859_2 };

// The names of the pages a text stores, in ordinal order.
const std::vector<std::string>& CodePageNames();

// The code point that byte b stands for in page cp.
char32_t CodePageCharacter(unsigned char b, TCodePage cp);

// Bytes of page cp to UTF-8.
std::string CodePageToUtf8(std::string_view bytes, TCodePage cp);

// UTF-8 to bytes of page cp; a character the page lacks (and each malformed
// UTF-8 byte) becomes replacement.
std::string Utf8ToCodePage(std::string_view utf8, TCodePage cp, char replacement = '?');

// The encodings a text file may have: a byte-order mark names the Unicode
// ones, a file without one is ANSI (Windows-1250).
enum class TTextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

// The encoding that the file's first bytes announce; *bomLength (when given)
// receives the length of the mark (0 for Ansi).
TTextEncoding DetectBom(std::string_view bytes, size_t* bomLength = nullptr);

// A text file's bytes to UTF-8: by its BOM (which is dropped), else as
// Windows-1250. A UTF-16 file with an odd last byte ends in U+FFFD.
std::string DecodeTextFileBytes(std::string_view bytes);

// UTF-8 text to the bytes of a file in the given encoding, with the BOM of
// the Unicode encodings and none for Ansi (Windows-1250).
std::string EncodeTextFileBytes(std::string_view utf8, TTextEncoding encoding);

// UTF-8 text to Windows-1250 bytes without a BOM.
std::string EncodeAnsiText(std::string_view utf8);

// The 38 accented Czech and Slovak letters in five 8-bit encodings: the
// columns of the letter table. Row i of every column is the same letter;
// the ASCII column holds the letter without its accent. The letter Ö has
// 0x99 in both DOS columns.
enum class TCzechLetterColumn { Win1250, Iso88592, Kamenicky, CP852, Ascii };

// Whether byte b is a letter's byte in the column.
bool IsCzechLetterByte(unsigned char b, TCzechLetterColumn column);

// Each byte found in the source column becomes the byte of the same letter
// (its first row) in the target column; every other byte is kept.
std::string ConvertCzechLetters(std::string_view bytes, TCzechLetterColumn from,
                                TCzechLetterColumn to);

// Splits text into lines at CR LF, LF or CR. A final line break does not
// add an empty line; an empty text has no lines.
std::vector<std::string> SplitTextLines(std::string_view text);

} // namespace kuv
