// Field transfer lists (.TDS): which source field or property fills which field of an exported
// attribute row.
#pragma once

#include "model/elements.h"

#include <string>
#include <string_view>

namespace kuv {

class TDbfTable;

// One item of a transfer list. Created and owned by its TMovedItemContainer.
class TSourTarNames : public TElement {
  KUV_CLASS(TSourTarNames)
public:
  void SetNames(const std::string& aSour, const std::string& aTar);
  const std::string& GetSource() const { return FSourName; }
  const std::string& GetTarget() const { return FTarName; }

private:
  std::string FSourName;
  std::string FTarName;
};

// Splits one line of a transfer list: blanks skipped, SOURCE up to the next
// blank, TARGET the rest (at most 255 characters); both trimmed of blanks and
// zero characters and upper-cased (a to z only). False when either is empty.
bool ParseTransferLine(std::string_view line, std::string& source, std::string& target);

// A transfer list: its children are the items in file order. Owned by the
// attribute table or the area export that loaded it.
class TMovedItemContainer : public TEntity {
  KUV_CLASS(TMovedItemContainer)
public:
  // Reads the list from the file (a path as scripts write it; the bytes are
  // Windows-1250 or carry a byte-order mark). A file that cannot be read
  // changes nothing; otherwise the items are replaced and FileName kept.
  void ReadItems(const std::string& fileName);
  // SOURCE or TARGET of the item at index; empty past the end.
  std::string GetSourceItem(int index);
  std::string GetTargetItem(int index);

  const std::string& GetFileName() const { return FFileName; }
  void SetFileName(const std::string& value) { ReadItems(value); }

private:
  std::string FFileName;
};

// The file of one object type and kind in a control folder: the folder, a
// backslash (added when missing), the type letter, the kind "%4.4d" and the
// extension (".CRT", ".TDS").
std::string ControlFileName(const std::string& controlDir, char objectType, int kind,
                            const char* extension);

// The transfers into the current row of target (appended or positioned by
// the caller, who posts it). An item the table refuses (an unknown field, a
// value that does not convert) is skipped; other errors pass on.

// From the current row of source: with a list, each item whose SOURCE does
// not begin with "*" or ";" copies field SOURCE into field TARGET; without
// one, every field of target but "CISLO" takes the same-named field of
// source. The fields' transliteration switches stay as they are.
void TransferFieldsFromDBF(TDbfTable& target, TMovedItemContainer* list, const TDbfTable& source);

// With a list only: each item whose SOURCE begins with "*" writes the text of
// the element's property named by the rest of SOURCE into field TARGET.
void TransferFieldsFromProperties(TDbfTable& target, TMovedItemContainer* list, TElement* element);

// Each typed value child of values with a non-empty name writes its text
// into the field of that name (upper-cased).
void TransferFieldsFromDynamicProperties(TDbfTable& target, TEntity* values);

} // namespace kuv
