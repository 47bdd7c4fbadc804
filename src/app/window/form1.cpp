#include "app/window/form1.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <filesystem>
#include <system_error>

#include "app/startup.h"
#include "app/window/drive_list.h"
#include "app/window/folder_list.h"
#include "app/window/log_dialog.h"
#include "app/window/window_text.h"
#include "context.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "run/run_conversion.h"

namespace ver4 {

namespace {

// Twips to pixels at 96 dots per inch; Qt scales these for the screen.
constexpr int Px(int twips) {
  return twips / 15;
}

void Place(QWidget* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(Px(left), Px(top), Px(width), Px(height));
}

// Picture1: the grey area under every control. Only movements over the area
// itself count; a movement over a control that passes the event up is ignored.
class Background : public QWidget {
 public:
  explicit Background(Form1* form) : QWidget(form), form_(form) {
    setMouseTracking(true);
    setAutoFillBackground(true);
  }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override {
    if (childAt(event->position().toPoint()) == nullptr) form_->BackgroundMouseMove();
    event->accept();
  }
  void contextMenuEvent(QContextMenuEvent* event) override {
    if (childAt(event->pos()) != nullptr) return;
    form_->ShowBackgroundMenu(event->globalPos());
    event->accept();
  }

 private:
  Form1* form_;
};

// Swallows the user's input while it is installed.
class InputDrop : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
        return true;
      default:
        return false;
    }
  }
};

// The clicks, keys and mouse movements that the user made while the run held
// the window wait in the queue; they are dropped, so that a second click on
// Execute starts no second run and a movement made under the hourglass does
// not clear the completion message before it is seen. Other events (painting,
// a request to close the window) are handled.
void DropInputOfTheRun() {
  InputDrop drop;
  qApp->installEventFilter(&drop);
  QCoreApplication::processEvents();
  qApp->removeEventFilter(&drop);
}

}  // namespace

QPoint CentredTopLeft(const QRect& screen, const QSize& window) {
  return {screen.left() + (screen.width() - window.width()) / 2,
          screen.top() + (screen.height() - window.height()) / 2};
}

