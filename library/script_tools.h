// Tools around the interpreter: grouping elements into group trees, running a script for each
// child, gathering block layers, running a script file and showing a message.
#pragma once

#include "model/tools.h"
#include "model/typed_values.h"
#include "script/command_line.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kuv {

// A grouping level that also chooses the classes of its groups and of the
// socket inside each group (see TGroupper).
class TPropsAndClass : public TPropertyList {
  KUV_CLASS(TPropsAndClass)
public:
  std::string FOwnerClassName;
  std::string FSocketName;
  std::string FSocketClassName;
};

// Sorts elements into a tree of group entities, one element (Input) per
// DoIt: each level of Criterion (one TPropertyList, or the TPropertyList
// children of an entity) reads the element's properties and names the group
// below the previous one ("___" for an empty key). The tree's root is Output
// (a new TOwnerEntity when there is none, which the caller owns); the tool
// never frees the tree. The criterion is a child of the tool; the
// assignments (Name=Value texts) are a list the tool owns apart from its
// children. Unknown class names fall back silently (no socket, TOwnerEntity);
// failing assignments are skipped.
class TGroupper : public TTool {
  KUV_CLASS(TGroupper)
public:
  TGroupper();
  ~TGroupper() override;
  // As the tool's, asking the handle table at once for an element that has
  // its handle already (the tool is given one element after another).
  void SetInput(TElement* element) override;
  void DoIt() override;

  TEntity* GetCriterion() const { return FCriterion; }
  // Frees the criterion held before and adopts the new one as a child.
  void SetCriterion(TEntity* value);
  // The name of the group class; empty while none is set.
  std::string GetOwnerClass() const;
  void SetOwnerClass(const std::string& value);
  // Appends Name=Value (split at the first "=", trimmed; nothing without "=").
  void SetNextAssigment(const std::string& value);
  TStringListElement* Assigments();

  bool FDoItEmpty = false;

protected:
  void ForgetChild(TElement* child) override;

private:
  // The group below parent for the level; nil when none can be made.
  TEntity* groupStep(TEntity* parent, TPropertyList* level, TElement* input);
  // The parent's child named by the key (hash: the key's hash in the cache),
  // and in `group` that child as an entity (nil when it is none).
  TElement* findChild(TEntity* parent, const std::string& key, uint64_t hash, TEntity*& group);
  // Adds the new group to the parent and remembers it.
  void appendGroup(TEntity* parent, const std::string& key, uint64_t hash, TElement* group);

  TEntity* FCriterion = nullptr;
  const TClass* FOwnerClass = nullptr;
  TStringListElement* FAssigments = nullptr;
  struct TGroupCache;
  std::unique_ptr<TGroupCache> FCache;
};

// Runs its script once for each child of the input entity, the child being
// the active element; the file is read for the first child only, and the
// variables and functions live on between children. Positional arguments:
// ActualDirectory, FileName, then NextAutoVar.
class TForEachDoScript : public TCommandLine {
  KUV_CLASS(TForEachDoScript)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  // Declares an element variable named by the element's name in upper case
  // holding it; nothing for nil.
  void SetNextAutoVar(TElement* element);
};

// Picks the layers of the input entity (a TInterpretLayer stands for its
// children) whose "BlockName" names a block and whose block and "TYPE"
// match LayerName and LayerType (empty matches all, case ignored), and adds
// them to Output. Input and Output must be entities.
class TFindBlockLayer : public TTool {
  KUV_CLASS(TFindBlockLayer)
public:
  void DoIt() override;
  std::string FLayerType;
  std::string FLayerName;
};

// Groups the layers of the input entity into TRectEntity groups of Output:
// rasters into "RAS_RAK", layer collections into TYPE + "_" + block name,
// each group bounding its members.
class TBlockLayersTool : public TTool {
  KUV_CLASS(TBlockLayersTool)
public:
  void DoIt() override;
};

// The block name of a block path: its last part cut before the first "."
// (C:\Data\LES01.BLK gives LES01; a name without "." gives "").
std::string BlockNameOfPath(const std::string& path);

// Runs the PEX file Script (resolved against the root folder) with the
// world as active element. Every positional argument sets Script.
class TScriptTool : public TTool {
  KUV_CLASS(TScriptTool)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FScript;
};

// Shows Text in a message box. Every positional argument sets Text.
class TShowMessage : public TTool {
  KUV_CLASS(TShowMessage)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;
  std::string FText;
};

// Registers TGroupper with TPropsAndClass, TForEachDoScript, TBlockLayersTool
// with TFindBlockLayer, TScriptTool and TShowMessage (idempotent).
void RegisterScriptToolsClasses();

} // namespace kuv
