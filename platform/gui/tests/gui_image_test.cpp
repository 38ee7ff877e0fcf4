// The image control's own drag tracking, the form's wheel directions and key codes, driven by
// the toolkit's test input on the real widgets, offscreen.
#include "platform/application.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_controls.h"
#include "platform/gui/gui_image_list.h"
#include "platform/gui/gui_menus.h"
#include "platform/gui/gui_tool_bars.h"
#include "platform/gui/gui_view_controls.h"
#include "platform/gui/key_codes.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Injects mouse, wheel and key input into real widgets on Qt's offscreen platform and compares
// what the controls report with expected messages, key codes, colours, sizes and positions. The
// fixture puts a client-aligned image on a form, and handlers on both append to shared vectors,
// which a test reads back in arrival order. Image and form write to the same message list, so its
// contents show the order but not the sender. The toolkit has to be started before a widget is
// built; the fixture does that once per suite, and the tool bar tests do it themselves.
class GuiImage : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Qt picks its platform plugin when the application object is constructed, so the variable
    // must be set before StartGui(). The last argument replaces a value inherited from the
    // environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }

  void SetUp() override {
    // TearDown deletes only the form; the image is given to it as owner and is not deleted
    // separately.
    form = new TGuiForm;
    form->SetBounds(0, 0, 300, 200);
    image = new TGuiImage;
    image->SetOwner(form);
    image->SetAlign(TGuiAlign::alClient);
    image->SetParentForm(form);
    // The image gets the address of a fixture member, which outlives it: TearDown deletes the form
    // before the members are destroyed.
    image->SetBitmap(&bitmap);
    image->SetDragTable(true);
    image->OnMouse = [this](int32_t msg, int32_t button, uint32_t, int32_t, int32_t) {
      seen.push_back(msg);
      buttons.push_back(button);
    };
    // Unlike the image's handler, this one leaves the button out, so buttons matches seen entry
    // for entry only while the messages come from the image.
    form->OnMouse = [this](int32_t msg, int32_t, uint32_t, int32_t, int32_t) {
      seen.push_back(msg);
    };
    form->OnKeyDown = [this](uint16_t key, uint32_t shift) {
      keys.push_back(key);
      shifts.push_back(shift);
    };
    form->SetVisible(true);
    // The tests use fixed points such as (40, 40) as lying inside the image, so the layout and the
    // pending show events must be finished before input is sent.
    form->Realign();
    QApplication::processEvents();
  }

  void TearDown() override { delete form; }

  // The widget that shows the picture.
  QWidget* view() {
    auto* panel = static_cast<QWidget*>(image->NativeWidget());
    // Takes the first descendant of the image's panel, so the panel must have at least one child
    // widget.
    return panel->findChildren<QWidget*>().front();
  }

  // At the form, where a turn over the image arrives.
  void wheel(int delta) {
    auto* w = static_cast<QWidget*>(form->NativeWidget());
    const QPointF at(20, 20);
    // The delta goes in as the vertical angle, with an empty pixel delta; 120 is the usual single
    // notch. sendEvent delivers synchronously, so seen is already filled when this helper returns.
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
  }

  TBitmap bitmap{300, 200};
  TGuiForm* form = nullptr;
  TGuiImage* image = nullptr;
  std::vector<int32_t> seen;
  std::vector<int32_t> buttons;
  // Filled together with shifts, one entry in each per key press, so equal indexes belong to the
  // same press.
  std::vector<uint16_t> keys;
  std::vector<uint32_t> shifts;
};

