// Line joining: snapping the lines of a layer onto each other, dividing them at crossings and
// shared ends, and cutting them into pieces at the new nodes.
#pragma once

#include "model/element_ref.h"
#include "model/tools.h"

#include <cstdint>
#include <string>

namespace kuv {

class TEntity;
class TLinesAbscEntity;
class TPolyLineElement;
class TQTreeTopLin;
class TTopLinAbscissa;

// The base of the joining tools that may write a protocol: a text file in
// Windows-1250, one entry per line ending in CR LF, opened for each entry.
class TProtocolTool : public TTool {
  KUV_CLASS(TProtocolTool)
public:
  const std::string& GetProtocol() const { return FProtocol; }
  void SetProtocol(const std::string& value) { FProtocol = value; }
  bool GetUseProtocol() const { return FUseProtocol; }
  void SetUseProtocol(bool value) { FUseProtocol = value; }
  int32_t GetProtocoledLine() const { return FProtocoledLine; }
  void SetProtocoledLine(int32_t value) { FProtocoledLine = value; }

  // Appends the entry when UseProtocol is on. A file that can be neither
  // opened nor created is reported once and switches the protocol off; the
  // work goes on without it.
  void WriteProtocol(const std::string& text);
  // Passes Protocol, UseProtocol and ProtocoledLine on to another tool.
  void CopyProtocolTo(TProtocolTool* tool) const;

protected:
  // Progress over the items of a segment list: a run only above 1000 items,
  // the text and message processing every tenth item.
  void beginItems(const std::string& name, int count);
  void itemStep(int index, const std::string& text);
  void endItems();

  std::string FProtocol;
  bool FUseProtocol = false;
  int32_t FProtocoledLine = 0;

private:
  bool FItemsProgress = false;
};

// Removes the zero segments of the first run: equal ends, or ends within
// SnapDistance when it is above 0.
class TDeleteZeroAbscInFirstLine : public TProtocolTool {
  KUV_CLASS(TDeleteZeroAbscInFirstLine)
public:
  void DoIt() override;
  double GetSnapDistance() const { return FSnapDistance; }
  void SetSnapDistance(double value) { FSnapDistance = value; }

private:
  double FSnapDistance = 0;
};

// Snaps the new line's vertices onto the nearest vertices of the list.
class TPoinPointJoiner : public TProtocolTool {
  KUV_CLASS(TPoinPointJoiner)
public:
  void DoIt() override;
  double GetSnapDistance() const { return FSnapDistance; }
  void SetSnapDistance(double value) { FSnapDistance = value; }
  bool GetOnlyEnds() const { return FOnlyEnds; }
  void SetOnlyEnds(bool value) { FOnlyEnds = value; }
  bool GetSelfTest() const { return FSelfTest; }
  void SetSelfTest(bool value) { FSelfTest = value; }

private:
  void joinEnd(TLinesAbscEntity* list, int index, int firstRunEnd, bool begin);

