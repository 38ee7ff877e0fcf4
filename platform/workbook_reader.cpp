// The .xlsx reader of workbooks: the zip container through minizip, each XML part through expat.
#include "platform/workbook.h"

#include <expat.h>
#include <minizip/unzip.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

namespace kuv {
namespace {

// --- The zip container, read from memory -------------------------------------------------------

struct TMemoryStream {
  // The stream borrows the bytes, so the string must outlive every zip call made through it.
  const std::string* Bytes = nullptr;
  // Stays between 0 and the size of the bytes: memorySeek refuses to go further and memoryRead
  // moves by no more than what is left. The subtraction in memoryRead relies on this.
  uint64_t Position = 0;
};

// No file is opened here: the stream handed back to minizip is the opaque pointer itself, which
// TZipReader sets to its own TMemoryStream. A mode other than plain reading is refused.
voidpf ZCALLBACK memoryOpen(voidpf opaque, const void*, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  return opaque;
}

// Gives fewer bytes than asked for near the end and 0 at the end. With 100 bytes, position 90 and
// a size of 16, it copies 10 and leaves the position at 100.
uLong ZCALLBACK memoryRead(voidpf, voidpf stream, void* buffer, uLong size) {
  auto* s = static_cast<TMemoryStream*>(stream);
  const uint64_t left = s->Bytes->size() - s->Position;
  const uint64_t n = size < left ? size : left;
  std::memcpy(buffer, s->Bytes->data() + s->Position, n);
  s->Position += n;
  return static_cast<uLong>(n);
}

// Reports that nothing was written, since the container is only read.
uLong ZCALLBACK memoryWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK memoryTell(voidpf, voidpf stream) {
  return static_cast<TMemoryStream*>(stream)->Position;
}

// Returns 0 when the position was set and -1 when the target lies past the end or the origin is
// unknown; in the latter cases the position stays as it was.
long ZCALLBACK memorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  auto* s = static_cast<TMemoryStream*>(stream);
  uint64_t base = 0;
  switch (origin) {
  case ZLIB_FILEFUNC_SEEK_SET:
    base = 0;
    break;
  case ZLIB_FILEFUNC_SEEK_CUR:
    base = s->Position;
    break;
  case ZLIB_FILEFUNC_SEEK_END:
    base = s->Bytes->size();
    break;
  default:
    return -1;
  }
  // Compares by subtraction so that base + offset cannot overflow before it is checked. With 100
  // bytes and a base of 60, an offset of 40 is accepted and gives position 100, the end itself; 41
  // is refused, as 60 is more than 59.
  if (offset > s->Bytes->size() || base > s->Bytes->size() - offset) return -1;
  s->Position = base + offset;
  return 0;
}

int ZCALLBACK memoryClose(voidpf, voidpf) { return 0; }
int ZCALLBACK memoryError(voidpf, voidpf) { return 0; }

// Unpacks single parts of the container by name and keeps count of the bytes unpacked over its
// whole life. The caller asks isOpen first, as read needs an open zip handle.
class TZipReader {
public:
  // Only a pointer to the bytes is kept, so they must live as long as this reader. The limits are
  // copied.
  TZipReader(const std::string& bytes, const TWorkbookReadLimits& limits) : FLimits(limits) {
    FStream.Bytes = &bytes;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = memoryOpen;
    functions.zread_file = memoryRead;
    functions.zwrite_file = memoryWrite;
    functions.ztell64_file = memoryTell;
    functions.zseek64_file = memorySeek;
    functions.zclose_file = memoryClose;
    functions.zerror_file = memoryError;
    // minizip passes this pointer back to memoryOpen, and from there to the other callbacks, so
    // FStream has to stay at this address for as long as the zip is open.
    functions.opaque = &FStream;
    // The name is a mere label, as memoryOpen ignores it. The handle is null when minizip finds no
    // zip directory in the bytes, which isOpen then reports.
    FZip = unzOpen2_64("workbook", &functions);
  }
  ~TZipReader() {
    if (FZip) unzClose(FZip);
  }
  // A copy would close the same handle twice, and its callbacks would still point at the first
  // object's stream.
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  bool isOpen() const { return FZip != nullptr; }

