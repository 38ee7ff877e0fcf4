// Map-sheet templates: sections into desktop elements, includes with their
// own offsets, the .MSI side file and the templates that yield no desktop.
#include "exchange/model_scripts.h"
#include "mapsheets/production/template_generator.h"
#include "mapsheets/tests/sheet_test_support.h"

namespace kuv {
namespace {

// Runs the template generator on copies of the fixture templates and checks the desktop it hands
// back: child names, positions, classes and layers. A test calls generate, reads the result
// through childNames and layers, and finds the generator's messages in ui. SetUp copies the
// fixtures first, because generate names a template by its path in the test folder.
class TemplateGenerator : public test::SheetTest {
protected:
  void SetUp() override {
    SheetTest::SetUp();
    copyFixtures("templates");
  }
  // The template's desktop (nil when there is none); the caller owns it.
  TDesktop* generate(const std::string& name, double deltaX = 0, double deltaY = 0) {
    auto* generator = new TMSTemplateGenerator;
    // An empty name is passed on as it is, so the generator gets an empty file name and not a path
    // made from it.
    generator->SetTemplateFileName(name.empty() ? "" : path(name));
    generator->SetDeltaX(deltaX);
    generator->SetDeltaY(deltaY);
    generator->DoIt();
    auto* desktop = As<TDesktop>(generator->GetOutput());
    // The output is fetched before the generator is destroyed; the desktop outlives it.
    DestroyElement(generator);
    return desktop;
  }
  static std::vector<std::string> childNames(TEntity* entity) {
    std::vector<std::string> names;
    for (int i = 0; i < entity->Count(); ++i) names.push_back(entity->At(i)->GetName());
    return names;
  }
  static std::vector<std::string> layers(TView* view) {
    std::vector<std::string> found;
    auto* script = As<TModelScript>(view->GetModelScript());
    // A view without a model script gives an empty list, and children that are not layer scripts
    // are skipped.
    for (int i = 0; script && i < script->Count(); ++i)
      if (auto* layer = As<TLayerScript>(script->At(i)))
        found.push_back(layer->GetName() + " " + layer->GetDescription());
    return found;
  }
};

TEST_F(TemplateGenerator, SectionsBecomeTheDesktopAndItsElements) {
  TDesktop* desktop = generate("layout.tpl", 100, 10);
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(desktop->GetName(), "List");
  EXPECT_DOUBLE_EQ(desktop->GetMinX(), 100);
  EXPECT_DOUBLE_EQ(desktop->GetMaxX(), 100.5);
  EXPECT_DOUBLE_EQ(desktop->GetMinY(), 10);
  EXPECT_EQ(childNames(desktop),
            (std::vector<std::string>{"Titul", "Druhy", "SMO10", "MAIN", "Chybna"}));
  auto* title = As<TText>(desktop->At(0));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->FText, "Mapa 1:10 000");
  // The title moves with the desktop: it lies 0.1 and 0.2 from the corner at (100, 10).
  EXPECT_DOUBLE_EQ(title->GetMinX(), 100.1);
  EXPECT_DOUBLE_EQ(title->GetMinY(), 10.2);
  EXPECT_EQ(desktop->At(1)->ClassType(), &TDesktop::StaticClass()); // the second desktop
  auto* view = As<TView>(desktop->At(2));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(layers(view), (std::vector<std::string>{"LIN *.lin", "PNT *.pnt"}));
  EXPECT_EQ(desktop->At(3)->ClassType(), &TDiredView::StaticClass());
  // Neither an unknown property nor a value that cannot be set stops the generation: both are
  // reported, and the elements checked above exist all the same.
  const std::vector<std::string> shown = ui.Texts();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "TText: Neregistrovaná vlastnost NEZNAMA"),
            shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "TText: Chyba nastavení\rFONTSTYLE <- abc"),
            shown.end());
  delete desktop;
}

TEST_F(TemplateGenerator, IncludeMovedByItsOwnOffsetOnly) {
  TDesktop* desktop = generate("outer.tpl", 100, 100);
  ASSERT_NE(desktop, nullptr);
  ASSERT_EQ(desktop->Count(), 1);
  auto* included = As<TDesktop>(desktop->At(0));
  ASSERT_NE(included, nullptr);
  EXPECT_EQ(included->GetName(), "Vnitrni");
  auto* text = As<TText>(included->At(0));
  ASSERT_NE(text, nullptr);
  // Had the outer deltas of 100 reached the include, its text would lie beyond 100 on both axes.
  EXPECT_DOUBLE_EQ(text->GetMinX(), 6);
  EXPECT_DOUBLE_EQ(text->GetMinY(), 7);
  delete desktop;
}

TEST_F(TemplateGenerator, TemplateThatIncludesItselfIsRefused) {
  TDesktop* desktop = generate("loop_a.tpl");
  ASSERT_NE(desktop, nullptr);
  ASSERT_EQ(desktop->Count(), 1);
  EXPECT_EQ(desktop->At(0)->GetName(), "B");
  // The refused include adds nothing to "B", while the desktops around it are still built. The
  // first message spells the path with "./", so the template is recognised under another spelling
  // than the one generate passed.
  EXPECT_EQ(static_cast<TEntity*>(desktop->At(0))->Count(), 0);
  EXPECT_EQ(ui.Texts(),
            (std::vector<std::string>{"Šablona " + path("./loop_a.tpl") + " vkládá sama sebe",
                                      "Šablona " + path("loop_b.tpl") + " vkládá sama sebe"}));
  delete desktop;
}

TEST_F(TemplateGenerator, SideFileAddsTheInfoViewAndRemovesElements) {
  TDesktop* desktop = generate("remove.tpl");
  ASSERT_NE(desktop, nullptr);
  // INFOVIEW is placed behind the elements that remain.
  EXPECT_EQ(childNames(desktop), (std::vector<std::string>{"Druhy", "Treti", "INFOVIEW"}));
  auto* info = As<TView>(desktop->At(2));
  ASSERT_NE(info, nullptr);
  EXPECT_DOUBLE_EQ(info->GetMinX(), 0.2);
  EXPECT_EQ(layers(info),
            (std::vector<std::string>{"LIN a.lin", "LIN b.lin", "LIN c.lin", "ARE d.are"}));
  delete desktop;
}

TEST_F(TemplateGenerator, NoDesktopGivesNoOutput) {
  for (const char* name : {"nodesk.tpl", "chybi.tpl", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(generate(name), nullptr);
  }
}

} // namespace
} // namespace kuv
