// The model explorer: lazy tree, status text, owners mode, list columns, the watch window, and the
// main tool's messages that open explorers and property editors.
#include "shell/explorer.h"

#include "drawing/view_window.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/meta_models.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/graphics/bitmap.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_grid_controls.h"
#include "platform/gui/gui_layout_controls.h"
#include "platform/gui/gui_list_controls.h"
#include "platform/gui/gui_text_controls.h"
#include "platform/gui/gui_tree_controls.h"
#include "shell/property_editor.h"
#include "shell/tests/gui_test_support.h"
#include "shell/watch_form.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

// Each test builds a small element tree under the world's object model, opens an explorer on one
// element and compares what the form's tree, list, status line and watch window hold. The helpers
// copy those controls into string vectors, so one comparison checks texts, order and count
// together. Posted messages take effect in deliverAll, so tests that go through the main tool
// post, deliver and then look at the tool list.
class Explorer : public test::WindowTest {
protected:
  // The new entity is handed to its parent before the pointer is returned, so tests keep using the
  // pointer but do not delete it.
  TOwnerEntity* entity(TEntity* parent, const std::string& name) {
    auto* e = new TOwnerEntity;
    e->SetName(name);
    parent->AddElement(e);
    return e;
  }

  // An explorer (owned by the main tool, as message 39 makes it) on the element.
  TExplorer* explore(TElement* element, bool owners = false) {
    auto* explorer = new TExplorer;
    // The mode is set before the input and DoIt, so the form comes up in owners mode from the
    // start instead of having to switch over.
    explorer->SetShowOwners(owners);
    tool->AddTool(explorer);
    explorer->SetInput(element);
    explorer->DoIt();
    return explorer;
  }

  // The texts of the node's children.
  static std::vector<std::string> texts(TExplorerForm* form, TGuiTreeNode* node) {
    // Reading the children does not expand the node. A node that was never expanded therefore
    // reports just the placeholder level loaded so far, which is what the lazy loading checks rely
    // on.
    TGuiTreeView* tree = form->TreeView();
    std::vector<std::string> out;
    for (int32_t i = 0; i < tree->ChildCount(node); ++i)
      out.push_back(tree->NodeText(tree->Child(node, i)));
    return out;
  }
  static TGuiTreeNode* root(TExplorerForm* form, int32_t index = 0) {
    return form->TreeView()->Root(index);
  }
  static TGuiTreeNode* child(TExplorerForm* form, TGuiTreeNode* node, int32_t index) {
    return form->TreeView()->Child(node, index);
  }
  // The list's captions and each item's sub-items.
  static std::vector<std::string> captions(TExplorerForm* form) {
    // Captions are the list's first column; the remaining columns come from subItems.
    std::vector<std::string> out;
    for (int32_t i = 0; i < form->ListView()->ItemCount(); ++i)
      out.push_back(form->ListView()->ItemCaption(i));
    return out;
  }
  // Sub-item i belongs to column i + 1, because the caption fills column 0. With the columns Name
  // and Jméno an item has one caption and one sub-item.
  static std::vector<std::string> subItems(TExplorerForm* form, int32_t item) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < form->ListView()->SubItemCount(item); ++i)
      out.push_back(form->ListView()->SubItem(item, i));
    return out;
  }
  static std::vector<std::string> columns(TExplorerForm* form) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < form->ListView()->ColumnCount(); ++i)
      out.push_back(form->ListView()->ColumnCaption(i));
    return out;
  }

  // The class model of a class with the given child class and the model of
  // that child class with one property column.
  void describe(const std::string& cls, const std::string& subClass, const std::string& property,
                const std::string& alias) {
    TRegisterClassModels* models = World()->GetSystemRegister()->GetClassModels();
    for (const std::string& name : {cls, subClass}) {
      // A model found for the name may still be that of another class, so the class name is
      // compared too; a new model is made unless the match is exact.
      if (models->GetItemForClassName(name) &&
          models->GetItemForClassName(name)->GetElementClassName() == name)
        continue;
      models->SetNewClassName(name);
    }
    auto* model = As<TRegisterClassModel>(models->GetItemForClassName(cls));
    // A failed ASSERT in this helper returns from describe, not from the calling test, which then
    // continues and fails on its column checks.
    ASSERT_NE(model, nullptr);
    // This link leads from a parent's class to its column set: the list for an element of cls
    // takes its columns from the model of subClass.
    model->FSubClass = subClass;
    auto* child = As<TRegisterClassModel>(models->GetItemForClassName(subClass));
    ASSERT_NE(child, nullptr);
    auto* column = new TPropertyModel;
    column->SetName(property);
    column->SetAlias(alias);
    // Every call appends another column model, so describing the same child class twice in one
    // test would give it two columns.
    child->GetPropertyModels()->AddElement(column);
  }

  TEntity* model() { return World()->GetObjectModel(); }
};

