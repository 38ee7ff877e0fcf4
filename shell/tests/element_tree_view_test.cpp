// The tree view and list view elements, offscreen: nodes opened and refreshed against the tree,
// the owners mode, the report's columns, check boxes and column clicks.
#include "shell/element_tree_view.h"

#include "platform/gui/gui_tree_controls.h"
#include "shell/form_tool.h"
#include "shell/tests/control_fixtures.h"
#include "shell/tests/gui_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

using test::TTestItem;

// Builds small trees of test items under one root and checks what the tree view and list view
// elements show of them. A test hands an element over with SetInput, acts on the platform control
// beneath (expand, select, click) and reads back the nodes, the columns or the selected element.
// Scripts are watched through marks: markerScript names the mark, and marks() counts how often it
// was left. Where a script is posted, deliverAll() must come before the count, or a zero would
// prove nothing.
class ElementTreeViewTest : public test::WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    test::RegisterControlFixtureClasses();
    world = new TTestItem;
    world->SetName("Root");
  }
  // The views go before the elements they show. Deleting the one a test never made does nothing,
  // as its pointer is still null.
  void TearDown() override {
    delete tree;
    delete list;
    delete world;
    WindowTest::TearDown();
  }

  // The parent holds the new item, so the returned pointer is only for use while the parent keeps
  // it.
  template <class T = TTestItem> T* child(TEntity* parent, const std::string& name) {
    auto* item = new T;
    item->SetName(name);
    parent->AddElement(item);
    return item;
  }

  // Call it once in a test: TearDown deletes only the tree that the field names last.
  TNelpa_TreeView* makeTree() {
    tree = new TNelpa_TreeView;
    return tree;
  }
  TGuiTreeView* view() const { return tree->GetTreeView(); }

  // The tree as text: each node's text, its children in brackets.
  std::string shape(TGuiTreeNode* node = nullptr) const {
    // A null node stands for the top level, so the roots come first and each node's children
    // follow by recursion. Closed nodes are written too, with whatever child nodes they hold: a
    // closed Root with children a, b and c reads "Root[a]".
    std::string text;
    const int32_t n = view()->ChildCount(node);
    for (int32_t i = 0; i < n; ++i) {
      TGuiTreeNode* c = view()->Child(node, i);
      if (i) text += " ";
      text += view()->NodeText(c);
      if (view()->ChildCount(c) > 0) text += "[" + shape(c) + "]";
    }
    return text;
  }

  TTestItem* world = nullptr;
  TNelpa_TreeView* tree = nullptr;
  TNelpa_ListView* list = nullptr;
};

// SetInput adds a root beside the earlier ones; only nil empties the view. Each of the two inputs
// posts the select script once, which makes the two marks.
TEST_F(ElementTreeViewTest, TwoInputsGiveTwoRootsAndNilClearsBoth) {
  TTestItem* a = child(world, "A");
  child(a, "a1");
  TTestItem* b = child(world, "B");
  makeTree()->SetOnSelectScript(markerScript("sel.pex", "Selected"));
  tree->SetInput(a);
  tree->SetInput(b);
  EXPECT_EQ(shape(), "A[a1] B");
  // Each input is taken as selected; the tree's own selection stays.
  EXPECT_EQ(tree->GetSelectedElement(), b);
  EXPECT_EQ(view()->GetSelected(), nullptr);
  deliverAll();
  EXPECT_EQ(marks("Selected"), 2);
  tree->SetInput(nullptr);
  EXPECT_EQ(view()->RootCount(), 0);
}

TEST_F(ElementTreeViewTest, AStopClassIsALeafAndItsDescendantClassStillOpens) {
  TTestItem* stop = child(world, "Stop");
  child(stop, "hidden");
  auto* leaf = child<test::TTestLeafItem>(world, "Leaf");
  child(leaf, "shown");
  // The class must match exactly: TTestLeafItem descends from TTestItem and still opens. A name
  // that no class bears stays in the list and does not disturb the others.
  makeTree()->SetStopClassList("TTestItem, TNoSuchClass");
  EXPECT_EQ(tree->GetStopClassList(), "TTestItem, TNoSuchClass");
  tree->SetInput(stop);
  tree->SetInput(leaf);
  EXPECT_EQ(shape(), "Stop Leaf[shown]");
  view()->Expand(view()->Root(1));
  EXPECT_EQ(shape(), "Stop Leaf[shown]");
  // A changed list counts only for nodes made afterwards. The old Stop root stays a leaf, while
  // the same element, put in again, gets its child.
  tree->SetStopClassList("");
  tree->SetInput(stop);
  EXPECT_EQ(shape(), "Stop Leaf[shown] Stop[hidden]");
}

