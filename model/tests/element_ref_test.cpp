// References that do not own: every field of the element model that names an element it does
// not own reads nil (or, for a child list made on demand, a new live child) once that element
// is freed.
#include "model/element_ref.h"

#include "model/class_registry.h"
#include "model/messages.h"
#include "model/meta_models.h"
#include "model/old_stream.h"
#include "model/property_sets.h"
#include "model/recursors.h"
#include "model/sorted_entities.h"
#include "model/store_tools.h"
#include "model/technologies.h"
#include "model/tests/field_ref_table.h"
#include "model/tests/test_support.h"
#include "model/typed_values.h"
#include "model/worlds.h"

#include <string>

namespace kuv {
namespace {

// Test views of protected parts.
class TSortProbe : public TSortElements {
public:
  // Makes the protected scratch() callable from the table's lambdas. The row calls it once to get
  // the element that is freed, and again to see that a live one comes back.
  TQuickEntity* Scratch() { return scratch(); }
};
class TLoaderProbe : public TNelpaLoader {
public:
  // AdoptClassTable is protected, so the FClassTable row must use this probe as its holder and
  // hand the table over through it.
  void Adopt(TNelpaClasses* table) { AdoptClassTable(table); }
};

// A world whose only children are the ones a row gives it (the class
// registry is taken out), so a role child is freed as its only child.
TWorld* bareWorld() {
  auto* world = new TWorld;
  if (TOwnerEntity* registry = world->GetObjectClasses()) world->RemoveElement(registry);
  return world;
}

// An unchecked cast from the table's common TElement* to the holder's class. Each lambda must name
// the class that the first lambda of its own row creates, or a base of it; a wrong one compiles
// and is undefined behaviour.
template <class T> T* as(TElement* e) { return static_cast<T*>(e); }

using test::TFieldRefCase;

// Every field of the element model that names an element it does not own.
const TFieldRefCase fieldCases[] = {
    // elements.h
    {"TEnvelopeEntity.FOwner", [] { return static_cast<TElement*>(new TEnvelopeEntity); },
     [](TElement* h) -> TElement* {
       // AddElement gives the envelope its owner, and RemoveElement empties the child list while
       // the reference stays. Without the removal, freeing the owner would also reach h, the
       // holder that is read afterwards.
       auto* owner = new TOwnerEntity;
       owner->AddElement(h);
       owner->RemoveElement(h); // the envelope keeps it as owner
       return owner;
     },
     [](TElement* h) -> TObject* { return as<TEnvelopeEntity>(h)->Owner(); }},
    {"TAliasElement (alias table)", [] { return static_cast<TElement*>(new TNameEntity); },
     [](TElement* h) -> TElement* {
       // SetElement files the element under the name x, and the read looks the same name up again;
       // a different name in one of the lambdas would read nil and prove nothing.
       auto* e = new TNameElement;
       as<TEntity>(h)->SetElement("x", e);
       return e;
     },
     [](TElement* h) -> TObject* { return as<TEntity>(h)->GetElement("x"); }},
    // messages.h
    {"TNelpaMessage.Sender", [] { return static_cast<TElement*>(new TNelpaMessage); },
     [](TElement* h) -> TElement* {
       // The sender is made on its own and the message only refers to it, so it can be freed while
       // the message lives. Receiver and Data follow the same pattern in the next two rows.
       auto* e = new TOwnerElement;
       as<TNelpaMessage>(h)->SetSender(e);
       return e;
     },
     [](TElement* h) -> TObject* { return as<TNelpaMessage>(h)->GetSender(); }},
    {"TNelpaMessage.Receiver", [] { return static_cast<TElement*>(new TNelpaMessage); },
     [](TElement* h) -> TElement* {
       auto* e = new TOwnerElement;
       as<TNelpaMessage>(h)->SetReceiver(e);
       return e;
     },
     [](TElement* h) -> TObject* { return as<TNelpaMessage>(h)->GetReceiver(); }},
    {"TNelpaMessage.Data", [] { return static_cast<TElement*>(new TNelpaMessage); },
     [](TElement* h) -> TElement* {
       auto* e = new TOwnerElement;
       as<TNelpaMessage>(h)->SetData(e);
       return e;
     },
     [](TElement* h) -> TObject* { return as<TNelpaMessage>(h)->GetData(); }},
    // worlds.h
    {"TWorld.FMainTool", [] { return static_cast<TElement*>(bareWorld()); },
     [](TElement* h) -> TElement* {
       // A main tool set from outside is not made again, so nil is expected. The three rows below
       // end in true: their getters make a child on demand, so a read after the free gives a new
       // live one.
       auto* tool = new TTechnology;
       as<TWorld>(h)->SetMainTool(tool);
       return tool;
     },
     [](TElement* h) -> TObject* { return as<TWorld>(h)->GetMainTool(); }},
    {"TWorld.FSystemRegister", [] { return static_cast<TElement*>(bareWorld()); },
     [](TElement* h) -> TElement* { return as<TWorld>(h)->GetSystemRegister(); },
     [](TElement* h) -> TObject* { return as<TWorld>(h)->GetSystemRegister(); }, true},
    {"TWorld.FWorkPlace", [] { return static_cast<TElement*>(bareWorld()); },
     [](TElement* h) -> TElement* { return as<TWorld>(h)->GetWorkPlace(); },
     [](TElement* h) -> TObject* { return as<TWorld>(h)->GetWorkPlace(); }, true},
    {"TWorld.FObjectModel", [] { return static_cast<TElement*>(bareWorld()); },
     [](TElement* h) -> TElement* { return as<TWorld>(h)->GetObjectModel(); },
     [](TElement* h) -> TObject* { return as<TWorld>(h)->GetObjectModel(); }, true},
    {"TWorld.TestElement", [] { return static_cast<TElement*>(bareWorld()); },
     [](TElement* h) -> TElement* {
       // The element is set through the world but read through the free function TestElement(),
       // which is why the read lambda ignores its holder.
       auto* e = new TOwnerElement;
       as<TWorld>(h)->SetTestElement(e);
       return e;
     },
     [](TElement*) -> TObject* { return TestElement(); }},
    // meta_models.h
    {"TSystemRegister.FImages", [] { return static_cast<TElement*>(new TSystemRegister); },
     [](TElement* h) -> TElement* { return as<TSystemRegister>(h)->GetImages(); },
     [](TElement* h) -> TObject* { return as<TSystemRegister>(h)->GetImages(); }, true},
    {"TSystemRegister.FCursors", [] { return static_cast<TElement*>(new TSystemRegister); },
     [](TElement* h) -> TElement* { return as<TSystemRegister>(h)->GetCursors(); },
     [](TElement* h) -> TObject* { return as<TSystemRegister>(h)->GetCursors(); }, true},
    {"TSystemRegister.FClassModels", [] { return static_cast<TElement*>(new TSystemRegister); },
     [](TElement* h) -> TElement* { return as<TSystemRegister>(h)->GetClassModels(); },
     [](TElement* h) -> TObject* { return as<TSystemRegister>(h)->GetClassModels(); }, true},
    {"TRegisterClassModel.FPropertyModels",
     [] { return static_cast<TElement*>(new TRegisterClassModel); },
     [](TElement* h) -> TElement* { return as<TRegisterClassModel>(h)->GetPropertyModels(); },
     [](TElement* h) -> TObject* { return as<TRegisterClassModel>(h)->GetPropertyModels(); }, true},
    {"TRegisterClassModel.FShell", [] { return static_cast<TElement*>(new TRegisterClassModel); },
     [](TElement* h) -> TElement* { return as<TRegisterClassModel>(h)->GetShell(); },
     [](TElement* h) -> TObject* { return as<TRegisterClassModel>(h)->GetShell(); }, true},
    {"TInheritanceModelEntity.FActualItem",
     [] { return static_cast<TElement*>(new TInheritanceModelEntity); },
     [](TElement* h) -> TElement* {
       // The row creates no element itself: setting the class name leads to an actual item, and
       // GetActualItem() then returns it as the one to free.
       as<TInheritanceModelEntity>(h)->SetNewClassName("TTool");
       return as<TInheritanceModelEntity>(h)->GetActualItem();
     },
     [](TElement* h) -> TObject* { return as<TInheritanceModelEntity>(h)->GetActualItem(); }},
    // tools.h, technologies.h
    {"TTool.FParameters", [] { return static_cast<TElement*>(new TTool); },
     [](TElement* h) -> TElement* { return as<TTool>(h)->GetParameters(); },
     [](TElement* h) -> TObject* { return as<TTool>(h)->GetParameters(); }, true},
    {"TTool.FInPut", [] { return static_cast<TElement*>(new TTool); },
     [](TElement* h) -> TElement* {
       auto* e = new TOwnerEntity;
       as<TTool>(h)->SetInput(e);
       return e;
     },
     [](TElement* h) -> TObject* { return as<TTool>(h)->GetInput(); }},
    {"TTool.FOutput", [] { return static_cast<TElement*>(new TTool); },
     [](TElement* h) -> TElement* {
       auto* e = new TNameElement;
       as<TTool>(h)->SetOutput(e);
       return e;
     },
     [](TElement* h) -> TObject* { return as<TTool>(h)->GetOutput(); }},
    {"TTool.FOutput handed on from FInPut", [] { return static_cast<TElement*>(new TTool); },
     [](TElement* h) -> TElement* {
       // The same element goes in first as input and then as output. The order matters: only when
       // SetOutput runs second does it meet an element that the input already refers to. The
       // output must read nil after the free in this case too.
       auto* e = new TNameElement;
       as<TTool>(h)->SetInput(e);
       as<TTool>(h)->SetOutput(e);
       return e;
     },
     [](TElement* h) -> TObject* { return as<TTool>(h)->GetOutput(); }},
    {"TTechnology.FTools", [] { return static_cast<TElement*>(new TTechnology); },
     [](TElement* h) -> TElement* { return as<TTechnology>(h)->GetTools(); },
     [](TElement* h) -> TObject* { return as<TTechnology>(h)->GetTools(); }, true},
    {"TSelectTechnology.FElseTool", [] { return static_cast<TElement*>(new TSelectTechnology); },
     [](TElement* h) -> TElement* {
       auto* tool = new TTool;
       as<TSelectTechnology>(h)->SetElseTool(tool);
       return tool;
     },
     [](TElement* h) -> TObject* { return as<TSelectTechnology>(h)->GetElseTool(); }},
    {"TRecursorWithTools.FBeforeTool",
     [] { return static_cast<TElement*>(new TRecursorWithTools); },
     [](TElement* h) -> TElement* {
       // The three rows of this class assign and read FBeforeTool, FAfterTool and FQGoInsideTool
       // directly, with no setter or getter between. The field itself therefore has to follow the
       // lifetime of the tool.
       auto* tool = new TTool;
       as<TRecursorWithTools>(h)->FBeforeTool = tool;
       return tool;
     },
     [](TElement* h) -> TObject* { return as<TRecursorWithTools>(h)->FBeforeTool; }},
    {"TRecursorWithTools.FAfterTool", [] { return static_cast<TElement*>(new TRecursorWithTools); },
     [](TElement* h) -> TElement* {
       auto* tool = new TTool;
       as<TRecursorWithTools>(h)->FAfterTool = tool;
       return tool;
     },
     [](TElement* h) -> TObject* { return as<TRecursorWithTools>(h)->FAfterTool; }},
    {"TRecursorWithTools.FQGoInsideTool",
     [] { return static_cast<TElement*>(new TRecursorWithTools); },
     [](TElement* h) -> TElement* {
       auto* tool = new TTool;
       as<TRecursorWithTools>(h)->FQGoInsideTool = tool;
       return tool;
     },
     [](TElement* h) -> TObject* { return as<TRecursorWithTools>(h)->FQGoInsideTool; }},
    // class_registry.h
    {"TNelpaClasses.FActualClass", [] { return static_cast<TElement*>(new TNelpaClasses); },
     [](TElement* h) -> TElement* {
       // What is freed is the entry that ActualClass() returns once AddClass has run, not the
       // class description of TTool itself.
       as<TNelpaClasses>(h)->AddClass(&TTool::StaticClass());
       return as<TNelpaClasses>(h)->ActualClass();
     },
     [](TElement* h) -> TObject* { return as<TNelpaClasses>(h)->ActualClass(); }},
    {"TNelpaInstance.FInstance", [] { return static_cast<TElement*>(new TNelpaInstance); },
     [](TElement* h) -> TElement* {
       auto* e = new TStringEntity;
       as<TNelpaInstance>(h)->SetInstance(e);
       return e;
     },
     [](TElement* h) -> TObject* { return as<TNelpaInstance>(h)->GetInstance(); }},
    // property_sets.h
    {"TProperty.FInstance", [] { return static_cast<TElement*>(new TProperty); },
     [](TElement* h) -> TElement* {
       auto* e = new TStringEntity;
       as<TProperty>(h)->SetInstance(e);
       return e;
     },
     [](TElement* h) -> TObject* { return as<TProperty>(h)->GetInstance(); }},
    {"TInstanceProperties.FInstance",
     [] { return static_cast<TElement*>(new TInstanceProperties); },
     [](TElement* h) -> TElement* {
       auto* e = new TStringEntity;
       as<TInstanceProperties>(h)->SetInstance(e);
       return e;
     },
     [](TElement* h) -> TObject* { return as<TInstanceProperties>(h)->GetInstance(); }},
    // typed_values.h
    {"TPointerElement.FValue", [] { return static_cast<TElement*>(new TPointerElement); },
     [](TElement* h) -> TElement* {
       auto* e = new TOwnerElement;
       as<TPointerElement>(h)->SetAsPointer(e);
       return e;
     },
     [](TElement* h) -> TObject* { return as<TPointerElement>(h)->GetAsPointer(); }},
    // sorted_entities.h
    {"TSortElements.FQE", [] { return static_cast<TElement*>(new TSortProbe); },
     [](TElement* h) -> TElement* { return static_cast<TSortProbe*>(h)->Scratch(); },
     [](TElement* h) -> TObject* { return static_cast<TSortProbe*>(h)->Scratch(); }, true},
    // store_tools.h
    {"TNelpaLoader.FContainerEntity", [] { return static_cast<TElement*>(new TLoad); },
     [](TElement* h) -> TElement* {
       auto* e = new TOwnerEntity;
       as<TNelpaLoader>(h)->SetContainerEntity(e);
       return e;
     },
     [](TElement* h) -> TObject* { return as<TNelpaLoader>(h)->GetContainerEntity(); }},
    {"TNelpaLoader.FClassTable", [] { return static_cast<TElement*>(new TLoaderProbe); },
     [](TElement* h) -> TElement* {
       auto* table = new TNelpaClasses;
       static_cast<TLoaderProbe*>(h)->Adopt(table);
       return table;
     },
     [](TElement* h) -> TObject* { return as<TNelpaLoader>(h)->ClassTable(); }},
    // old_stream.h
    {"TKuv30Loader.FDiredElements", [] { return static_cast<TElement*>(new TKuv30Loader); },
     [](TElement* h) -> TElement* {
       // The loader's element fields are reached here through named properties, where an element
       // travels as text: ObjectToText on the way in, TextToObject on the way back.
       auto* e = new TOwnerEntity;
       h->SetPropertyStringByName("DiredElements", ObjectToText(e));
       return e;
     },
     [](TElement* h) -> TObject* {
       // After the free, the property must yield a text that converts to nil; a text that still
       // named the old element would turn into a dangling pointer.
       return TextToObject(h->GetPropertyStringByName("DiredElements"));
     }},
    {"TKuv30Loader.FARE_SRF", [] { return static_cast<TElement*>(new TKuv30Loader); },
     [](TElement* h) -> TElement* {
       // The set and the read must name the same property, here and in the three rows that follow,
       // or the row would test nothing.
       auto* e = new TOwnerEntity;
       h->SetPropertyStringByName("ARE_SRF", ObjectToText(e));
       return e;
     },
     [](TElement* h) -> TObject* { return TextToObject(h->GetPropertyStringByName("ARE_SRF")); }},
    {"TKuv30Loader.FPNT_SRF", [] { return static_cast<TElement*>(new TKuv30Loader); },
     [](TElement* h) -> TElement* {
       auto* e = new TOwnerEntity;
       h->SetPropertyStringByName("PNT_SRF", ObjectToText(e));
       return e;
     },
     [](TElement* h) -> TObject* { return TextToObject(h->GetPropertyStringByName("PNT_SRF")); }},
    {"TKuv30Loader.FARE_TEZ", [] { return static_cast<TElement*>(new TKuv30Loader); },
     [](TElement* h) -> TElement* {
       auto* e = new TOwnerEntity;
       h->SetPropertyStringByName("ARE_TEZ", ObjectToText(e));
       return e;
     },
     [](TElement* h) -> TObject* { return TextToObject(h->GetPropertyStringByName("ARE_TEZ")); }},
    {"TKuv30Loader.FPNT_TEZ", [] { return static_cast<TElement*>(new TKuv30Loader); },
     [](TElement* h) -> TElement* {
       auto* e = new TOwnerEntity;
       h->SetPropertyStringByName("PNT_TEZ", ObjectToText(e));
       return e;
     },
     [](TElement* h) -> TObject* { return TextToObject(h->GetPropertyStringByName("PNT_TEZ")); }},
};

class ElementRef : public test::ModelTest {};

// An element whose destructor reads a reference to itself.
bool selfReadNil = false;
class TSelfReader : public TOwnerEntity {
  KUV_CLASS(TSelfReader)
public:
  // Not owned: it points to a local of the test, which has to outlive this element because the
  // destructor reads through it.
  TElementRef<TSelfReader>* ref = nullptr;
  // A derived destructor runs before its base destructors, so the reference must already be cut
  // when destruction starts; clearing it in a base destructor would come too late for this read.
  // The result goes to a namespace variable since the object is gone afterwards. Without a ref it
  // is false, so a test that forgets to set ref fails.
  ~TSelfReader() override { selfReadNil = ref && ref->Get() == nullptr; }
};
KUV_IMPLEMENT_CLASS(TSelfReader, TOwnerEntity, "tests") {}

TEST_F(ElementRef, ReadsTheElementUntilItIsFreedWhateverElseIsFreed) {
  auto* kept = new TOwnerEntity;
  TElementRef<TOwnerEntity> ref = kept;
  for (int i = 0; i < 3; ++i) {
    auto* other = new TOwnerEntity;
    // Asks for a handle first, so that the delete covers an element whose handle was in use. kept
    // must stay readable after each of the three frees.
    other->Handle();
    delete other;
    EXPECT_EQ(ref.Get(), kept);
  }
  delete kept;
  EXPECT_EQ(ref.Get(), nullptr);
  // An element made at the same address afterwards is another element.
  auto* next = new TOwnerEntity;
  // The allocator may give next the address that kept had, though it need not. A reference that
  // remembered the address alone would then name next; nil is the right answer in either case.
  next->Handle();
  EXPECT_EQ(ref.Get(), nullptr);
  delete next;
}

TEST_F(ElementRef, ElementBeingDestroyedReadsNil) {
  struct Case {
    const char* name;
    // Each function must end the life of the element it gets; the test does not free it again.
    // Lambdas without captures convert to this pointer type.
    void (*free)(TSelfReader* element);
  };
  const Case cases[] = {
      {"DestroyElement", [](TSelfReader* e) { DestroyElement(e); }},
      {"freed by its owner",
       [](TSelfReader* e) {
         // The owner is a local that lives only for this call. FreeElement takes the element out
         // of it and frees it, so the owner is empty when its own destructor runs and nothing is
         // freed twice.
         TEntity owner;
         owner.AddElement(e);
         owner.FreeElement(e);
       }},
  };
  for (const Case& c : cases) {
    auto* element = new TSelfReader;
    TElementRef<TSelfReader> ref = element;
    element->ref = &ref;
    // Reset for each case, or a true left by the first case would let the second pass without its
    // destructor having read nil.
    selfReadNil = false;
    // element dangles from here on; the remaining checks use only the flag and the reference.
    c.free(element);
    EXPECT_TRUE(selfReadNil) << c.name;
    EXPECT_EQ(ref.Get(), nullptr) << c.name;
  }
}

// Set the field, free the element it names, read the field.
TEST_F(ElementRef, EveryFieldThatDoesNotOwnReadsNilOnceItsElementIsFreed) {
  // For each row the holder is made by the first lambda, the second sets the field and returns the
  // element to free, and the third reads the field afterwards. nil is expected, or a new live
  // child where the row ends in true. A new field that names an element without owning it needs
  // its own row in the table to be covered here.
  test::CheckFieldRefCases(fieldCases);
}

} // namespace
} // namespace kuv