TEST_F(GuiImage, AClickWithoutMovingIsDownMoveUp) {
  QTest::mousePress(view(), Qt::LeftButton, {}, QPoint(40, 40));
  // A move to the very point of the press must not start a drag: it arrives as 69, and the release
  // is still a plain 68.
  QTest::mouseMove(view(), QPoint(40, 40));
  QTest::mouseRelease(view(), Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_EQ(seen, (std::vector<int32_t>{67, 69, 68}));
  EXPECT_FALSE(image->GetDragging());
}

TEST_F(GuiImage, ADragOverTheImageEndsInDropAndEndWithoutUp) {
  QTest::mousePress(view(), Qt::LeftButton, {}, QPoint(40, 40));
  QTest::mouseMove(view(), QPoint(40, 40));
  QTest::mouseMove(view(), QPoint(41, 40));
  // One pixel, from (40, 40) to (41, 40), is enough to begin the drag; there is no larger
  // threshold to cross first.
  EXPECT_TRUE(image->GetDragging());
  QTest::mouseMove(view(), QPoint(60, 50));
  QTest::mouseRelease(view(), Qt::LeftButton, {}, QPoint(60, 50));
  // The press gives 67 and the still move 69. The two real moves give one 72 and two 73s, and the
  // release gives 74 and 75 in place of 68.
  EXPECT_EQ(seen, (std::vector<int32_t>{67, 69, 72, 73, 73, 74, 75}));
  EXPECT_FALSE(image->GetDragging());
}

TEST_F(GuiImage, ADragReleasedOutsideTheImageEndsWithoutDrop) {
  QTest::mousePress(view(), Qt::LeftButton, {}, QPoint(40, 40));
  QTest::mouseMove(view(), QPoint(40, 40));
  // x = -30 lies left of the image. The drag still begins with 72, but no 73 follows, and the
  // release gives 75 without the 74.
  QTest::mouseMove(view(), QPoint(-30, 40));
  QTest::mouseRelease(view(), Qt::LeftButton, {}, QPoint(-30, 40));
  EXPECT_EQ(seen, (std::vector<int32_t>{67, 69, 72, 75}));
}

TEST_F(GuiImage, WithoutTheDragTableMovesAndUpsPassUnchanged) {
  // The fixture switches this on. With it off, even a move of 40 pixels stays a 69 and the release
  // stays a 68.
  image->SetDragTable(false);
  QTest::mousePress(view(), Qt::LeftButton, {}, QPoint(40, 40));
  QTest::mouseMove(view(), QPoint(40, 40));
  QTest::mouseMove(view(), QPoint(80, 40));
  QTest::mouseRelease(view(), Qt::LeftButton, {}, QPoint(80, 40));
  EXPECT_EQ(seen, (std::vector<int32_t>{67, 69, 69, 68}));
}

TEST_F(GuiImage, TheRightButtonIsReportedAsOne) {
  // mouseClick is a press and a release with no move between them, hence no 69. Both messages must
  // carry button 1.
  QTest::mouseClick(view(), Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_EQ(seen, (std::vector<int32_t>{67, 68}));
  EXPECT_EQ(buttons, (std::vector<int32_t>{1, 1}));
}

TEST_F(GuiImage, TheFormsWheelUpIsSeventyAndDownSeventyOne) {
  wheel(120);
  wheel(-120);
  EXPECT_EQ(seen, (std::vector<int32_t>{70, 71}));
}

TEST_F(GuiImage, KeysReachTheFormAsVirtualKeyCodes) {
  struct Row {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    uint16_t vk;
    uint32_t shift;
  } rows[] = {{Qt::Key_F5, Qt::NoModifier, 116, 0},
              {Qt::Key_F6, Qt::NoModifier, 117, 0},
              {Qt::Key_F5, Qt::ControlModifier, 116, kGuiCtrl},
              {Qt::Key_Escape, Qt::NoModifier, 27, 0},
              {Qt::Key_Backspace, Qt::NoModifier, 8, 0},
              {Qt::Key_Delete, Qt::NoModifier, 46, 0},
              {Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, 13, kGuiCtrl | kGuiShift},
              {Qt::Key_K, Qt::ControlModifier, 'K', kGuiCtrl}};
  for (const Row& row : rows) {
    // The trace prints only the key code, and 116 stands in two rows, with and without Ctrl.
    SCOPED_TRACE(row.vk);
    keys.clear();
    shifts.clear();
    QKeyEvent press(QEvent::KeyPress, row.key, row.modifiers);
    // The event goes to the image's inner widget while the form's handler does the recording, so
    // each row also checks that keys travel up to the form.
    QApplication::sendEvent(view(), &press);
    QKeyEvent release(QEvent::KeyRelease, row.key, row.modifiers);
    QApplication::sendEvent(view(), &release);
    // The release was sent too, so a count of one proves that it adds no key-down. It is an ASSERT
    // because the next lines read element 0.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], row.vk);
    // Only the three modifier bits are compared; other bits in the state are ignored.
    EXPECT_EQ(shifts[0] & (kGuiCtrl | kGuiShift | kGuiAlt), row.shift);
  }
}

TEST(GuiShortcuts, ShortcutTextReadsBackAsTheSameKey) {
  for (const char* text :
       {"F5", "Ctrl+S", "Shift+Ctrl+Enter", "Alt+Del", "Esc", "Ctrl+BkSp", "9"}) {
    uint16_t vk = 0;
    uint32_t shift = 0;
    // Each text must already be in the form that ShortcutText writes, for example Shift before
    // Ctrl, because the result is compared with the input character for character.
    ASSERT_TRUE(ParseShortcut(text, vk, shift)) << text;
    EXPECT_EQ(ShortcutText(vk, shift), text);
  }
  EXPECT_EQ(ShortcutText(0xFF, 0), "");
}

TEST(GuiToolBars, ImagesTakeTheFirstPixelAsTransparentAndGreyWhenTheFileFails) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ASSERT_TRUE(StartGui());
  const std::string path = ::testing::TempDir() + "kuv_button.bmp";
  TBitmap picture(16, 16);
  picture.Clear(0x00FF00);
  // Only this corner pixel differs from the fill, so finding its colour as the transparent one
  // proves which pixel was read.
  picture.Canvas().SetPixel(0, 0, 0x0000FF);
  picture.SaveToFile(path);
  TGuiImageList images;
  EXPECT_EQ(images.AddFromFile(path), 0);
  EXPECT_EQ(images.TransparentColor(0), 0x0000FF);
  // A file that can't be loaded still takes a slot and returns its index, so the images added
  // after it keep the numbers their callers expect.
  EXPECT_EQ(images.AddFromFile(path + ".missing"), 1);
  EXPECT_EQ(images.TransparentColor(1), 0x808080);
  // The new size applies to images added from here on; index 2 below shows that the two earlier
  // entries stay in the list.
  images.SetWidth(8);
  images.SetHeight(8);
  EXPECT_EQ(images.AddFromFile(path), 2);
  EXPECT_EQ(images.Image(2).Width(), 8) << "stretched to the list's size";
}

// An icon theme's PNG keeps its own see-through pixels (the first pixel is no transparent colour
// there) and is scaled to the list's size.
TEST(GuiToolBars, PngImagesKeepTheirAlphaAtTheListsSize) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ASSERT_TRUE(StartGui());
  const std::string path = ::testing::TempDir() + "kuv_icon.png";
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  // The opaque square covers 8 to 23 in a 32 pixel icon. Halved to 16 pixels it covers 4 to 11, so
  // (1, 1) below falls in the clear border and (8, 8) inside the square.
  for (int y = 8; y < 24; ++y)
    for (int x = 8; x < 24; ++x) icon.setPixelColor(x, y, QColor(255, 255, 255)); // white, opaque
  ASSERT_TRUE(icon.save(QString::fromStdString(path), "PNG"));
  TGuiImageList images;
  EXPECT_EQ(images.AddFromFile(path), 0);
  EXPECT_EQ(images.TransparentColor(0), TGuiImageList::kOpaque);
  // No size was set on this list, so 16 is its default.
  EXPECT_EQ(images.Image(0).Width(), 16);
  const auto* pixmap = static_cast<const QPixmap*>(images.NativeImage(0));
  ASSERT_NE(pixmap, nullptr);
  const QImage shown = pixmap->toImage();
  EXPECT_EQ(shown.size(), QSize(16, 16));
  EXPECT_EQ(qAlpha(shown.pixel(1, 1)), 0) << "the corner stays see-through";
  EXPECT_EQ(qAlpha(shown.pixel(8, 8)), 255) << "white inside is no transparent colour";
  EXPECT_EQ(images.AddFromFile(path + ".missing.png"), 1);
  EXPECT_EQ(images.TransparentColor(1), 0x808080);
  EXPECT_EQ(images.NativeImage(1), nullptr);
}

