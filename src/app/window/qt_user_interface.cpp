#include "app/window/qt_user_interface.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

#include "app/window/form1.h"
#include "app/window/window_text.h"
#include "platform/texts.h"

namespace ver4 {

namespace {

// Runs the box modally. On a platform without a screen nobody could answer it:
// its text goes to the terminal and it takes its safe answer (OK, or No).
QMessageBox::StandardButton RunBox(QMessageBox& box) {
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
    std::fprintf(stderr, "%s: %s\n", box.windowTitle().toLocal8Bit().constData(),
                 box.text().toLocal8Bit().constData());
    return box.standardButtons().testFlag(QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok;
  }
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

QtUserInterface::QtUserInterface(Form1& form) : form_(form), hook_(RunBox) {}

QtUserInterface::~QtUserInterface() {
  SetBusyCursor(false);
}

void QtUserInterface::SetMessageBoxHook(MessageBoxHook hook) {
  hook_ = std::move(hook);
}

Answer QtUserInterface::ShowMessageBox(const std::string& text,
                                       const std::optional<std::string>& title, Buttons buttons,
                                       Icon icon) {
  // Before the window is shown (start-up) the box stands alone.
  QMessageBox box(form_.isVisible() ? &form_ : nullptr);
  box.setFont(WindowFont());
  SetBoxText(box, ToDisplay(text));
  if (!title) {
    box.setWindowTitle(ToDisplay(texts::kAppTitle));
  } else if (title->empty()) {
    // An empty title would be replaced by the program's name in the title bar;
    // one blank keeps the bar empty.
    box.setWindowTitle(QStringLiteral(" "));
  } else {
    box.setWindowTitle(ToDisplay(*title));
  }
  switch (icon) {
    case Icon::kNone:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case Icon::kInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case Icon::kExclamation:
      box.setIcon(QMessageBox::Warning);
      break;
    case Icon::kQuestion:
      box.setIcon(QMessageBox::Question);
      break;
  }
  if (buttons == Buttons::kYesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(ToDisplay(texts::kYesButton));
    box.button(QMessageBox::No)->setText(ToDisplay(texts::kNoButton));
  } else {
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
  }
  // A box shown during a run is answered with the normal cursor.
  const bool was_busy = busy_;
  if (was_busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
  const QMessageBox::StandardButton pressed = hook_(box);
  if (was_busy) QApplication::restoreOverrideCursor();
  if (buttons == Buttons::kYesNo) return pressed == QMessageBox::Yes ? Answer::kYes : Answer::kNo;
  return Answer::kOk;
}

void QtUserInterface::SetMessageLine(const std::string& text) {
  form_.MessageLine()->setText(ToDisplay(text));
}

void QtUserInterface::SetBusyCursor(bool busy) {
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void QtUserInterface::ProcessPendingEvents() {
  // Paints the message line now; user input waits until the run has ended.
  form_.MessageLine()->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtUserInterface::FocusDestinationAndSelect() {
  QLineEdit* text1 = form_.DestinationBox();
  text1->setFocus(Qt::OtherFocusReason);
  text1->selectAll();
}

std::string QtUserInterface::SourceText() {
  return form_.SourcePath();
}

std::string QtUserInterface::DestinationText() {
  return form_.DestinationPath();
}

}  // namespace ver4
