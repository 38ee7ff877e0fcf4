// Interpret scripts: the table, by element class and by single element, of the renderers that
// draw a model, in one or more passes.
#pragma once

#include "model/element_ref.h"
#include "model/elements.h"

#include <cstdint>
#include <string>

namespace kuv {

class TDevice;
class TInterpret;

// A node of an interpret script for one element (a reference the node does
// not own; a freed element reads nil). The node's renderer is its child:
// replacing it frees the old one, and it is freed with the node.
class TISInstance : public TOwnerEntity {
  KUV_CLASS(TISInstance)
public:
  virtual TInterpret* GetInterpret();
  // Frees the previous renderer, holds the new one as a child and renames the node.
  virtual void SetInterpret(TInterpret* value);
  virtual bool ItsMyElement(TElement* element);
  // For an instance node: exactly the class of the node's element.
  virtual bool ItsMyClass(const TClass* cls);
  virtual TInterpret* InterpretForElement(TElement* element);
  // Resets or closes the node's renderer.
  virtual void Reset(TDevice* aDevice);
  virtual void Close();
  // "element name(class name):renderer name"; an empty result keeps the name.
  virtual void SetCombineName();

  TElement* GetElement() const { return FElement.Get(); }
  void SetElement(TElement* value);

protected:
  // The element that a held child field names while it is still a child of
  // this node; nil once it was removed or freed.
  template <class T> T* heldChild(const TElementRef<T>& field) const {
    T* child = field.Get();
    return child && IndexOf(child) >= 0 ? child : nullptr;
  }

  TElementRef<TInterpret> FInterpret;
  TElementRef<TElement> FElement;
};

// An ordered list of nodes: the children of a class node, and a pass of a script.
class TISInstances : public TOwnerEntity {
  KUV_CLASS(TISInstances)
};

// A node for an element class and its descendant classes. Its child nodes
// (created on first use) are kept nested by inheritance, so the most
// specific node that matches an element decides the element's renderer.
class TISClass : public TISInstance {
  KUV_CLASS(TISClass)
public:
  // The child nodes; created and added as a child on first read.
  virtual TISInstances* GetInstances();
  // Puts an instance node under the deepest class node its element belongs
  // to (scanning from the end), else at the end of this node's list.
  virtual void SetNextInstance(TISInstance* node);
  // Puts a class node in its place by inheritance: nodes of its class and of
  // descendant classes, and instance nodes of its class, move below it.
  virtual void InsertClass(TISInstance* node);
  virtual void SetNextClass(TISInstance* node) { InsertClass(node); }

  bool ItsMyElement(TElement* element) override;
  bool ItsMyClass(const TClass* cls) override;
  TInterpret* InterpretForElement(TElement* element) override;
  void Reset(TDevice* aDevice) override;
  void Close() override;
  void SetCombineName() override;

  const TClass* GetElementClass() const { return FElementClass; }
  void SetElementClass(const TClass* value);
  std::string GetElementClassName() const;
  void SetElementClassName(const std::string& value);
  // True while there are no child nodes.
  bool GetNoInstance();
  void AddInstance(TISInstance* node);
  TISInstance* GetInstance(int index);
  void PutInstance(int index, TISInstance* node);
  TISInstance* CreateAndAddInstance(TElement* element, TInterpret* interpret);
  TISInstance* CreateAndAddClass(const TClass* cls, TInterpret* interpret);
  // Only sounds the system beep.
  void SetSmaz(bool) {}

protected:
  // The child list if it exists (nothing is created).
  virtual TISInstances* ExistingInstances();

  TElementRef<TISInstances> FInstances;
  const TClass* FElementClass = nullptr;
};

// The root of an interpret script: stands for every element, has one node
// list per drawing pass ("Pass 0", "Pass 1", ... as its children) and works
// on the current pass. Scripts edit it through a cursor, the actual item,
// and read the outcome in Error instead of catching exceptions.
class TInterpretScript : public TISClass {
  KUV_CLASS(TInterpretScript)
public:
  TInterpretScript();

  // The current pass (pass 0 is created when there is none).
  TISInstances* GetInstances() override;
  void SetCombineName() override;

  int32_t GetError() const { return FError; }
  void SetError(int32_t value) { FError = value; }
  bool GetIsError() const { return FError > 0; }
  TISInstance* GetActualItem() const;
  int32_t GetPass() const { return FPass; }
  void SetPass(int32_t value);
  bool GetNoRect() const { return FNoRect; }
  void SetNoRect(bool value) { FNoRect = value; }
  int32_t GetPassesCount() const;
  void SetPassesCount(int32_t value);
  void SetNewElement(TElement* element);
  void SetNewClassName(const std::string& name);
  void SetNewClass(const TClass* cls);
  void SetFindElement(TElement* element);
  void SetFindClassName(const std::string& name);
  void SetFindInterpretName(const std::string& name);
  TElement* GetActualElement();
  void SetActualElement(TElement* element);
  std::string GetActualClassName();
  void SetActualClassName(const std::string& name);
  TInterpret* GetActualInterpret();
  void SetActualInterpret(TInterpret* interpret);
  std::string GetActualInterpretName();
  void SetActualInterpretName(const std::string& name);
  void SetDeleteActualItem(bool value);
  void SetNewClassAndInterpret(const TClass* cls, TInterpret* interpret);

  // The pass list of that index (nil when there is none).
  TISInstances* PassList(int index) const;

protected:
  TISInstances* ExistingInstances() override;

private:
  // The actual item as a node other than the script itself, else nil.
  TISInstance* actualNode() const;
  // Error 0 and the actual node; Error 3 and nil when it is the script itself.
  TISInstance* nodeToEdit();
  void select(TISInstance* node) { FActualItem = node; }

  int32_t FError = 0;
  int32_t FPass = 0;
  bool FNoRect = false;
  TElementRef<TISInstance> FActualItem;
};

void RegisterInterpretScriptClasses();

} // namespace kuv