TEST_F(ElementTreeViewTest, ExpandingFillsCollapsingEmptiesAndANewChildShowsAfterwards) {
  TTestItem* a = child(world, "a");
  child(a, "a1");
  child(world, "b");
  child(world, "c");
  makeTree()->SetInput(world);
  // A closed node holds just its first child, as a placeholder that lets it be opened. The
  // placeholder has no children of its own yet, so a1 is missing until Root is expanded.
  EXPECT_EQ(shape(), "Root[a]");
  view()->Expand(view()->Root(0));
  EXPECT_EQ(shape(), "Root[a[a1] b c]");
  view()->Collapse(view()->Root(0));
  EXPECT_EQ(shape(), "Root[a]");
  child(world, "d");
  // Expanding reads the children anew, so d shows although it was added while the node was closed.
  view()->Expand(view()->Root(0));
  EXPECT_EQ(shape(), "Root[a[a1] b c d]");
}

// In this mode the nodes below an element are its owners. The parcel has two, Root and Owner2, but
// the closed node shows only the first.
TEST_F(ElementTreeViewTest, OwnersModeListsEveryOwnerAndAnEnvelopeItsOneOwner) {
  TTestItem* shared = child(world, "Parcel");
  auto* second = new TTestItem;
  second->SetName("Owner2");
  second->AddElement(shared);
  makeTree()->SetShowOwners(true);
  tree->SetInput(shared);
  EXPECT_EQ(shape(), "Parcel[Root]");
  view()->Expand(view()->Root(0));
  EXPECT_EQ(shape(), "Parcel[Root Owner2]");
  // An envelope stands for one entity: expanding adds nothing more.
  auto* envelope = new TEnvelopeEntity;
  second->AddElement(envelope);
  // Takes the parcel's root away, so that the shape below is the envelope's alone. The envelope
  // was given no name and shows its class name.
  tree->SetInput(nullptr);
  tree->SetInput(envelope);
  view()->Expand(view()->Root(0));
  EXPECT_EQ(shape(), "TEnvelopeEntity[Owner2]");
  // This second owner is not in the tree under world, so the teardown would not reach it.
  delete second;
}

TEST_F(ElementTreeViewTest, StatusTextTellsWhetherTheClassIsRegistered) {
  TTestItem* item = child(world, "Porost");
  auto* stranger = child<test::TTestUnregistered>(world, "Cizí");
  makeTree()->SetInput(item);
  // The text is the name, the class in brackets, and R+ or R- for a registered or unregistered
  // class.
  EXPECT_EQ(tree->GetStatusText(), "Porost (TTestItem) R+");
  tree->SetInput(stranger);
  EXPECT_EQ(tree->GetStatusText(), "Cizí (TTestUnregistered) R-");
  // While updating, selections are ignored.
  tree->SetUpdating(true);
  tree->SetInput(item);
  EXPECT_EQ(tree->GetSelectedElement(), stranger);
  EXPECT_EQ(tree->GetPropertyStringByName("StatusText"), "Cizí (TTestUnregistered) R-");
}

TEST_F(ElementTreeViewTest, SelectingANodeGivesItsElementAndPath) {
  TTestItem* a = child(world, "a");
  TTestItem* a1 = child(a, "a1");
  makeTree()->SetOnSelectScript(markerScript("sel.pex", "Picked"));
  tree->SetInput(world);
  deliverAll();
  view()->Expand(view()->Root(0));
  // Both levels have to be opened first, since nodes below a placeholder do not exist until then.
  // Expanding posts no select script: the two marks are the input and the selection of a1.
  view()->Expand(view()->Child(view()->Root(0), 0));
  view()->Select(view()->Child(view()->Child(view()->Root(0), 0), 0));
  EXPECT_EQ(tree->GetSelectedElement(), a1);
  EXPECT_EQ(tree->GetSelectedPath(), "Root.a.a1");
  deliverAll();
  EXPECT_EQ(marks("Picked"), 2);
}

