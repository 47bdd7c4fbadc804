/*
 * Lets the user run a batch from a window and look through its outcome. Execute reads the widgets
 * into a new Run and starts a thread on Work, which makes the context, runs start-up and calls
 * RunBatch. That thread leaves the widgets alone: ThreadUi and Observer pass boxes and progress to
 * the window's thread as queued calls. The last of these, Ended, joins the thread, fills the table
 * from the final result and enables saving. running_ guards the whole time between, and run_ stays
 * until the next Execute because the report, the index and the rows' logs are read from it.
 */
#include "app/window/batch_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <csignal>
#include <tuple>
#include <utility>

#include "app/archive_index.h"
#include "app/exit_status.h"
#include "app/options.h"
#include "app/run_report.h"
#include "app/startup.h"
#include "app/window/log_dialog.h"
#include "app/window/window_text.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/overlay_host_fs.h"
#include "platform/texts.h"

namespace ver4 {

namespace {

// More threads than this gain nothing: each waits for its turns.
constexpr int kMaxJobs = 256;

// The order has to match the header labels set in the constructor, and the number of columns the
// table is created with.
enum Column { kFolderColumn, kOutcomeColumn, kRegisteredColumn, kAlteredColumn, kMessagesColumn };

// The hook used unless SetFileDialogHook puts another in its place. An empty string means that
// nothing was chosen, and Browse and the two save methods then stop without a message.
QString FileDialogRun(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

// Unlike the report's totals, which count an unconfirmed folder among the converted, a row shows
// it with a wording of its own.
std::u8string_view OutcomeText(FolderStatus status) {
  switch (status) {
    case FolderStatus::kConverted:
      return texts::kBatchOutcomeConverted;
    case FolderStatus::kUnconfirmed:
      return texts::kBatchOutcomeUnconfirmed;
    case FolderStatus::kKept:
      return texts::kBatchOutcomeKept;
    case FolderStatus::kRefused:
      return texts::kBatchOutcomeRefused;
    case FolderStatus::kFailed:
      return texts::kBatchOutcomeFailed;
  }
  return texts::kBatchOutcomeFailed;
}

std::u8string_view FateText(EntryFate fate) {
  switch (fate) {
    case EntryFate::kCopied:
      return texts::kBatchOutcomeCopied;
    case EntryFate::kAlreadyNew:
      return texts::kBatchOutcomeAlreadyNew;
    case EntryFate::kFailed:
      return texts::kBatchOutcomeFailed;
    case EntryFate::kSkipped:
      return texts::kBatchOutcomeSkipped;
    case EntryFate::kLeft:
      return texts::kBatchOutcomeLeft;
  }
  return texts::kBatchOutcomeFailed;
}

// The summary of a batch, as the command line's summary line counts it.
std::string SummaryOf(const BatchResult& result, bool dry_run) {
  std::string text = Cp932Text(texts::kBatchConverted) + std::to_string(result.converted);
  // This part is shown only when there is something to tell, whereas the refused and failed counts
  // below are shown even at zero.
  if (result.unconfirmed > 0) {
    text += Cp932Text(texts::kBatchUnconfirmed) + std::to_string(result.unconfirmed) +
            Cp932Text(texts::kBatchUnconfirmedEnd);
  }
  text += Cp932Text(texts::kBatchRefused) + std::to_string(result.refused_count) +
          Cp932Text(texts::kBatchFailed) + std::to_string(result.failed);
  // In a whole copy the kept count is given even at zero, since it is one of the figures that lead
  // up to the total.
  if (result.kept > 0 || result.whole) {
    text += Cp932Text(texts::kBatchKept) + std::to_string(result.kept);
  }
  if (result.whole) {
    text += Cp932Text(texts::kArchiveCopied) + std::to_string(result.copied) +
            Cp932Text(texts::kArchiveAlreadyNew) + std::to_string(result.already_new) +
            Cp932Text(texts::kArchiveCopyFailed) + std::to_string(result.copy_failed) +
            Cp932Text(texts::kArchiveSkipped) + std::to_string(result.skipped) +
            Cp932Text(texts::kArchiveTotal) + std::to_string(result.Total()) +
            Cp932Text(texts::kArchiveTotalEnd);
  }
  if (result.interrupted) {
    // The number is that of the folders left. After a dry run the text that follows differs, as
    // nothing was written that a second run could carry on from.
    text += "\n" + Cp932Text(texts::kBatchStoppedByUser) + std::to_string(result.left) +
            Cp932Text(dry_run ? texts::kBatchInterruptedDryRun : texts::kBatchStoppedRerun);
  }
  if (dry_run) text += "\n" + Cp932Text(texts::kBatchDryRunDone);
  return text;
}

// Hours appear only from 3600 seconds on and are not wrapped at a day: 65 seconds give 1:05, and
// 3725 seconds give 1:02:05.
QString ClockText(std::chrono::seconds time) {
  const long s = static_cast<long>(time.count());
  return s >= 3600 ? QStringLiteral("%1:%2:%3")
                         .arg(s / 3600)
                         .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                         .arg(s % 60, 2, 10, QLatin1Char('0'))
                   : QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// Returns what to tell the user about a folder path, or an empty string when there is nothing to
// tell. An empty path also gives an empty string, so the caller must not read that as proof of a
// usable folder; Work leaves such a path to RunBatch.
std::string WayForwardForPath(FileServices& files, const std::string& path, bool must_exist) {
  const std::string folder = Trim(path);
  if (folder.empty()) return "";
  const Status checked = CheckFolderArgument(files, folder, Cp932ToUtf8Lossy(folder), must_exist);
  return checked ? "" : checked.text;
}

// What one batch works with, kept after it for the report, the index and the
// rows' logs: a dry run's view of the disk outlives the context on it.
struct BatchWindow::Run {
  // Must stay declared before ctx. Members are destroyed in reverse order, and the context holds a
  // plain pointer to this view, so the view has to go last.
  std::unique_ptr<OverlayHostFs> view;
  Context ctx;
  std::string source, destination;  // the two roots, path box texts
  // While this is false, Result and ReportJson give nothing and Ended leaves the table and the
  // save buttons alone.
  bool began = false;               // start-up and the roots passed: RunBatch ran
  bool dry_run = false;
  BatchResult result;
  // Made together with the Run in Execute, so the start time in the report is the moment the
  // button was pressed.
  RunReport report{"batch", std::chrono::system_clock::now()};
  int exit_status = kExitCompleted;
  std::vector<IndexRow> index;
};

// One row of the table: a borehole folder or another folder of the archive.
struct BatchWindow::Row {
  std::string path;  // code page 932
  std::u8string_view outcome;
  // AddRow shows -1 as an empty cell, which keeps "not told" apart from a real 0.
  long registered = -1;  // descriptions registered and names added; -1: none told
  long altered = -1;
  std::vector<std::string> altered_values;  // one line each
  std::vector<std::string> messages;        // its messages and warnings
  // Empty when the row has no log to open; OpenLogOfRow then does nothing on a double click.
  std::string destination;                  // where its log is, when it has one
};

// The user's side of the batch, called from its threads: each box is shown
// on the window's thread, which the batch waits for.
class BatchWindow::ThreadUi : public UserInterface {
 public:
  ThreadUi(BatchWindow& window, const Run& run) : window_(window), run_(run) {}
  Answer ShowMessageBox(const std::string& text, const std::optional<std::string>& title,
                        Buttons buttons, Icon icon) override {
    Answer answer = Answer::kNo;
    // The call blocks until the box is answered, so the lambda may refer to the locals of this
    // frame. It must not be made from the window's own thread, which would wait for itself, and
    // the window's thread must keep serving events while a batch runs.
    QMetaObject::invokeMethod(
        &window_, [&] { answer = window_.ShowBox(text, title, buttons, icon); },
        Qt::BlockingQueuedConnection);
    return answer;
  }
  void SetMessageLine(const std::string&) override {}
  void ShowWaiting(const std::string& text) override {
    // The text is converted and copied first, because the queued call runs after this method has
    // returned and the caller's string may be gone by then.
    const QString shown = ToDisplay(text);
    QMetaObject::invokeMethod(
        &window_, [this, shown] { window_.current_->setText(shown); }, Qt::QueuedConnection);
  }
  void SetBusyCursor(bool) override {}
  void ProcessPendingEvents() override {}
  void FocusDestinationAndSelect() override {}
  // The roots come from the Run and not from the edit boxes, since widgets may be read only on the
  // window's thread.
  std::string SourceText() override { return run_.source; }
  std::string DestinationText() override { return run_.destination; }

 private:
  BatchWindow& window_;
  const Run& run_;
};

// The batch's progress, passed to the window's thread.
class BatchWindow::Observer : public RunObserver {
 public:
  explicit Observer(BatchWindow& window) : window_(window) {}
  void BatchStarted(std::size_t folders) override {
    QMetaObject::invokeMethod(
        &window_, [this, folders] { window_.Started(folders); }, Qt::QueuedConnection);
  }
  void FolderStarted(std::size_t, const BatchFolder& folder) override {
    QMetaObject::invokeMethod(
        &window_, [this, source = folder.source] { window_.FolderStarted(source); },
        Qt::QueuedConnection);
  }
  // The outcome is copied into the queued call, so the batch need not keep its own alive until the
  // window gets to it. The index travels with it because folders may end out of order.
  void FolderEnded(std::size_t index, const FolderOutcome& outcome) override {
    QMetaObject::invokeMethod(
        &window_, [this, index, outcome] { window_.FolderEnded(index, outcome); },
        Qt::QueuedConnection);
  }

 private:
  BatchWindow& window_;
};

BatchWindow::BatchWindow(GlobalOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window), options_(std::move(options)), ui_(*this) {
  setObjectName(QStringLiteral("BatchWindow"));
  setWindowTitle(ToDisplay(texts::kBatchWindowTitle));
  setFont(WindowFont());
  dialog_hook_ = FileDialogRun;
  (void)BuildContext(options_, view_.Process.Files);  // the program checked them at its start

  auto* roots = new QGroupBox(this);
  auto* form = new QFormLayout(roots);
  for (auto [box, label, title, name] :
       {std::tuple{&source_, texts::kBatchSourceRoot, texts::kBatchChooseSource, "SourceRoot"},
        std::tuple{&destination_, texts::kBatchDestinationRoot, texts::kBatchChooseDestination,
                   "DestinationRoot"}}) {
    *box = new QLineEdit(roots);
    (*box)->setObjectName(QString::fromLatin1(name));
    auto* browse = new QPushButton(ToDisplay(texts::kBatchBrowse), roots);
    browse->setAutoDefault(false);
    // Plain copies of the loop's values, which the lambda can capture; each button thus keeps its
    // own box and caption after the loop has moved on.
    QLineEdit* edit = *box;
    const std::u8string_view caption = title;
    connect(browse, &QPushButton::clicked, this, [this, edit, caption] { Browse(edit, caption); });
    auto* line = new QHBoxLayout;
    line->addWidget(*box, 1);
    line->addWidget(browse);
    form->addRow(ToDisplay(label), line);
  }
  dry_run_ = new QCheckBox(ToDisplay(texts::kBatchOptionDryRun), roots);
  dry_run_->setObjectName(QStringLiteral("DryRun"));
  dry_run_->setChecked(true);  // a first batch is tried before it is run
  only_boreholes_ = new QCheckBox(ToDisplay(texts::kBatchOptionOnlyBoreholes), roots);
  only_boreholes_->setObjectName(QStringLiteral("OnlyBoreholes"));
  jobs_ = new QSpinBox(roots);
  jobs_->setObjectName(QStringLiteral("Jobs"));
  jobs_->setRange(1, kMaxJobs);
  // hardware_concurrency may return 0 when the number is unknown. The clamp makes that 1, keeps 8
  // as 8 and cuts 512 to 256, the upper end of the box's range.
  jobs_->setValue(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 256u)));
  strict_ = new QCheckBox(ToDisplay(texts::kBatchOptionStrict), roots);
  strict_->setObjectName(QStringLiteral("Strict"));
  form->addRow(dry_run_);
  form->addRow(only_boreholes_);
  form->addRow(strict_);
  form->addRow(ToDisplay(texts::kBatchOptionJobs), jobs_);

  execute_ = new QPushButton(ToDisplay(texts::kCommand1), this);
  execute_->setObjectName(QStringLiteral("Execute"));
  stop_button_ = new QPushButton(ToDisplay(texts::kBatchStop), this);
  stop_button_->setObjectName(QStringLiteral("Stop"));
  stop_button_->setEnabled(false);
  close_ = new QPushButton(ToDisplay(texts::kBatchClose), this);
  for (QPushButton* button : {execute_, stop_button_, close_}) button->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(execute_);
  buttons->addWidget(stop_button_);
  buttons->addWidget(close_);

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("Progress"));
  // The range is not 0 to 0, which Qt would draw as a moving busy bar.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  progress_->setFormat(QStringLiteral("%v / %m"));
  progress_->setTextVisible(false);  // no count before a batch has found its folders
  current_ = new QLabel(this);
  current_->setObjectName(QStringLiteral("CurrentFolder"));
  // Folder names are shown as they are; without this a name that looks like markup would be taken
  // for rich text.
  current_->setTextFormat(Qt::PlainText);
  times_ = new QLabel(this);
  times_->setObjectName(QStringLiteral("Times"));