TEST_F(Explorer, ReadsOneLevelPerExpansionAndAgainAfterCollapse) {
  // The tree is Top with A, B and C, and A1 below A. That gives one child that can be expanded
  // further and two that cannot.
  TOwnerEntity* top = entity(model(), "Top");
  TOwnerEntity* a = entity(top, "A");
  entity(a, "A1");
  entity(top, "B");
  entity(top, "C");
  TExplorerForm* form = explore(top)->GetForm();
  TGuiTreeView* tree = form->TreeView();

  ASSERT_EQ(tree->RootCount(), 1);
  TGuiTreeNode* r = root(form);
  EXPECT_EQ(tree->NodeText(r), "Top");
  EXPECT_EQ(form->ElementOf(r), top);
  // Before the first expansion the root holds its first child alone, which is enough to make it
  // expandable. B and C missing here shows that the level has not been read yet.
  EXPECT_EQ(texts(form, r), std::vector<std::string>{"A"});

  // Expanding reads the whole level and gives each new node its own first child in turn: A
  // receives A1, while B has no elements and stays without children.
  tree->Expand(r);
  EXPECT_EQ(texts(form, r), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(texts(form, child(form, r, 0)), std::vector<std::string>{"A1"}); // expandable
  EXPECT_EQ(tree->ChildCount(child(form, r, 1)), 0);

  // D is added while the root is expanded. Collapsing cuts the node back to its first child, so
  // the next expansion reads the elements afresh and finds D.
  entity(top, "D");
  tree->Collapse(r);
  EXPECT_EQ(texts(form, r), std::vector<std::string>{"A"});
  tree->Expand(r);
  EXPECT_EQ(texts(form, r), (std::vector<std::string>{"A", "B", "C", "D"}));

  // A second model adds a second root and selects it.
  form->SetModel(a);
  // The root for Top remains beside the new one, and the list now shows the children of a, which
  // is A1 alone.
  ASSERT_EQ(tree->RootCount(), 2);
  EXPECT_EQ(form->SelectedElement(), a);
  EXPECT_EQ(captions(form), std::vector<std::string>{"A1"});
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
    // The status is checked twice, through the form's accessor and on the control itself, so a
    // text that is computed but not shown would fail.
    ASSERT_NE(form->Control("StatusBar"), nullptr);
    EXPECT_EQ(form->Control("StatusBar")->GetCaption(), c.status);
  }
}