TEST_F(ElementTreeViewTest, CheckBringsTheOpenPartUpToDate) {
  TTestItem* a = child(world, "a");
  TTestItem* b = child(world, "b");
  child(b, "b1");
  TTestItem* c = child(world, "c");
  makeTree()->SetInput(world);
  view()->Expand(view()->Root(0));
  view()->Expand(view()->Child(view()->Root(0), 1));
  view()->Select(view()->Child(view()->Root(0), 2));
  EXPECT_EQ(tree->GetSelectedElement(), c);
  EXPECT_EQ(shape(), "Root[a b[b1] c]");
  // The view is not told of these changes. The node of the freed element keeps its text until
  // Check is set to true; setting false leaves everything as it was.
  world->FreeElement(a);
  child(b, "b2");
  child(world, "d");
  tree->SetCheck(false);
  EXPECT_EQ(shape(), "Root[a b[b1] c]");
  // Set only now, so earlier selections leave no mark. The refresh keeps c selected and must not
  // report it as a new selection.
  tree->SetOnSelectScript(markerScript("sel.pex", "Again"));
  tree->SetCheck(true);
  EXPECT_EQ(shape(), "Root[b[b1 b2] c d]");
  EXPECT_EQ(tree->GetSelectedElement(), c);
  deliverAll();
  EXPECT_EQ(marks("Again"), 0);
  // A selection the handler did not take is taken by Check.
  tree->SetUpdating(true);
  // With a gone, child 0 is b. The view moves to b while the element still says c, and the next
  // true Check settles the difference and posts the script once.
  view()->Select(view()->Child(view()->Root(0), 0));
  tree->SetUpdating(false);
  EXPECT_EQ(tree->GetSelectedElement(), c);
  tree->SetCheck(true);
  EXPECT_EQ(tree->GetSelectedElement(), b);
  deliverAll();
  EXPECT_EQ(marks("Again"), 1);
  // A closed node keeps its placeholder only.
  view()->Collapse(view()->Child(view()->Root(0), 0));
  tree->SetCheck(true);
  EXPECT_EQ(shape(), "Root[b[b1] c d]");
}

TEST_F(ElementTreeViewTest, ListViewWithAndWithoutTheAutomaticNameColumn) {
  TTestItem* a = child(world, "a");
  a->SetNumber(12);
  a->SetKind("Bor");
  list = new TNelpa_ListView;
  TNelpa_ListColumns* columns = list->GetColumns();
  EXPECT_EQ(list->FindElementName("COLUMNS"), columns);
  // Naming the next column adds a definition, and GetLastColumn then returns it for the settings
  // that follow. "Nic" gets no property, so its cells stay empty.
  columns->SetPropertyStringByName("NextColumnName", "Plocha");
  columns->GetLastColumn()->SetPropertyName("Number");
  columns->SetNextColumnName("Druh");
  columns->GetLastColumn()->SetPropertyName("Kind");
  columns->GetLastColumn()->SetWidth(77);
  columns->SetNextColumnName("Nic");
  TGuiListView* view = list->GetListView();
  struct Case {
    bool noAuto;
    std::vector<std::string> columns;
    std::string caption;
    std::vector<std::string> subs;
  } cases[] = {
      {false, {"Name", "Plocha", "Druh", "Nic"}, "a", {"12", "Bor", ""}},
      {true, {"Plocha", "Druh", "Nic"}, "12", {"Bor", ""}},
  };
  // Each SetInput builds the columns afresh. Without the name column the first defined one gives
  // the item's caption, 12, and the rest move one place left: Druh, 77 wide, goes from column 2 to
  // 1.
  for (const Case& c : cases) {
    list->SetNoAutoNameColumn(c.noAuto);
    list->SetInput(world);
    std::vector<std::string> captions;
    for (int32_t i = 0; i < view->ColumnCount(); ++i) captions.push_back(view->ColumnCaption(i));
    EXPECT_EQ(captions, c.columns);
    ASSERT_EQ(view->ItemCount(), 1);
    EXPECT_EQ(view->ItemCaption(0), c.caption);
    std::vector<std::string> subs;
    for (int32_t i = 0; i < view->SubItemCount(0); ++i) subs.push_back(view->SubItem(0, i));
    EXPECT_EQ(subs, c.subs);
    EXPECT_EQ(view->ColumnWidth(c.noAuto ? 1 : 2), 77);
  }
  // Without definitions the name column comes whatever NoAutoNameColumn says.
  columns->FreeAll();
  list->SetInput(world);
  EXPECT_EQ(view->ColumnCount(), 1);
  EXPECT_EQ(view->ColumnCaption(0), "Name");
  // Nil or an element that is no entity lists nothing.
  list->SetInput(nullptr);
  EXPECT_EQ(view->ItemCount(), 0);
  EXPECT_EQ(view->ColumnCount(), 0);
}