// A button shows its picture alone, at the image list's size, or its caption beside it; without
// a picture it shows the caption either way. Its tool tip names the caption and then the hint.
TEST(GuiToolBars, ButtonsShowPicturesAndTellTheirCaptionsInTheToolTip) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ASSERT_TRUE(StartGui());
  TGuiAction action;
  action.SetCaption("&Přiblížit");
  action.SetHint("Přiblížení mapy (F5)");
  // The & that marks the access key is dropped, and the hint follows on a second line.
  EXPECT_EQ(action.GetToolTip(), "Přiblížit\nPřiblížení mapy (F5)");
  EXPECT_EQ(action.GetHint(), "Přiblížení mapy (F5)") << "the status line's text stays the hint";
  TGuiAction bare;
  bare.SetCaption("Výběr");
  EXPECT_EQ(bare.GetToolTip(), "Výběr");
  // A hint equal to the caption must not be shown twice.
  bare.SetHint("Výběr");
  EXPECT_EQ(bare.GetToolTip(), "Výběr");

  TGuiToolBar bar;
  TGuiImageList images;
  bar.SetImages(&images);
  bar.AddActionButton(&action, true, 0, nullptr);
  bar.AddActionButton(&bare, true, 0, nullptr);
  QImage icon(16, 16, QImage::Format_ARGB32);
  icon.fill(Qt::red);
  // The picture is set on the native action after the button was added, so the button has to pick
  // up the change from its action.
  static_cast<QAction*>(action.NativeAction())->setIcon(QIcon(QPixmap::fromImage(icon)));
  auto* native = static_cast<QWidget*>(bar.NativeWidget())->findChild<QToolBar*>();
  ASSERT_NE(native, nullptr);
  for (const bool captions : {false, true}) {
    SCOPED_TRACE(captions);
    bar.SetShowCaptions(captions);
    auto* withPicture = qobject_cast<QToolButton*>(
        native->widgetForAction(static_cast<QAction*>(action.NativeAction())));
    auto* without = qobject_cast<QToolButton*>(
        native->widgetForAction(static_cast<QAction*>(bare.NativeAction())));
    // widgetForAction may return null, and the cast gives null for a widget that is not a tool
    // button; both pointers are used below.
    ASSERT_TRUE(withPicture && without);
    EXPECT_EQ(withPicture->toolButtonStyle(),
              captions ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    EXPECT_FALSE(withPicture->icon().isNull());
    EXPECT_EQ(withPicture->iconSize(), QSize(16, 16)) << "the image list's size, not the style's";
    // A button without a picture draws its caption whatever the bar's style.
    EXPECT_TRUE(without->icon().isNull());
    // The size hint must have room for the caption even in the pass where captions are switched
    // off.
    EXPECT_GE(without->sizeHint().width(), without->fontMetrics().horizontalAdvance("Výběr"));
  }
}

