// The node editor: moves the nodes and vertices of a line network in place, carrying the ends
// of every line that meets at a moved node; plus the network preparation it shares.
#pragma once

#include "editing/graphic_editor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TAreaElement;
class TBooleanTool;
class TNode;
class TPointLineSnapTool;
class TPolyElement;
class TPolyLineElement;
class TRectEntity;
class TRectEntityQTree;

enum TNodeEditor_SelStatus : uint8_t { ness_None, ness_Node, ness_Line, ness_Point, ness_Insert };

const std::vector<std::string>& NodeEditorSelStatusNames();

// --- shared by the node editor and the zip editor ---

// Gives a node the box of 1 model unit around (x, y) with its reference point there.
void SetNodeBox(TNode* node, double x, double y);
// A polyline, or a feature whose geometry is a polyline.
bool IsNetworkLineElement(TElement* element);
// The polyline of an element of a line tree: a feature's polyline geometry or the polyline.
TPolyElement* NetworkLineOf(TElement* element);
// Fills the tree with the valid rectangle entities among the entity's children at once.
void FillTreeFrom(TRectEntityQTree* tree, TEntity* from);
// Builds the node tree and the line tree of the lines gathered in `lines`
// (an entity the caller frees); both trees become children of `holder`.
// False (no trees) when the lines have no node.
bool BuildNetworkTrees(TTool* holder, TEntity* lines, const std::string& nodeTreeName,
                       const std::string& lineTreeName, const std::string& progress,
                       TRectEntityQTree*& nodeTree, TRectEntityQTree*& lineTree);
// The interior vertex of the line nearest (x, y) within tol, walked as the
// node editor picks one; -1 for none.
int FindInteriorVertex(TPolyElement* line, double x, double y, double tol);
// The element of the line tree that holds the line (the line or its
// feature); nil when the tree holds neither.
TElement* LineTreeElementOf(TPolyElement* line, TRectEntityQTree* tree);
// Whether a cell of the tree holds the element.
bool TreeHoldsElement(TElement* element, TRectEntityQTree* tree);
// Takes the element out of every cell of the tree that holds it.
void RemoveFromTree(TElement* element, TRectEntityQTree* tree);
// Takes the element out of the tree's cells and puts it back with its present extent.
void ReinsertIntoTree(TElement* element, TRectEntityQTree* tree);
// The area owners of the line, added to the list once each.
void CollectLineAreas(TPolyElement* line, std::vector<TElementRef<TAreaElement>>& areas);
// New extent and label point of each area; with `stamp`, the time and user
// id of the features that hold it.
void UpdateNetworkAreas(const std::vector<TElementRef<TAreaElement>>& areas, bool stamp);

// Edits the shape of the line network of one or two layers: nodes and
// interior vertices are picked by click or rubber band and moved together;
// Ctrl deletes or inserts a vertex. Node, line and snap trees are children.
class TNodeEditor : public TGraphicEditor {
  KUV_CLASS(TNodeEditor)
public:
  TNodeEditor();
  ~TNodeEditor() override;