  double FSnapDistance = 0;
  bool FOnlyEnds = false;
  bool FSelfTest = false;
};

// Snaps the new line's ends (or every vertex) onto stored segments, which
// are divided at the foot when DivideOldLine is on.
class TNewPointOldAbscJoiner : public TProtocolTool {
  KUV_CLASS(TNewPointOldAbscJoiner)
public:
  void DoIt() override;
  double GetSnapDistance() const { return FSnapDistance; }
  void SetSnapDistance(double value) { FSnapDistance = value; }
  bool GetDivideOldLine() const { return FDivideOldLine; }
  void SetDivideOldLine(bool value) { FDivideOldLine = value; }
  bool GetOnlyEnds() const { return FOnlyEnds; }
  void SetOnlyEnds(bool value) { FOnlyEnds = value; }
  bool GetSelfTest() const { return FSelfTest; }
  void SetSelfTest(bool value) { FSelfTest = value; }

private:
  double FSnapDistance = 0;
  bool FDivideOldLine = false;
  bool FOnlyEnds = false;
  bool FSelfTest = false;
};

// Inserts the stored vertices that lie on a new segment into it.
class TNewAbscOldPointJoiner : public TProtocolTool {
  KUV_CLASS(TNewAbscOldPointJoiner)
public:
  void DoIt() override;
  double GetSnapDistance() const { return FSnapDistance; }
  void SetSnapDistance(double value) { FSnapDistance = value; }
  bool GetSelfTest() const { return FSelfTest; }
  void SetSelfTest(bool value) { FSelfTest = value; }

private:
  double FSnapDistance = 0;
  bool FSelfTest = false;
};

// Marks shared ends and duplicate segments and divides crossing segments.
class TAbscAbscJoiner : public TProtocolTool {
  KUV_CLASS(TAbscAbscJoiner)
public:
  void DoIt() override;
  bool GetSelfTest() const { return FSelfTest; }
  void SetSelfTest(bool value) { FSelfTest = value; }

private:
  bool FSelfTest = false;
};

// Compares one new line (Input) with the stored lines of QTree; Output is the
// segment list with the changes marked (the caller's).
class TLinComparator : public TProtocolTool {
  KUV_CLASS(TLinComparator)
public:
  void DoIt() override;
  TQTreeTopLin* GetQTree() const;
  void SetQTree(TQTreeTopLin* value);
  double GetSnapDistance() const { return FSnapDistance; }
  void SetSnapDistance(double value) { FSnapDistance = value; }
  bool GetOnlyEnds() const { return FOnlyEnds; }
  void SetOnlyEnds(bool value) { FOnlyEnds = value; }
  bool GetSelfTest() const { return FSelfTest; }
  void SetSelfTest(bool value) { FSelfTest = value; }
  bool GetCompareOnlyDifferentSource() const { return FCompareOnlyDifferentSource; }
  void SetCompareOnlyDifferentSource(bool value) { FCompareOnlyDifferentSource = value; }
  TElement* GetRefContainer() const { return FRefContainer.Get(); }
  void SetRefContainer(TElement* value) { FRefContainer.Set(value); }

private:
  void compare(TPolyLineElement* line, TLinesAbscEntity*& list);
  void runJoiner(TProtocolTool* tool, TLinesAbscEntity* list);

  TElementRef<TElement> FQTree;
  double FSnapDistance = 0;
  bool FOnlyEnds = false;
  bool FSelfTest = false;
  bool FCompareOnlyDifferentSource = false;
  TElementRef<TElement> FRefContainer;
};

// Divides the segments longer than MaxOutputAbscLength into equal pieces.
class TDivideAbscs : public TProtocolTool {
  KUV_CLASS(TDivideAbscs)
public:
  void DoIt() override;
  double GetMaxOutputAbscLength() const { return FMaxOutputAbscLength; }
  void SetMaxOutputAbscLength(double value) { FMaxOutputAbscLength = value; }
  double GetRoundKoef() const { return FRoundKoef; }
  void SetRoundKoef(double value) { FRoundKoef = value; }
  bool GetDivideLines() const { return FDivideLines; }
  void SetDivideLines(bool value) { FDivideLines = value; }

private:
  double FMaxOutputAbscLength = 0;
  double FRoundKoef = 0;
  bool FDivideLines = false;
};

// Cuts the changed lines of a segment list (Input) into pieces announced to
// their owners with message 64, stores the pieces and unchanged new lines
// in QTree and frees the cut lines.
class TSaveChangedLines : public TProtocolTool {
  KUV_CLASS(TSaveChangedLines)
public:
  void DoIt() override;
  TElement* GetNewLines() const { return FNewLines.Get(); }
  void SetNewLines(TElement* value) { FNewLines.Set(value); }
  TQTreeTopLin* GetQTree() const;
  void SetQTree(TQTreeTopLin* value);
  double GetMinLength() const { return FMinLength; }
  void SetMinLength(double value) { FMinLength = value; }
  bool GetSetLinesLabelPoint() const { return FSetLinesLabelPoint; }
  void SetSetLinesLabelPoint(bool value) { FSetLinesLabelPoint = value; }

private:
  void cutLine(TLinesAbscEntity* list, int first, int last);