Form1::Form1(Context& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx), ui_(*this) {
  setObjectName(QStringLiteral("Form1"));
  ui_.SetFileServices(&ctx_.Process.Files);
  setWindowTitle(ToDisplay(texts::kAppTitle));
  setFont(WindowFont());
  setFixedSize(kClientWidth, kClientHeight);
  QPalette grey = palette();
  grey.setColor(QPalette::Window, QColor(192, 192, 192));
  grey.setColor(QPalette::Button, QColor(192, 192, 192));
  setPalette(grey);

  picture1_ = new Background(this);
  Place(picture1_, "Picture1", 0, 0, 9075, 6495);

  label1_ = new QLabel(ToDisplay(texts::kLabel1), picture1_);
  Place(label1_, "Label1", 300, 330, 2175, 255);
  text2_ = new QLineEdit(picture1_);
  Place(text2_, "Text2", 2490, 240, 6045, 405);
  text2_->setReadOnly(true);
  text2_->setFocusPolicy(Qt::NoFocus);
  label2_ = new QLabel(ToDisplay(texts::kLabel2), picture1_);
  Place(label2_, "Label2", 300, 750, 2205, 315);
  text1_ = new QLineEdit(picture1_);
  Place(text1_, "Text1", 2490, 720, 6015, 405);
  for (QLabel* label : {label1_, label2_}) label->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  frame2_ = new QGroupBox(ToDisplay(texts::kFrame2), picture1_);
  Place(frame2_, "Frame2", 900, 1320, 3135, 3255);
  dir2_ = new FolderList(ctx_, frame2_);
  Place(dir2_, "Dir2", 240, 330, 2655, 2130);
  drive2_ = new DriveList(ctx_, frame2_);
  Place(drive2_, "Drive2", 240, 2580, 2655, 390);

  frame1_ = new QGroupBox(ToDisplay(texts::kFrame1), picture1_);
  Place(frame1_, "Frame1", 4650, 1320, 3165, 3285);
  dir1_ = new FolderList(ctx_, frame1_);
  Place(dir1_, "Dir1", 240, 360, 2625, 2130);
  drive1_ = new DriveList(ctx_, frame1_);
  Place(drive1_, "Drive1", 240, 2610, 2655, 390);

  frame3_ = new QGroupBox(ToDisplay(texts::kFrame3), picture1_);
  Place(frame3_, "Frame3", 240, 4740, 8475, 675);
  label3_ = new QLabel(frame3_);
  Place(label3_, "Label3", 180, 240, 8175, 315);
  label3_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  command1_ = new QPushButton(ToDisplay(texts::kCommand1), picture1_);
  Place(command1_, "Command1", 2520, 5580, 1935, 555);
  command2_ = new QPushButton(ToDisplay(texts::kCommand2), picture1_);
  Place(command2_, "Command2", 5160, 5580, 2055, 555);
  for (QPushButton* button : {command1_, command2_}) button->setAutoDefault(false);

  // Keyboard order: the source picker, the destination box and picker, the buttons.
  setTabOrder(dir2_, drive2_);
  setTabOrder(drive2_, text1_);
  setTabOrder(text1_, dir1_);
  setTabOrder(dir1_, drive1_);
  setTabOrder(drive1_, command1_);
  setTabOrder(command1_, command2_);

  // Both pickers open at the process's current folder.
  std::error_code error;
  const std::filesystem::path cwd = std::filesystem::current_path(error);
  if (!error) {
    if (std::optional<std::string> here = ctx_.Process.Files.Drives.ToDrivePath(cwd.string())) {
      start_folder_ = *here;
    }
  }
  if (start_folder_.empty()) {
    // No mapped drive holds the current folder: the first drive that is ready.
    for (const auto& [letter, host_dir] : ctx_.Process.Files.Drives.Drives()) {
      const std::string root = std::string(1, letter) + ":\\";
      if (FolderExists(ctx_.Process.Files, root)) {
        start_folder_ = root;
        break;
      }
    }
  }
  if (!start_folder_.empty()) {
    for (auto [dir, drive] : {std::pair{dir2_, drive2_}, std::pair{dir1_, drive1_}}) {
      dir->SetPath(start_folder_);
      drive->SetDrive(start_folder_[0]);
    }
  }
  // Both path boxes stay empty until a folder is opened.

  connect(drive2_, &DriveList::Changed, this, [this](char letter) { DriveChanged(dir2_, letter); });
  connect(drive1_, &DriveList::Changed, this, [this](char letter) { DriveChanged(dir1_, letter); });
  connect(dir2_, &FolderList::Changed, this, [this] {
    text2_path_ = dir2_->Path();
    text2_->setText(ToDisplay(text2_path_));
  });
  connect(dir1_, &FolderList::Changed, this, [this] {
    text1_path_ = dir1_->Path();
    text1_shown_ = ToDisplay(text1_path_);
    text1_->setText(text1_shown_);
  });
  // Return moves on: from the source picker's open folder to the destination
  // box, and from there it presses Execute.
  connect(dir2_, &FolderList::Chosen, this, [this] {
    text1_->setFocus(Qt::TabFocusReason);
    text1_->selectAll();
  });
  connect(text1_, &QLineEdit::returnPressed, command1_, &QPushButton::click);
  connect(command1_, &QPushButton::clicked, this, &Form1::Execute);
  connect(command2_, &QPushButton::clicked, this, &Form1::close);
  auto* batch = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), this);
  connect(batch, &QShortcut::activated, this, [this] {
    if (!running_ && open_batch_) open_batch_();
  });

  dir2_->setFocus(Qt::OtherFocusReason);
}

Form1::~Form1() = default;

bool Form1::Load() {
  CentreOnScreen();
  return RunStartUp(ctx_, ui_);
}

void Form1::CentreOnScreen() {
  QScreen* shown_on = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (shown_on == nullptr) return;
  move(CentredTopLeft(shown_on->geometry(), frameGeometry().size()));
}

std::string Form1::SourcePath() const {
  return text2_path_;
}

std::string Form1::DestinationPath() const {
  const QString shown = text1_->text();
  if (!text1_path_.empty() && shown == text1_shown_) return text1_path_;
  return FromDisplay(shown);
}

