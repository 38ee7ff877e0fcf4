// The line-border zip editor: makes a stretch of one line follow a stretch of another exactly.
#pragma once

#include "editing/node_editor.h"

#include <cstdint>
#include <string>

namespace kuv {

// Four picks mark the stretch to be replaced (on a line of set A or B) and
// the template stretch (on a line of the other set); a fifth click zips:
// the stretch's interior vertices give way to copies of the template's, its
// ends move onto the template's ends, and the ends of the other lines at
// moved nodes follow. The node and line trees of both sets are children.
class TLineBorderZip : public TGraphicEditor {
  KUV_CLASS(TLineBorderZip)
public:
  TLineBorderZip();
  ~TLineBorderZip() override;

  void RegisterCursors() override;
  void On_tm_MouseUp(TNelpaMessage*& message, bool& handled) override;
  void On_tm_MouseMove(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Review(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  void On_DeActivate() override;
  void XORDraw() override;

  virtual void PrepareQTree();
  void CHangeSelectCursor();
  void ClearSelect();
  void ZipIt();

  const std::string& GetLevelName() const { return FLevelName; }
  void SetLevelName(const std::string& value) { FLevelName = value; }
  const std::string& GetLevelpName() const { return FLevelpName; }
  void SetLevelpName(const std::string& value) { FLevelpName = value; }
  const std::string& GetLevel1Name() const { return FLevel1Name; }
  void SetLevel1Name(const std::string& value) { FLevel1Name = value; }
  const std::string& GetLevel1pName() const { return FLevel1pName; }
  void SetLevel1pName(const std::string& value) { FLevel1pName = value; }
  int32_t GetPixelTolerance() const { return FPixelTolerance; }
  void SetPixelTolerance(int32_t value) { FPixelTolerance = value; }
  const std::string& GetAuxProjectsName() const { return FAuxProjectsName; }
  void SetAuxProjectsName(const std::string& value) { FAuxProjectsName = value; }
  bool GetOnlyLevel() const { return FOnlyLevel; }
  void SetOnlyLevel(bool value) { FOnlyLevel = value; }

  int32_t GetSelStatus() const { return FSelStatus; }
  TNodeEditor_SelStatus GetSelEStatus() const { return FSelEStatus; }
  TRectEntityQTree* GetNodeQT() const { return FNodeQT; }
  TRectEntityQTree* GetNode1QT() const { return FNode1QT; }
  TPolyElement* GetL1() const { return FL1; }
  TPolyElement* GetL2() const { return FL2; }

protected:
  void ForgetChild(TElement* child) override;

private:
  double modelLength(int32_t pixels) const;
  // A node of the tree under (FX, FY): FSelN and ness_Node.
  bool findNode(TRectEntityQTree* tree);
  // An interior vertex of a line of the tree under (FX, FY): FSelL, FSelP and ness_Point.
  bool findVertex(TRectEntityQTree* tree);
  // A point of a pick: the node's place, or the line's vertex; false when unknown.
  bool pickPoint(TNode* node, TPolyElement* line, int32_t index, double& x, double& y) const;
  void drawMarker(int numeral, double x, double y);
  void drawMarks();
  void changeRect();
  void growChangeRect(TRectEntity* entity);
  // The line's end at the node moved to (x, y); the line's areas collected.
  void moveNodeEnds(TNode* node, double x, double y, std::vector<TElementRef<TAreaElement>>& areas,
                    std::vector<TElementRef<TPolyElement>>& changed);
  void freeTrees();

  int32_t FPixelTolerance = 0;
  std::string FAuxProjectsName, FLevelName, FLevel1Name;
  TElementRef<TEntity> FAuxProjects;
  std::string FLevelpName, FLevel1pName;
  TElementRef<TEntity> FLevelp, FLevel1p, FLevel, FLevel1;
  TElementRef<TRectEntityQTree> FNode1QT, FLineQT, FLine1QT, FNodeQT;
  int32_t FSelStatus = 1;
  int32_t FSelP = -1;
  TElementRef<TNode> FSelN;
  TElementRef<TPolyElement> FSelL;
  TElementRef<TRectEntityQTree> FSelLQT, FSelNQT, FSelNQT1, FSelLQT1;
  double FY = 0, FX = 0;
  TElementRef<TRectEntity> FR;
  int32_t FP12 = -1, FP21 = -1, FP11 = -1, FP22 = -1;
  TElementRef<TNode> FN11, FN21, FN22, FN12;
  TElementRef<TPolyElement> FL1, FL2;
  TNodeEditor_SelStatus FSelEStatus = ness_None;
  bool FOnlyLevel = false;
  bool FRectStarted = false;
};

void RegisterLineBorderZipClasses();

} // namespace kuv
