// Desktops, map sheets, multi-page desktops and views with their projections.
#include "drawing/desktop.h"
#include "drawing/tests/drawing_test_support.h"
#include "geometry/page_layout.h"
#include "model/class_registry.h"
#include "model/element_ref.h"
#include "model/element_store.h"
#include "model/property_access.h"
#include "model/xml_store.h"

#include <cmath>

namespace kuv {
namespace {

// Builds small layouts in memory and checks how views, map sheets and paged desktops compute
// positions, look up elements and own them. A view holds a rectangle on the sheet and a
// projection; its width times the scale gives the model width shown around the centre. That centre
// may be taken from another view, the control view, found by name, so the tests that use one add
// every view to a desktop before reading centres. The store test repeats these readings on loaded
// copies, and a second fixture numbers three pages by their place in a row. Elements handed to a
// desktop are left to it and are not deleted here.
class DesktopTest : public test::DrawingTest {
protected:
  static TView* view(double minX, double minY, double maxX, double maxY, const std::string& name) {
    auto* v = new TView;
    v->SetName(name);
    v->SetByDoubleRect({minX, minY, maxX, maxY});
    return v;
  }
};

TEST_F(DesktopTest, LayoutClassesThatScriptsCreateByNameAreRegistered) {
  for (const char* name : {"TDesktop", "TMultiPageDesktop", "TDeskTopFile", "TViewProjection",
                           "TView", "TmapSheet", "TTextBlock", "TGeometryElementTable"})
    EXPECT_NE(GetRegisteredClass(name), nullptr) << name;
  // A lookup of a name that is not registered answers null instead of failing, so a script's
  // misspelling can be detected by its caller.
  for (const char* name : {"TMapSheetTemplate", "TMapSheets"})
    EXPECT_EQ(GetRegisteredClass(name), nullptr) << name;
}

TEST_F(DesktopTest, NewMapSpaceFreesThePreviousOne) {
  TDesktop desktop;
  auto* first = new TRectEntity;
  // The reference watches the element without keeping it alive, so it turns null once the desktop
  // frees the first map space. Reading through the raw pointer after that would touch freed
  // memory.
  TElementRef<TRectEntity> firstRef = first;
  desktop.SetMapSpace(first);
  EXPECT_EQ(desktop.GetMapSpace(), first);
  // Allocated while the first one still exists, so the two addresses must differ and the
  // comparisons below cannot match by accident.
  auto* second = new TRectEntity;
  desktop.SetMapSpace(second);
  EXPECT_EQ(firstRef.Get(), nullptr);
  EXPECT_EQ(desktop.GetMapSpace(), second);
  EXPECT_EQ(desktop.IndexOf(second), 0);
}

// A view with no rectangle and no scale must still answer its extent with exact zeros, because
// callers can ask before anything is set.
TEST_F(DesktopTest, NewViewHasBoundProjectionAndReadsZeroExtent) {
  TView v;
  EXPECT_EQ(v.GetProjection()->GetView(), &v);
  EXPECT_EQ(v.GetScale(), 0);
  EXPECT_EQ(v.GetModelMinX(), 0);
  EXPECT_EQ(v.GetModelMinY(), 0);
  EXPECT_EQ(v.GetModelMaxX(), 0);
  EXPECT_EQ(v.GetModelMaxY(), 0);
  EXPECT_EQ(v.FPenColor, 0xC0C0C0);
  EXPECT_EQ(v.FPenStyle, psDot);
  EXPECT_EQ(v.FBrushStyle, bsClear);
}

// The view is 0.1 wide and 0.05 high, so at scale 5000 it shows 500 by 250 model units. Half of
// each on either side of (1000, 2000) gives 750 to 1250 and 1875 to 2125.
TEST_F(DesktopTest, ScaleAndWidthGiveModelExtentAroundCentre) {
  TDesktop desktop;
  TView* v = view(0.05, 0.02, 0.15, 0.07, "V");
  desktop.AddElement(v);
  SetPropStringByName(v, "ModelCenterX", "1000");
  SetPropStringByName(v, "ModelCenterY", "2000");
  SetPropStringByName(v, "Scale", "5000");
  EXPECT_NEAR(v->GetModelMinX(), 750, 1e-9);
  EXPECT_NEAR(v->GetModelMaxX(), 1250, 1e-9);
  EXPECT_NEAR(v->GetModelMinY(), 1875, 1e-9);
  EXPECT_NEAR(v->GetModelMaxY(), 2125, 1e-9);
  TViewProjection* p = v->GetProjection();
  // View coordinates start at the view's own lower left corner, not at the desktop's: model X 1250
  // is the right edge and gives 0.1, although that edge lies at 0.15 on the desktop. Likewise view
  // Y 0 maps back to the lowest model Y.
  EXPECT_NEAR(p->GetViewX(1250), 0.1, 1e-12);
  EXPECT_NEAR(p->GetModelY(0), 1875, 1e-9);
  EXPECT_NEAR(p->GetViewLength(500), 0.1, 1e-12);
}

TEST_F(DesktopTest, FittingModelRectangleChoosesLargerScaleAndItsCentre) {
  TView v;
  v.SetByDoubleRect({0, 0, 0.2, 0.2});
  TViewProjection* p = v.GetProjection();
  // Width needs 1000 / 0.2 = 5000 and height only 500 / 0.2 = 2500. The larger scale is taken so
  // that the whole rectangle fits; the height shown then grows to 1000 units around 250, which is
  // -250 to 750.
  p->ChangeProjectionByRect({0, 0, 1000, 500}, &v);
  EXPECT_NEAR(p->GetScale(), 5000, 1e-9);
  EXPECT_NEAR(p->GetCenter_X(), 500, 1e-9);
  EXPECT_NEAR(p->GetCenter_Y(), 250, 1e-9);
  const TDoubleRect shown = p->GetModelView();
  EXPECT_NEAR(shown.MinY, -250, 1e-9);
  EXPECT_NEAR(shown.MaxY, 750, 1e-9);
  // An empty rectangle leaves the projection alone.
  p->SetModelView({5, 5, 5, 5});
  EXPECT_NEAR(p->GetScale(), 5000, 1e-9);
}

TEST_F(DesktopTest, ControlViewsChainTheirCentresPlusOffsets) {
  TDesktop desktop;
  TView* a = view(0, 0, 0.1, 0.1, "A");
  TView* b = view(0.2, 0, 0.3, 0.1, "B");
  TView* c = view(0.4, 0, 0.5, 0.1, "C");
  TText* text = new TText;
  text->SetName("T");
  for (TElement* e : std::initializer_list<TElement*>{a, b, c, text}) desktop.AddElement(e);
  a->GetProjection()->SetCenterPoint({1000, 2000});
  a->SetScale(1000);
  // The lookup ignores case: "a" finds the view named "A".
  b->FControlViewName = "a";
  b->FDeltaX = 10;
  b->FDeltaY = -5;
  b->SetScale(1000);
  // The chain is followed through: C takes B's centre, which is A's plus (10, -5), and adds its
  // own offset. That gives X 1000 + 10 + 1 = 1011 and Y 2000 - 5 + 0 = 1995.
  c->FControlViewName = "B";
  c->FDeltaX = 1;
  struct Case {
    TView* v;
    double x, y;
  } cases[] = {{a, 1000, 2000}, {b, 1010, 1995}, {c, 1011, 1995}};
  for (const Case& k : cases) {
    EXPECT_DOUBLE_EQ(k.v->GetModelCenterX(), k.x) << k.v->GetName();
    EXPECT_DOUBLE_EQ(k.v->GetModelCenterY(), k.y) << k.v->GetName();
    EXPECT_DOUBLE_EQ(k.v->GetProjection()->GetCenter_X(), k.x) << k.v->GetName();
  }
  // Half of the shown width is 0.1 * 1000 / 2 = 50, and it is taken from the chained centre 1010,
  // so the extent follows the control view too.
  EXPECT_NEAR(b->GetModelMinX(), 1010 - 50, 1e-9);
  // Names of no view, or of something else, mean no control view.
  for (const char* name : {"T", "none", "C2"}) {
    // "T" does exist on the desktop but is a text, so a match by name alone is not enough.
    c->FControlViewName = name;
    EXPECT_EQ(c->GetControlView(), nullptr) << name;
  }
  // Views controlling each other stop where the chain comes back.
  a->FControlViewName = "C";
  // B still names A, so this closes the ring A, C, B, A. The check needs the call to return at all
  // and to give a finite number; which centre comes out is left open.
  c->FControlViewName = "B";
  EXPECT_TRUE(std::isfinite(a->GetModelCenterX()));
}

// The centre read includes the offset, 500 + 10 = 510, so writing it back must not make the next
// reading 520. Three passes would reveal an offset that piles up.
TEST_F(DesktopTest, OffsetOfViewWithoutControlViewMovesItsCentreOnce) {
  TDesktop desktop;
  TView* v = view(0, 0, 0.1, 0.1, "V");
  desktop.AddElement(v);
  v->GetProjection()->SetCenterPoint({500, 300});
  v->SetScale(1000);
  v->FDeltaX = 10;
  v->FDeltaY = 20;
  for (int pass = 0; pass < 3; ++pass) {
    // What renderers do before each pass: write back what they read.
    v->SetModelCenterX(v->GetModelCenterX());
    v->SetModelCenterY(v->GetModelCenterY());
    v->ResetBoundary();
    EXPECT_DOUBLE_EQ(v->GetModelCenterX(), 510) << pass;
    EXPECT_DOUBLE_EQ(v->GetModelCenterY(), 320) << pass;
    EXPECT_NEAR(v->GetModelMinX(), 460, 1e-9) << pass;
    EXPECT_NEAR(v->GetModelMaxY(), 370, 1e-9) << pass;
  }
  // A written centre reads back as written.
  SetPropStringByName(v, "ModelCenterX", "800");
  EXPECT_DOUBLE_EQ(v->GetModelCenterX(), 800);
}

TEST_F(DesktopTest, AddToModelMakesRectangleModelThatGrows) {
  TView v;
  auto* a = new TText;
  // The two texts lie apart, so the model's bounds must be their union: the lowest Y comes from
  // the second text and the lowest X from the first.
  a->SetByDoubleRect({1, 2, 3, 4});
  auto* b = new TText;
  b->SetByDoubleRect({5, 0, 6, 1});
  v.AddToModel(a);
  v.AddToModel(b);
  auto* model = As<TRectEntity>(v.GetModel());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->GetName(), "VIEWMODEL");
  EXPECT_EQ(model->Count(), 2);
  EXPECT_EQ(model->GetMinY(), 0);
  EXPECT_EQ(model->GetMaxX(), 6);
  // Without a model script reading the model keeps it.
  v.ReadGraphics();
  EXPECT_EQ(v.GetModel(), model);
  // A new model takes its place; the previous one is let go, not freed.
  TElement* subject = v.CreateSubjectModel();
  EXPECT_EQ(subject->GetName(), "Předmět zájmu");
  EXPECT_EQ(v.IndexOf(model), -1);
  model->FreeAll();
  delete model;
}

TEST_F(DesktopTest, MapSheetSaveBeepsOnceAndFindsViewsAndTextsByName) {
  TmapSheet sheet;
  EXPECT_EQ(sheet.FBrushColor, 0xFFFFFF);
  // Writing the property is what sets off the action; the text itself is kept and reads back
  // unchanged.
  SetPropStringByName(&sheet, "Save", "done");
  EXPECT_EQ(ui.Beeps, 1);
  EXPECT_EQ(GetPropStringByName(&sheet, "Save"), "done");
  TView* v = view(0, 0, 1, 1, "Mapa");
  auto* t = new TText;
  t->SetName("Nadpis");
  sheet.AddElement(v);
  sheet.AddElement(t);
  EXPECT_EQ(sheet.GetViewByName("MAPA"), v);
  // Both lookups check the type besides the name, ignoring case, so a text's name yields no view
  // and a view's name yields no text.
  EXPECT_EQ(sheet.GetViewByName("Nadpis"), nullptr);
  EXPECT_EQ(sheet.GetTextByName("nadpis"), t);
  EXPECT_EQ(sheet.GetTextByName("Mapa"), nullptr);
}

TEST_F(DesktopTest, StoresKeepViewsWithOneBoundProjection) {
  TDesktop desktop;
  desktop.SetByDoubleRect({0, 0, 0.3, 0.2});
  TView* v = view(0, 0, 0.1, 0.1, "V");
  TView* w = view(0.15, 0, 0.25, 0.1, "W");
  desktop.AddElement(v);
  desktop.AddElement(w);
  v->GetProjection()->SetCenterPoint({500, 300});
  v->SetScale(2000);
  v->SetAngle(0.5);
  v->SetVirtualScale(2500);
  v->FDeltaX = 10;
  v->FDeltaY = 20;
  v->FDataDirectory = "data";
  v->FReadAfter = true;
  w->SetScale(1000);
  w->FControlViewName = "V";
  w->FDeltaX = -5;
  // The same desktop is written twice, so the first store must leave it unchanged for the second
  // one.
  for (bool xml : {false, true}) {
    SCOPED_TRACE(xml ? "XML" : "binary");
    TStringSink sink;
    TElement* back = nullptr;
    if (xml) {
      TXmlStoreWriter writer;
      ASSERT_TRUE(writer.Write(&desktop, sink));
      back = TXmlStoreReader().Load(sink.Bytes, "desktop.xml");
    } else {
      TElementStoreWriter writer;
      writer.Write(&desktop, sink);
      back = TElementStoreReader().Load(sink.Bytes, "desktop.nel");
    }
    auto* d = As<TDesktop>(back);
    ASSERT_NE(d, nullptr);
    auto* v2 = As<TView>(d->FindElementName("V"));
    auto* w2 = As<TView>(d->FindElementName("W"));
    ASSERT_TRUE(v2 && w2);
    for (TView* loaded : {v2, w2}) {
      // A new view already makes its own projection, and the store holds one as well. Loading must
      // end with a single projection that points at the loaded view, or the scale could be read
      // from the wrong one.
      EXPECT_EQ(loaded->GetClassCount(&TViewProjection::StaticClass()), 1);
      EXPECT_EQ(loaded->GetProjection()->GetView(), loaded);
    }
    // Centre and offset have to survive separately: 500 + 10 gives 510 again, whereas storing 510
    // together with the offset would load as 520.
    EXPECT_DOUBLE_EQ(v2->GetModelCenterX(), 510);
    EXPECT_DOUBLE_EQ(v2->GetModelCenterY(), 320);
    EXPECT_DOUBLE_EQ(v2->GetScale(), 2000);
    EXPECT_DOUBLE_EQ(v2->GetAngle(), 0.5);
    EXPECT_DOUBLE_EQ(v2->GetVirtualScale(), 2500);
    EXPECT_EQ(v2->FDataDirectory, "data");
    EXPECT_TRUE(v2->FReadAfter);
    // W's control view is resolved again by name after loading: 510 - 5 = 505.
    EXPECT_DOUBLE_EQ(w2->GetModelCenterX(), 505);
    EXPECT_NEAR(v2->GetModelMinX(), 410, 1e-9);
    // The message after << is evaluated only when the check fails, so indexing the first text is
    // harmless for an empty list.
    EXPECT_TRUE(ui.Texts().empty()) << ui.Texts()[0];
    delete back;
  }
}

class MultiPageTest : public test::DrawingTest {
protected:
  void SetUp() override {
    // The base set-up registers the classes and installs the user interface, so it runs before any
    // page is built.
    test::DrawingTest::SetUp();
    pages.FNumberTextName = "N";
    pages.FLeftNumberTextName = "L";
    pages.FRightNumberTextName = "R";
    pages.FTopNumberTextName = "T";
    pages.FBottomNumberTextName = "B";
    pages.FNoNumberText = "-";
    for (int i = 0; i < 3; ++i) {
      auto* page = new TDesktop;
      // Pages stand side by side, each 0.3 wide, so the middle one has neighbours left and right
      // but none above or below.
      page->SetByDoubleRect({i * 0.3, 0, i * 0.3 + 0.3, 0.2});
      for (const char* name : {"N", "L", "R", "T", "B"}) {
        auto* text = new TText;
        text->SetName(name);
        page->AddElement(text);
      }
      pages.AddElement(page);
    }
  }
  // Takes a zero-based index, unlike the page numbers, which start at 1. The five texts are joined
  // in the order number, left, right, top, bottom, each followed by a space.
  std::string texts(int page) {
    std::string all;
    for (const char* name : {"N", "L", "R", "T", "B"})
      all += As<TText>(pages.GetDesktopPage(page)->FindElementName(name))->FText + " ";
    return all;
  }
  TMultiPageDesktop pages;
};

TEST_F(MultiPageTest, MiddlePageKnowsItsNeighboursAndRenumbers) {
  EXPECT_EQ(pages.GetActualNumber(), 0);
  EXPECT_EQ(pages.GetActualLeftNumber(), 0);
  pages.SetFIndPageNumber(2);
  EXPECT_EQ(pages.GetActualNumber(), 2);
  EXPECT_EQ(pages.GetActualLeftNumber(), 1);
  EXPECT_EQ(pages.GetActualRightNumber(), 3);
  EXPECT_EQ(pages.GetActualTopNumber(), 0);
  EXPECT_EQ(pages.GetActualBottomNumber(), 0);
  // The write itself starts the filling, whatever the value: "False" numbers the pages too. A
  // missing neighbour gets the "-" set in the fixture.
  SetPropStringByName(&pages, "FillNumbers", "False");
  EXPECT_EQ(texts(1), "2 1 3 - - ");
  EXPECT_EQ(texts(0), "1 - 2 - - ");
  EXPECT_EQ(pages.GetDesktopPage(2)->GetName(), "Page 3");
  // Filling walks through the pages and leaves the last one as the actual page, so a caller that
  // needs its former page must choose it again.
  EXPECT_EQ(pages.GetActualNumber(), 3);
  // Page numbers are kept within the pages.
  for (auto [asked, got] : {std::pair{-4, 1}, {0, 1}, {9, 3}}) {
    pages.SetFIndPageNumber(asked);
    EXPECT_EQ(pages.GetActualNumber(), got) << asked;
  }
  // An index past the end gives the last page, not null.
  EXPECT_EQ(pages.GetDesktopPage(7), pages.GetDesktopPage(2));
  EXPECT_EQ(pages.GetpageNumberByXY(0.45, 0.1), 2);
  // Zero means that no page lies under the point.
  EXPECT_EQ(pages.GetpageNumberByXY(5, 5), 0);
}

TEST_F(MultiPageTest, DeletingActualMiddlePageRenumbersTheRest) {
  // Numbers outside 1 to 3 are ignored here, not clamped as they are when choosing a page;
  // clamping would delete a page nobody asked for.
  for (int n : {0, 4, -1}) {
    pages.SetPageNumberToDelete(n);
    EXPECT_EQ(pages.Count(), 3) << n;
  }
  pages.SetFIndPageNumber(2);
  // Kept as a pointer because its index drops from 2 to 1 once the middle page is gone. It then
  // becomes both page 2 and the actual page.
  TDesktop* third = pages.GetDesktopPage(2);
  SetPropStringByName(&pages, "PageNumberToDelete", "2");
  ASSERT_EQ(pages.Count(), 2);
  EXPECT_EQ(pages.GetDesktopPage(0)->GetName(), "Page 1");
  EXPECT_EQ(pages.GetDesktopPage(1)->GetName(), "Page 2");
  EXPECT_EQ(pages.GetActualPage(), third);
  EXPECT_EQ(pages.GetActualNumber(), 2);
  pages.SetPageNumberToDelete(1);
  // The same number works twice because the remaining page moved down to 1. With no pages left,
  // lookups answer null.
  pages.SetPageNumberToDelete(1);
  EXPECT_EQ(pages.Count(), 0);
  EXPECT_EQ(pages.GetActualPage(), nullptr);
  EXPECT_EQ(pages.GetDesktopPage(0), nullptr);
}

} // namespace
} // namespace kuv
