// The base of the map window's interactive editors: states, the select tool's hand-over, taking
// an element out of the model, layer lookup by element path, and the feedback colour.
#pragma once

#include "editing/frame_tools.h"
#include "model/element_ref.h"
#include "platform/graphic_objects.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kuv {

class TFindRectEntityInQTreeByXY;
class TNelpaDialog;

enum TGraphicEditorStatus : uint8_t { gesPrepare, gesSelect, gesEdit, gesAdd, gesSetup };

// The member names of TGraphicEditorStatus, by ordinal.
const std::vector<std::string>& GraphicEditorStatusNames();

// An interactive editor of the map window. The edited element is the Output
// and, while edited, a child of the editor (setEdited); replacing or
// clearing it lets the previous element go, which frees it when nothing
// else holds it. The select tool, store tool and dialog are tools of the
// editor, freed when replaced. While the select tool is active (after an
// activation) every message but 7 and 78 goes to it; message 7 from it
// hands over the element it picked, which leaves all its owners.
class TGraphicEditor : public TFrameTool {
  KUV_CLASS(TGraphicEditor)
public:
  void HandleMessage(TNelpaMessage*& message, bool& handled) override;
  void On_tm_Cursor(TNelpaMessage*& message, bool& handled) override;
  void On_Activate() override;
  // The model point under a mouse event on the editor's device; false when
  // the message is no mouse event or the device has no projection.
  bool MouseModelPoint(TNelpaMessage* message, double& x, double& y) const;
  bool IsPossibleToDeactivate() override;
  void StartFlashTool() override;
  void EndFlashTool() override;
  void BeforeFlashReview() override;

  // Draws the feedback in XOR mode; drawing it again erases it. Nothing here.
  virtual void XORDraw();
  virtual void StartEditing();
  virtual void CreateNewObject();
  // A new element of Input's class with Input's stored properties; nil without Input.
  virtual TElement* CreateObjectCopy();
  virtual void On_tm_ElementSelected(TNelpaMessage*& message, bool& handled);
  virtual void ExecuteDialog();

  // The entity that an element path names, from the world; "$USR" in any
  // case stands for "USR". The path is read as a path only (names and
  // properties separated by "."), never run: anything else, or a path that
  // reaches no entity, gives nil and one message 8 saying so.
  TEntity* FindLevel(const std::string& path);
  // The same relative to the entity (a first segment "WORLD" starts at the world).
  TEntity* FindLevelInEntity(TEntity* anEntity, const std::string& path);
  // Takes the element out of every entity that holds it, last owner first; it is not freed.
  void RemoveElementOwners(TElement* element);

  TColor GetColor() const { return FColor; }
  void SetColor(TColor value) { FColor = value; }
  bool GetModified() const { return FModified; }
  void SetModified(bool value) { FModified = value; }
  bool GetCanCreateNewObject() const { return FCanCreateNewObject; }
  void SetCanCreateNewObject(bool value) { FCanCreateNewObject = value; }
  TInterfaceTool* GetSelectTool() const { return FSelectTool; }
  void SetSelectTool(TInterfaceTool* value);
  TTool* GetStoreTool() const { return FStoreTool; }
  void SetStoreTool(TTool* value);
  bool GetNewObject() const { return GetInput() == nullptr; }
  TNelpaDialog* GetDialog() const { return FDialog; }
  void SetDialog(TNelpaDialog* value);
  const std::string& GetConfirmText() const { return FConfirmText; }
  void SetConfirmText(const std::string& value) { FConfirmText = value; }
  TGraphicEditorStatus GetEditorStatus() const { return FEditorStatus; }
  void SetEditorStatus(TGraphicEditorStatus value) { FEditorStatus = value; }
  // Created on first read and added as a child.
  TFindRectEntityInQTreeByXY* GetQTFinder();
  // The select tool while it is the active sub-tool.
  TInterfaceTool* GetActiveSubTool() const { return FActiveSubTool; }

protected:
  // Makes the element the edited one (the Output, a child of the editor).
  void setEdited(TElement* element);
  // Puts the tool into a field of the editor as ExchangeFieldTool does.
  template <class T> void exchangeTool(TElementRef<T>& field, T* tool) {
    TTool* present = field.Get();
    ExchangeFieldTool(present, tool);
    field = static_cast<T*>(present);
  }
  void ForgetChild(TElement* child) override;

  bool FCanCreateNewObject = false;
  TElementRef<TInterfaceTool> FSelectTool;
  TElementRef<TTool> FStoreTool;
  TElementRef<TNelpaDialog> FDialog;
  TColor FColor = 0;
  bool FModified = false;
  std::string FConfirmText;
  TGraphicEditorStatus FEditorStatus = gesPrepare;
  TElementRef<TFindRectEntityInQTreeByXY> FQTFinder;
  TElementRef<TInterfaceTool> FActiveSubTool;
};

// The comma-separated layer names of a list, trimmed, empty ones left out; a
// comma inside quotes parts nothing.
std::vector<std::string> SplitLevelNames(const std::string& text);

// The entity that a pure element path names from start (nil for none), or
// nil with `pure` false when the text is no pure path. A first segment
// "WORLD" starts at the world; each segment is a class property holding an
// element or a child of that name (a name without the characters that end a
// path's words, blanks inside allowed), or FINDELEMENTBYNAME("name") with
// the child's name in quotes or apostrophes, which may hold any character
// but its quote: the step that reaches "B1.BLK LIN" or "BLOK: C:\DET.BLK".
TEntity* ResolvePureElementPath(TElement* start, const std::string& path, bool& pure);
// The entity that an element path names from the world ("$USR" standing for
// "USR"), resolved as FindLevel does but silently: nil for anything else.
TEntity* FindLevelByPath(const std::string& path);

} // namespace kuv
