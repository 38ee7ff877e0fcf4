// The model explorer: lazy tree, status text, owners mode, list columns, the watch window, and the
// main tool's messages that open explorers and property editors.
#include "shell/explorer.h"

#include "model/class_registry.h"
#include "model/meta_models.h"
#include "model/worlds.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "shell/property_editor.h"
#include "shell/tests/gui_test_support.h"
#include "shell/watch_form.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

class Explorer : public test::WindowTest {
protected:
  TOwnerEntity* entity(TEntity* parent, const std::string& name) {
    auto* e = new TOwnerEntity;
    e->SetName(name);
    parent->AddElement(e);
    return e;
  }

  // An explorer (owned by the main tool, as message 39 makes it) on the element.
  TExplorer* explore(TElement* element, bool owners = false) {
    auto* explorer = new TExplorer;
    explorer->SetShowOwners(owners);
    tool->AddTool(explorer);
    explorer->SetInput(element);
    explorer->DoIt();
    return explorer;
  }

  static std::vector<std::string> texts(const TExplorerNode& node) {
    std::vector<std::string> out;
    for (const auto& child : node.Children) out.push_back(child->Text);
    return out;
  }

  // The class model of a class with the given child class and the model of
  // that child class with one property column.
  void describe(const std::string& cls, const std::string& subClass, const std::string& property,
                const std::string& alias) {
    TRegisterClassModels* models = World()->GetSystemRegister()->GetClassModels();
    for (const std::string& name : {cls, subClass}) {
      if (models->GetItemForClassName(name) &&
          models->GetItemForClassName(name)->GetElementClassName() == name)
        continue;
      models->SetNewClassName(name);
    }
    auto* model = As<TRegisterClassModel>(models->GetItemForClassName(cls));
    ASSERT_NE(model, nullptr);
    model->FSubClass = subClass;
    auto* child = As<TRegisterClassModel>(models->GetItemForClassName(subClass));
    ASSERT_NE(child, nullptr);
    auto* column = new TPropertyModel;
    column->SetName(property);
    column->SetAlias(alias);
    child->GetPropertyModels()->AddElement(column);
  }

  TEntity* model() { return World()->GetObjectModel(); }
};

