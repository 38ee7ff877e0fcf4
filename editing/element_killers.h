// The element killers: every element of a class from an entity named by a path, and the element
// that a select tool picks on the map.
#pragma once

#include "editing/graphic_editor.h"

#include <string>

namespace kuv {

class TClass;

// Deletes, after one confirmation, every child of ElementClass (or of a
// descendant class) from the entity that GlobalPath names, and tells how
// many. A child that another entity still holds only leaves the entity. The
// deleted features leave tombstones in the entity when it is a layer. The
// path is resolved as a path of names from the world; it is never run.
class TAllElementKiller : public TTool {
  KUV_CLASS(TAllElementKiller)
public:
  void DoIt() override;
  // The entity that GlobalPath names; nil for none.
  TEntity* FindGlobalEntity();

  const std::string& GetGlobalPath() const { return FGlobalPath; }
  void SetGlobalPath(const std::string& value) { FGlobalPath = value; }
  // Empty without a class; an unknown name leaves none and says so (message 8).
  std::string GetElementClassName() const;
  void SetElementClassName(const std::string& value);
  const std::string& GetConfirmText() const { return FConfirmText; }
  void SetConfirmText(const std::string& value) { FConfirmText = value; }

private:
  const TClass* FElementClass = nullptr;
  std::string FConfirmText;
  std::string FGlobalPath;
};

// Deletes the element that its select tool reports (message 7), or the
// feature whose geometry it is, once the user confirms: the layers that held it keep a tombstone of
// it, it leaves all its owners and is freed, the model is marked changed (29) and the map redraws
// the place where it was (35). Declined, nothing changes. Either way the select tool stays inactive
// until the killer is activated again.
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
