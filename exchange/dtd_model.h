// Document models: element declarations with the elements they may contain, attribute
// declarations with their simple types, unions and restrictions, filled from a DTD text or an
// XML schema.
#pragma once

#include "model/element_ref.h"
#include "model/elements.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kuv {

class TSortedEntity;
class TStringElement;
class Txs_AttributeType;
class TDTDModelElement;

// The rules one attribute value must keep. Made by the attribute that holds
// it (or by the XSD loader through it) and freed with that attribute. The
// empty value is tested as "___", in the enumeration and by the pattern. A
// pattern is matched against the whole value; one that does not compile
// rejects every value. The compiled pattern is kept until Pattern changes.
class Txs_Restriction : public TOwnerEntity {
  KUV_CLASS(Txs_Restriction)
public:
  Txs_Restriction();
  ~Txs_Restriction() override;

  const std::string& Getbase() const { return Fbase; }
  void Setbase(const std::string& v) { Fbase = v; }
  const std::string& GetPattern() const { return FPattern; }
  // Every "()" becomes "(___)", so that an empty group matches the empty value.
  void SetPattern(const std::string& v);
  bool GetUsePattern() const { return FUsePattern; }
  void SetUsePattern(bool v) { FUsePattern = v; }
  const std::string& GetminInclusive() const { return FminInclusive; }
  void SetminInclusive(const std::string& v) { FminInclusive = v; }
  bool GetUseminInclusive() const { return FUseminInclusive; }
  void SetUseminInclusive(bool v) { FUseminInclusive = v; }
  const std::string& GetmaxInclusive() const { return FmaxInclusive; }
  void SetmaxInclusive(const std::string& v) { FmaxInclusive = v; }
  bool GetUsemaxInclusive() const { return FUsemaxInclusive; }
  void SetUsemaxInclusive(bool v) { FUsemaxInclusive = v; }
  int32_t Get_Length() const { return F_Length; }
  void Set_Length(int32_t v) { F_Length = v; }
  bool GetUse_Length() const { return FUse_Length; }
  void SetUse_Length(bool v) { FUse_Length = v; }
  int32_t GetminLength() const { return FminLength; }
  void SetminLength(int32_t v) { FminLength = v; }
  bool GetuseminLength() const { return FuseminLength; }
  void SetuseminLength(bool v) { FuseminLength = v; }
  int32_t GetmaxLength() const { return FmaxLength; }
  void SetmaxLength(int32_t v) { FmaxLength = v; }
  bool GetusemaxLength() const { return FusemaxLength; }
  void SetusemaxLength(bool v) { FusemaxLength = v; }
  TSortedEntity* GetEnumeration() const { return FEnumeration.Get(); }
  void SetEnumeration(TSortedEntity* v);
  bool GetuseEnumeration() const { return FuseEnumeration; }
  void SetuseEnumeration(bool v) { FuseEnumeration = v; }

  // Appends the value ("___" for an empty one) to the enumeration, made on
  // first use, and turns the enumeration test on.
  TStringElement* AddEnumeration(const std::string& aValue);
  // Runs the tests in order; each failed one appends its text to ErrStr
  // (which starts empty) and makes the answer false.
  bool Check(const std::string& aValue, std::string& ErrStr);

private:
  struct TCompiled;
  bool patternMatches(const std::string& value);

  std::string Fbase, FPattern, FminInclusive, FmaxInclusive;
  bool FUsePattern = false, FUseminInclusive = false, FUsemaxInclusive = false;
  int32_t F_Length = 0, FminLength = 0, FmaxLength = 0;
  bool FUse_Length = false, FuseminLength = false, FusemaxLength = false;
  bool FuseEnumeration = false;
  TElementRef<TSortedEntity> FEnumeration;
  std::unique_ptr<TCompiled> FCompiled;
};

// An attribute declaration (Name = the attribute's name). Its simple type
// (xs_AType) and its own restriction are its children. A type that would
// make the chain of types loop, or nest deeper than MaxTypeDepth, is refused
// (the setter leaves the attribute as it was), so checking always ends.
class Txs_Attribute : public TOwnerEntity {
  KUV_CLASS(Txs_Attribute)
public:
  static constexpr int MaxTypeDepth = 32;

