// The message boxes and questions of the user-interface service, offscreen: their buttons carry
// the system's own captions and a long text shows whole.
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace kuv {
namespace {

class GuiDialogsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(StartGui());
  }

  // Once the next box shows: its button captions (sorted) go to `captions`,
  // `inspect` looks at it, and the button captioned `press` is clicked.
  static void answerNextBox(std::vector<std::string>& captions, const std::string& press,
                            std::function<void(QMessageBox&)> inspect = nullptr) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, &captions, press, inspect] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      timer->stop();
      timer->deleteLater();
      if (inspect) inspect(*box);
      QAbstractButton* pressed = nullptr;
      for (QAbstractButton* button : box->buttons()) {
        captions.push_back(button->text().toStdString());
        if (captions.back() == press) pressed = button;
      }
      std::sort(captions.begin(), captions.end());
      if (pressed)
        pressed->click();
      else
        box->reject();
    });
    timer->start();
  }

  TGuiUserInterface ui;
};

TEST_F(GuiDialogsTest, QuestionsCarryTheSystemsOwnCaptions) {
  const std::vector<std::string> yesNoCancel = {"&Ano", "&Ne", "&Storno"};
  const struct {
    const char* press;
    TYesNoCancel answer;
  } cases[] = {
      {"&Ano", TYesNoCancel::Yes}, {"&Ne", TYesNoCancel::No}, {"&Storno", TYesNoCancel::Cancel}};
  for (const auto& c : cases) {
    std::vector<std::string> captions;
    answerNextBox(captions, c.press);
    EXPECT_EQ(ui.AskYesNoCancel("Opravdu ukončit aplikaci ?"), c.answer) << c.press;
    EXPECT_EQ(captions, yesNoCancel);
  }
  for (bool yes : {true, false}) {
    std::vector<std::string> captions;
    answerNextBox(captions, yes ? "&Ano" : "&Ne");
    EXPECT_EQ(ui.AskYesNo("Vytvořit složku?"), yes);
    EXPECT_EQ(captions, (std::vector<std::string>{"&Ano", "&Ne"}));
  }
  std::vector<std::string> captions;
  answerNextBox(captions, "&Ne");
  EXPECT_EQ(ui.AskConfirm("Projekt", "Uložit?"), crNe);
  EXPECT_EQ(captions, yesNoCancel);
}

// A box grows to its whole text, wrapping the long lines.
TEST_F(GuiDialogsTest, LongTextShowsWhole) {
  std::string sentence = "Byl vytvořen nový projekt s názvem Bylany test. ";
  std::string oneLine;
  while (oneLine.size() < 600) oneLine += sentence;
  const std::string texts[] = {oneLine, oneLine + "\n" + oneLine};
  for (const std::string& text : texts) {
    std::vector<std::string> captions;
    answerNextBox(captions, "&Storno", [&](QMessageBox& box) {
      auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text().toStdString(), text);
      EXPECT_TRUE(label->wordWrap());
      EXPECT_LE(label->heightForWidth(label->width()), label->height());
      EXPECT_TRUE(box.rect().contains(QRect(label->mapTo(&box, QPoint(0, 0)), label->size())));
    });
    EXPECT_EQ(ui.AskYesNoCancel(text), TYesNoCancel::Cancel);
  }
}

// While a window that stays on top shows, boxes and file dialogs stay on top
// too: the window manager would keep them under it. Without one they are
// ordinary windows.
TEST_F(GuiDialogsTest, BoxesAndFileDialogsStandAboveWindowsThatStayOnTop) {
  std::vector<bool> onTop;
  // Notes whether the next modal window stays on top, then closes it.
  auto noteNext = [&onTop] {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, &onTop] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      timer->stop();
      timer->deleteLater();
      onTop.push_back(modal->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    timer->start();
  };
  auto askAll = [&] {
    noteNext();
    ui.ShowMessage("Zpráva");
    noteNext();
    ui.AskYesNo("Otázka?");
    noteNext();
    std::vector<std::string> files;
    ui.AskOpenFile(TOpenFileRequest{}, files);
    noteNext();
    std::string file;
    ui.AskSaveFile(TSaveFileRequest{}, file);
  };
  askAll();
  EXPECT_EQ(onTop, (std::vector<bool>{false, false, false, false}));
  onTop.clear();
  QWidget protocol;
  protocol.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  protocol.show();
  askAll();
  EXPECT_EQ(onTop, (std::vector<bool>{true, true, true, true}));
}

} // namespace
} // namespace kuv
