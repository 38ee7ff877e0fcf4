// Desktop texts beyond a single label: blocks of lines and legend tables built from a layer.
#pragma once

#include "geometry/page_layout.h"
#include "model/element_ref.h"

#include <string>

namespace kuv {

class TStringListElement;

// Lines of text written from the top edge downwards. The list of lines is
// the block's own (not a child): it is created empty on first read and
// freed with the block.
class TTextBlock : public TText {
  KUV_CLASS(TTextBlock)
public:
  ~TTextBlock() override;

  TStringListElement* GetLines();
  // Replaces the lines with a copy of the given list's (none for nil).
  // The list itself stays its owner's: a script frees a list that no
  // property adopted, so the block never holds on to it. Sorted lines stay
  // sorted.
  void SetLines(TStringListElement* value);
  // Line i becomes line i + Delimiter + value's line i, when both lists are
  // equally long; otherwise nothing changes.
  void SetLinesPlus(TStringListElement* value);
  int GetLinesCount() const;
  const std::string& GetFileName() const { return FFileName; }
  // Stores the name and, when the file exists, replaces the lines with
  // the file's (encoding by its byte-order mark, else the system code page).
  void SetFileName(const std::string& value);
  bool GetSorted() const { return FSorted; }
  void SetSorted(bool value);

  double FLineHeight = 0.015;
  double FTextHeight = 0.01;
  std::string FDelimiter;

private:
  void sortLines();

  TStringListElement* FLines = nullptr;
  std::string FFileName;
  bool FSorted = false;
};

// A legend of a layer: its features grouped by the values of up to three
// properties, one row per group with a small view showing a sample of the
// area symbol, a frame and a label. The groups live in GES (a sorted
// child); each group holds its view, frame and label.
class TGeometryElementTable : public TText {
  KUV_CLASS(TGeometryElementTable)
public:
  // Builds the legend from the layer; nil does nothing.
  void SetEntity(TEntity* value);
  TEntity* GetGES();

  double FTextHeight = 0;
  double FImageVirtualScale = 0;
  double FImageWidth = 0;
  double FImageScale = 0;
  double FImageHeight = 0;
  double FMargins = 0;
  std::string FDelimiter2;
  std::string FSortBy1;
  std::string FDelimiter3;
  std::string FProperty2;
  std::string FDelimiter1;
  std::string FProperty1;
  std::string FSortBy2;
  std::string FProperty3;
  std::string FSortBy3;

private:
  void group(TEntity* layer);
  void layOut();
  TElementRef<TEntity> FGES;
};

void RegisterTextBlockClasses();

} // namespace kuv