  const std::string& GetValue() const { return FValue; }
  void SetValue(const std::string& v) { FValue = v; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& v) { FComment = v; }
  Txs_AttributeType* Getxs_AType() const { return FAType.Get(); }

  virtual void Setxs_AType(Txs_AttributeType* aType);
  // The published setter: the class record of the type class is built after
  // this one, so the property is declared with this class (anything but a
  // type sets nil).
  void Setxs_ATypeElement(Txs_Attribute* aType);
  virtual bool GetIsRestriction();
  // Its own restriction, else its type's, else a new own one.
  virtual Txs_Restriction* GetRestriction();
  virtual void SetRestriction(Txs_Restriction* aRestriction);
  virtual bool CheckRestriction(const std::string& aValue, std::string& ErrStr);

protected:
  friend class Txs_Union;
  // False when aType reaches this attribute through its types or nests too deep.
  bool acceptsType(Txs_AttributeType* aType);
  // The same as the public operations, one type level further down; past
  // MaxTypeDepth levels there is no restriction and every value is refused.
  virtual bool isRestrictionAt(int depth);
  virtual Txs_Restriction* restrictionAt(int depth);
  virtual bool checkAt(const std::string& aValue, std::string& ErrStr, int depth);

  std::string FValue, FComment;
  TElementRef<Txs_AttributeType> FAType;
  TElementRef<Txs_Restriction> FRestriction;
};

// A simple type: named ones live in the model's xs_SimpleTypes.
class Txs_AttributeType : public Txs_Attribute {
  KUV_CLASS(Txs_AttributeType)
};

// A union of simple types: its members are its type children, in order.
class Txs_Union : public Txs_AttributeType {
  KUV_CLASS(Txs_Union)
public:
  std::string GetName() const override { return "union"; }
  void SetName(const std::string&) override {}
  // The child at aIndex when it is a type, else nil.
  Txs_AttributeType* Getxs_ATypes(int aIndex);
  // Adds a member (a named type is shared, not moved) and remembers it as the last.
  void Setxs_AType(Txs_AttributeType* aType) override;
  void SetRestriction(Txs_Restriction* aRestriction) override;

protected:
  // Any member has a restriction.
  bool isRestrictionAt(int depth) override;
  // The last member's restriction; nil without members.
  Txs_Restriction* restrictionAt(int depth) override;
  // The first member that accepts decides; else every member's text, joined with " or".
  bool checkAt(const std::string& aValue, std::string& ErrStr, int depth) override;

private:
  TElementRef<Txs_AttributeType> FLast;
};

// A list of attribute declarations.
class Txs_Attributes : public TOwnerEntity {
  KUV_CLASS(Txs_Attributes)
public:
  // Appends a new attribute (duplicates allowed).
  Txs_Attribute* AddAttribute(const std::string& aName, const std::string& aValue);
  Txs_Attribute* GetAttribute(int aindex);
  Txs_Attribute* GetAttributeByName(const std::string& aValue);
  void SetAttributeByName(const std::string& aName, const std::string& aValue);
};

// The named simple types of a model, found by name without regard to case.
class Txs_SimpleTypes : public TOwnerEntity {
  KUV_CLASS(Txs_SimpleTypes)
public:
  Txs_AttributeType* FindType(const std::string& aName);
  Txs_AttributeType* AddType(const std::string& aName);

private:
  std::unordered_map<std::string, TElementRef<Txs_AttributeType>> FIndex;
};

// A list of element declarations. A declaration may sit in several lists
// (the model's and those of the elements that may contain it); the model's
// list is the one that owns them. Its Name reads "EMPTY" or "ELEMENTS".
class TDTDElements : public TOwnerEntity {
  KUV_CLASS(TDTDElements)
public:
  std::string GetName() const override;
  void SetName(const std::string&) override {}
  // The declaration of that name, without regard to case (an element
  // declaration before a complex type); nil when none.
  TDTDModelElement* FindDeclaration(const std::string& aName);
  // Only declarations of exactly that class (element or complex type).
  TDTDModelElement* FindDeclarationOf(const std::string& aName, const TClass* cls);
  void AddElement(TElement* element) override;
  // Lets go of every declaration without freeing it.
  void ReleaseAll();

private:
  std::unordered_map<std::string, TElementRef<TDTDModelElement>> FIndex;
};