TEST_F(Explorer, ReadsOneLevelPerExpansionAndAgainAfterCollapse) {
  TOwnerEntity* top = entity(model(), "Top");
  TOwnerEntity* a = entity(top, "A");
  entity(a, "A1");
  entity(top, "B");
  entity(top, "C");
  TExplorerForm* form = explore(top)->GetForm();

  ASSERT_EQ(form->Roots().size(), 1u);
  TExplorerNode* root = form->Roots()[0].get();
  EXPECT_EQ(root->Text, "Top");
  EXPECT_EQ(texts(*root), std::vector<std::string>{"A"});

  form->Expand(root);
  EXPECT_EQ(texts(*root), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(texts(*root->Children[0]), std::vector<std::string>{"A1"}); // expandable
  EXPECT_TRUE(root->Children[1]->Children.empty());

  entity(top, "D");
  form->Expand(root); // an expanded node is not read again
  EXPECT_EQ(root->Children.size(), 3u);
  form->Collapse(root);
  EXPECT_EQ(texts(*root), std::vector<std::string>{"A"});
  form->Expand(root);
  EXPECT_EQ(texts(*root), (std::vector<std::string>{"A", "B", "C", "D"}));

  // A second model adds a second root.
  form->SetModel(a);
  ASSERT_EQ(form->Roots().size(), 2u);
  EXPECT_EQ(form->Selected(), form->Roots()[1].get());
}

TEST_F(Explorer, CollapsingTheSelectedNodesParentSelectsTheParent) {
  TOwnerEntity* top = entity(model(), "Top");
  entity(top, "A");
  entity(top, "B");
  TExplorerForm* form = explore(top)->GetForm();
  TExplorerNode* root = form->Roots()[0].get();
  form->Expand(root);
  form->Select(root->Children[1].get());
  form->Collapse(root);
  EXPECT_EQ(form->Selected(), root);
  EXPECT_EQ(form->SelectedElement(), top);
}

TEST_F(Explorer, StatusTellsNameClassAndWhetherTheClassIsRegistered) {
  TOwnerEntity* top = entity(model(), "Top");
  struct Case {
    TElement* element;
    std::string status;
  };
  // The main tool's class is not registered with the class registry.
  for (const Case& c :
       {Case{top, "Top (TOwnerEntity) R+"}, Case{tool, tool->GetName() + " (TMainTool) R-"}}) {
    TExplorerForm* form = explore(c.element)->GetForm();
    EXPECT_EQ(form->StatusText(), c.status);
    EXPECT_EQ(form->Window()->FindComponent("StatusBar") != nullptr, true);
    EXPECT_EQ(static_cast<TGuiControl*>(form->Window()->FindComponent("StatusBar"))->GetCaption(),
              c.status);
  }
}

TEST_F(Explorer, OwnersModeListsEveryOwnerWithItsCounts) {
  TOwnerEntity* first = entity(model(), "First");
  TOwnerEntity* second = entity(model(), "Second");
  entity(second, "Other");
  auto* shared = new TOwnerElement;
  shared->SetName("Shared");
  first->AddElement(shared);
  second->AddElement(shared);

  TExplorerForm* form = explore(shared, true)->GetForm();
  ASSERT_EQ(form->Items().size(), 2u);
  EXPECT_EQ(form->Items()[0].Caption, "First");
  EXPECT_EQ(form->Items()[0].SubItems, (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(form->Items()[1].Caption, "Second");
  EXPECT_EQ(form->Items()[1].SubItems, (std::vector<std::string>{"2", "1"}));
  TExplorerNode* root = form->Roots()[0].get();
  EXPECT_EQ(texts(*root), std::vector<std::string>{"First"});
  form->Expand(root);
  EXPECT_EQ(texts(*root), (std::vector<std::string>{"First", "Second"}));

  // An envelope has its one owner; an element without owners lists nothing.
  auto* envelope = new TEnvelopeEntity;
  first->AddElement(envelope);
  TExplorerForm* envelopeForm = explore(envelope, true)->GetForm();
  ASSERT_EQ(envelopeForm->Items().size(), 1u);
  EXPECT_EQ(envelopeForm->Items()[0].Caption, "First");
  TExplorerNode* envelopeRoot = envelopeForm->Roots()[0].get();
  envelopeForm->Expand(envelopeRoot);
  EXPECT_EQ(texts(*envelopeRoot), std::vector<std::string>{"First"});

  auto* lone = new TOwnerElement;
  lone->SetName("Lone");
  TExplorerForm* loneForm = explore(lone, true)->GetForm();
  EXPECT_TRUE(loneForm->Items().empty());
  EXPECT_TRUE(loneForm->Roots()[0]->Children.empty());
  delete lone; // the explorer only refers to it
}

TEST_F(Explorer, ColumnsFollowTheChildClassModel) {
  describe("TOwnerEntity", "TNameEntity", "Name", "Jméno");
  describe("TSortedEntity", "TOwnerElement", "OwnersCount", "Vlastníků");
  TOwnerEntity* one = entity(model(), "One");
  TOwnerEntity* two = entity(model(), "Two");
  auto* child = new TNameEntity;
  child->SetName("Dítě");
  two->AddElement(child);
  auto* sorted = CreateElementByClassName("TSortedEntity");
  ASSERT_NE(sorted, nullptr);
  model()->AddElement(sorted);
  auto* leaf = new TOwnerElement;
  leaf->SetName("List");
  static_cast<TEntity*>(sorted)->AddElement(leaf);

  TExplorerForm* form = explore(one)->GetForm();
  const int rebuilds = form->ColumnRebuilds();
  EXPECT_EQ(form->Columns(), (std::vector<std::string>{"Name", "Jméno"}));
  form->SetModel(two); // children of the same class model: the columns stay
  EXPECT_EQ(form->ColumnRebuilds(), rebuilds);
  ASSERT_EQ(form->Items().size(), 1u);
  EXPECT_EQ(form->Items()[0].SubItems, std::vector<std::string>{"Dítě"});
  form->SetModel(sorted); // another child class: new columns
  EXPECT_EQ(form->ColumnRebuilds(), rebuilds + 1);
  EXPECT_EQ(form->Columns(), (std::vector<std::string>{"Name", "Vlastníků"}));
  ASSERT_EQ(form->Items().size(), 1u);
  EXPECT_EQ(form->Items()[0].Caption, "List");
  EXPECT_EQ(form->Items()[0].SubItems, std::vector<std::string>{"1"});
}

TEST_F(Explorer, HiddenListIsNotFilledUntilItComesBack) {
  TOwnerEntity* top = entity(model(), "Top");
  entity(top, "A");
  auto* explorer = new TExplorer;
  explorer->SetDontShowList(true);
  tool->AddTool(explorer);
  explorer->SetInput(top);
  explorer->DoIt();
  TExplorerForm* form = explorer->GetForm();
  EXPECT_TRUE(form->Items().empty());
  ClickControl(*form->Button("BitBtn1"));
  EXPECT_FALSE(form->GetDontShowList());
  ASSERT_EQ(form->Items().size(), 1u);
  EXPECT_EQ(form->Items()[0].Caption, "A");
}

TEST_F(Explorer, WatchRowsFollowTheSelection) {
  TOwnerEntity* top = entity(model(), "Top");
  entity(top, "A");
  entity(top, "B");
  TExplorerForm* form = explore(top)->GetForm();
  TExplorerNode* root = form->Roots()[0].get();
  form->Expand(root);

  ClickControl(*form->Button("b_W"));
  TWatchForm* watch = form->Watch();
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(watch->Window()->GetCaption(), "WatchForm");
  EXPECT_EQ(watch->RowCount(), 10);
  watch->SetCell(0, 0, "ACTIVEELEMENT.Name");
  watch->SetCell(1, 1, "stale");
  for (const char* name : {"A", "B"}) {
    SCOPED_TRACE(name);
    form->Select(root->Children[name[0] == 'A' ? 0 : 1].get());
    EXPECT_EQ(watch->Cell(1, 0), name);
    EXPECT_EQ(watch->Cell(1, 1), ""); // a row without a line shows nothing
  }

  // Closed by the user: the explorer forgets it and b_W opens a new one.
  EXPECT_TRUE(watch->Window()->Close());
  EXPECT_EQ(form->Watch(), nullptr);
  form->Select(root);
  ClickControl(*form->Button("b_W"));
  ASSERT_NE(form->Watch(), nullptr);
  EXPECT_EQ(form->Watch()->Cell(0, 0), "");
  ClickControl(*form->Button("b_W"));
  EXPECT_EQ(form->Watch(), nullptr);
}

TEST_F(Explorer, ContextMenuPostsItsMessageWithTheSelectedElement) {
  TOwnerEntity* top = entity(model(), "Top");
  TExplorer* explorer = explore(top);
  TExplorerForm* form = explorer->GetForm();
  ClearMessageQueue();
  ASSERT_TRUE(form->PickMenu("Load"));
  ASSERT_EQ(PendingMessageCount(), 1);
  // Load and Save reach the main tool, which leaves them alone.
  deliverAll();
  ASSERT_TRUE(form->PickMenu("Vlastnosti"));
  deliverAll();
  TObjectPropertyEditor* editor = nullptr;
  for (int i = 0; i < tool->GetTools()->Count(); ++i)
    if (auto* e = As<TObjectPropertyEditor>(tool->GetTools()->At(i))) editor = e;
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetInput(), top);
}

TEST_F(Explorer, MainToolMessagesOpenTheirWindowsAndClosingEndsThem) {
  TOwnerEntity* top = entity(model(), "Top");
  struct Case {
    int32_t message;
    std::string caption;
  };
  for (const Case& c :
       {Case{tm_Explore, "Prohlížeč modelu"}, Case{tm_ExploreOwners, "Model vlastníků"},
        Case{tm_EditElement, "Properties"}}) {
    SCOPED_TRACE(c.caption);
    sender->PostMsg(c.message, nullptr, top, false);
    deliverAll();
    TTool* opened = As<TTool>(tool->GetTools()->At(tool->GetTools()->Count() - 1));
    TGuiForm* window = nullptr;
    if (auto* explorer = As<TExplorer>(opened)) {
      window = explorer->GetForm()->Window();
      EXPECT_EQ(explorer->GetShowOwners(), c.message == tm_ExploreOwners);
    } else if (auto* editor = As<TObjectPropertyEditor>(opened)) {
      window = editor->GetForm()->Window();
    }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetCaption(), c.caption);
    EXPECT_TRUE(window->GetVisible());
    EXPECT_EQ(opened->GetInput(), top);
    const uint64_t handle = opened->Handle();
    EXPECT_TRUE(window->Close());
    deliverAll();
    EXPECT_EQ(TElement::FromHandle(handle), nullptr);
  }
  // Map sheets without any: an explorer on nothing shows no window.
  const int before = tool->GetTools()->Count();
  sender->PostMsg(tm_MapSheets, nullptr, nullptr, false);
  deliverAll();
  EXPECT_EQ(tool->GetTools()->Count(), before + 1);
  EXPECT_EQ(tool->GetTools()->At(before)->ClassName(), "TExplorer");
}

} // namespace
} // namespace kuv