  TElementRef<TElement> FNewLines;
  TElementRef<TElement> FQTree;
  double FMinLength = 0;
  bool FSetLinesLabelPoint = false;
};

// Joins the lines that are direct children of Input (a rectangle entity)
// one by one with the lines handled before; Output is the stored-line tree
// (the caller's).
class TJoinLines : public TTool {
  KUV_CLASS(TJoinLines)
public:
  void DoIt() override;
  // Joins one line with the stored lines.
  void Process(TPolyLineElement* line);

  double GetSnapDistance() const { return FSnapDistance; }
  void SetSnapDistance(double value) { FSnapDistance = value; }
  double GetMinLength() const { return FMinLength; }
  void SetMinLength(double value) { FMinLength = value; }
  bool GetOnlyEnds() const { return FOnlyEnds; }
  void SetOnlyEnds(bool value) { FOnlyEnds = value; }
  bool GetSelfTest() const { return FSelfTest; }
  void SetSelfTest(bool value) { FSelfTest = value; }
  bool GetPrepocitavatPopBodyLinii() const { return FPrepocitavatPopBodyLinii; }
  void SetPrepocitavatPopBodyLinii(bool value) { FPrepocitavatPopBodyLinii = value; }
  bool GetCompareOnlyDifferentSource() const { return FCompareOnlyDifferentSource; }
  void SetCompareOnlyDifferentSource(bool value) { FCompareOnlyDifferentSource = value; }
  double GetMaxOutputAbscLength() const { return FMaxOutputAbscLength; }
  void SetMaxOutputAbscLength(double value) { FMaxOutputAbscLength = value; }
  double GetRoundKoef() const { return FRoundKoef; }
  void SetRoundKoef(double value) { FRoundKoef = value; }
  bool GetDivideOutputLines() const { return FDivideOutputLines; }
  void SetDivideOutputLines(bool value) { FDivideOutputLines = value; }
  const std::string& GetProtocol() const { return FProtocol; }
  // Stores the path and creates or empties the file (failures ignored).
  // While a load is under way it only keeps the path: the file is then
  // created or emptied when a run with UseProtocol on begins.
  void SetProtocol(const std::string& value);
  bool GetUseProtocol() const { return FUseProtocol; }
  void SetUseProtocol(bool value) { FUseProtocol = value; }
  int32_t GetProtocoledLine() const { return FProtocoledLine; }
  void SetProtocoledLine(int32_t value) { FProtocoledLine = value; }
  TEntity* GetFixedLines() const;
  void SetFixedLines(TEntity* value);
  // The input is the caller's own list of the lines, read by nothing else
  // while the join runs: the join takes the lines out of it first (from its
  // end, so nothing closes up) and walks them by handle. A line cut then
  // leaves no long list that must be searched for it; the list is left
  // empty. The lines are walked in the same order either way.
  void SetInputIsScratch(bool value) { FInputIsScratch = value; }

private:
  void protocolSettingsTo(TProtocolTool* tool) const;
  void protocolSettingsFrom(const TProtocolTool* tool);

  TQTreeTopLin* FQTree = nullptr;
  double FSnapDistance = 0;
  double FMinLength = 0;
  bool FOnlyEnds = false;
  bool FSelfTest = false;
  bool FPrepocitavatPopBodyLinii = false;
  bool FCompareOnlyDifferentSource = false;
  double FMaxOutputAbscLength = 0;
  double FRoundKoef = 0;
  bool FDivideOutputLines = false;
  std::string FProtocol;
  bool FProtocolToStart = false; // a load kept the path; the file is not yet emptied
  bool FUseProtocol = false;
  int32_t FProtocoledLine = 0;
  TElementRef<TElement> FFixedLines;
  bool FInputIsScratch = false;
};

void RegisterLineJoiningClasses();

} // namespace kuv
