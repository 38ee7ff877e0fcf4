// Meta-models: child lists of models, property models by name, links, inheritance trees and the
// system register.
#include "model/meta_models.h"

#include "model/class_registry.h"
#include "model/tests/deep_trees.h"
#include "model/tests/test_support.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/handles.h"

#include <algorithm>
#include <functional>

namespace kuv {
namespace {

using MetaModels = test::ModelTest;

// The tests hand each result to AddElement and never delete it themselves, so it goes with its
// parent.
template <class T> T* named(const std::string& name) {
  auto* e = new T;
  e->SetName(name);
  return e;
}

TEST_F(MetaModels, ChildListsAppearOnFirstReadAndTheNoPropertiesCreateNothing) {
  struct Case {
    const char* modelClass;
    const char* list;
    const char* no;
    const char* childName;
    const char* childClass;
  };
  // Properties and ModelProperties are two names for one list: both rows expect the same No
  // property, child name and child class.
  const Case cases[] = {
      {"TElementModel", "Properties", "NoModelProperties", "PROPERTIES", "TModelProperties"},
      {"TElementModel", "ModelProperties", "NoModelProperties", "PROPERTIES", "TModelProperties"},
      {"TElementModel", "ModelElements", "NoModelElements", "ELEMENTS", "TOwnerEntity"},
      {"TElementModel", "Images", "NoImages", "IMAGES", "TStringListElement"},
      {"TPropertyModel", "Links", "NoLinks", "LINKS", "TOwnerEntity"},
      {"TToolModel", "ModelTools", "NoModelTools", "TOOLS", "TOwnerEntity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    auto* model = As<TEntity>(CreateElementByClassName(c.modelClass));
    ASSERT_NE(model, nullptr);
    // The No property has to be read before the list, because reading the list creates the child.
    // Here it answers True for a missing child and leaves the count at 0.
    EXPECT_EQ(model->GetPropertyStringByName(c.no), "True");
    EXPECT_EQ(model->GetCount(), 0);

    // Reading the list by name has a side effect: it adds the child and answers that child's
    // reference text, so the count goes from 0 to 1.
    std::string text = model->GetPropertyStringByName(c.list);
    ASSERT_EQ(model->GetCount(), 1);
    TElement* child = model->At(0);
    EXPECT_EQ(text, ObjectToText(child));
    EXPECT_EQ(child->GetName(), c.childName);
    EXPECT_EQ(child->ClassName(), c.childClass);
    EXPECT_EQ(model->GetPropertyStringByName(c.list), text);
    EXPECT_EQ(model->GetCount(), 1);
    EXPECT_EQ(model->GetPropertyStringByName(c.no), "True"); // present but empty
    delete model;
  }
}

TEST_F(MetaModels, ListFoundByNameIsReusedWhateverTheCase) {
  TElementModel model;
  // The stored name differs in case from PROPERTIES, the name a created list gets. An exact
  // comparison would miss it and add a second list.
  auto* stored = named<TModelProperties>("Properties");
  model.AddElement(stored);
  stored->AddElement(named<TPropertyModel>("Barva"));
  EXPECT_FALSE(model.GetNoModelProperties());
  EXPECT_EQ(model.GetModelProperties(), stored);
  EXPECT_EQ(model.GetCount(), 1);
}

TEST_F(MetaModels, RepeatedPropertyNamesAndWritingByNameUsesTheFirst) {
  TElementModel model;
  model.SetPropertyStringByName("NewPropertyName", "Barva");
  // Names are not checked for duplicates: each write adds one more property model.
  model.SetPropertyStringByName("NewPropertyName", "Barva");
  TModelProperties* properties = model.GetModelProperties();
  ASSERT_EQ(properties->GetCount(), 2);
  auto* first = As<TPropertyModel>(properties->At(0));
  auto* second = As<TPropertyModel>(properties->At(1));
  EXPECT_EQ(model.GetPropertyStringByName("LastPropertyModel"), ObjectToText(second));

  // The lookup ignores case and stops at the first match, so only the model at 0 takes the value,
  // and nothing is created.
  properties->SetPropertyStringByName("barva", "clRed");
  EXPECT_EQ(first->GetValue(), "clRed");
  EXPECT_EQ(second->GetValue(), "");
  // Reading gives a reference to the property model, while writing sets that model's value, so the
  // name does not read back the text written to it.
  EXPECT_EQ(properties->GetPropertyStringByName("BARVA"), ObjectToText(first));
  EXPECT_EQ(properties->GetCount(), 2);
}

TEST_F(MetaModels, PropertiesListCreatesTheModelThatAScriptNames) {
  TElementModel model;
  TModelProperties* properties = model.GetModelProperties();
  // No model has this name yet, so the write adds one under the name as spelled and stores the
  // text as its value.
  properties->SetPropertyStringByName("Šířka", "12");
  ASSERT_EQ(properties->GetCount(), 1);
  auto* width = As<TPropertyModel>(properties->At(0));
  EXPECT_EQ(width->GetName(), "Šířka");
  EXPECT_EQ(width->GetValue(), "12");
  // A read of an unknown name creates its model too. Read as a number, it gives the element's
  // handle instead of the reference text.
  int64_t reference = properties->GetPropertyIntByName("Délka"); // read as a number
  ASSERT_EQ(properties->GetCount(), 2);
  EXPECT_EQ(reference, static_cast<int64_t>(properties->At(1)->Handle()));
  EXPECT_EQ(properties->At(1)->GetName(), "Délka");
}

TEST_F(MetaModels, SubModelsAndImagesAreAdded) {
  TToolModel model;
  EXPECT_EQ(model.GetLastTool(), nullptr);
  EXPECT_EQ(model.GetLastPropertyModel(), nullptr);
  // These properties act as commands: each write adds one element to the matching list, which is
  // created where it is missing.
  model.SetPropertyStringByName("NewElementName", "Vrstva");
  model.SetPropertyStringByName("NewToolName", "Krok 1");
  model.SetPropertyStringByName("NewToolName", "Krok 2");
  model.SetPropertyStringByName("NewImage", "ikony\\otevrit.bmp");

  ASSERT_EQ(model.GetModelElements()->GetCount(), 1);
  EXPECT_EQ(model.GetModelElements()->At(0)->ClassName(), "TElementModel");
  EXPECT_EQ(model.GetModelElements()->At(0)->GetName(), "Vrstva");
  ASSERT_NE(model.GetLastTool(), nullptr);
  EXPECT_EQ(model.GetLastTool()->GetName(), "Krok 2");
  EXPECT_EQ(model.GetModelTools()->GetCount(), 2);
  EXPECT_FALSE(model.GetNoImages());
  EXPECT_EQ(model.GetImages()->GetString(0), "ikony\\otevrit.bmp");
}

// A live element with its element model attached as a child.
template <class T> TElementModel* describe(T* element, const std::string& name) {
  // The model finds the element it describes by checking its owner's name and class, so all three
  // have to agree here. The element owns the model, and the returned pointer is valid only while
  // the element lives.
  element->SetName(name);
  auto* model = named<TElementModel>(name);
  model->SetElementClassName(element->ClassName());
  element->AddElement(model);
  return model;
}

TEST_F(MetaModels, ElementModelDescribesTheOwnerOfItsNameAndClass) {
  TEntity holder;
  auto* layers = new TNameEntity;
  holder.AddElement(layers);
  TElementModel* model = describe(layers, "Vrstvy");
  EXPECT_EQ(model->GetInstance(), layers);
  auto* property = named<TPropertyModel>("Name");
  // A property model answers the instance of the element model above its list, so it changes
  // whenever that model's instance does.
  model->GetModelProperties()->AddElement(property);
  EXPECT_EQ(property->GetInstance(), layers);

  // The class name is compared without regard to case. One that does not match the owner leaves
  // both models without an instance.
  model->SetElementClassName("tnameentity");
  EXPECT_EQ(model->GetInstance(), layers);
  model->SetElementClassName("TOwnerEntity");
  EXPECT_EQ(model->GetInstance(), nullptr);
  EXPECT_EQ(property->GetInstance(), nullptr);
  TPropertyModel loose;
  EXPECT_EQ(loose.GetInstance(), nullptr);
}

// Two described elements stand under one holder: source, named Zdroj, with a property model for
// its Name, and target, with one for its Value, which is still empty. Linking the first property
// model to the second therefore leaves Zdroj in the target's value.
class ModelLinks : public MetaModels {
protected:
  void SetUp() override {
    MetaModels::SetUp();
    source = new TOwnerEntity;
    holder.AddElement(source);
    sourceModel = describe(source, "Zdroj");
    sourceName = named<TPropertyModel>("Name");
    sourceModel->GetModelProperties()->AddElement(sourceName);
    target = new TStringEntity;
    holder.AddElement(target);
    targetModel = describe(target, "Cíl");
    targetValue = named<TPropertyModel>("Value");
    targetModel->GetModelProperties()->AddElement(targetValue);
  }

  // Owns the whole arrangement; the pointers below only point into its tree.
  TEntity holder;
  TOwnerEntity* source = nullptr;
  TElementModel* sourceModel = nullptr;
  TPropertyModel* sourceName = nullptr;
  TStringEntity* target = nullptr;
  TElementModel* targetModel = nullptr;
  TPropertyModel* targetValue = nullptr;
};

TEST_F(ModelLinks, PropertyToPropertyCopiesTheValue) {
  sourceName->SetPropertyStringByName("NewDestinationLink", ObjectToText(targetValue));
  auto* link = As<TModelLink>(sourceName->GetLinks()->At(0));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->ClassName(), "TDestinationModelLink");
  EXPECT_EQ(link->GetSource(), sourceName);
  EXPECT_EQ(link->GetDestination(), targetValue);
  // Reads the property called Name on the source's instance and writes the result to Value on the
  // target's instance.
  link->Link();
  EXPECT_EQ(target->GetValue(), "Zdroj");
}

TEST_F(ModelLinks, SourceLinkRunsTheOtherWay) {
  // The link now sits in the target's own list, with the roles turned: its owner is the
  // destination and the linked element the source. The value still goes from source to target.
  targetValue->SetNewSourceLink(sourceName);
  auto* link = As<TModelLink>(targetValue->GetLinks()->At(0));
  EXPECT_EQ(link->ClassName(), "TSourceModelLink");
  EXPECT_EQ(link->GetPropertyStringByName("Source"), ObjectToText(sourceName));
  EXPECT_EQ(link->GetPropertyStringByName("Destination"), ObjectToText(targetValue));
  targetValue->LinkAll();
  EXPECT_EQ(target->GetValue(), "Zdroj");
}

TEST_F(ModelLinks, ElementModelSourceGivesTheElementReference) {
  sourceModel->SetNewDestinationLink(targetValue);
  // An element model stands for its whole element, so the value carried is the reference text of
  // the described element, not of the model.
  sourceModel->LinkAll();
  EXPECT_EQ(target->GetValue(), ObjectToText(source));
}

TEST_F(ModelLinks, PropertyToElementModelAddsTheElementOnce) {
  auto* layers = new TNameEntity;
  holder.AddElement(layers);
  TElementModel* layersModel = describe(layers, "Vrstvy");
  sourceName->SetNewDestinationLink(layersModel);
  sourceName->LinkAll();
  // With an element model as destination, linking adds the source's element to the described
  // entity. The second run has to notice that it is there already, or the count would be 3.
  sourceName->LinkAll();
  EXPECT_EQ(layers->IndexOf(source), 1); // after the model
  EXPECT_EQ(layers->GetCount(), 2);
}

TEST_F(ModelLinks, NothingHappensWithoutAnEntityOrAnInstance) {
  // The destination's element is no entity.
  auto* point = new TOwnerElement;
  holder.AddElement(point);
  point->SetName("Bod");
  auto* pointModel = named<TElementModel>("Bod");
  pointModel->SetElementClassName("TOwnerElement");
  holder.AddElement(pointModel); // not a child of the point: describes nothing
  sourceName->SetNewDestinationLink(pointModel);
  sourceName->LinkAll();
  // The one owner is the holder, so linking has added the point nowhere else.
  EXPECT_EQ(point->GetOwnersCount(), 1);

  // A source whose model describes nothing.
  sourceModel->SetElementClassName("TWorld");
  sourceName->SetNewDestinationLink(targetValue);
  // TWorld does not match the class of the source, so there is no instance to read from and the
  // target's value stays empty. The link to pointModel is still in the list and runs again too.
  sourceName->LinkAll();
  EXPECT_EQ(target->GetValue(), "");

  // A link without a linked element.
  TSourceModelLink empty;
  EXPECT_NO_THROW(empty.Link());
}

TEST_F(ModelLinks, LinkingTheLinkedElementAgainKeepsIt) {
  TSourceModelLink link;
  auto* linked = new TOwnerElement;
  // Noted while the element lives, because a freed element may not be touched; ResolveHandle
  // answers nullptr once it is gone.
  uint64_t handle = linked->Handle();
  link.LinkTo(linked);
  // The link is the only owner, so letting the old element go before taking the new one would free
  // it here, where both are the same.
  link.LinkTo(linked);
  EXPECT_EQ(ResolveHandle(handle), linked);
  EXPECT_EQ(link.GetCount(), 1);

  auto* other = new TOwnerElement;
  link.LinkTo(other);
  EXPECT_EQ(ResolveHandle(handle), nullptr); // its only owner let it go
  EXPECT_EQ(link.GetSource(), other);
}

// --- inheritance trees
// ----------------------------------------------------------------------------

std::vector<std::string> classNamesBelow(TInheritanceModel* entry) {
  std::vector<std::string> names;
  // GetItems creates a missing list, so GetNoItems is asked first to leave the tree as it was.
  if (entry->GetNoItems()) return names;
  for (TElement* e : entry->GetItems()->Elements())
    names.push_back(As<TInheritanceModel>(e)->GetElementClassName());
  return names;
}

TEST_F(MetaModels, EntriesSettleBelowTheirNearestDescribedAncestor) {
  using Names = std::vector<std::string>;
  // In the second order TOwnerEntity first lands right below TElement; TEntity, coming last, goes
  // between them and takes it over. All three orders have to end in the same tree: TElement over
  // TEntity and TNameElement, with TOwnerEntity below TEntity.
  const Names orders[] = {
      {"TEntity", "TElement", "TOwnerEntity", "TNameElement"},
      {"TElement", "TOwnerEntity", "TNameElement", "TEntity"},
      {"TOwnerEntity", "TNameElement", "TEntity", "TElement"},
  };
  for (const Names& order : orders) {
    SCOPED_TRACE(order[0]);
    TInheritanceModelEntity root;
    for (const std::string& name : order) root.SetNewClassName(name);
    ASSERT_EQ(classNamesBelow(&root), Names{"TElement"});
    TInheritanceModel* element = root.GetItem(0);
    Names below = classNamesBelow(element);
    // The order of siblings may depend on the order of insertion, so the names are sorted before
    // comparing.
    std::sort(below.begin(), below.end());
    EXPECT_EQ(below, (Names{"TEntity", "TNameElement"}));
    TInheritanceModel* entity = element->GetItemForClass(&TEntity::StaticClass());
    EXPECT_EQ(classNamesBelow(entity), Names{"TOwnerEntity"});

    // TWorld has no entry of its own, so the search answers its nearest described ancestor,
    // TEntity. TStringEntity gets one level further, to TOwnerEntity.
    root.SetFindClassName("TWorld");
    EXPECT_EQ(root.GetActualClassName(), "TEntity");
    root.SetFindClassName("TStringEntity");
    EXPECT_EQ(root.GetActualClassName(), "TOwnerEntity");
    root.SetFindClassName("TOwnerElement");
    EXPECT_EQ(root.GetActualClassName(), "TNameElement");
    EXPECT_EQ(root.GetError(), 0);
  }
}

// A stored tree may nest its entries as deep as it likes: finding and
// inserting go all the way down and end there.
TEST_F(MetaModels, EntriesNestedAHundredThousandDeepAreFoundAndInsertedBelow) {
  constexpr int depth = 100000;
  auto* root = new TInheritanceModelEntity;
  TInheritanceModel* deepest = root;
  for (int i = 0; i < depth; ++i) {
    auto* entry = new TInheritanceModel;
    // All entries describe the same class, so a class derived from it is covered at each level and
    // its search runs to the innermost entry. TEntity itself matches exactly at the first entry
    // and goes no deeper.
    entry->SetElementClass(&TEntity::StaticClass());
    deepest->AddItem(entry);
    deepest = entry;
  }
  EXPECT_EQ(root->GetItemForClass(&TOwnerEntity::StaticClass()), deepest);
  EXPECT_EQ(root->GetItemForClass(&TEntity::StaticClass()), root->GetItem(0));
  root->SetNewClassName("TOwnerEntity");
  TInheritanceModel* added = root->GetActualItem();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(deepest->GetItem(0), added);
  EXPECT_EQ(root->GetItemForClass(&TStringEntity::StaticClass()), added);
  test::FreeTreeApart(root);
}

// A stored tree whose entry lists itself among its sub-entries: finding and
// inserting pass that sub-entry over. Inserting an entry that is in the tree
// already never puts it below itself.
TEST_F(MetaModels, AnEntryThatHoldsItselfEndsTheWalkThere) {
  TInheritanceModelEntity root;
  root.SetNewClassName("TEntity");
  TInheritanceModel* entity = root.GetActualItem();
  // The entry is now at 0 in its own list, so a walk that entered each covering sub-entry would
  // come back to it without end.
  entity->AddItem(entity);
  EXPECT_EQ(root.GetItemForClass(&TOwnerEntity::StaticClass()), entity);
  root.SetNewClassName("TOwnerEntity");
  TInheritanceModel* owner = root.GetActualItem();
  ASSERT_NE(owner, nullptr);
  EXPECT_EQ(entity->GetItems()->IndexOf(owner), 1);
  EXPECT_EQ(root.GetItemForClass(&TStringEntity::StaticClass()), owner);
  // Undoes the loop; the root's list still holds the entry and keeps it alive. The entry at 1
  // moves up to 0.
  entity->GetItems()->RemoveElement(entity);

  // The entry is in the tree already and covers its own class, so a descent without a check would
  // enter it and add it to its own list.
  root.SetNextItem(owner);
  EXPECT_EQ(owner->GetItems()->IndexOf(owner), -1);
  EXPECT_EQ(entity->GetItems()->IndexOf(owner), 0);
  EXPECT_EQ(root.GetItemForClass(&TStringEntity::StaticClass()), owner);
}

TEST_F(MetaModels, CommandsReportTheirOutcome) {
  struct Case {
    const char* what;
    std::function<void(TInheritanceModelEntity&)> act;
    // The code right after the act: 0 is done, 1 means no entry covers the class, 2 the class is
    // not registered, 3 there is no actual entry.
    int32_t error;
    const char* actual; // ActualClassName read afterwards
  };
  // Each act starts with TEntity as the actual entry. A failed command drops it, and so does an
  // empty name, although that is no error.
  const Case cases[] = {
      {"new entry", [](auto& r) { r.SetNewClassName("TEntity"); }, 0, "TEntity"},
      {"empty name", [](auto& r) { r.SetNewClassName(""); }, 0, "NIL"},
      {"new unregistered", [](auto& r) { r.SetNewClassName("TNothing"); }, 2, "NIL"},
      {"find unregistered", [](auto& r) { r.SetFindClassName("TNothing"); }, 2, "NIL"},
      {"find uncovered", [](auto& r) { r.SetFindClassName("TNameElement"); }, 1, "NIL"},
      {"find covered", [](auto& r) { r.SetFindClassName("TWorld"); }, 0, "TEntity"},
      {"delete", [](auto& r) { r.SetPropertyStringByName("DeleteActualItem", "True"); }, 3, "NIL"},
      {"replace", [](auto& r) { r.SetActualClassName("TElement"); }, 0, "TElement"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TInheritanceModelEntity root;
    root.SetNewClassName("TEntity");
    c.act(root);
    // The error has to be checked before ActualClassName is read, since that read itself sets 3
    // when there is no actual entry. In the row "find uncovered" the 1 turns into 3.
    EXPECT_EQ(root.GetError(), c.error);
    EXPECT_EQ(root.GetPropertyStringByName("IsError"), c.error > 0 ? "True" : "False");
    std::string actual = root.GetActualClassName();
    EXPECT_EQ(actual, c.actual);
    if (actual == "NIL") {
      EXPECT_EQ(root.GetError(), 3);
    }
  }
}

TEST_F(MetaModels, DeletingAnEntryFreesItsSubEntries) {
  TInheritanceModelEntity root;
  root.SetNewClassName("TOwnerEntity");
  uint64_t below = root.GetActualItem()->Handle();
  // TEntity is an ancestor of TOwnerEntity, so the new entry takes the first one below itself and
  // becomes the actual one. Deleting it takes both away.
  root.SetNewClassName("TEntity");
  root.SetDeleteActualItem(true);
  EXPECT_EQ(ResolveHandle(below), nullptr);
  EXPECT_TRUE(root.GetNoItems());
  EXPECT_EQ(root.GetError(), 3);

  // Clears the 3 left by the deletion, so that the next 3 can only come from SetActualClassName.
  root.SetError(0);
  root.SetActualClassName("TElement"); // no actual entry
  EXPECT_EQ(root.GetError(), 3);
  EXPECT_TRUE(root.GetNoItems());
}

TEST_F(MetaModels, ActualEntryFreedElsewhereReadsNil) {
  TInheritanceModelEntity root;
  root.SetNewClassName("TEntity");
  // The entry goes without any command to the root, whose reference to it has to turn into nullptr
  // by itself.
  delete root.GetActualItem();
  EXPECT_EQ(root.GetActualItem(), nullptr);
  EXPECT_EQ(root.GetActualClassName(), "NIL");
}

TEST_F(MetaModels, EntryClassFallsBackToTheBaseEntry) {
  // TEntity is no entry class and TNothing is not registered, so both give the base entry. A
  // fitting class is accepted in any case and read back in its registered spelling.
  const std::pair<const char*, const char*> cases[] = {
      {"TEntity", "TInheritanceModel"},
      {"TNothing", "TInheritanceModel"},
      {"TRegisterClassModel", "TRegisterClassModel"},
      {"tregisterclassmodels", "TRegisterClassModels"},
  };
  for (const auto& [given, expected] : cases) {
    SCOPED_TRACE(given);
    TInheritanceModelEntity root;
    EXPECT_EQ(root.GetItemClassName(), "TInheritanceModel");
    root.SetPropertyStringByName("ItemClassName", given);
    EXPECT_EQ(root.GetItemClassName(), expected);
    root.SetNewClassName("TEntity");
    EXPECT_EQ(root.GetActualItem()->ClassName(), expected);
    EXPECT_EQ(root.GetActualItem()->GetName(), "TEntity");
  }
}

TEST_F(MetaModels, ClassModelsMakeRegisterEntries) {
  TRegisterClassModels models;
  EXPECT_EQ(models.GetItemClassName(), "TRegisterClassModel");
  models.SetNewClassName("TEntity");
  TRegisterClassModel* entry = models.GetActualClassModel();
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(models.GetPropertyStringByName("ActualClassModel"), ObjectToText(entry));
  EXPECT_EQ(entry->GetPropertyModels()->GetName(), "PROPERTY MODELS");
  EXPECT_EQ(entry->GetShell()->GetName(), "SHELL");
  EXPECT_EQ(entry->GetPropertyModels(), entry->GetPropertyModels());
  EXPECT_EQ(entry->GetCount(), 2);
  // A pointer remembered from the first read would dangle now. The entry has to look for its shell
  // afresh and create a new one.
  entry->FreeElement(entry->GetShell());
  EXPECT_EQ(entry->GetShell()->GetName(), "SHELL"); // made anew
  EXPECT_EQ(entry->GetItems()->GetName(), "ITEMS");
}

// --- the system register
// ----------------------------------------------------------------------------

TEST_F(MetaModels, SystemRegisterIsTheWorldsChildWithItsLists) {
  TWorld world;
  TSystemRegister* reg = world.GetSystemRegister();
  EXPECT_EQ(reg->ClassName(), "TSystemRegister");
  EXPECT_EQ(reg->GetName(), "System register");

  auto* stored = named<TStringListElement>("Images");
  reg->AddElement(stored);
  EXPECT_EQ(reg->GetImages(), stored);
  EXPECT_EQ(reg->GetCursors()->GetName(), "CURSORS");
  EXPECT_EQ(reg->GetClassModels()->GetName(), "CLASS MODELS");
  EXPECT_EQ(reg->GetCursors(), reg->GetCursors());
  // The stored list counts as the images, so with cursors and class models there are 3 children; a
  // new IMAGES list beside it would make 4.
  EXPECT_EQ(reg->GetCount(), 3);

  reg->FreeElement(stored);
  TStringListElement* fresh = reg->GetImages();
  EXPECT_EQ(fresh->GetName(), "IMAGES");
  EXPECT_EQ(reg->GetCount(), 3);
}

TEST_F(MetaModels, ModelClassesAreRegisteredAsTheUnitSays) {
  for (const char* name :
       {"TModelLink", "TSourceModelLink", "TDestinationModelLink", "TPropertyModel",
        "TModelProperties", "TElementModel", "TToolModel", "TSystemRegister", "TRegisterClassModel",
        "TRegisterClassModels", "TRegisterPropertyModel"})
    EXPECT_NE(GetRegisteredClass(name), nullptr) << name;
  // These classes are used directly in C++ but cannot be found by name.
  for (const char* name : {"TInheritanceModel", "TInheritanceModelEntity", "TModelItems"})
    EXPECT_EQ(GetRegisteredClass(name), nullptr) << name;
}

} // namespace
} // namespace kuv
