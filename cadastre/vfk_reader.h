// The cadastre exchange file (VFK): its lines, blocks and values, decoded to UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// What went wrong in an exchange file, and where (1-based line; 0 for the
// file as a whole).
struct TVfkProblem {
  std::string FileName;
  int64_t Line = 0;
  std::string Message;
  // "<file>:<line>: <message>" (or "<file>: <message>").
  std::string Text() const;
};

// One line of the file as the builders see it: the physical lines joined
// where one ended in the continuation mark (byte 0xA4), decoded from the
// file's code page to UTF-8 and split into fields. Values keep their
// quotes ("raw"); VfkUnquote strips them.
struct TVfkLine {
  int64_t Number = 0;              // the first physical line
  char Kind = 0;                   // 'H' header, 'B' block definition, 'D' data; 0 otherwise
  std::string Tag;                 // the tag without "&" and kind: "PAR" of "&DPAR"
  std::string FullTag;             // the tag as written: "&DPAR"
  std::vector<std::string> Fields; // the fields after the tag
};

// The 8-bit code page named by a "&HCODEPAGE" line.
enum class TVfkCodePage { Iso88592, Windows1250 };

// Reads an exchange file line by line. A value is split at ";" only outside
// double quotes; "" inside a quoted value stands for one quote. Texts are
// decoded by the page that "&HCODEPAGE" names (ISO 8859-2 until then and
// when it names none). Problems are collected, never thrown: a reader of a
// broken file reads what it can.
class TVfkReader {
public:
  explicit TVfkReader(std::string fileName);

  using TLineHandler = std::function<void(const TVfkLine&)>;

  // Reads the file from the disk. False (and a problem) when it cannot be
  // read.
  bool ReadFile(const TLineHandler& onLine);
  // Reads the bytes as the file's content.
  void Read(std::string_view bytes, const TLineHandler& onLine);
  // Reads text that is UTF-8 already: no code page applies.
  void ReadUtf8(std::string_view text, const TLineHandler& onLine);

  const std::string& FileName() const { return FFileName; }
  TVfkCodePage CodePage() const { return FCodePage; }
  const std::vector<TVfkProblem>& Problems() const { return FProblems; }
  // Adds a problem at a line (kept up to a limit; past it one closing note
  // says how many more there were).
  void AddProblem(int64_t line, std::string message);
  // How many lines began with "&" and a kind letter.
  int64_t TaggedLines() const { return FTaggedLines; }

private:
  void HandleLine(std::string_view raw, int64_t number, const TLineHandler& onLine);
  void FinishProblems();

  std::string FFileName;
  TVfkCodePage FCodePage = TVfkCodePage::Iso88592;
  bool FUtf8 = false;
  std::vector<TVfkProblem> FProblems;
  int64_t FSuppressed = 0;
  int64_t FTaggedLines = 0;
  TVfkLine FLine; // reused between lines
  std::string FDecoded;
};

// The columns of one block, from its definition line: each field's text
// before the first blank (the type after it is dropped).
class TVfkBlock {
public:
  // Replaces the columns by those of the definition line.
  void Define(const TVfkLine& line);
  bool Defined() const { return FDefined; }
  size_t ColumnCount() const { return FColumns.size(); }
  const std::vector<std::string>& Columns() const { return FColumns; }
  // The index of the column of that name (ASCII case ignored); -1 when the
  // block has none.
  int Column(std::string_view name) const;
  // A data line's value of a column: empty for a column the block lacks or
  // the line does not reach.
  static std::string_view Value(const TVfkLine& line, int column);

private:
  std::vector<std::string> FColumns;
  bool FDefined = false;
};

// A value without its surrounding quotes (when it both begins and ends with
// one). The doubled quotes inside were made single when the line was read.
std::string_view VfkUnquote(std::string_view value);
// The value's leading integer (optional sign, digits); 0 when it does not
// begin with one, as a quoted value does not. Clamped to 64 bits.
int64_t VfkInteger(std::string_view value);
// A decimal number with "." or ","; 0 when the value is not one.
double VfkFloat(std::string_view value);

} // namespace kuv