// An element declaration (Name = the element's name). A declaration with a
// complex type (xs_Type) takes its children and attributes from the type.
class TDTDModelElement : public TOwnerEntity {
  KUV_CLASS(TDTDModelElement)
public:
  bool GetEmpty();
  bool GetNoAttributes();
  TDTDElements* GetDTDElements();
  void SetDTDElements(TDTDElements* value);
  class Txs_Attributes* GetAttributes();
  void SetAttributes(class Txs_Attributes* value);
  class Txs_Type* Getxs_Type() const;
  void Setxs_Type(class Txs_Type* value);
  // The published setter (as Txs_Attribute's): anything but a type sets nil.
  void Setxs_TypeElement(TDTDModelElement* value);

  TDTDModelElement* FindDTDElement(const std::string& aName);
  bool DTDElementExists(const std::string& aName) { return FindDTDElement(aName) != nullptr; }
  void ClearAttributes();
  // Lets go of the declarations it lists and of its type without freeing
  // them: the model's list owns them (and they may refer back to this one).
  void ReleaseReferences();
  bool HasOwnDTDElements() const { return FDTDElements.Get() != nullptr; }

protected:
  TElementRef<TDTDElements> FDTDElements;
  TElementRef<Txs_Attributes> FAttributes;
  TElementRef<TDTDModelElement> FType;
};

// A complex type: element declarations refer to it through xs_Type.
class Txs_Type : public TDTDModelElement {
  KUV_CLASS(Txs_Type)
};

// A document model: the element declarations, the root element, the named
// simple types and the DTD text it was read from. Declarations refer to each
// other freely (an element may contain itself); the model breaks those
// references before its list frees them.
class TDTDModel : public TOwnerEntity {
  KUV_CLASS(TDTDModel)
public:
  ~TDTDModel() override;

  TDTDModelElement* GetRootElement() const { return FRootElement.Get(); }
  void SetRootElement(TDTDModelElement* v) { FRootElement = v; }
  TDTDElements* GetDTDElements();
  void SetDTDElements(TDTDElements* v) { FDTDElements = v; }
  const std::string& GetTemplateDTDFileName() const { return FTemplateDTDFileName; }
  void SetTemplateDTDFileName(const std::string& aFileName);
  const std::string& GetDTDFileName() const { return FDTDFileName; }
  // Writes the DTD lines to the file (not while a load is under way).
  void SetDTDFileName(const std::string& aFileName);
  int32_t GetError() const { return FError; }
  void SetError(int32_t v) { FError = v; }
  Txs_SimpleTypes* Getxs_SimpleTypes();
  void Setxs_SimpleTypes(Txs_SimpleTypes* v);
  std::vector<std::string>& DTD() { return FDTD; }
  TDTDModelElement* GetActualElement() const { return FActualElement.Get(); }
  void SetActualElement(TDTDModelElement* v) { FActualElement = v; }

  void LoadFromFile(const std::string& aFileName) { SetTemplateDTDFileName(aFileName); }
  void SaveToFile(const std::string& aFileName) { SetDTDFileName(aFileName); }
  void ProcessDTD();
  TDTDModelElement* GetDTDElement(const std::string& aName);
  TDTDModelElement* FindDTDElement(const std::string& aName);
  // The complex type of that name in DTDElements, found or made.
  Txs_Type* GetComplexType(const std::string& aName);
  Txs_AttributeType* AddSimleType(const std::string& aName);

private:
  // Frees the declaration list after breaking the references between its members.
  void freeDeclarations();

  TElementRef<TDTDModelElement> FRootElement;
  TElementRef<TDTDElements> FDTDElements;
  TElementRef<Txs_SimpleTypes> FSimpleTypes;
  TElementRef<TDTDModelElement> FActualElement;
  std::string FTemplateDTDFileName, FDTDFileName;
  int32_t FError = 0;
  std::vector<std::string> FDTD;
};

} // namespace kuv
