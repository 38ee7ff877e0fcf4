// Element paths: property steps, searches, element lists and their error texts.
#include "model/element_paths.h"

#include "model/class_registry.h"
#include "model/elements.h"
#include "model/tests/test_support.h"
#include "model/worlds.h"
#include "platform/exceptions.h"

#include <functional>

namespace kuv {
namespace {

// An entity with two element-valued properties, as a model keeps its layers.
class TPathHolder : public TOwnerEntity {
  KUV_CLASS(TPathHolder)
public:
  // Both fields only refer: layers is a separate fixture object and is not made a child of holder.
  // X stays nil throughout, which gives the tests a property that exists but leads to no object.
  TEntity* FLayers = nullptr;
  TElement* FX = nullptr;
};
KUV_IMPLEMENT_CLASS(TPathHolder, TOwnerEntity, "tests") {
  b.FieldObject<TEntity, &TPathHolder::FLayers>("Layers");
  b.FieldObject<TElement, &TPathHolder::FX>("X");
}

// holder has two children, Data and Leaf, and reaches layers through its Layers property alone.
// Data is an entity without children and Leaf is an element but no entity; the empty list and the
// "není Entita" errors depend on that difference.
class ElementPaths : public test::ModelTest {
protected:
  void SetUp() override {
    test::ModelTest::SetUp();
    RegisterElementClass(&TPathHolder::StaticClass());
    holder.SetName("Holder");
    data = holder.CreateElement("TNameEntity", "Data");
    holder.CreateElement("TOwnerElement", "Leaf");
    layers.SetName("Layers");
    // Creation order is child order: Roads is At(0), Rivers At(1), Forest At(2). The first-match
    // search and the list tests rely on it.
    for (const char* name : {"Roads", "Rivers", "Forest"})
      layers.CreateElement("TOwnerEntity", name);
    holder.FLayers = &layers;
  }

  // The message of the ENelpa that the call raises ("" when none).
  static std::string failure(const std::function<void()>& call) {
    // Only ENelpa is turned into text; another exception type leaves the call and fails the test.
    // Since "" means nothing was raised, an expected message must not be empty.
    try {
      call();
    } catch (const ENelpa& e) {
      return e.what();
    }
    return "";
  }

