// The element killers: every element of a class from an entity named by a path, and the element
// that a select tool picks on the map.
#pragma once

#include "editing/graphic_editor.h"

#include <string>

namespace kuv {

class TClass;
class TCommandLine;

// Deletes, after one confirmation, every child of ElementClass (or of a
// descendant class) from the entity that GlobalPath names, and tells how
// many. A child that another entity still holds only leaves the entity. The
// deleted features leave tombstones in the entity when it is a layer. The
// path is an expression its own interpreter (PEX, a child made when a path
// is first set) evaluates to the entity at each DoIt.
class TAllElementKiller : public TTool {
  KUV_CLASS(TAllElementKiller)
public:
  void DoIt() override;
  // The entity that GlobalPath names; nil for none.
  TEntity* FindGlobalEntity();

  const std::string& GetGlobalPath() const { return FGlobalPath; }
  void SetGlobalPath(const std::string& value);
  TCommandLine* GetPEX() const { return FPEX.Get(); }
  // Empty without a class; an unknown name leaves none and says so (message 8).
  std::string GetElementClassName() const;
  void SetElementClassName(const std::string& value);
  const std::string& GetConfirmText() const { return FConfirmText; }
  void SetConfirmText(const std::string& value) { FConfirmText = value; }

private:
  const TClass* FElementClass = nullptr;
  std::string FConfirmText;
  std::string FGlobalPath;
  TElementRef<TCommandLine> FPEX;
};

// Deletes the element that its select tool reports (message 7), or the
// feature whose geometry it is: the layers that held it keep a tombstone of it, it leaves all its
// owners and is held as the killer's Output until the next reported element takes its place or
// the killer goes. The model is marked changed (29), so that the deletion is saved, and the map
// redraws the place where it was (35). The select tool stays inactive until the killer is
// activated again.
class TSelectElementKiller : public TGraphicEditor {
  KUV_CLASS(TSelectElementKiller)
public:
  // It only waits for picks: never preparing, so the window may always
  // switch to another tool.
  TSelectElementKiller() { FEditorStatus = gesSelect; }
  void On_tm_ElementSelected(TNelpaMessage*& message, bool& handled) override;
};

void RegisterElementKillerClasses();

} // namespace kuv