  void RegisterCursors() override;
  void On_tm_Keydown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseDown(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_tm_StartDrag(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragOver(TNelpaMessage*& message, bool& handled) override;
  void On_tm_DragEnd(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Review(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void On_DeActivate() override;
  void XORDraw() override;

  virtual void PrepareQTree();
  virtual void PrepareSnapQTree();

  void CHangeSelectCursor();
  void CHangeSetupCursor();
  void PrepareTrainingNode();
  void SelectNode(TNode* aNode);
  void SelectLinePoint(TPolyElement* aLine, int aIndex);
  bool IsSelectedNode(TNode* aNode) const;
  bool IsSelectedLine(TPolyElement* aLine) const;
  bool IsSelectedLinePoint(TPolyElement* aLine, int aIndex) const;
  bool CheckLine(TPolyElement* aLine);
  bool CheckNode(TNode* aNode);
  void StoreNode();
  void ClearSelect();

  const std::string& GetLevelName() const { return FLevelName; }
  void SetLevelName(const std::string& value) { FLevelName = value; }
  const std::string& GetLevel1Name() const { return FLevel1Name; }
  void SetLevel1Name(const std::string& value) { FLevel1Name = value; }
  int32_t GetPixelTolerance() const { return FPixelTolerance; }
  void SetPixelTolerance(int32_t value) { FPixelTolerance = value; }
  TPointLineSnapTool* GetSnapTool() const { return FSnapTool; }
  void SetSnapTool(TPointLineSnapTool* value);
  const std::string& GetSnapLevelName() const { return FSnapLevelName; }
  void SetSnapLevelName(const std::string& value) { FSnapLevelName = value; }
  const std::string& GetAuxProjectsName() const { return FAuxProjectsName; }
  void SetAuxProjectsName(const std::string& value) { FAuxProjectsName = value; }
  TBooleanTool* GetAllowEditTool() const { return FAllowEditTool; }
  void SetAllowEditTool(TBooleanTool* value);
  const std::string& GetVarningText() const { return FVarningText; }
  void SetVarningText(const std::string& value) { FVarningText = value; }

  TRectEntityQTree* GetNodeQT() const { return FNodeQT; }
  TRectEntityQTree* GetLineQT() const { return FLineQT; }
  TRectEntityQTree* GetSnapQT() const { return FSnapQT; }
  TRectEntity* GetChangeRect() const { return FR; }
  TNodeEditor_SelStatus GetSelStatus() const { return FSelStatus; }
  TNode* GetSelN() const { return FSelN; }
  TPolyElement* GetSelL() const { return FSelL; }
  int32_t GetSelP() const { return FSelP; }
  bool GetIsSelect() const { return FIsSelect; }
  int32_t GetSelectedNodesCount() const { return static_cast<int32_t>(FSelNodes.size()); }

protected:
  void ForgetChild(TElement* child) override;

private:
  struct TSelEntry {
    TElementRef<TPolyElement> line;
    std::vector<int> indexes; // ascending, no duplicates
  };
  struct TRubberPoint {
    double x, y;
    bool moving;
  };
  TSelEntry* entryOf(TPolyElement* line);
  const TSelEntry* entryOf(TPolyElement* line) const;
  void addIndex(TPolyElement* line, int index);
  double modelLength(int32_t pixels) const;
  void setModelFromPixel(int32_t x, int32_t y);
  void drawBand();
  void drawSquare(double x, double y, double half);
  void changeRect();
  void growChangeRect(TRectEntity* entity);
  void startMove();
  // Ctrl+click: the vertex deleted or inserted, as a change of the model.
  void editVertex();
  void postChange();
  void setTree(TElementRef<TRectEntityQTree>& field, TRectEntityQTree* tree);

  int32_t FShRLeft = 0, FShRTop = 0, FShRRight = 0, FShRBottom = 0;
  bool FDragging = false;
  TElementRef<TRectEntity> FR;
  double FX = 0, FY = 0;
  double FdX = 0, FdY = 0;
  double FrX = 0, FrY = 0;
  int32_t FSetupCI = 0;
  int32_t FPixelTolerance = 0;
  std::string FLevelName;
  TElementRef<TEntity> FLevel;
  TElementRef<TRectEntityQTree> FNodeQT;
  TElementRef<TRectEntityQTree> FLineQT;
  TElementRef<TPointLineSnapTool> FSnapTool;
  std::vector<TElementRef<TNode>> FSelNodes;
  std::vector<TSelEntry> FSelPoints;
  std::vector<std::vector<TRubberPoint>> FTraining;
  int32_t FSelP = -1;
  TElementRef<TNode> FSelN;
  TNodeEditor_SelStatus FSelStatus = ness_None;
  TElementRef<TPolyElement> FSelL;
  bool FSelShift = false, FSelCtrl = false, FSelSel = false;
  bool FIsSelect = false;
  std::string FSnapLevelName;
  TElementRef<TRectEntityQTree> FSnapQT;
  std::string FAuxProjectsName;
  TElementRef<TEntity> FAuxProjects;
  std::string FLevel1Name;
  TElementRef<TEntity> FLevel1;
  double FYIns = 0, FXIns = 0;
  TElementRef<TBooleanTool> FAllowEditTool;
  std::string FVarningText;
  // The change rectangle holds an extent since its last reset.
  bool FRectStarted = false;
};

void RegisterNodeEditorClasses();

} // namespace kuv