  TPathHolder holder;
  TOwnerEntity layers;
  TElement* data = nullptr;
};

TEST_F(ElementPaths, LastSegmentIsReadAsText) {
  EXPECT_EQ(holder.ExecuteCommandLine("Name"), "Holder");
  EXPECT_EQ(holder.ExecuteCommandLine("Layers.Name"), "Layers");
  EXPECT_EQ(holder.ExecuteCommandLine("Layers.Count"), "3");
  EXPECT_EQ(holder.ExecuteCommandLine("FINDELEMENTBYNAME(Data).Name"), "Data");
  EXPECT_EQ(holder.ExecuteCommandLine("findElementByClass(TOwnerElement).Name"), "Leaf");
  // The argument rivers finds the child Rivers, so name matching ignores case, just as the
  // function names do in the two lines above.
  EXPECT_EQ(holder.ExecuteCommandLine("Layers.FINDELEMENTBYNAME(rivers)._ClassName"),
            "TOwnerEntity");
  EXPECT_EQ(holder.ExecuteCommandLine("NoSuchProperty"), "");
}

TEST_F(ElementPaths, BlanksAroundSegmentsAreIgnored) {
  EXPECT_EQ(holder.ExecuteCommandLine(" FINDELEMENTBYNAME( Data ) . Name "), "Data");
  EXPECT_EQ(holder.ExecuteCommandLineToElement(" Layers . FINDELEMENTBYNAME( Forest ) "),
            layers.At(2));
}

TEST_F(ElementPaths, ElementFormGivesTheObjectOfTheWholePath) {
  EXPECT_EQ(holder.ExecuteCommandLineToElement("FINDELEMENTBYNAME(Data)"), data);
  EXPECT_EQ(holder.ExecuteCommandLineToElement("Layers"), &layers);
  EXPECT_EQ(holder.ExecuteCommandLineToElement("Layers.FINDELEMENTBYCLASS(TOwnerEntity)"),
            layers.At(0));
  // Missing last steps give nil without an exception.
  EXPECT_EQ(holder.ExecuteCommandLineToElement("X"), nullptr);
  EXPECT_EQ(holder.ExecuteCommandLineToElement("NoSuchProperty"), nullptr);
  EXPECT_EQ(holder.ExecuteCommandLineToElement("FINDELEMENTBYNAME(Nobody)"), nullptr);
  EXPECT_EQ(holder.ExecuteCommandLineToElement("FINDELEMENTBYNAME(Data).Layers"), nullptr);
}

TEST_F(ElementPaths, ListFormGivesOneLineOrOneLinePerChild) {
  EXPECT_EQ(holder.ExecuteCommandLineToList("Layers.ELEMENT.Name"),
            (std::vector<std::string>{"Roads", "Rivers", "Forest"}));
  EXPECT_EQ(holder.ExecuteCommandLineToList("Layers.element.Count"),
            (std::vector<std::string>{"0", "0", "0"}));
  // ELEMENT over an entity with no children gives an empty list. Without ELEMENT the list has
  // exactly one line, so the missing property below gives one empty string instead.
  EXPECT_EQ(holder.ExecuteCommandLineToList("FINDELEMENTBYNAME(Data).ELEMENT.Name"),
            std::vector<std::string>{});
  EXPECT_EQ(holder.ExecuteCommandLineToList("Layers.Name"), std::vector<std::string>{"Layers"});
  EXPECT_EQ(holder.ExecuteCommandLineToList("Nothing"), std::vector<std::string>{""});
}

TEST_F(ElementPaths, ElementIsAPropertyNameOutsideTheListForm) {
  // The text form looks for a property called ELEMENT, gets no object from it and cannot go on to
  // Name. No search argument is involved, so the message ends after its blank, and the exact
  // comparison includes that blank.
  EXPECT_EQ(failure([&] { holder.ExecuteCommandLine("Layers.ELEMENT.Name"); }),
            "Chyba ... nenalezl jsem objekt ");
}

TEST_F(ElementPaths, PathsStartAtObjectsThatAreNoElements) {
  TWorld world;
  EXPECT_EQ(world.ExecuteCommandLineToElement("Application"), nullptr); // no element
  EXPECT_EQ(ExecuteCommandLine(&TApplication::Instance(), "Nothing"), "");
  // Application leads to an object that is no element at all, which has its own message; an
  // element that is no entity, such as Leaf, gets the other text in the table below.
  EXPECT_EQ(failure([&] { world.ExecuteCommandLineToList("Application.ELEMENT.Name"); }),
            "Poslední objekt není ani Element, natož Entita !");
}

enum class Form { Text, List, Element };

struct FailingPath {
  Form form;
  const char* path;
  const char* message;
};

TEST_F(ElementPaths, FailuresCarryTheirTextsAndCharacterPositions) {
  // Positions count from 1. FINDELEMENTBYNAME has 17 characters, so in FINDELEMENTBYNAME(Data) the
  // bracket closes at 23, the position named when a dot should follow; without the bracket, 23 is
  // the place where it was due. For an object that cannot be searched the position is the last
  // character of the next function name: 24 + 17 = 41, or 24 + 6 = 30 for Žluťák. The text and
  // list forms want a dot after a search, while the element form may end there.
  const FailingPath cases[] = {
      {Form::Text, "X.Name", "Chyba ... nenalezl jsem objekt "},
      {Form::Text, "FINDELEMENTBYNAME(Nobody).Name", "Chyba ... nenalezl jsem objekt Nobody"},
      {Form::Text, "FINDELEMENTBYNAME(Data)", "Chyba syntaxe. .. na pozici 23 očekávám \".\""},
      {Form::List, "FINDELEMENTBYNAME(Data)", "Chyba syntaxe. .. na pozici 23 očekávám \".\""},
      {Form::Text, "FINDELEMENTBYNAME(Data)(x", "Chyba syntaxe. .. na pozici 23 očekávám \".\""},
      {Form::Element, "FINDELEMENTBYNAME(Data)(", "Chyba syntaxe. .. na pozici 23 očekávám \".\""},
      {Form::Text, "FINDELEMENTBYNAME(Data.Name", "Chyba syntaxe. .. na pozici 23 očekávám \")\""},
      {Form::Element, "FINDELEMENTBYNAME(Data", "Chyba syntaxe. .. na pozici 23 očekávám \")\""},
      {Form::Text, "FINDELEMENTBYCLASS(TNoSuchClass).Name", "Nelpa nenašel třídu TNoSuchClass"},
      {Form::Text, "FINDELEMENTBYNAME(Leaf).FINDELEMENTBYNAME(x).Name",
       "Objekt na pozici 41 není Entita ... nelze prohledávat"},
      // Positions count characters: "Žluťák" is 6 characters in 10 bytes.
      {Form::Text, "FINDELEMENTBYNAME(Leaf).Žluťák(x).Name",
       "Objekt na pozici 30 není Entita ... nelze prohledávat"},
      {Form::Text, "Layers.FINDELEMENTBYNAME(Žluťák",
       "Chyba syntaxe. .. na pozici 32 očekávám \")\""},
      {Form::List, "Layers.ELEMENT.Name.X", "Chybné zakončení příkazu: ."},
      {Form::List, "Layers.ELEMENT.Name(", "Chybné zakončení příkazu: ("},
      {Form::List, "FINDELEMENTBYNAME(Leaf).ELEMENT.Name",
       "Poslední objekt není Entita - nelze vytvořit seznam !"},
  };
  for (const FailingPath& c : cases) {
    SCOPED_TRACE(c.path);
    std::string message = failure([&] {
      switch (c.form) {
      case Form::Text:
        holder.ExecuteCommandLine(c.path);
        break;
      case Form::List:
        holder.ExecuteCommandLineToList(c.path);
        break;
      case Form::Element:
        holder.ExecuteCommandLineToElement(c.path);
        break;
      }
    });
    EXPECT_EQ(message, c.message);
  }
}

TEST_F(ElementPaths, UnknownSearchFunctionFindsNothing) {
  EXPECT_EQ(holder.ExecuteCommandLineToElement("FINDSOMETHING(Data)"), nullptr);
  // An unknown function behaves like a search without a hit: nil as the last step, an error before
  // a further step, with the argument Data in the text.
  EXPECT_EQ(failure([&] { holder.ExecuteCommandLine("FINDSOMETHING(Data).Name"); }),
            "Chyba ... nenalezl jsem objekt Data");
}

} // namespace
} // namespace kuv