TEST(GuiToolBars, SeparatorsAndDividersAreTenPixelsWide) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ASSERT_TRUE(StartGui());
  TGuiToolBar bar;
  TGuiAction action;
  action.SetCaption("Nástroj");
  bar.AddActionButton(&action, true, 0, nullptr);
  bar.AddSeparator(false);
  bar.AddSeparator(true);
  // The action's button counts as well, so the separator is at index 1 and the divider at index 2.
  ASSERT_EQ(bar.ButtonCount(), 3);
  EXPECT_EQ(bar.Button(1).Kind, TGuiToolBar::TButtonKind::Separator);
  EXPECT_EQ(bar.Button(2).Kind, TGuiToolBar::TButtonKind::Divider);
  EXPECT_EQ(bar.Button(1).Width, 10);
  EXPECT_EQ(bar.Button(2).Width, 10);
  action.SetChecked(true);
  EXPECT_TRUE(action.GetChecked());
  bar.Clear();
  EXPECT_EQ(bar.ButtonCount(), 0);
}

// A bar longer than its window's width gets the width and offers the rest of
// its buttons behind its extension button; a window made wider takes its bars
// into fewer rows.
TEST(GuiToolBars, ABarLongerThanTheWindowKeepsItsButtonsWithinReach) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ASSERT_TRUE(StartGui());
  TGuiForm form;
  form.SetBounds(0, 0, 500, 400);
  auto* top = new TGuiCoolBar;
  top->SetOwner(&form);
  top->SetAlign(TGuiAlign::alTop);
  top->SetAutoSize(true);
  top->SetHeight(26);
  top->SetParentForm(&form);
  std::vector<TGuiToolBar*> bars;
  // Holds the layout back until all three bars are inserted, so they are arranged together by
  // EnableAlign.
  top->DisableAlign();
  // Thirty captioned buttons overflow a 500 pixel form, while two bars of two buttons fit side by
  // side.
  for (int count : {30, 2, 2}) {
    auto* bar = new TGuiToolBar;
    bar->SetOwner(&form);
    bar->SetShowCaptions(true);
    for (int k = 0; k < count; ++k) {
      auto* action = new TGuiAction;
      action->SetOwner(&form);
      action->SetCaption("Tlačítko " + std::to_string(k));
      bar->AddActionButton(action, true, 0, nullptr);
    }
    top->InsertBar(bar);
    bars.push_back(bar);
  }
  top->EnableAlign();
  form.SetVisible(true);
  QApplication::processEvents();
  const int32_t width = top->GetWidth();
  ASSERT_GT(width, 100);
  ASSERT_LE(width, 500);
  EXPECT_EQ(bars[0]->GetLeft(), 0);
  EXPECT_EQ(bars[0]->GetWidth(), width);
  // Qt gives its tool bar's extension button this object name, which is the way to find it from
  // outside.
  auto* extension =
      static_cast<QWidget*>(bars[0]->NativeWidget())->findChild<QWidget*>("qt_toolbar_ext_button");
  ASSERT_NE(extension, nullptr);
  EXPECT_FALSE(extension->isHidden());
  // Kept from the narrow layout, like width, to compare with after the form is widened.
  const int32_t narrowHeight = top->GetHeight();
  EXPECT_GT(bars[1]->GetTop(), bars[0]->GetTop());
  EXPECT_EQ(bars[2]->GetTop(), bars[1]->GetTop()); // the two short bars share a row

  // Wide enough for all three: one row, nothing behind the extension button.
  form.SetBounds(0, 0, 4000, 400);
  // The new bounds must reach the bars before their positions are read.
  QApplication::processEvents();
  ASSERT_GT(top->GetWidth(), width);
  // The first bar was held to the window's width before; growing past that shows it now takes the
  // room its buttons need.
  EXPECT_GT(bars[0]->GetWidth(), width);
  EXPECT_EQ(bars[1]->GetTop(), bars[0]->GetTop());
  EXPECT_LT(top->GetHeight(), narrowHeight);
  EXPECT_TRUE(extension->isHidden());
}

} // namespace
} // namespace kuv