  table_ = new QTableWidget(0, 5, this);
  table_->setObjectName(QStringLiteral("Folders"));
  table_->setHorizontalHeaderLabels(
      {ToDisplay(texts::kBatchColumnFolder), ToDisplay(texts::kBatchColumnOutcome),
       ToDisplay(texts::kBatchColumnRegistered), ToDisplay(texts::kBatchColumnAltered),
       ToDisplay(texts::kBatchColumnMessages)});
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // One row at a time, because ShowDetails describes only the row of the first selected cell.
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setStretchLastSection(true);
  // Each column as wide as its heading, the outcomes as their longest word.
  const QFontMetrics metrics(table_->horizontalHeader()->font());
  const int pad = 2 * metrics.averageCharWidth() + 8;
  table_->setColumnWidth(kFolderColumn, metrics.horizontalAdvance(QStringLiteral("D:\\")) * 10);
  table_->setColumnWidth(
      kOutcomeColumn, metrics.horizontalAdvance(ToDisplay(texts::kBatchOutcomeAlreadyNew)) + pad);
  for (int column : {kRegisteredColumn, kAlteredColumn}) {
    table_->setColumnWidth(
        column, metrics.horizontalAdvance(table_->horizontalHeaderItem(column)->text()) + pad);
  }
  details_ = new QPlainTextEdit(this);
  details_->setObjectName(QStringLiteral("Details"));
  details_->setReadOnly(true);
  details_->setPlaceholderText(ToDisplay(texts::kBatchDetails));
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(table_);
  split->addWidget(details_);
  // Height gained when the window grows goes to the table, while the details keep theirs.
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  // The details take a few lines; the table the rest.
  details_->setMinimumHeight(details_->fontMetrics().lineSpacing() * 3 +
                             2 * details_->frameWidth() + 8);
  split->setSizes(
      {details_->fontMetrics().lineSpacing() * 16, details_->fontMetrics().lineSpacing() * 3});

  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("Summary"));
  summary_->setWordWrap(true);
  summary_->setTextFormat(Qt::PlainText);
  summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  save_report_ = new QPushButton(ToDisplay(texts::kBatchSaveReport), this);
  save_index_ = new QPushButton(ToDisplay(texts::kBatchSaveIndex), this);
  // Both stay disabled until Ended finds a batch that ran and was not refused as a whole.
  for (QPushButton* button : {save_report_, save_index_}) {
    button->setAutoDefault(false);
    button->setEnabled(false);
  }
  saved_ = new QLabel(this);
  saved_->setObjectName(QStringLiteral("Saved"));
  saved_->setTextFormat(Qt::PlainText);
  auto* after = new QHBoxLayout;
  after->addWidget(save_report_);
  after->addWidget(save_index_);
  after->addWidget(saved_, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(roots);
  layout->addLayout(buttons);
  layout->addWidget(progress_);
  layout->addWidget(current_);
  layout->addWidget(times_);
  layout->addWidget(split, 1);
  layout->addWidget(summary_);
  layout->addLayout(after);

  clock_ = new QTimer(this);
  // Twice a second, so that the seconds shown keep up even while no folder ends.
  clock_->setInterval(500);
  connect(clock_, &QTimer::timeout, this, &BatchWindow::ShowTimes);
  connect(execute_, &QPushButton::clicked, this, &BatchWindow::Execute);
  connect(stop_button_, &QPushButton::clicked, this, &BatchWindow::Stop);
  connect(close_, &QPushButton::clicked, this, &BatchWindow::close);
  connect(save_report_, &QPushButton::clicked, this, &BatchWindow::SaveReport);
  connect(save_index_, &QPushButton::clicked, this, &BatchWindow::SaveIndex);
  connect(table_, &QTableWidget::itemSelectionChanged, this, &BatchWindow::ShowDetails);
  connect(table_, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { OpenLogOfRow(row); });
  // As large as the table wants, within most of the screen (a scaled screen
  // has fewer pixels of the window's size).
  const QScreen* on = parent != nullptr && parent->screen() != nullptr
                          ? parent->screen()
                          : QGuiApplication::primaryScreen();
  // With no screen to ask, a room of 1024 by 768 is assumed. A room of 800 by 600 gives a window
  // of 720 by 540, and one of 1920 by 1080 gives the full 760 by 680.
  const QRect room = on != nullptr ? on->availableGeometry() : QRect(0, 0, 1024, 768);
  resize(std::min(760, room.width() * 9 / 10), std::min(680, room.height() * 9 / 10));
}

BatchWindow::~BatchWindow() {
  // A window destroyed in the middle of a batch (the program ends) stops it
  // as Stop does and waits for it, answering what it asks meanwhile.
  if (thread_.joinable()) {
    // Ended, which clears running_, arrives as a queued event, and the batch may be waiting for a
    // box that only this thread can show. So events have to be served while waiting; merely
    // blocking here could last forever.
    stop_ = true;
    while (running_) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    thread_.join();
  }
}

void BatchWindow::SetFileDialogHook(FileDialogHook hook) {
  dialog_hook_ = std::move(hook);
}

// Null while a batch runs, because the other thread is still writing the result, and null when the
// last batch ended before RunBatch was called. The pointer is good until the next Execute, which
// destroys the Run.
const BatchResult* BatchWindow::Result() const {
  return run_ != nullptr && run_->began && !running_ ? &run_->result : nullptr;
}

std::string BatchWindow::ReportJson() const {
  // An empty string stands for no report, under the same conditions as in Result.
  if (run_ == nullptr || !run_->began || running_) return "";
  return run_->report.Json(run_->exit_status);
}

void BatchWindow::Execute() {
  if (running_) return;
  // Assigning to a std::thread that is still joinable ends the program, so an earlier thread has
  // to be joined before a new one is stored below.
  if (thread_.joinable()) thread_.join();
  running_ = true;
  stop_ = false;
  boxes_shown_ = 0;
  waited_ = {};
  total_ = done_ = 0;
  // The held outcomes and the next row to add belong together. Were next_row_ not set back to 0,
  // the first folders of the new batch would never be reached in FolderEnded.
  ended_.clear();
  next_row_ = 0;
  rows_.clear();
  table_->setRowCount(0);
  details_->clear();
  summary_->clear();
  saved_->clear();
  current_->clear();
  progress_->setRange(0, 1);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  for (QWidget* w :
       std::initializer_list<QWidget*>{execute_, close_, save_report_, save_index_, source_,
                                       destination_, dry_run_, only_boreholes_, jobs_}) {
    w->setEnabled(false);
  }
  stop_button_->setEnabled(true);
  started_ = Clock::now();
  ShowTimes();
  clock_->start();

  run_.reset();  // the last batch's view of the disk goes first
  run_ = std::make_unique<Run>();
  // The texts are taken over now, so editing the boxes later has no effect on this batch or on its
  // report.
  run_->source = FromDisplay(source_->text());
  run_->destination = FromDisplay(destination_->text());
  run_->dry_run = dry_run_->isChecked();
  // The options are read here and copied into the thread, which must not touch the widgets. The
  // plain pointer to the Run stays good because run_ is replaced only by Execute, and that refuses
  // to start while running_ is set.
  thread_ = std::thread([this, run = run_.get(), dry = dry_run_->isChecked(),
                         only = only_boreholes_->isChecked(), strict = strict_->isChecked(),
                         jobs = static_cast<std::size_t>(jobs_->value())] {
    Work(*run, dry, only, strict, jobs);
    // Queued and not called directly, because Ended joins this very thread and changes widgets.
    QMetaObject::invokeMethod(
        this, [this] { Ended(); }, Qt::QueuedConnection);
  });
}

// Only asks for the stop. The batch looks at the flag through stop_requested, and the window stays
// in its running state until Ended arrives, so work in hand may still finish and report.
void BatchWindow::Stop() {
  if (!running_) return;
  stop_ = true;
  stop_button_->setEnabled(false);
  current_->setText(ToDisplay(texts::kBatchStopping));
}

// Runs on the batch's own thread. Each return before run.began is set follows a message box and
// leaves a Run without a result; from then on the outcome is in run.result, run.report and
// run.exit_status.
void BatchWindow::Work(Run& run, bool dry_run, bool only_boreholes, bool strict, std::size_t jobs) {
  ThreadUi ui(*this, run);
  Context& ctx = run.ctx;
  // A dry run works through a copy-on-write view of the disk, made before
  // start-up so that what start-up writes is written there too.
  if (dry_run) {
    auto view = std::make_unique<OverlayHostFs>();
    // Start returns 0 on success and otherwise a code that FailureReason can put into words. Going
    // on without the view would let a dry run write to the real disk, so the batch ends here.
    if (const int made = view->Start(); made != 0) {
      ui.ShowMessageBox(Cp932Text(texts::kDryRunNoTempFolder) + "\n" + FailureReason(made),
                        std::nullopt, Buttons::kOk, Icon::kExclamation);
      return;
    }
    // The Run takes over the view because the context refers to it after this method has returned,
    // for as long as the Run exists.
    run.view = std::move(view);
    ctx.Process.Files.Fs = run.view.get();
  }
  if (Status built = BuildContext(options_, ctx.Process.Files); !built) {
    ui.ShowMessageBox(built.text, std::nullopt, Buttons::kOk, Icon::kExclamation);
    return;
  }
  // No box is needed here: RunStartUp has already shown one whenever it returns false.
  if (!RunStartUp(ctx, ui)) return;
  // The two roots in the user's terms before the batch judges them in its own.
  for (auto [root, must_exist] :
       {std::pair{&run.source, true}, std::pair{&run.destination, false}}) {
    // The source is checked first, and the first root with something to say ends the batch, so the
    // user sees one box and not two. Only the source has to exist already.
    if (std::string way = WayForwardForPath(ctx.Process.Files, *root, must_exist); !way.empty()) {
      ui.ShowMessageBox(way, std::nullopt, Buttons::kOk, Icon::kExclamation);
      return;
    }
  }
  run.began = true;
  run.report.SetDryRun(dry_run);
  // This has to follow RunStartUp, which fills in the pattern folders that the report copies here.
  run.report.SetRun(ctx, run.source, run.destination);
  BatchOptions options;
  options.facts = true;
  options.jobs = jobs;
  options.group_folders = GroupFoldersFor(jobs);
  options.whole = !only_boreholes;
  options.policy.strict = strict;
  options.stop_requested = [this] { return stop_.load(); };
  Observer observer(*this);
  const std::size_t boxes_before = boxes_shown_;
  run.result = RunBatch(ctx.Process, ui, run.source, run.destination, &observer, options);
  // refused is a Status that is true when all is well, so the negation means that the batch was
  // refused as a whole. Ended tests the same value the other way round.
  if (!run.result.refused) {
    // Said in a box unless the batch's own box said it (a root's path).
    if (boxes_shown_ == boxes_before) {
      ui.ShowMessageBox(run.result.refused.text, std::nullopt, Buttons::kOk, Icon::kExclamation);
    }
    run.report.SetRefused(run.result.refused.text);
    run.exit_status = kExitRefused;
    return;
  }
  for (const FolderOutcome& folder : run.result.folders) run.report.AddFolder(ctx, folder);
  run.report.SetArchive(ctx, run.result);
  // Worked out before the test for an interruption below, which replaces it: a stopped batch ends
  // with the signal's status even if folders failed.
  run.exit_status = BatchExitStatus(run.result);
  // The rows are made now, while the context is in use by this thread; SaveIndex later only
  // formats them.
  run.index = IndexRows(ctx, run.source, run.result);
  if (run.result.interrupted) {
    // Stopped as the command line's first Ctrl-C stops it.
    run.report.SetInterrupted(true);
    run.exit_status = kExitSignalBase + SIGINT;
  }
}

// Runs on the window's thread. It counts the box, which lets Work see whether RunBatch has already
// told the user of a refusal, and adds the time the user took to waited_, so that a long pause
// does not spoil the estimate of the time left.
Answer BatchWindow::ShowBox(const std::string& text, const std::optional<std::string>& title,
                            Buttons buttons, Icon icon) {
  ++boxes_shown_;
  const Clock::time_point asked = Clock::now();
  const Answer answer = ui_.ShowMessageBoxOver(this, text, title, buttons, icon);
  waited_ += Clock::now() - asked;
  return answer;
}

void BatchWindow::Started(std::size_t folders) {
  total_ = folders;
  progress_->setTextVisible(true);
  // At least 1, since a batch of no folders would otherwise set the range to 0 to 0 and start the
  // busy bar.
  progress_->setRange(0, static_cast<int>(std::max<std::size_t>(folders, 1)));
  progress_->setValue(0);
}

void BatchWindow::FolderStarted(const std::string& source) {
  if (stop_) return;  // the stop's own line stays
  current_->setText(ToDisplay(texts::kBatchCurrentFolder) + ToDisplay(source));
}

// Builds a table row from a folder's outcome, both while the batch runs and at its end. with_log
// says whether the row may open the folder's log, which only the final rows may.
BatchWindow::Row BatchWindow::RowOf(const FolderOutcome& o, bool with_log) {
  Row row;
  row.path = o.folder.source;
  row.outcome = OutcomeText(o.status);
  // What a run that did not complete told never took effect; the values
  // that refused a strict run are listed as the report lists them.
  const bool done = o.status == FolderStatus::kConverted || o.status == FolderStatus::kUnconfirmed;
  // The cell gives one sum: three descriptions registered and two names added show as 5.
  if (done) row.registered = static_cast<long>(o.record.soils.size() + o.record.names.size());
  if (done || (o.status == FolderStatus::kRefused && !o.record.alterations.empty())) {
    // The cell shows the count the record keeps, while the details list the values recorded one by
    // one.
    row.altered = static_cast<long>(o.record.altered);
    for (const Alteration& a : o.record.alterations) {
      std::string line = a.file + " " + std::to_string(a.line) + Cp932Text(texts::kAlteredLine) +
                         a.before + Cp932Text(texts::kAlteredArrow) + a.after +
                         Cp932Text(texts::kAlteredClose) + " " + Cp932Text(a.why);
      // The place in the old file is added only when one is recorded, and its line number only
      // when it is above 0.
      if (!a.old_file.empty()) {
        line += Cp932Text(texts::kBatchAlteredFrom) + a.old_file;
        if (a.old_line > 0)
          line += " " + std::to_string(a.old_line) + Cp932Text(texts::kVerifyLine);
        line += Cp932Text(texts::kBatchAlteredFromEnd);
      }
      row.altered_values.push_back(line);
    }
  }
  for (const std::string& m : o.messages) row.messages.push_back(m);
  for (const std::string& w : o.record.warnings) row.messages.push_back(w);
  // Only a folder that was converted, with or without confirmation, or kept has a log worth
  // opening; for others the destination stays empty.
  if (with_log && (done || o.status == FolderStatus::kKept)) row.destination = o.folder.destination;
  return row;
}

void BatchWindow::FolderEnded(std::size_t index, const FolderOutcome& outcome) {
  ++done_;
  progress_->setValue(static_cast<int>(std::min(done_, total_)));
  ended_.emplace(index, outcome);
  // The table fills in the folders' order, whatever order they end in.
  for (auto it = ended_.find(next_row_); it != ended_.end(); it = ended_.find(next_row_)) {
    AddRow(RowOf(it->second, false));
    ended_.erase(it);
    ++next_row_;
  }
  ShowTimes();
}

// Puts the window back into its idle state after every batch, whether it ran, was refused or never
// got past start-up.
void BatchWindow::Ended() {
  // Joined before anything else, so that the thread is done with the Run before its result is read
  // below.
  if (thread_.joinable()) thread_.join();
  clock_->stop();
  running_ = false;
  for (QWidget* w : std::initializer_list<QWidget*>{execute_, close_, source_, destination_,
                                                    dry_run_, only_boreholes_, strict_, jobs_}) {
    w->setEnabled(true);
  }
  stop_button_->setEnabled(false);
  current_->clear();
  ShowTimes();
  if (run_ != nullptr && run_->began && run_->result.refused) {
    // Replaces the rows added along the way, which had no logs to open and lacked the other
    // folders of a whole copy.
    FillTable();
    summary_->setText(ToDisplay(SummaryOf(run_->result, run_->dry_run)));
    save_report_->setEnabled(true);
    save_index_->setEnabled(true);
  }
  // Sent however the batch went, so a listener has to ask Result whether there is one.
  emit Finished();
}

// Estimates the time left from the average pace so far, without the time spent on boxes. With 130
// seconds elapsed, 10 of them waited, and 4 of 10 folders done, 120 seconds of work make 30 a
// folder and 3:00 for the remaining six.
QString BatchWindow::TimesText(Clock::duration elapsed, Clock::duration waited, std::size_t done,
                               std::size_t total) {
  using std::chrono::duration_cast;
  using std::chrono::seconds;
  QString text = ToDisplay(texts::kBatchProgressFolders).trimmed() +
                 QStringLiteral(" %1 / %2").arg(done).arg(total) +
                 ToDisplay(texts::kBatchProgressElapsed) +
                 ClockText(duration_cast<seconds>(elapsed));
  // No estimate before the first folder has ended, which would also divide by zero, and none once
  // all have.
  if (done > 0 && done < total) {
    const Clock::duration working = std::max(elapsed - waited, Clock::duration::zero());
    const auto left = working / static_cast<long>(done) * static_cast<long>(total - done);
    text += ToDisplay(texts::kBatchProgressRemaining) + ClockText(duration_cast<seconds>(left));
  }
  return text;
}

void BatchWindow::ShowTimes() {
  const Clock::duration elapsed = running_ ? Clock::now() - started_ : Clock::duration{};
  // After a batch that found no folders the line is emptied; after any other it keeps the last
  // text shown while the batch was running.
  if (!running_ && total_ == 0) {
    times_->clear();
    return;
  }
  if (running_) times_->setText(TimesText(elapsed, waited_, done_, total_));
}

// Adds to rows_ and to the table together. Row n of the table must stay rows_[n], because
// ShowDetails and OpenLogOfRow look the row up by its number; sorting or removing rows in the
// table alone would break this.
void BatchWindow::AddRow(const Row& row) {
  rows_.push_back(row);
  const int at = table_->rowCount();
  table_->insertRow(at);
  auto item = [](const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    // The tooltip repeats the text, so that a value cut off by a narrow column can still be read.
    cell->setToolTip(text);
    return cell;
  };
  table_->setItem(at, kFolderColumn, item(ToDisplay(row.path)));
  table_->setItem(at, kOutcomeColumn, item(ToDisplay(row.outcome)));
  table_->setItem(at, kRegisteredColumn,
                  item(row.registered < 0 ? QString() : QString::number(row.registered)));
  table_->setItem(at, kAlteredColumn,
                  item(row.altered < 0 ? QString() : QString::number(row.altered)));
  QStringList messages;
  for (const std::string& m : row.messages) messages << ToDisplay(m);
  table_->setItem(at, kMessagesColumn, item(messages.join(QStringLiteral(" / "))));
}

void BatchWindow::FillTable() {
  // The end: every folder as the report lists it (the folders, then the other
  // folders of a whole copy), so that the table and the report agree.
  rows_.clear();
  table_->setRowCount(0);
  const BatchResult& result = run_->result;
  // A dry run's folders are in its private copy only, where a saved log
  // would go too: their rows open none.
  for (const FolderOutcome& o : result.folders) AddRow(RowOf(o, !run_->dry_run));
  // Trimmed as in WayForwardForPath, so that blanks typed around the path do not end up in the
  // folder names built from it below.
  const std::string dest_root = Trim(run_->destination);
  for (const EntryOutcome& e : result.entries) {
    // Two kinds are folders by themselves, while a skipped entry may be a file or a folder and has
    // to be asked. Files get no row here, though the report lists them.
    const bool folder = e.entry.kind == ArchiveEntry::Kind::kFolder ||
                        e.entry.kind == ArchiveEntry::Kind::kAlreadyNew ||
                        (e.entry.kind == ArchiveEntry::Kind::kSkipped && e.entry.folder);
    if (!folder || e.entry.relative.empty()) continue;
    Row row;
    row.path = e.entry.source;
    row.outcome = FateText(e.fate);
    row.messages = e.messages;
    // Only a folder that was already new and ended as such has a log to open. With a root of
    // E:\new and a relative path of A\B1, the log is looked for in E:\new\A\B1.
    if (e.entry.kind == ArchiveEntry::Kind::kAlreadyNew && e.fate == EntryFate::kAlreadyNew &&
        !run_->dry_run) {
      row.destination = dest_root + "\\" + e.entry.relative;
    }
    AddRow(row);
  }
}

void BatchWindow::ShowDetails() {
  const QList<QTableWidgetItem*> selected = table_->selectedItems();
  if (selected.isEmpty()) {
    details_->clear();
    return;
  }
  const int row = selected.front()->row();
  // Emptying the table can change the selection after rows_ has already been cleared, so the row
  // number is checked against rows_ before it is used.
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
  QStringList lines;
  for (const std::string& line : rows_[row].altered_values) lines << ToDisplay(line);
  for (const std::string& line : rows_[row].messages) lines << ToDisplay(line);
  details_->setPlainText(lines.join(u'\n'));
}

void BatchWindow::OpenLogOfRow(int row) {
  // No log is opened during a batch, since the Run's context is then in use by the other thread.
  if (running_ || run_ == nullptr || row < 0 || static_cast<std::size_t>(row) >= rows_.size()) {
    return;
  }
  const std::string& folder = rows_[row].destination;
  if (folder.empty()) return;
  OpenBoreholeLog(run_->ctx.Process.Files, ui_, folder, run_->ctx.Process.Patterns.PatternFolder,
                  this);
}

void BatchWindow::Browse(QLineEdit* box, std::u8string_view title) {
  QFileDialog dialog(this, ToDisplay(title));
  // Qt's own dialog is used, which takes the window's font and can be handled by the hook as an
  // ordinary widget.
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
  dialog.setFont(WindowFont());
  dialog.setFileMode(QFileDialog::Directory);
  const QString chosen = dialog_hook_(dialog);
  if (chosen.isEmpty()) return;
  std::string text;
  // The dialog gives a host path, but the box holds the drive-letter form. The translation uses
  // the window's own context, as there may be no Run yet and a dry run's would look through its
  // private view. If it fails, the box keeps its old text.
  const Status translated =
      PathBoxText(view_.Process.Files, QFile::encodeName(chosen).toStdString(), text);
  if (!translated) {
    ui_.ShowMessageBoxOver(this, translated.text, std::nullopt, Buttons::kOk, Icon::kExclamation);
    return;
  }
  box->setText(ToDisplay(text));
}

// Returns the chosen host path, or an empty string when the user gave none. The suffix is added by
// the dialog when the typed name has none.
QString BatchWindow::SaveAs(std::u8string_view title, const QStringList& filters,
                            const QString& suffix, const QString& name) {
  QFileDialog dialog(this, ToDisplay(title));
  dialog.setOptions(QFileDialog::DontUseNativeDialog);
  dialog.setFont(WindowFont());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  dialog.setDefaultSuffix(suffix);
  dialog.selectFile(name);
  return dialog_hook_(dialog);
}

void BatchWindow::SaveReport() {
  if (Result() == nullptr) return;
  const QString chosen = SaveAs(texts::kBatchSaveReport, {ToDisplay(texts::kBatchReportFilter)},
                                QStringLiteral("json"), QStringLiteral("report.json"));
  if (chosen.isEmpty()) return;
  // Made absolute and turned into the bytes the file system uses, which is the form
  // WriteReportFile opens.
  const std::string host = QFile::encodeName(QFileInfo(chosen).absoluteFilePath()).toStdString();
  // The failure's text already names the file, so it is shown as it is.
  if (Status written = WriteReportFile(host, ReportJson()); !written) {
    ui_.ShowMessageBoxOver(this, written.text, std::nullopt, Buttons::kOk, Icon::kExclamation);
    return;
  }
  saved_->setText(ToDisplay(texts::kBatchSaved) + QFileInfo(chosen).absoluteFilePath());
}

void BatchWindow::SaveIndex() {
  if (Result() == nullptr) return;
  const QString chosen = SaveAs(texts::kBatchSaveIndex, {ToDisplay(texts::kBatchIndexFilter)},
                                QStringLiteral("csv"), QStringLiteral("index.csv"));
  if (chosen.isEmpty()) return;
  const std::string host = QFile::encodeName(QFileInfo(chosen).absoluteFilePath()).toStdString();
  IndexKind kind = IndexKind::kCsv;
  // The name chosen decides the format and sets kind; a name that fits no known format is turned
  // down before anything is written.
  if (!IndexKindOf(host, kind)) {
    ui_.ShowMessageBoxOver(this, Cp932Text(texts::kBadIndexName) + Utf8ToCp932ForDisplay(host),
                           std::nullopt, Buttons::kOk, Icon::kExclamation);
    return;
  }
  const std::string text =
      kind == IndexKind::kCsv ? IndexCsv(run_->index) : IndexGeoJson(run_->index);
  // Written in the same way as the report, replaced as a whole. The failure text there speaks of a
  // report, so one that speaks of the index is shown instead.
  if (Status written = WriteReportFile(host, text); !written) {
    ui_.ShowMessageBoxOver(this, Cp932Text(texts::kCannotWriteIndex) + Utf8ToCp932ForDisplay(host),
                           std::nullopt, Buttons::kOk, Icon::kExclamation);
    return;
  }
  saved_->setText(ToDisplay(texts::kBatchSaved) + QFileInfo(chosen).absoluteFilePath());
}

void BatchWindow::closeEvent(QCloseEvent* event) {
  // No closing in the middle of a batch: Stop first.
  if (running_) {
    ui_.ShowMessageBoxOver(this, Cp932Text(texts::kBatchStillRunning), std::nullopt, Buttons::kOk,
                           Icon::kExclamation);
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace ver4