// In owners mode the tree and the list run upwards: the rows below an element are its owners, not
// its elements.
TEST_F(Explorer, OwnersModeListsEveryOwnerWithItsCounts) {
  TOwnerEntity* first = entity(model(), "First");
  TOwnerEntity* second = entity(model(), "Second");
  entity(second, "Other");
  auto* shared = new TOwnerElement;
  shared->SetName("Shared");
  // The same element goes into two parents, so it has two owners, listed in the order in which
  // they took it.
  first->AddElement(shared);
  second->AddElement(shared);

  TExplorerForm* form = explore(shared, true)->GetForm();
  EXPECT_EQ(captions(form), (std::vector<std::string>{"First", "Second"}));
  // The first number is the count of elements in the owner: First holds Shared alone, giving 1,
  // and Second holds Other and Shared, giving 2.
  EXPECT_EQ(subItems(form, 0), (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(subItems(form, 1), (std::vector<std::string>{"2", "1"}));
  // Owners are read as lazily as elements are: one until the node is expanded, then both.
  EXPECT_EQ(texts(form, root(form)), std::vector<std::string>{"First"});
  form->TreeView()->Expand(root(form));
  EXPECT_EQ(texts(form, root(form)), (std::vector<std::string>{"First", "Second"}));

  // An envelope has its one owner; an element without owners lists nothing.
  auto* envelope = new TEnvelopeEntity;
  first->AddElement(envelope);
  TExplorerForm* envelopeForm = explore(envelope, true)->GetForm();
  EXPECT_EQ(captions(envelopeForm), std::vector<std::string>{"First"});
  envelopeForm->TreeView()->Expand(root(envelopeForm));
  EXPECT_EQ(texts(envelopeForm, root(envelopeForm)), std::vector<std::string>{"First"});

  auto* lone = new TOwnerElement;
  lone->SetName("Lone");
  TExplorerForm* loneForm = explore(lone, true)->GetForm();
  EXPECT_EQ(loneForm->ListView()->ItemCount(), 0);
  // Without owners the node gets no first child either, so it cannot be expanded.
  EXPECT_EQ(loneForm->TreeView()->ChildCount(root(loneForm)), 0);
  delete lone; // the explorer only refers to it
}

// The columns depend on the child class named by the shown element's class model, and are rebuilt
// when that child class changes, not on each new model.
TEST_F(Explorer, ColumnsFollowTheChildClassModel) {
  // The two parent classes name different child classes, so moving from one parent to the other
  // must change the columns.
  describe("TOwnerEntity", "TNameEntity", "Name", "Jméno");
  describe("TSortedEntity", "TOwnerElement", "OwnersCount", "Vlastníků");
  TOwnerEntity* one = entity(model(), "One");
  TOwnerEntity* two = entity(model(), "Two");
  auto* child = new TNameEntity;
  child->SetName("Dítě");
  two->AddElement(child);
  // The element is created by its registered name and comes back under a general type; the null
  // check catches a name the registry does not know.
  auto* sorted = CreateElementByClassName("TSortedEntity");
  ASSERT_NE(sorted, nullptr);
  model()->AddElement(sorted);
  auto* leaf = new TOwnerElement;
  leaf->SetName("List");
  // The cast is unchecked and relies on TSortedEntity being a TEntity. Another class name above
  // would need the same property.
  static_cast<TEntity*>(sorted)->AddElement(leaf);

  TExplorerForm* form = explore(one)->GetForm();
  // The counter is taken after the first display, so the columns built on opening do not count and
  // the later checks see differences alone.
  const int rebuilds = form->ColumnRebuilds();
  EXPECT_EQ(columns(form), (std::vector<std::string>{"Name", "Jméno"}));
  form->SetModel(two); // children of the same class model: the columns stay
  EXPECT_EQ(form->ColumnRebuilds(), rebuilds);
  EXPECT_EQ(captions(form), std::vector<std::string>{"Dítě"});
  // The property column reads Name, so the sub-item repeats the caption.
  EXPECT_EQ(subItems(form, 0), std::vector<std::string>{"Dítě"});
  form->SetModel(sorted); // another child class: new columns
  EXPECT_EQ(form->ColumnRebuilds(), rebuilds + 1);
  EXPECT_EQ(columns(form), (std::vector<std::string>{"Name", "Vlastníků"}));
  EXPECT_EQ(captions(form), std::vector<std::string>{"List"});
  // The leaf was added to the sorted entity alone, so its OwnersCount reads 1.
  EXPECT_EQ(subItems(form, 0), std::vector<std::string>{"1"});
}

TEST_F(Explorer, AnImageThatCannotBeReadKeepsTheIndexesAligned) {
  TBitmap picture;
  picture.SetSize(16, 16);
  // Nothing is drawn into the picture; it has to be a readable file of the right size and no more.
  picture.SaveToFile((folder / "les.bmp").string());
  // The first name has no file behind it, while the second was saved above. The list must still
  // get an entry for the first: if it were skipped, les.bmp would slide from index 1 to 0 and
  // elements would show the wrong images.
  World()->GetSystemRegister()->GetImages()->AddStringList({"chybi.bmp", "les.bmp"});
  TExplorerForm* form = explore(entity(model(), "Top"))->GetForm();
  EXPECT_EQ(form->ImageList()->Count(), 2);
}

TEST_F(Explorer, ModalExplorerGoesThroughTheModalCallAndNilInputShowsNothing) {
  // Built by hand, because explore always sets an input before DoIt and has no way to ask for a
  // modal window.
  auto* modal = new TExplorer;
  tool->AddTool(modal);
  modal->SetModal(true);
  modal->DoIt(); // no input: no window
  EXPECT_EQ(ui.ModalShows, 0);
  modal->SetInput(entity(model(), "Top"));
  modal->DoIt();
  // The counter went from 0 to 1, so the earlier call without input did not reach the modal
  // service and this one did so once.
  EXPECT_EQ(ui.ModalShows, 1);
  EXPECT_EQ(modal->GetCaption(), "Prohlížeč modelu");
}

TEST_F(Explorer, HiddenListIsNotFilledUntilItComesBack) {
  TOwnerEntity* top = entity(model(), "Top");
  entity(top, "A");
  auto* explorer = new TExplorer;
  // The flag is set before DoIt, so the form opens with the list already hidden. explore has no
  // parameter for it.
  explorer->SetDontShowList(true);
  tool->AddTool(explorer);
  explorer->SetInput(top);
  explorer->DoIt();
  TExplorerForm* form = explorer->GetForm();
  // Top does have a child, so zero items means that the filling was skipped, not that there was
  // nothing to list.
  EXPECT_EQ(form->ListView()->ItemCount(), 0);
  EXPECT_FALSE(form->ListView()->GetVisible());
  // One click clears the flag, shows the list and fills it. There is no new selection in between,
  // so the filling must come from the click itself.
  ClickControl(*form->Control("BitBtn1"));
  EXPECT_FALSE(form->GetDontShowList());
  EXPECT_TRUE(form->ListView()->GetVisible());
  EXPECT_EQ(captions(form), std::vector<std::string>{"A"});
}

TEST_F(Explorer, WatchRowsFollowTheSelection) {
  TOwnerEntity* top = entity(model(), "Top");
  entity(top, "A");
  entity(top, "B");
  TExplorerForm* form = explore(top)->GetForm();
  TGuiTreeView* tree = form->TreeView();
  // Needed before child 1 is asked for: an unexpanded root holds A but not B.
  tree->Expand(root(form));

  // b_W works as a toggle: it opens a watch window when there is none and closes the one that is
  // open. The three clicks in this test go through open, open again and close.
  ClickControl(*form->Control("b_W"));
  TWatchForm* watch = form->Watch();
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(watch->Window()->GetCaption(), "WatchForm");
  EXPECT_EQ(watch->SG()->GetRowCount(), 10);
  // Cells are addressed by column and then row. Column 0 holds the expression and column 1 its
  // value, and ACTIVEELEMENT stands for the element selected in the tree.
  watch->SG()->EditCell(0, 0, "ACTIVEELEMENT.Name");
  // Column 1 of row 1 gets a value while column 0 of that row stays empty. The next evaluation has
  // to clear it, which shows that rows without an expression are visited too.
  watch->SG()->SetCell(1, 1, "stale");
  for (int32_t i : {0, 1}) {
    SCOPED_TRACE(i);
    // Selecting a node evaluates the rows again with no further call: row 0 turns to A and then to
    // B.
    tree->Select(child(form, root(form), i));
    EXPECT_EQ(watch->SG()->GetCell(1, 0), i == 0 ? "A" : "B");
    EXPECT_EQ(watch->SG()->GetCell(1, 1), ""); // a row without a line shows nothing
  }

  // Closed by the user: the explorer forgets it and b_W opens a new one.
  EXPECT_TRUE(watch->Window()->Close());
  // The explorer must drop its pointer when the window closes by itself; with the old one kept,
  // the next click would act on a closed window instead of opening another.
  EXPECT_EQ(form->Watch(), nullptr);
  tree->Select(root(form));
  ClickControl(*form->Control("b_W"));
  ASSERT_NE(form->Watch(), nullptr);
  // The new window starts with empty rows; the expression typed into the closed one is not carried
  // over.
  EXPECT_EQ(form->Watch()->SG()->GetCell(0, 0), "");
  ClickControl(*form->Control("b_W"));
  EXPECT_EQ(form->Watch(), nullptr);
}

TEST_F(Explorer, ContextMenuPostsItsMessageWithTheSelectedElement) {
  TOwnerEntity* top = entity(model(), "Top");
  TExplorer* explorer = explore(top);
  TExplorerForm* form = explorer->GetForm();
  // The tree and the list pop the menu up on a right click.
  EXPECT_EQ(form->TreeView()->GetPopupMenu(), form->PopupMenu());
  EXPECT_EQ(form->ListView()->GetPopupMenu(), form->PopupMenu());
  EXPECT_TRUE(form->TreeView()->PopupAt(10, 10));
  // Opening the explorer and popping the menu up may leave messages behind, so the queue is
  // emptied to let the count below cover the picked item alone.
  ClearMessageQueue();
  ASSERT_TRUE(form->PickMenu("Load"));
  ASSERT_EQ(PendingMessageCount(), 1);
  // Load and Save reach the main tool, which leaves them alone.
  deliverAll();
  ASSERT_TRUE(form->PickMenu("Vlastnosti"));
  deliverAll();
  TObjectPropertyEditor* editor = nullptr;
  // The editor is found by its type among the main tool's tools. The loop does not stop at a
  // match, so the last editor would win if there were several.
  for (int i = 0; i < tool->GetTools()->Count(); ++i)
    if (auto* e = As<TObjectPropertyEditor>(tool->GetTools()->At(i))) editor = e;
  ASSERT_NE(editor, nullptr);
  // No node was selected by hand, so the element in the message is the root that the explorer
  // selected on opening.
  EXPECT_EQ(editor->GetInput(), top);
}

TEST_F(Explorer, ANodeDraggedOntoAViewWindowJoinsItsEnvelope) {
  auto* shown = new TRectEntity;
  // The two rectangles lie apart, 0 to 100 and 500 to 700, so the envelope's bounds tell whether
  // the second has joined.
  shown->SetByDoubleRect({0, 0, 100, 100});
  model()->AddElement(shown);
  auto* other = new TRectEntity;
  other->SetName("Jiný");
  other->SetByDoubleRect({500, 500, 600, 700});
  model()->AddElement(other);
  sender->PostMsg(tm_AddView, nullptr, shown, false);
  deliverAll();
  // A newly opened tool goes to the end of the list, so the last index is the view window. As
  // gives null if something else was added there.
  auto* view = As<TFormToolManager>(tool->GetTools()->At(tool->GetTools()->Count() - 1));
  ASSERT_NE(view, nullptr);
  TExplorerForm* form = explore(other)->GetForm();
  // The drag carries text, not a pointer. ElementOfLinkText turns it back into the element, which
  // is what the drop target has to do.
  const std::string link = form->TreeView()->DragText(root(form));
  EXPECT_EQ(ElementOfLinkText(link), other);
  // Text in the link's form with the number 0, and an ordinary file path, are both refused, so the
  // drop does not take arbitrary text.
  EXPECT_FALSE(DropGuiText(*view->GetForm()->Window(), "NELPA element 0"));
  EXPECT_FALSE(DropGuiText(*view->GetForm()->Window(), "C:\\Data\\TN.CRD"));
  ASSERT_TRUE(DropGuiText(*view->GetForm()->Window(), link));
  // The input is read after the drop, because the view now shows a rectangle entity that holds the
  // dropped element.
  auto* envelope = As<TRectEntity>(view->GetInput());
  ASSERT_NE(envelope, nullptr);
  EXPECT_GE(envelope->IndexOf(other), 0);
  // The top edge comes from the dropped rectangle, whose upper y is 700; the one shown at first
  // reaches just 100.
  EXPECT_DOUBLE_EQ(envelope->GetMaxY(), 700);
  // The drop may have queued messages that refer to these elements, so they are delivered before
  // the test ends.
  deliverAll();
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
    // The two tool classes offer their forms under different types, so the window is fetched per
    // class. It stays null for any other tool, and the assertion below stops the test.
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
    // The handle is taken before closing, since the pointer may not be used afterwards. A handle
    // that no longer resolves shows that the tool was freed, not merely hidden.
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
  // The tool was appended, so the old count is its index. The explorer exists as a tool although
  // it has no input to show.
  EXPECT_EQ(tool->GetTools()->At(before)->ClassName(), "TExplorer");
}

// The tools with one window of their own publish its placement; written by
// name, each property reaches that window and reads back.
TEST_F(Explorer, PlacementPropertiesReachTheToolsOwnWindow) {
  // The forms are taken straight from new tools, without DoIt, so each window has to exist before
  // its tool is run.
  auto* explorer = new TExplorer;
  auto* editor = new TObjectPropertyEditor;
  auto* view = new TFormToolManager;
  struct Tool {
    TTool* tool;
    TGuiForm* window;
  } tools[] = {{explorer, explorer->GetForm()->Window()},
               {editor, editor->GetForm()->Window()},
               {view, view->GetForm()->Window()}};
  for (const Tool& t : tools) {
    // The main tool takes the tools over, so the test deletes none of them.
    tool->AddTool(t.tool);
    t.tool->SetPropertyStringByName("Left", "41");
    t.tool->SetPropertyStringByName("Top", "32");
    t.tool->SetPropertyStringByName("Width", "345");
    t.tool->SetPropertyStringByName("Height", "234");
    t.tool->SetPropertyStringByName("Caption", "Okno");
    const std::string name = t.tool->ClassName();
    // A shown window may be moved by the window system; a hidden one stays.
    if (!t.window->GetVisible()) {
      EXPECT_EQ(t.window->GetLeft(), 41) << name;
      EXPECT_EQ(t.window->GetTop(), 32) << name;
    }
    EXPECT_EQ(t.window->GetWidth(), 345) << name;
    EXPECT_EQ(t.window->GetHeight(), 234) << name;
    EXPECT_EQ(t.window->GetCaption(), "Okno") << name;
    // Compared with the window's present position instead of 41, because a shown window may have
    // been moved meanwhile; the property must report where it really is.
    EXPECT_EQ(t.tool->GetPropertyStringByName("Left"), std::to_string(t.window->GetLeft())) << name;
    EXPECT_EQ(t.tool->GetPropertyStringByName("Top"), std::to_string(t.window->GetTop())) << name;
    EXPECT_EQ(t.tool->GetPropertyStringByName("Width"), "345") << name;
    EXPECT_EQ(t.tool->GetPropertyStringByName("Height"), "234") << name;
    EXPECT_EQ(t.tool->GetPropertyStringByName("Caption"), "Okno") << name;
  }
  // Without its form the view window reads nothing and takes no write.
  view->SetFreeForm(true);
  view->SetPropertyStringByName("Width", "100");
  // The refused write leaves no trace: a number reads as 0 and a text as empty.
  EXPECT_EQ(view->GetPropertyStringByName("Width"), "0");
  EXPECT_EQ(view->GetPropertyStringByName("Caption"), "");
}

} // namespace
} // namespace kuv
