// Tools by which scripts create, run, free, add and find elements, and exchange an element's class.
#pragma once

#include "model/tools.h"

#include <string>

namespace kuv {

class TClass;

// Each tool of this family is created by a script call, given the element
// before the call as Input and the call's arguments as properties, run once
// and freed; Output (for TExchangeElementClass the text Result) is the
// call's value. Missing or unsuitable input, or a class name the registry
// does not know, makes DoIt do nothing and leaves Output as it was.

// Creates an element of the registered class NameOfClass named ElementName
// and adds it to the input entity. Output: the new element.
class TCreateElement : public TTool {
  KUV_CLASS(TCreateElement)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  std::string FNameOfClass;
  std::string FElementName;

protected:
  // The new element of class NameOfClass named ElementName; nil when the
  // class is not registered or is no creatable element class.
  TElement* createNamed();
};

// Creates and names an element as TCreateElement does and adds it nowhere:
// whoever receives it must add it somewhere or free it.
class TCreate : public TCreateElement {
  KUV_CLASS(TCreate)
public:
  void DoIt() override;
};

// Creates a tool of the registered tool class NameOfTool named ElementName
// and adds it to the input technology's tool list. Output: the new tool.
class TCreateTool : public TTool {
  KUV_CLASS(TCreateTool)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  std::string FNameOfTool;
  std::string FElementName;
};

// Runs the input tool. Output: the input's Output.
class TDoIt : public TTool {
  KUV_CLASS(TDoIt)
public:
  void DoIt() override;
};

// Frees the input whatever other owners it has, and removes every entry of
// it from the entities that held it (FreeElementEverywhere), so none keeps a
// dangling entry. Input and Output are nil afterwards.
class TFree : public TTool {
  KUV_CLASS(TFree)
public:
  void DoIt() override;
};

// Frees all children of the input entity (FreeAll). Output: nil.
class TFreeAll : public TTool {
  KUV_CLASS(TFreeAll)
public:
  void DoIt() override;
};

// Adds ElementToAdd to the input entity (nil is ignored). Output: ElementToAdd.
class TAddElement : public TTool {
  KUV_CLASS(TAddElement)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  TElementRef<TElement> FElementToAdd;
};

// Output: the input's first owner of the registered class OwnerClass, or nil.
class TFindOwnerByClass : public TTool {
  KUV_CLASS(TFindOwnerByClass)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  std::string FOwnerClass;
};

// Output: the input's owner named OwnerName, or nil.
class TFindOwnerByName : public TTool {
  KUV_CLASS(TFindOwnerByName)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  std::string FOwnerName;
};

// Output: the input entity's child named ElementName, or nil.
class TFindElementByName : public TTool {
  KUV_CLASS(TFindElementByName)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  std::string FElementName;
};

// Output: the input entity's first child of the registered class
// ClassOfElement, or nil.
class TFindElementByClass : public TTool {
  KUV_CLASS(TFindElementByClass)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  std::string FClassOfElement;
};

// Output (nil first): the input entity's first child whose property
// PropertyName has the value PropertyValue; without a PropertyName, the
// first child with any property of that value; without a PropertyValue, the
// first child with any property of the value PropertyName (so a call with
// one argument searches for that value).
class TFindElementByProperty : public TTool {
  KUV_CLASS(TFindElementByProperty)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  std::string FPropertyName;
  std::string FPropertyValue;
};

// Replaces the input (of class SrcClass or a descendant) by a new element of
// class DstClass at the input's place in every entity that holds it; the new
// element takes the input's children and Name, and the input is freed
// (its children stay with the new element). An input held by no entity is
// freed with nothing in its place.
// Result: "I" without input, "S" when the input is not of SrcClass, "D"
// otherwise (also when DstClass is not set and nothing changed). Setting a
// class name the registry does not know raises EClassNotFound.
class TExchangeElementClass : public TResultTool {
  KUV_CLASS(TExchangeElementClass)
public:
  void DoIt() override;
  std::string NumberToPropertyName(int32_t number) override;

  const std::string& GetSrcClassName() const { return FSrcClassName; }
  void SetSrcClassName(const std::string& name);
  const std::string& GetDstClassName() const { return FDstClassName; }
  void SetDstClassName(const std::string& name);

  const TClass* SrcClass = nullptr;
  const TClass* DstClass = nullptr;

private:
  std::string FSrcClassName;
  std::string FDstClassName;
};

// Registers the classes of this unit with the class registry (idempotent).
void RegisterObjectModelProceduresClasses();

} // namespace kuv