void Form1::BackgroundMouseMove() {
  if (ctx_.Run.MessageShown != 1) return;
  label3_->clear();
  ctx_.Run.MessageShown = 0;
}

void Form1::ShowBackgroundMenu(const QPoint& global) {
  if (running_ || !open_batch_) return;
  QMenu menu(this);
  QAction* batch = menu.addAction(ToDisplay(texts::kBatchMenuItem));
  batch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
  if (menu.exec(global) == batch) open_batch_();
}

void Form1::closeEvent(QCloseEvent* event) {
  // No closing in the middle of a run (a window manager may still ask).
  if (running_) {
    event->ignore();
    return;
  }
  event->accept();
}

namespace {

// The values altered that the completion box lists under its text; the
// count of the rest follows them.
constexpr std::size_t kListed = 10;

// What the window hears of a run: the values it altered, for the completion
// box: their count and the first kListed (no files are counted for it).
class AlteredValues final : public RunObserver {
 public:
  void ValueAltered(const Alteration& alteration) override {
    ++count;
    if (values.size() < kListed) values.push_back(alteration);
  }
  bool CountsFiles() const override { return false; }
  std::vector<Alteration> values;
  std::size_t count = 0;
};

// The completion text, with the count of the values altered, and their list.
std::string CompletionText(const AlteredValues& heard, std::string& details) {
  const std::vector<Alteration>& altered = heard.values;
  std::string text = Cp932Text(texts::kCompleted);
  if (heard.count == 0) return text;
  text += "\n" + Cp932Text(texts::kAlteredInWindow) + std::to_string(heard.count) +
          Cp932Text(texts::kAlteredInWindowEnd);
  // The first of them under the text, one a line; the count of the rest.
  for (std::size_t i = 0; i < altered.size() && i < kListed; ++i) {
    const Alteration& a = altered[i];
    if (i > 0) details += "\n";
    details += a.file + " " + std::to_string(a.line) + Cp932Text(texts::kAlteredLine) + a.before +
               Cp932Text(texts::kAlteredArrow) + a.after + Cp932Text(texts::kAlteredClose) +
               Cp932Text(texts::kNoteBefore) + Cp932Text(a.why) + Cp932Text(texts::kNoteAfter);
  }
  if (heard.count > kListed) {
    details += "\n" + Cp932Text(texts::kAlteredInWindowMore) +
               std::to_string(heard.count - kListed) + Cp932Text(texts::kAlteredInWindowMoreEnd);
  }
  return text;
}

}  // namespace

void Form1::Execute() {
  if (running_) return;
  running_ = true;
  AlteredValues altered;
  const RunOutcome outcome = RunConversion(ctx_.Process, ctx_.Run, ui_, &altered);
  ui_.SetBusyCursor(false);
  if (outcome == RunOutcome::kFailed) label3_->clear();
  running_ = false;
  DropInputOfTheRun();
  // The run may have made folders: the lists show them.
  dir2_->Refresh();
  dir1_->Refresh();
  drive2_->RefreshReadiness();
  drive1_->RefreshReadiness();
  // After a completed run, a box offers the borehole log of the converted
  // folder; it comes once the input of the run has been dropped, so that a
  // click made under the hourglass cannot answer it.
  std::string details;
  const std::string completed = CompletionText(altered, details);
  if (outcome == RunOutcome::kCompleted && ui_.ShowCompletionBox(completed, details)) {
    OpenBoreholeLog(ctx_.Process.Files, ui_, ctx_.Run.TargetFolder,
                    ctx_.Process.Patterns.PatternFolder, this);
  }
}

std::string Form1::FolderOfDrive(char letter) const {
  if (!start_folder_.empty() && start_folder_[0] == letter) return start_folder_;
  return std::string(1, letter) + ":\\";
}

void Form1::DriveChanged(FolderList* dir, char letter) {
  // A drive that is not ready is passed over: the folder list and its path box
  // keep what they showed, the drive list shows the new drive.
  dir->SetPath(FolderOfDrive(letter));
}

}  // namespace ver4
