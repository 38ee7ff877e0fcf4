// The XML element store: element trees as indented XML-like text, written and read back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

class TByteSink;
class TElement;
class TEntity;
class TStoreReport;

// The text is Windows-1250, one byte per character, lines ending in CR LF.
// Attribute values are escaped: &amp; &quot; &apos; &lt; &gt;, every control
// character, a space after a space and each character that Windows-1250
// lacks as a character reference (&#N;), so every text comes back as it was.
// Floats come back bit for bit: the shortest text that reads back as the
// same double, "INF", "-INF", "NAN" and "-NAN", and "NAN(0x...)" with the
// fraction bits of any other NaN. Lines are indented by their walk level up
// to level 32 and no further, so that a deep tree's text grows with its
// depth only. Both directions keep stacks of their own: trees of any depth
// are written and read without recursion.

// Writes element trees as XML text. Made, used and freed by its caller (the
// XML saver tool holds one). Every element is a tag named after its class,
// every stored data property (getter, setter, stored) an attribute, an
// element written before a SHORTCUT instruction. A failure shows
// "CHYBA při ukládání ..." and, for a whole save, leaves the previous file.
class TXmlStoreWriter {
public:
  explicit TXmlStoreWriter(TStoreReport* report = nullptr);

  bool NoGandalf = false;
  // The file name that messages and progress texts show.
  std::string FileName;

  // Writes the tree; false when the save ended on an error (shown to the user).
  bool Write(TElement* root, TByteSink& sink);
  // Writes the file under a temporary name and renames it over the target
  // only when the save completed.
  bool WriteFile(TElement* root, const std::string& fileName);

private:
  TStoreReport* FReport;
};

// Reads XML text into elements: a lenient hand-made parser that accepts any
// text of the writer's shape. Unknown tags become string lists, stray text
// "TEXT" string elements. Only stored data properties are set; other
// attributes naming a property are reported (message 8) and ignored.
// Loading is inert (model/loading_scope.h): a setter that acts on the disk
// or elsewhere outside the elements only keeps its value. Errors show the line number. A text that
// ends while an element is open (its start tag unfinished or its end tag missing) fails with
// EBadStream, and so does a text without any element; a failed load frees every element it made. A
// SHORTCUT or tag that would give an element without owner list a second entity, or make an element
// its own descendant, is reported ("Loader Error: ...") and left out. Made,
// used and freed by its caller; the loaded elements belong to the caller
// (see TElementStoreReader for what is freed).
class TXmlStoreReader {
public:
  explicit TXmlStoreReader(TStoreReport* report = nullptr);

  // The parent of the top-level elements (when it is an entity).
  TElement* Input = nullptr;
  // When set, every created element is added to it as a child, except,
  // where it is no scratch list (TQuickEntity), an element without owner
  // list that has an entity already.
  TEntity* ContainerEntity = nullptr;
  // The size of the text read last.
  int64_t XMLSize = 0;

  // The element of the first start tag. A text without one raises EBadStream.
  TElement* LoadFile(const std::string& fileName);
  TElement* Load(std::string_view text, const std::string& fileName);

private:
  TStoreReport* FReport;
};

} // namespace kuv
