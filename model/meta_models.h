// Meta-models (property, element and tool models, model links, inheritance trees) and the
// system register.
#pragma once

#include "model/elements.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kuv {

class TStringListElement;
class TModelLink;

// A named value: Name is the property's name, Value its value as text.
// Property models are children of an element model's "PROPERTIES" list and
// live and die with it like any owned child. Their links to live elements are
// TModelLink children of the list "LINKS", created on first read of Links.
class TPropertyModel : public TOwnerEntity {
  KUV_CLASS(TPropertyModel)
public:
  // The live element that the nearest element model holding this model
  // describes (searched from this element up through its owners); nil when
  // there is none.
  virtual TElement* GetInstance();

  const std::string& GetAlias() const { return FAlias; }
  void SetAlias(const std::string& value) { FAlias = value; }
  const std::string& GetValue() const { return FValue; }
  void SetValue(const std::string& value) { FValue = value; }
  bool GetLinkOnly() const { return FLinkOnly; }
  void SetLinkOnly(bool value) { FLinkOnly = value; }
  // The child list "LINKS"; created and added on first use.
  TOwnerEntity* GetLinks();
  // True when "LINKS" is missing or empty; creates nothing.
  bool GetNoLinks();
  // Adds a link of that kind pointing at the element to "LINKS"; nil is ignored.
  void SetNewSourceLink(TElement* element);
  void SetNewDestinationLink(TElement* element);
  // Runs Link of every model link in "LINKS".
  void LinkAll();

protected:
  std::string FAlias;
  std::string FValue;
  bool FLinkOnly = false;
};

// The list "PROPERTIES" of an element model. Every property name reads and
// writes a child property model: reading answers the child of that name (as
// an element reference in text form), writing sets its Value; a missing child
// is created and added first. So a script fills a model by assigning to
// property names of this list.
class TModelProperties : public TOwnerEntity {
  KUV_CLASS(TModelProperties)
public:
  std::string GetPropertyStringByName(std::string_view name) override;
  void SetPropertyStringByName(std::string_view name, const std::string& value) override;

  // The first property model of that name; created and added when missing.
  TPropertyModel* PropertyModel(std::string_view name);
};

// A model of one element: its class, named property values, sub-element
// models and images. A model describes the element it is a child of (the
// owner with the model's Name and class), which it finds through GetInstance.
class TElementModel : public TPropertyModel {
  KUV_CLASS(TElementModel)
public:
  // The first owner whose Name and class name equal the model's Name and
  // ElementClassName (without regard to case); nil when none.
  TElement* GetInstance() override;

  const std::string& GetElementClassName() const { return FElementClassName; }
  void SetElementClassName(const std::string& value) { FElementClassName = value; }
  const std::string& GetAttachToPropertyName() const { return FAttachToPropertyName; }
  void SetAttachToPropertyName(const std::string& value) { FAttachToPropertyName = value; }
  const std::string& GetComment() const { return FComment; }
  void SetComment(const std::string& value) { FComment = value; }
  int32_t GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t value) { FImageIndex = value; }

  // The child lists "PROPERTIES", "ELEMENTS" and "IMAGES", created and added
  // on first use; the No properties create nothing.
  TModelProperties* GetModelProperties();
  TOwnerEntity* GetModelElements();
  TStringListElement* GetImages();
  bool GetNoModelProperties();
  bool GetNoModelElements();
  bool GetNoImages();
  // Adds a new property model of that name (names may repeat).
  void SetNewPropertyName(const std::string& name);
  // The last child of "PROPERTIES"; nil when there is none.
  TPropertyModel* GetLastPropertyModel();
  void SetNewElementName(const std::string& name);
  void SetNewImage(const std::string& fileName);

protected:
  std::string FElementClassName;
  std::string FAttachToPropertyName;
  std::string FComment;
  int32_t FImageIndex = 0;
};

// A model of a tool; the sub-tool models of a technology are in "TOOLS".
// Tools and technologies are built from it (CreateToolByModel); a tool's own
// model is its first TToolModel child.
class TToolModel : public TElementModel {
  KUV_CLASS(TToolModel)
public:
  bool GetDynamicTool() const { return FDynamicTool; }
  void SetDynamicTool(bool value) { FDynamicTool = value; }
  const std::string& GetShortCut() const { return FShortCut; }
  void SetShortCut(const std::string& value) { FShortCut = value; }
  // The child list "TOOLS", created and added on first use.
  TOwnerEntity* GetModelTools();
  bool GetNoModelTools();
  void SetNewToolName(const std::string& name);
  // The last child of "TOOLS"; nil when there is none or it is no tool model.
  TToolModel* GetLastTool();

protected:
  bool FDynamicTool = false;
  std::string FShortCut;
};

// A link between the property model that owns it (through "LINKS") and the
// element that is its only child. Linking copies a value from the source's
// instance to the destination's.
class TModelLink : public TOwnerEntity {
  KUV_CLASS(TModelLink)
public:
  virtual TElement* GetDestination();
  virtual TElement* GetSource();

  // Frees the present children (FreeAll) and adds the element as the child.
  void LinkTo(TElement* element);
  // Copies the source value to the destination (see the model classes):
  // nothing when either end or either instance is missing.
  void Link();
  // The property model that holds this link; nil when there is none.
  TPropertyModel* Holder();
};

// Source: the linked element; destination: the holding property model.
class TSourceModelLink : public TModelLink {
  KUV_CLASS(TSourceModelLink)
public:
  TElement* GetDestination() override;
  TElement* GetSource() override;
};