  // The unpacked part; false when there is none of that name (`error`
  // empty) or it cannot be read (`error` says why).
  bool read(const std::string& name, std::string& out, std::string& error) {
    error.clear();
    // The 1 asks for a case-sensitive match. Returning with the error still empty is how parsePart
    // tells a missing part, which may be acceptable, from a damaged one.
    if (unzLocateFile(FZip, name.c_str(), 1) != UNZ_OK) return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(FZip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
      error = "the zip entry is damaged";
      return false;
    }
    // Turns away a part by its declared size before anything is unpacked. The declaration may be
    // untrue, so the loop below counts the real bytes as well.
    if (info.uncompressed_size > FLimits.MaxPartBytes) {
      error = "the part unpacks to more than " + std::to_string(FLimits.MaxPartBytes) + " bytes";
      return false;
    }
    if (unzOpenCurrentFile(FZip) != UNZ_OK) {
      error = "the zip entry cannot be unpacked";
      return false;
    }
    out.clear();
    char buffer[16384];
    for (;;) {
      const int n = unzReadCurrentFile(FZip, buffer, sizeof buffer);
      if (n < 0) {
        unzCloseCurrentFile(FZip);
        error = "the zip entry's data are damaged";
        return false;
      }
      if (n == 0) break;
      FTotal += static_cast<uint64_t>(n);
      // Checked before appending, so `out` never grows past MaxPartBytes. The second condition
      // covers all parts together: with the default limits, four parts of 64 MiB just fit and one
      // more byte fails.
      if (out.size() + static_cast<size_t>(n) > FLimits.MaxPartBytes ||
          FTotal > FLimits.MaxTotalBytes) {
        unzCloseCurrentFile(FZip);
        error = "the parts unpack to more than the reader's limit";
        return false;
      }
      out.append(buffer, static_cast<size_t>(n));
    }
    // minizip compares the checksum when the entry is closed after being read to its end, so the
    // data count as good only once this call has succeeded.
    if (unzCloseCurrentFile(FZip) != UNZ_OK) {
      error = "the zip entry's checksum does not match";
      return false;
    }
    return true;
  }

private:
  TWorkbookReadLimits FLimits;
  TMemoryStream FStream;
  unzFile FZip = nullptr;
  // Never reset between parts; a part that is read twice counts twice.
  uint64_t FTotal = 0;
};

// --- XML parts ---------------------------------------------------------------------------------

// The local name of an element or attribute ("x:c" gives "c").
std::string_view localName(const char* name) {
  // The parser is created without namespace handling, so names arrive with their prefix as
  // written. Dropping it makes "x:row" and "row" the same, whatever prefix a program chose.
  std::string_view n(name);
  const size_t colon = n.rfind(':');
  return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// An attribute by its local name; nullptr when missing.
const char* attribute(const char** attrs, std::string_view name) {
  // expat passes names and values in turn, ending with a null pointer, hence the steps of two. The
  // first attribute with a matching local name wins.
  for (size_t i = 0; attrs[i]; i += 2)
    if (localName(attrs[i]) == name) return attrs[i + 1];
  return nullptr;
}

// What a part's reader wants to hear about; a function left empty is skipped. The names and texts
// passed in belong to the parser and last only for the call, so handlers copy what they keep.
struct TXmlHandlers {
  std::function<void(std::string_view name, const char** attrs)> Start;
  std::function<void(std::string_view name)> End;
  std::function<void(const char* text, int length)> Text;
};

// The state of one parse, handed to the expat callbacks as their user data. It lives on the stack
// of parseXml.
struct TXmlRun {
  XML_Parser Parser = nullptr;
  TXmlHandlers* Handlers = nullptr;
  uint32_t Depth = 0;
  uint32_t MaxDepth = 0;
  std::string Refused; // why the handlers stopped the parser
};

void stopWith(TXmlRun* run, const std::string& why) {
  // Keeps the first reason, as expat may still deliver some callbacks after it has been told to
  // stop.
  if (run->Refused.empty()) run->Refused = why;
  // XML_FALSE makes the stop final: XML_Parse then returns an error and the parse cannot be
  // resumed.
  XML_StopParser(run->Parser, XML_FALSE);
}

void XMLCALL onStart(void* data, const char* name, const char** attrs) {
  auto* run = static_cast<TXmlRun*>(data);
  // The root element has depth 1, so a limit of 64 lets 64 levels through and stops at the 65th,
  // before its Start handler runs.
  if (++run->Depth > run->MaxDepth) {
    stopWith(run, "elements nested deeper than " + std::to_string(run->MaxDepth));
    return;
  }
  if (run->Handlers->Start) run->Handlers->Start(localName(name), attrs);
}

void XMLCALL onEnd(void* data, const char* name) {
  auto* run = static_cast<TXmlRun*>(data);
  --run->Depth;
  if (run->Handlers->End) run->Handlers->End(localName(name));
}

void XMLCALL onText(void* data, const char* text, int length) {
  auto* run = static_cast<TXmlRun*>(data);
  if (run->Handlers->Text) run->Handlers->Text(text, length);
}

// expat calls this at the start of the declaration, before the declarations inside it are read, so
// no entity of the document's own gets defined.
void XMLCALL onDoctype(void* data, const char*, const char*, const char*, int) {
  stopWith(static_cast<TXmlRun*>(data), "a document type declaration (not allowed)");
}

// Parses one part; false with the line and what went wrong in `error`.
bool parseXml(const std::string& text, TXmlHandlers& handlers, uint32_t maxDepth,
              std::string& error) {
  // Owning the parser here frees it on each of the returns below.
  std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                      &XML_ParserFree);
  if (!parser) {
    error = "no memory for the XML parser";
    return false;
  }
  TXmlRun run;
  run.Parser = parser.get();
  run.Handlers = &handlers;
  run.MaxDepth = maxDepth;
  XML_SetUserData(parser.get(), &run);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onText);
  XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
  size_t offset = 0;
  bool ok = true;
  // The body runs at least once, so an empty part still reaches expat with the final flag and is
  // reported as having no element, rather than passing as well-formed.
  do { // in pieces, since one call takes an int of bytes
    const size_t piece = std::min<size_t>(text.size() - offset, size_t(1) << 30);
    const bool last = offset + piece == text.size();
    ok = XML_Parse(parser.get(), text.data() + offset, static_cast<int>(piece),
                   last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
    offset += piece;
  } while (ok && offset < text.size());
  // A reason recorded by stopWith goes before expat's own message, which would only say that
  // parsing was aborted.
  if (ok && run.Refused.empty()) return true;
  error = "line " + std::to_string(XML_GetCurrentLineNumber(parser.get())) + ": " +
          (run.Refused.empty() ? std::string(XML_ErrorString(XML_GetErrorCode(parser.get())))
                               : run.Refused);
  return false;
}

// Accepts decimal digits with an optional minus, and nothing before or after them: "12" passes,
// while "", " 12", "+12", "12a" and numbers too large for 64 bits fail. A null text, as from a
// missing attribute, fails too. `value` may have changed even on failure ("12a" leaves 12), so it
// is used only after true.
bool parseInt(const char* text, int64_t& value) {
  if (!text) return false;
  const char* end = text + std::strlen(text);
  auto [p, ec] = std::from_chars(text, end, value);
  return ec == std::errc() && p == end;
}

// Independent of the locale, so the decimal sign is always a point. "inf" and "nan" are accepted
// as numbers here, which is why finishCell asks std::isfinite afterwards.
bool parseDouble(std::string_view text, double& value) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && p == text.data() + text.size();
}