TEST_F(ElementTreeViewTest, NameColumnClickSortsOnlyWithAutoSort) {
  child(world, "a");
  list = new TNelpa_ListView;
  list->GetColumns()->SetNextColumnName("Plocha");
  list->SetInput(world);
  list->SetOnColumnClickScript(markerScript("sort.pex", "Sorted"));
  // There is only one definition, so 5 can come from no click and shows that the first click
  // changed nothing.
  list->SetSortByIndex(5);
  TGuiListView* view = list->GetListView();
  view->ClickColumn(0);
  EXPECT_EQ(list->GetSortByIndex(), 5);
  EXPECT_FALSE(list->GetSortOrder());
  EXPECT_EQ(marks("Sorted"), 0);
  list->SetAutoSort(true);
  view->ClickColumn(0);
  // The index counts definitions, not view columns: the name column gives -1 and view column 1
  // gives 0. Each click that sorts also flips the order, even when it moves to another column.
  EXPECT_EQ(list->GetSortByIndex(), -1);
  EXPECT_EQ(list->GetActualColumn(), nullptr);
  EXPECT_TRUE(list->GetSortOrder());
  EXPECT_EQ(marks("Sorted"), 1); // run before the click returned
  view->ClickColumn(1);
  EXPECT_EQ(list->GetSortByIndex(), 0);
  EXPECT_EQ(list->GetActualColumn(), list->GetColumns()->GetLastColumn());
  EXPECT_FALSE(list->GetSortOrder());
  // An empty script makes the headers unclickable.
  list->SetOnColumnClickScript("");
  view->ClickColumn(1);
  EXPECT_FALSE(list->GetSortOrder());
}

TEST_F(ElementTreeViewTest, CheckBoxesFillWithoutAScriptAndOneTogglePostsOnce) {
  // Only b starts inactive, so the boxes of a and c are filled as checked.
  for (const char* name : {"a", "b", "c"}) child(world, name)->SetActive(name[0] != 'b');
  list = new TNelpa_ListView;
  list->SetViewStyle(3);
  list->SetCheckBoxes(true);
  list->SetCheckByProperty(true);
  list->SetCheckPropertyName("Active");
  list->SetOnChangeScript(markerScript("change.pex", "Changed"));
  list->SetInput(world);
  TGuiListView* view = list->GetListView();
  EXPECT_TRUE(view->GetItemChecked(0));
  EXPECT_FALSE(view->GetItemChecked(1));
  // Runs anything posted, so the zero below shows that filling the boxes does not count as a
  // change.
  deliverAll();
  EXPECT_EQ(marks("Changed"), 0);
  EXPECT_EQ(list->GetChangedElement(), nullptr);
  EXPECT_FALSE(list->GetCHangedIsChecked());
  view->ToggleItem(1);
  deliverAll();
  EXPECT_EQ(marks("Changed"), 1);
  EXPECT_EQ(list->GetChangedElement(), world->Get(1));
  EXPECT_TRUE(list->GetCHangedIsChecked());
  // Selection alone posts nothing; the select script runs before it returns.
  list->SetOnSelectScript(markerScript("select.pex", "ItemSelected"));
  view->ClickItem(2);
  EXPECT_EQ(marks("ItemSelected"), 1);
  EXPECT_EQ(list->GetSelectedElement(), world->Get(2));
  deliverAll();
  EXPECT_EQ(marks("Changed"), 1);
  // Reversed: the unchecked are the true ones.
  list->SetCHeckByPropertyReverse(true);
  // The boxes are filled again from the property. Item 1 comes out checked in reverse, so Active
  // of b is still false: the toggle above changed the box and not the property.
  list->SetInput(world);
  EXPECT_FALSE(view->GetItemChecked(0));
  EXPECT_TRUE(view->GetItemChecked(1));
  list->SetSelectedElement(world->Get(1));
  EXPECT_EQ(list->GetSelectedElement(), world->Get(1));
  TTestItem stranger;
  // An element that the list does not show leaves the selection where it was.
  list->SetSelectedElement(&stranger);
  EXPECT_EQ(list->GetSelectedElement(), world->Get(1));
}

} // namespace
} // namespace kuv
