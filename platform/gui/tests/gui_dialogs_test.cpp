// The message boxes and questions of the user-interface service, offscreen: their buttons carry
// the system's own captions and a long text shows whole.
#include "platform/gui/gui_application.h"
#include "platform/gui/gui_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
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

// A file to write is chosen in the open dialog by typing its new name: the
// choice is taken only when the request lets the file be missing, and an
// existing file is taken either way.
TEST_F(GuiDialogsTest, AnOpenDialogTakesATypedNewNameOnlyWhenTheFileNeedNotExist) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("kuv_open_dialog_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "stary.pdf") << "x";
  const struct {
    const char* typed;
    bool mustExist;
    bool taken;
  } cases[] = {{"novy.pdf", false, true},
               {"novy.pdf", true, false},
               {"stary.pdf", true, true},
               {"stary.pdf", false, true}};
  for (const auto& c : cases) {
    TOpenFileRequest request;
    request.Title = "Soubor PDF";
    request.Filter = "PDF (*.pdf)|*.pdf";
    request.InitialDir = dir.string();
    request.FileMustExist = c.mustExist;
    // Types the name and presses Open once the dialog lets it be pressed; a
    // dialog still shown a second later (after its box saying the file is
    // not found, if any) has refused the name and is closed.
    bool typed = false;
    int waited = 0;
    std::vector<std::string> captions;
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, &typed, &waited, &captions, &c] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        box->accept();
        return;
      }
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      ASSERT_NE(edit, nullptr);
      ASSERT_NE(buttons, nullptr);
      if (!typed) {
        captions = {buttons->button(QDialogButtonBox::Open)->text().toStdString(),
                    buttons->button(QDialogButtonBox::Cancel)->text().toStdString()};
        edit->setText(QString::fromUtf8(c.typed));
        typed = true;
      } else if (++waited > 50) {
        timer->stop();
        timer->deleteLater();
        dialog->reject();
      } else if (buttons->button(QDialogButtonBox::Open)->isEnabled()) {
        buttons->button(QDialogButtonBox::Open)->click();
      }
    });
    timer->start();
    std::vector<std::string> files;
    const bool chosen = ui.AskOpenFile(request, files);
    if (waited <= 50) {
      timer->stop();
      timer->deleteLater();
    }
    EXPECT_EQ(chosen, c.taken) << c.typed << " " << c.mustExist;
    // The toolkit's dialog speaks the program's language.
    EXPECT_EQ(captions, (std::vector<std::string>{"&Otevřít", "Zrušit"}));
    if (c.taken) {
      ASSERT_EQ(files.size(), 1u);
      EXPECT_EQ(fs::path(files.front()), dir / c.typed);
    }
  }
  fs::remove_all(dir);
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