// Source: the holding property model; destination: the linked element.
class TDestinationModelLink : public TModelLink {
  KUV_CLASS(TDestinationModelLink)
public:
  TElement* GetDestination() override;
  TElement* GetSource() override;
};

// The sub-entry list of an inheritance entry; its Name is always "ITEMS".
// Entries in it record it as their owner and are freed with it.
class TModelItems : public TEnvelopeEntity {
  KUV_CLASS(TModelItems)
public:
  std::string GetName() const override { return "ITEMS"; }
};

// An entry for one element class, with the entries of its subclasses below
// it. Every entry sits below the entry of its nearest described ancestor, so
// the entry for any class is that of its nearest described ancestor. Entries
// are owned by the ITEMS list of their parent entry; freeing an entry frees
// its sub-entries with it.
class TInheritanceModel : public TOwnerEntity {
  KUV_CLASS(TInheritanceModel)
public:
  // The ITEMS list, found by class among the children or created and added.
  virtual TModelItems* GetItems();
  virtual bool GetNoItems();
  // Inserts the entry below this one (see the class comment).
  virtual void SetNextItem(TInheritanceModel* entry);
  // Sets the class and names the entry after it.
  virtual void SetElementClass(const TClass* cls);
  // Sets the class by registered name; an unregistered name sets none.
  virtual void SetElementClassName(const std::string& name);
  // The entry that describes the class: the deepest entry whose class the
  // given one inherits from; nil at a root without class.
  virtual TInheritanceModel* GetItemForClass(const TClass* cls);
  virtual TInheritanceModel* GetItemForClassName(const std::string& name);
  // True without a class of its own, or when cls inherits from it.
  virtual bool ItsMyClass(const TClass* cls);

  void AddItem(TInheritanceModel* entry);
  TInheritanceModel* GetItem(int index);
  const TClass* GetElementClass() const { return FElementClass; }
  std::string GetElementClassName() const;

protected:
  const TClass* FElementClass = nullptr;
};

// The root of an inheritance tree (no class of its own), with commands that
// create, find, replace and delete entries by class name and report the
// outcome in Error: 0 none, 1 no entry for the class, 2 class not registered,
// 3 no actual entry. The actual entry is kept by handle, so one freed by
// other means reads as nil.
class TInheritanceModelEntity : public TInheritanceModel {
  KUV_CLASS(TInheritanceModelEntity)
public:
  virtual std::string GetActualClassName();
  virtual bool GetIsError();
  virtual void SetNewClassName(const std::string& name);
  virtual void SetActualClassName(const std::string& name);
  virtual void SetFindClassName(const std::string& name);
  virtual void SetDeleteActualItem(bool value);
  // The default class of new entries.
  virtual const TClass* GetItemClass();

  // The class of the entries it creates: a registered class inheriting from
  // TInheritanceModel, else GetItemClass.
  std::string GetItemClassName();
  void SetItemClassName(const std::string& name);
  TInheritanceModel* GetActualItem() const;
  int32_t GetError() const { return FError; }
  void SetError(int32_t value) { FError = value; }

protected:
  void setActualItem(TInheritanceModel* entry);

  const TClass* FItemClass = nullptr; // nil: GetItemClass
  TElementRef<TInheritanceModel> FActualItem;
  int32_t FError = 0;
};

// The user-interface description of one element class (and of its subclasses
// without entries of their own).
class TRegisterClassModel : public TInheritanceModel {
  KUV_CLASS(TRegisterClassModel)
public:
  // The children "PROPERTY MODELS" and "SHELL", created and added on first
  // use (never searched for among the children).
  TOwnerEntity* GetPropertyModels();
  TOwnerEntity* GetShell();
  void RemoveElement(TElement* element) override;
  void FreeAll() override;

  std::string FAlias;
  int32_t FImageIndex = 0;
  int32_t FImageSelectedIndex = 0;
  std::string FEditor;
  std::string FInterpret;
  std::string FSubClass;

private:
  TElementRef<TOwnerEntity> FPropertyModels;
  TElementRef<TOwnerEntity> FShell;
};

// The class models of the system register: an inheritance tree of
// TRegisterClassModel entries.
class TRegisterClassModels : public TInheritanceModelEntity {
  KUV_CLASS(TRegisterClassModels)
public:
  const TClass* GetItemClass() override;
  TRegisterClassModel* GetActualClassModel() const {
    return As<TRegisterClassModel>(GetActualItem());
  }
};

// One list column of the explorer: Name is a property name, Alias the caption.
class TRegisterPropertyModel : public TOwnerEntity {
  KUV_CLASS(TRegisterPropertyModel)
public:
  std::string FAlias;
  int32_t FImageIndex = 0;
  std::string FEditor;
};

// The system register, the world's child "System register": the image and
// cursor file lists and the class models of the user interface. Each list is
// found by name among the children or created and added on first use, and
// remembered until it leaves the register.
class TSystemRegister : public TOwnerEntity {
  KUV_CLASS(TSystemRegister)
public:
  TStringListElement* GetImages();
  TStringListElement* GetCursors();
  TRegisterClassModels* GetClassModels();
  void RemoveElement(TElement* element) override;
  void FreeAll() override;

private:
  TElementRef<TStringListElement> FImages;
  TElementRef<TStringListElement> FCursors;
  TElementRef<TRegisterClassModels> FClassModels;
};

// Registers the classes of the meta-models unit (idempotent).
void RegisterMetaModelsClasses();

} // namespace kuv
