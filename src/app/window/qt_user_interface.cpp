#include "app/window/qt_user_interface.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSizePolicy>

#include <cstdio>

#include "app/window/batch_window.h"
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

QtUserInterface::QtUserInterface(Form1& form) : owner_(form), form_(&form), hook_(RunBox) {}

QtUserInterface::QtUserInterface(QWidget& owner) : owner_(owner), form_(nullptr), hook_(RunBox) {}

QtUserInterface::~QtUserInterface() {
  SetBusyCursor(false);
}

void QtUserInterface::SetMessageBoxHook(MessageBoxHook hook) {
  hook_ = std::move(hook);
}

Answer QtUserInterface::ShowMessageBox(const std::string& text,
                                       const std::optional<std::string>& title, Buttons buttons,
                                       Icon icon) {
  std::string shown = text;
  if (files_ != nullptr && title && text == Cp932Text(texts::kPathInvalid)) {
    if (std::string way = WayForwardForPath(*files_, *title, false); !way.empty()) {
      shown += "\n" + way;
    }
  }
  // Before the window is shown (start-up) the box stands alone.
  return ShowMessageBoxOver(owner_.isVisible() ? &owner_ : nullptr, shown, title, buttons, icon);
}

Answer QtUserInterface::ShowMessageBoxOver(QWidget* parent, const std::string& text,
                                           const std::optional<std::string>& title, Buttons buttons,
                                           Icon icon) {
  QMessageBox box(parent);
  PrepareBox(box, text, title, buttons, icon);
  const QMessageBox::StandardButton pressed = RunPreparedBox(box);
  if (buttons == Buttons::kYesNo) return pressed == QMessageBox::Yes ? Answer::kYes : Answer::kNo;
  return Answer::kOk;
}

bool QtUserInterface::ShowCompletionBox(const std::string& text, const std::string& details) {
  QMessageBox box(owner_.isVisible() ? &owner_ : nullptr);
  PrepareBox(box, text, std::nullopt, Buttons::kOk, Icon::kInformation);
  if (!details.empty()) {
    box.setInformativeText(ToDisplay(details));
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  }
  QAbstractButton* ok = box.button(QMessageBox::Ok);
  // The reset role comes before OK in every platform's order of buttons.
  QPushButton* show_log = box.addButton(ToDisplay(texts::kShowLogButton), QMessageBox::ResetRole);
  show_log->setAutoDefault(false);
  // A box's buttons stand centred in their row: on OK's other side a blank of
  // the same size keeps OK at the centre, where it stands in a box of its own
  // (and the box is centred over the window). The blank is a button that is
  // never shown nor reached, given the first role that each platform's order
  // puts after OK.
  auto* blank = new QPushButton(&box);
  blank->setFixedSize(show_log->sizeHint());
  blank->setEnabled(false);
  blank->setFocusPolicy(Qt::NoFocus);
  QSizePolicy keeps_room = blank->sizePolicy();
  keeps_room.setRetainSizeWhenHidden(true);
  blank->setSizePolicy(keeps_room);
  const QDialogButtonBox* row = box.findChild<QDialogButtonBox*>();
  for (QMessageBox::ButtonRole role : {QMessageBox::ApplyRole, QMessageBox::YesRole}) {
    box.removeButton(blank);
    box.addButton(blank, role);
    if (row == nullptr || row->layout()->indexOf(blank) > row->layout()->indexOf(ok)) break;
  }
  blank->hide();
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  RunPreparedBox(box);
  return box.clickedButton() == show_log;
}

void QtUserInterface::PrepareBox(QMessageBox& box, const std::string& text,
                                 const std::optional<std::string>& title, Buttons buttons,
                                 Icon icon) {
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
}

QMessageBox::StandardButton QtUserInterface::RunPreparedBox(QMessageBox& box) {
  // A box shown during a run is answered with the normal cursor.
  const bool was_busy = busy_;
  if (was_busy) QApplication::setOverrideCursor(Qt::ArrowCursor);
  const QMessageBox::StandardButton pressed = hook_(box);
  if (was_busy) QApplication::restoreOverrideCursor();
  return pressed;
}

void QtUserInterface::SetMessageLine(const std::string& text) {
  if (form_ != nullptr) form_->MessageLine()->setText(ToDisplay(text));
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
  if (form_ != nullptr) form_->MessageLine()->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtUserInterface::FocusDestinationAndSelect() {
  if (form_ == nullptr) return;
  QLineEdit* text1 = form_->DestinationBox();
  text1->setFocus(Qt::OtherFocusReason);
  text1->selectAll();
}

std::string QtUserInterface::SourceText() {
  return form_ != nullptr ? form_->SourcePath() : std::string();
}

std::string QtUserInterface::DestinationText() {
  return form_ != nullptr ? form_->DestinationPath() : std::string();
}

}  // namespace ver4