// For elements that act as switches: a bare one with no value, such as <b/>, means on, and only
// "0" and "false" mean off.
bool isTrue(const char* value) {
  return !value || (std::strcmp(value, "0") != 0 && std::strcmp(value, "false") != 0);
}

// A part's name resolved from a relationship's target.
std::string resolvePart(const std::string& baseFolder, const std::string& target) {
  // A target starting with a slash counts from the container's root and ignores the base folder.
  // From "xl/", "worksheets/a.xml" gives "xl/worksheets/a.xml", "/xl/a.xml" gives "xl/a.xml" and
  // "../docs/a.xml" gives "docs/a.xml".
  std::string joined = !target.empty() && target[0] == '/' ? target.substr(1) : baseFolder + target;
  std::vector<std::string> parts;
  size_t start = 0;
  // Runs up to and including the full length so that the last segment, which no slash follows, is
  // taken as well; start then becomes size + 1 and ends the loop.
  while (start <= joined.size()) {
    size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    std::string segment = joined.substr(start, slash - start);
    if (segment == "..") {
      // A ".." at the root is dropped, so the result never begins with one.
      if (!parts.empty()) parts.pop_back();
    } else if (!segment.empty() && segment != ".") {
      parts.push_back(segment);
    }
    start = slash + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// Keeps the closing slash, so that a name can be appended directly: "xl/workbook.xml" gives "xl/",
// and a part at the root gives an empty text.
std::string folderOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// The number formats a file may name by id without spelling them out. An id not listed, 0 among
// them, gives "General". readStyles looks at the formats defined in the file first.
const char* builtinNumberFormat(int64_t id) {
  switch (id) {
  case 1:
    return "0";
  case 2:
    return "0.00";
  case 3:
    return "#,##0";
  case 4:
    return "#,##0.00";
  case 9:
    return "0%";
  case 10:
    return "0.00%";
  case 11:
    return "0.00E+00";
  case 12:
    return "# ?/?";
  case 13:
    return "# ?\?/??";
  case 14:
    return "mm-dd-yy";
  case 15:
    return "d-mmm-yy";
  case 16:
    return "d-mmm";
  case 17:
    return "mmm-yy";
  case 18:
    return "h:mm AM/PM";
  case 19:
    return "h:mm:ss AM/PM";
  case 20:
    return "h:mm";
  case 21:
    return "h:mm:ss";
  case 22:
    return "m/d/yy h:mm";
  case 37:
    return "#,##0 ;(#,##0)";
  case 38:
    return "#,##0 ;[Red](#,##0)";
  case 39:
    return "#,##0.00;(#,##0.00)";
  case 40:
    return "#,##0.00;[Red](#,##0.00)";
  case 45:
    return "mm:ss";
  case 46:
    return "[h]:mm:ss";
  case 47:
    return "mmss.0";
  case 48:
    return "##0.0E+0";
  case 49:
    return "@";
  default:
    return "General";
  }
}

// One entry of the fonts list; its defaults are those of an unformatted cell, so whatever a font
// leaves out stays as in TWorkbookCell.
struct TFontLook {
  bool Bold = false;
  bool Underline = false;
  double Size = kWorkbookDefaultFontSize;
  int32_t Color = -1;
};

struct TCellStyle {
  // An index into FFonts, stored unchecked; applyStyle tests it when a cell uses the style.
  size_t Font = 0;
  std::string NumberFormat = "General";
  bool Centered = false;
  int32_t Rotation = 0;
};

// Reads one workbook, once: the failure, the counters and the tables of texts, fonts and styles
// build up over the read and are not reset. Shared texts and styles have to be loaded before the
// sheets, whose cells refer to them by index.
class TXlsxReader {
public:
  TXlsxReader(const std::string& bytes, const TWorkbookReadLimits& limits)
      : FLimits(limits), FZip(bytes, limits) {}

  bool read(TWorkbookData& out, std::string& error) {
    if (!FZip.isOpen()) {
      error = "not a zip container (an .xlsx file is one)";
      return false;
    }
    // Used when the root relationships are missing or name no main document.
    std::string workbookPart = "xl/workbook.xml";
    std::map<std::string, std::string> rootRels;
    if (!readRelationships("_rels/.rels", rootRels, error)) return false;
    for (const auto& [type, target] : FTypedTargets)
      if (endsWith(type, "/officeDocument")) workbookPart = resolvePart("", target);
    FTypedTargets.clear();

    std::vector<std::pair<std::string, std::string>> sheets; // name, relationship id
    if (!readWorkbook(workbookPart, sheets, error)) return false;
    const std::string folder = folderOf(workbookPart);
    std::map<std::string, std::string> rels;
    // A part's relationships lie in a _rels folder beside it: "xl/workbook.xml" has
    // "xl/_rels/workbook.xml.rels".
    const std::string relsPart = folder + "_rels/" + workbookPart.substr(folder.size()) + ".rels";
    if (!readRelationships(relsPart, rels, error)) return false;
    // The usual names serve as a fallback when no relationship gives these two parts. Both are
    // optional, so a workbook without them still reads.
    std::string sharedStrings = folder + "sharedStrings.xml";
    std::string styles = folder + "styles.xml";
    for (const auto& [type, target] : FTypedTargets) {
      if (endsWith(type, "/sharedStrings")) sharedStrings = resolvePart(folder, target);
      if (endsWith(type, "/styles")) styles = resolvePart(folder, target);
    }
    if (!readSharedStrings(sharedStrings, error)) return false;
    if (!readStyles(styles, error)) return false;

    // The result is gathered apart and moved out only after the last sheet succeeded, which leaves
    // the caller's workbook untouched on any failure.
    TWorkbookData data;
    for (const auto& [name, id] : sheets) {
      auto it = rels.find(id);
      if (it == rels.end()) {
        error = "xl/workbook.xml: sheet " + name + " names no part (relationship " + id + ")";
        return false;
      }
      data.Sheets.emplace_back();
      data.Sheets.back().Name = name;
      if (!readSheet(resolvePart(folder, it->second), data.Sheets.back(), error)) return false;
    }
    out = std::move(data);
    return true;
  }

private:
  static bool endsWith(const std::string& text, std::string_view end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  }

  // Reads and parses a part; a missing part is fine when `optional`.
  bool parsePart(const std::string& part, TXmlHandlers& handlers, bool optional,
                 std::string& error) {
    std::string text;
    std::string why;
    if (!FZip.read(part, text, why)) {
      // An empty reason means that the zip holds no such part; any other problem is an error even
      // for an optional part.
      if (why.empty() && optional) return true;
      error = part + ": " + (why.empty() ? std::string("the part is missing") : why);
      return false;
    }
    if (!parseXml(text, handlers, FLimits.MaxDepth, why)) {
      error = part + ", " + why;
      return false;
    }
    // Handlers cannot return an error, so they set FFailure and ignore much of what follows, while
    // the parser runs on to the end of the part. This check turns it into the result.
    if (!FFailure.empty()) {
      error = part + ": " + FFailure;
      return false;
    }
    return true;
  }

  bool readRelationships(const std::string& part, std::map<std::string, std::string>& byId,
                         std::string& error) {
    // Holds the targets of the last relationships part only, so the caller has to use them before
    // the next call.
    FTypedTargets.clear();
    TXmlHandlers h;
    h.Start = [&](std::string_view name, const char** attrs) {
      if (name != "Relationship") return;
      const char* id = attribute(attrs, "Id");
      const char* target = attribute(attrs, "Target");
      const char* type = attribute(attrs, "Type");
      const char* mode = attribute(attrs, "TargetMode");
      // Targets outside the container are left out here, so a sheet that names one fails later as
      // naming no part.
      if (!id || !target || (mode && std::strcmp(mode, "External") == 0)) return;
      byId[id] = target;
      if (type) FTypedTargets.emplace_back(type, target);
    };
    return parsePart(part, h, true, error);
  }

  bool readWorkbook(const std::string& part,
                    std::vector<std::pair<std::string, std::string>>& sheets, std::string& error) {
    TXmlHandlers h;
    h.Start = [&](std::string_view name, const char** attrs) {
      if (name != "sheet" || !FFailure.empty()) return;
      const char* sheetName = attribute(attrs, "name");
      // Matches "r:id", the relationship; the sheet's own number is called "sheetId" and is not
      // confused with it.
      const char* id = attribute(attrs, "id");
      if (!sheetName || !id) {
        FFailure = "a sheet without its name or relationship";
        return;
      }
      if (sheets.size() >= FLimits.MaxSheets) {
        FFailure = "more than " + std::to_string(FLimits.MaxSheets) + " sheets";
        return;
      }
      sheets.emplace_back(sheetName, id);
    };
    return parsePart(part, h, false, error);
  }

  bool readSharedStrings(const std::string& part, std::string& error) {
    TXmlHandlers h;
    bool inText = false;
    // A depth rather than a flag. Phonetic guides (rPh) carry their own <t> elements, which are
    // not part of the text a cell shows.
    int phonetic = 0;
    std::string current;
    // The runs of the text: how many leading characters are bold while
    // every run so far was, and whether a run was not.
    bool inRunProperties = false, runBold = false, plainRunSeen = false;
    int32_t boldChars = 0;
    h.Start = [&](std::string_view name, const char** attrs) {
      if (name == "si") {
        current.clear();
        boldChars = 0;
        plainRunSeen = false;
      } else if (name == "rPh") {
        ++phonetic;
      } else if (name == "r" && phonetic == 0) {
        runBold = false;
      } else if (name == "rPr") {
        inRunProperties = true;
      } else if (name == "b" && inRunProperties) {
        runBold = isTrue(attribute(attrs, "val"));
      } else if (name == "t" && phonetic == 0) {
        inText = true;
      }
    };
    h.End = [&](std::string_view name) {
      if (name == "t") {
        inText = false;
      } else if (name == "rPr") {
        inRunProperties = false;
      } else if (name == "r" && phonetic == 0) {
        if (!runBold) plainRunSeen = true;
      } else if (name == "rPh") {
        --phonetic;
      } else if (name == "si") {
        // Texts are stored whether or not a cell uses them, so their number is bounded here, by
        // the same limit as cells.
        if (FStrings.size() >= FLimits.MaxCells) {
          FFailure = "more shared texts than the reader's limit";
          return;
        }
        // Moved, so that an <si> nested in another stores its text once.
        FStrings.push_back(std::move(current));
        // A bold run "Total" followed by a plain ": 5" stores 5. The count is stored only if some
        // run was plain; a text without runs, or with bold runs alone, stores 0. FStrings and
        // FStringBoldChars grow together, so one index serves both.
        FStringBoldChars.push_back(plainRunSeen ? boldChars : 0);
        current.clear();
      }
    };
    h.Text = [&](const char* text, int length) {
      if (!inText) return;
      // Appended, since expat may deliver one text in several calls and a shared text may consist
      // of several runs.
      current.append(text, static_cast<size_t>(length));
      // Counts characters, not bytes: expat delivers UTF-8, where each byte after a character's
      // first has the form 10xxxxxx and is skipped, so a two-byte "é" adds 1. Bold runs after a
      // plain one no longer count.
      if (runBold && !plainRunSeen)
        for (int i = 0; i < length; ++i)
          if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++boldChars;
    };
    return parsePart(part, h, true, error);
  }

  bool readStyles(const std::string& part, std::string& error) {
    TXmlHandlers h;
    std::vector<std::string> path;
    std::map<int64_t, std::string> formats;
    // The path already ends with the current element, so its parent is the last but one. This
    // tells the fonts and formats of the main lists from elements of the same name elsewhere in
    // the part.
    auto within = [&](std::string_view parent) {
      return path.size() >= 2 && path[path.size() - 2] == parent;
    };
    h.Start = [&](std::string_view name, const char** attrs) {
      // Pushed before the failure check, because the End handler pops for every element, failed or
      // not.
      path.emplace_back(name);
      if (!FFailure.empty()) return;
      int64_t n = 0;
      if (name == "numFmt" && within("numFmts")) {
        const char* code = attribute(attrs, "formatCode");
        if (parseInt(attribute(attrs, "numFmtId"), n) && code) formats[n] = code;
      } else if (name == "font" && within("fonts")) {
        // Added for every font, even one without properties, so that positions agree with the
        // fontId of the styles.
        FFonts.emplace_back();
      } else if (path.size() >= 3 && path[path.size() - 3] == "fonts" && !FFonts.empty()) {
        const char* value = attribute(attrs, "val");
        if (name == "b")
          FFonts.back().Bold = isTrue(value);
        else if (name == "color") {
          const char* rgb = attribute(attrs, "rgb");
          char* end = nullptr;
          const unsigned long argb = rgb ? std::strtoul(rgb, &end, 16) : 0;
          // Expects eight hex digits, alpha first, and drops the alpha: "FF1F4E79" gives 0x1F4E79.
          // A colour given in another way, such as by theme, leaves the automatic -1.
          if (rgb && end && *end == 0 && end - rgb == 8)
            FFonts.back().Color = static_cast<int32_t>(argb & 0xFFFFFF);
        } else if (name == "u")
          FFonts.back().Underline = !value || std::strcmp(value, "none") != 0;
        else if (name == "sz" && value) {
          double size = 0;
          if (parseDouble(value, size) && size > 0 && size < 1000) FFonts.back().Size = size;
        }
      } else if (name == "xf" && within("cellXfs")) {
        // Likewise one entry for each xf, as a cell names its style by position in this list.
        FStyles.emplace_back();
        TCellStyle& style = FStyles.back();
        if (parseInt(attribute(attrs, "fontId"), n) && n >= 0) style.Font = static_cast<size_t>(n);
        if (parseInt(attribute(attrs, "numFmtId"), n)) {
          // Relies on numFmts coming before cellXfs in the part, as the format's schema orders
          // them.
          auto it = formats.find(n);
          const std::string_view format =
              it != formats.end() ? std::string_view(it->second) : builtinNumberFormat(n);
          if (takeText(format.size())) style.NumberFormat = format;
        }
      } else if (name == "alignment" && path.size() >= 3 && path[path.size() - 3] == "cellXfs" &&
                 !FStyles.empty()) {
        const char* horizontal = attribute(attrs, "horizontal");
        FStyles.back().Centered = horizontal && std::strcmp(horizontal, "center") == 0;
        if (parseInt(attribute(attrs, "textRotation"), n)) {
          // The file stores 0 to 90 as counter-clockwise degrees and 91 to 180 as 90 plus the
          // clockwise ones: 45 stays 45, 120 becomes -30 and 180 becomes -90. Other values, save
          // the one for stacked text, leave the rotation at 0.
          if (n >= 0 && n <= 90)
            FStyles.back().Rotation = static_cast<int32_t>(n);
          else if (n > 90 && n <= 180)
            FStyles.back().Rotation = static_cast<int32_t>(90 - n);
          else if (n == kWorkbookStackedText)
            FStyles.back().Rotation = kWorkbookStackedText;
        }
      }
      // Tested after each element, so either list exceeds the limit by at most one entry before
      // the handlers stop adding.
      if (FFonts.size() > FLimits.MaxCells || FStyles.size() > FLimits.MaxCells)
        FFailure = "more styles than the reader's limit";
    };
    h.End = [&](std::string_view) { path.pop_back(); };
    return parsePart(part, h, true, error);
  }

  // Counts the bytes of text a cell or style is about to copy against the read's
  // budget; false, with the failure set, past it.
  bool takeText(size_t bytes) {
    // One sum for the whole read, over all styles and sheets, taken before the copy is made. A
    // 1000-byte shared text named by 300 cells costs 300000 bytes.
    FTextBytes += bytes;
    if (FTextBytes <= FLimits.MaxTextBytes) return true;
    if (FFailure.empty())
      FFailure = "the texts of the cells and styles come to more than " +
                 std::to_string(FLimits.MaxTextBytes) + " bytes, the reader's limit";
    return false;
  }

  // False when the cell's number format passes the budget of texts.
  bool applyStyle(TWorkbookCell& cell, int64_t index) {
    // A style the workbook does not hold is no error: the cell keeps its default look. A font
    // index out of range is treated the same way below.
    if (index < 0 || static_cast<uint64_t>(index) >= FStyles.size()) return true;
    const TCellStyle& style = FStyles[static_cast<size_t>(index)];
    if (!takeText(style.NumberFormat.size())) return false;
    if (style.Font < FFonts.size()) {
      cell.Bold = FFonts[style.Font].Bold;
      cell.Underline = FFonts[style.Font].Underline;
      cell.FontSize = FFonts[style.Font].Size;
      cell.FontColor = FFonts[style.Font].Color;
    }
    cell.NumberFormat = style.NumberFormat;
    cell.Centered = style.Centered;
    cell.Rotation = style.Rotation;
    return true;
  }

  bool readSheet(const std::string& part, TWorksheetData& sheet, std::string& error) {
    TXmlHandlers h;
    // Position of the last row and cell seen, -1 before the first. Rows and cells may leave out
    // their reference and then follow the one before, so the increments below start at 0.
    int32_t row = -1;
    int32_t column = -1;
    // Points into the sheet's map, whose elements stay in place as others are added. Null outside
    // a cell and after a failure, which makes the later handlers skip the rest.
    TWorkbookCell* cell = nullptr;
    std::string type;
    std::string value;
    bool inValue = false;
    bool inInline = false;
    int phonetic = 0;
    auto fail = [&](const std::string& why) {
      if (FFailure.empty()) FFailure = why;
      cell = nullptr;
    };
    h.Start = [&](std::string_view name, const char** attrs) {
      if (!FFailure.empty()) return;
      int64_t n = 0;
      if (name == "row") {
        if (const char* r = attribute(attrs, "r")) {
          if (!parseInt(r, n) || n < 1 || n > kWorkbookMaxRows)
            return fail("a row number " + std::string(r) + " outside the sheet");
          row = static_cast<int32_t>(n - 1);
        } else {
          ++row;
        }
        column = -1;
      } else if (name == "c") {
        if (const char* r = attribute(attrs, "r")) {
          // Sets the row as well as the column, so a cell's own name overrides the row element
          // around it. After "B3", a cell without a name becomes C3.
          if (!ParseCellName(r, row, column))
            return fail("a cell named " + std::string(r) + ", not a cell of the sheet");
        } else {
          ++column;
        }
        if (row < 0 || row >= kWorkbookMaxRows || column < 0 || column >= kWorkbookMaxColumns)
          return fail("a cell outside the sheet");
        // Counts cell elements, not distinct cells, so repeating the same cell uses up the limit
        // too.
        if (++FCells > FLimits.MaxCells) return fail("more cells than the reader's limit");
        cell = &sheet.At(row, column);
        *cell = TWorkbookCell{};
        // Without a style attribute parseInt fails and the defaults stay. When applyStyle returns
        // false, takeText has already set the failure.
        if (parseInt(attribute(attrs, "s"), n) && !applyStyle(*cell, n)) {
          cell = nullptr;
          return;
        }
        const char* t = attribute(attrs, "t");
        type = t ? t : "n";
        value.clear();
      } else if (name == "v" && cell) {
        // Only the value is collected, not the formula, so a formula cell is read as its cached
        // number or text.
        inValue = true;
      } else if (name == "is" && cell) {
        inInline = true;
      } else if (name == "rPh") {
        ++phonetic;
      } else if (name == "t" && inInline && phonetic == 0) {
        inValue = true;
      } else if (name == "col") {
        int64_t first = 0, last = 0;
        double width = 0;
        const char* w = attribute(attrs, "width");
        if (!parseInt(attribute(attrs, "min"), first) || !parseInt(attribute(attrs, "max"), last) ||
            !w || !parseDouble(w, width))
          return;
        if (first < 1 || last < first || last > kWorkbookMaxColumns)
          return fail("a column range outside the sheet");
        // The range counts from 1 with both ends included: 2 to 4 sets columns 1, 2 and 3. Every
        // column set draws on the same counter as the cells, which bounds the work of many wide
        // ranges.
        for (int64_t c = first; c <= last; ++c) {
          if (++FCells > FLimits.MaxCells) return fail("more cells than the reader's limit");
          sheet.ColumnWidths[static_cast<int32_t>(c - 1)] = width;
        }
      }
    };
    h.End = [&](std::string_view name) {
      if (name == "v" || name == "t")
        inValue = false;
      else if (name == "is")
        inInline = false;
      else if (name == "rPh")
        --phonetic;
      else if (name == "c" && cell) {
        // Waits for the closing tag, as the value may arrive in pieces and an inline text may have
        // several runs.
        finishCell(*cell, type, value);
        cell = nullptr;
      }
    };
    h.Text = [&](const char* text, int length) {
      if (inValue && cell) value.append(text, static_cast<size_t>(length));
    };
    return parsePart(part, h, false, error);
  }

  // Turns the collected value into the cell's content by its type. The look was applied when the
  // cell opened, and the shared-text branch below depends on that for Bold.
  void finishCell(TWorkbookCell& cell, const std::string& type, const std::string& value) {
    if (type == "s") {
      int64_t index = 0;
      if (parseInt(value.c_str(), index) && index >= 0 &&
          static_cast<uint64_t>(index) < FStrings.size()) {
        const std::string& text = FStrings[static_cast<size_t>(index)];
        if (!takeText(text.size())) return;
        cell.Kind = TWorkbookValueKind::Text;
        cell.Text = text;
        // A cell whose font is bold is bold throughout, so the count of leading bold characters is
        // kept only for the others.
        if (!cell.Bold) cell.BoldChars = FStringBoldChars[static_cast<size_t>(index)];
      } else if (FFailure.empty()) {
        FFailure = "a cell names shared text " + value + ", which the workbook does not hold";
      }
    } else if (type == "inlineStr" || type == "str" || type == "e" || type == "d") {
      if (!takeText(value.size())) return;
      cell.Kind = value.empty() ? TWorkbookValueKind::Empty : TWorkbookValueKind::Text;
      cell.Text = value;
    } else if (!value.empty()) { // "n", "b"
      double number = 0;
      if (parseDouble(value, number) && std::isfinite(number)) {
        cell.Kind = TWorkbookValueKind::Number;
        cell.Number = number;
      } else if (FFailure.empty()) {
        FFailure = "a cell's number is not a number: " + value;
      }
    }
  }

  TWorkbookReadLimits FLimits;
  TZipReader FZip;
  std::string FFailure;
  std::vector<std::pair<std::string, std::string>> FTypedTargets;
  std::vector<std::string> FStrings;
  std::vector<int32_t> FStringBoldChars; // by shared text
  std::vector<TFontLook> FFonts;
  std::vector<TCellStyle> FStyles;
  // Cells of all sheets plus the column widths set, against MaxCells.
  uint64_t FCells = 0;
  uint64_t FTextBytes = 0;
};

} // namespace

bool ReadWorkbookBytes(const std::string& bytes, TWorkbookData& workbook, std::string& error,
                       const TWorkbookReadLimits& limits) {
  // A size equal to the limit still passes.
  if (bytes.size() > limits.MaxFileBytes) {
    error = "the file is larger than " + std::to_string(limits.MaxFileBytes) + " bytes";
    return false;
  }
  TXlsxReader reader(bytes, limits);
  return reader.read(workbook, error);
}

bool ReadWorkbookFile(const std::string& path, TWorkbookData& workbook, std::string& error,
                      const TWorkbookReadLimits& limits) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": the file cannot be opened";
    return false;
  }
  // The size is taken before any memory is set aside, so a file above the limit is turned away
  // without being loaded.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > limits.MaxFileBytes) {
    error = path + ": the file is larger than " + std::to_string(limits.MaxFileBytes) + " bytes";
    return false;
  }
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.read(bytes.data(), size)) {
    error = path + ": the file cannot be read";
    return false;
  }
  if (!ReadWorkbookBytes(bytes, workbook, error, limits)) {
    // Puts the file in front of the part and reason already in the error, giving a message such as
    // "a.xlsx: xl/styles.xml: the zip entry is damaged".
    error = path + ": " + error;
    return false;
  }
  return true;
}

} // namespace kuv
