#pragma once
// 一括変換: the batch conversion of an archive in a window of its own. The
// user picks the two roots (drive-letter form, through the drive map) and the
// options, presses Execute, and watches the folders go: a progress bar, the
// folder at work, the time spent and the time left, and a table of what
// became of each folder, filled in the folders' order. Stop ends the batch
// as a first signal ends the command line's (after the folders in progress,
// never half a folder). At the end: the summary, the report and the index
// saved where the user chooses, a row's log opened by a double-click, a row's
// altered values and messages listed below the table.
//
//
// The batch runs as the command line's `batch` runs it, in a thread of its
// own, so that the window stays live: a fresh context built from the same
// options, start-up, the two roots looked at in the user's terms, then the
// core's RunBatch, whose report and index the core's writers make. Its
// message boxes (the question whether to make missing folders, asked once)
// come over this window, on the window's thread.

#include <QFileDialog>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/options.h"
#include "app/window/qt_user_interface.h"
#include "context.h"
#include "run/batch.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace ver4 {

class BatchWindow : public QWidget {
  Q_OBJECT

 public:
  using Clock = std::chrono::steady_clock;
  // Runs a file dialog and returns the chosen file or folder (a host path),
  // empty when the user cancelled. The default runs it modally; a test puts
  // its own in place.
  using FileDialogHook = std::function<QString(QFileDialog& dialog)>;

  // options: the --system-dir and --drive options the program was started
  // with; every batch builds its context from them.
  explicit BatchWindow(GlobalOptions options, QWidget* parent = nullptr);
  ~BatchWindow() override;

  QtUserInterface& Ui() { return ui_; }
  void SetFileDialogHook(FileDialogHook hook);

  // Starts the batch, as Execute does; it runs on, and Finished comes at its end.
  void Execute();
  // Asks the batch to stop after the folders in progress, as Stop does.
  void Stop();
  bool Running() const { return running_; }
  // Saves the report (JSON) and the index (.csv or .geojson) of the last
  // batch where the user chooses.
  void SaveReport();
  void SaveIndex();

  // The last batch that ran (null before, or when it was refused before it
  // began); its report as the core writes it, with its exit status.
  const BatchResult* Result() const;
  std::string ReportJson() const;

  QLineEdit* SourceBox() const { return source_; }
  QLineEdit* DestinationBox() const { return destination_; }
  QCheckBox* DryRunBox() const { return dry_run_; }
  QCheckBox* OnlyBoreholesBox() const { return only_boreholes_; }
  QCheckBox* StrictBox() const { return strict_; }
  QSpinBox* JobsBox() const { return jobs_; }
  QPushButton* ExecuteButton() const { return execute_; }
  QPushButton* StopButton() const { return stop_button_; }
  QProgressBar* Progress() const { return progress_; }
  QLabel* CurrentFolder() const { return current_; }
  QLabel* Times() const { return times_; }
  QTableWidget* Table() const { return table_; }
  QPlainTextEdit* Details() const { return details_; }
  QLabel* Summary() const { return summary_; }

  // The text of the times line (UTF-8 for the widgets): the time since the
  // start and, once a folder is done, an estimate of the time left from the
  // working time per folder so far (time spent waiting for an answer is none).
  static QString TimesText(Clock::duration elapsed, Clock::duration waited, std::size_t done,
                           std::size_t total);

 signals:
  // The batch has ended (or was refused): the window shows its end.
  void Finished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Run;
  class ThreadUi;
  class Observer;
  struct Row;

  // The batch in its thread.
  void Work(Run& run, bool dry_run, bool only_boreholes, bool strict, std::size_t jobs);
  // On the window's thread: a box the batch shows, and what it tells.
  Answer ShowBox(const std::string& text, const std::optional<std::string>& title, Buttons buttons,
                 Icon icon);
  void Started(std::size_t folders);
  void FolderStarted(const std::string& source);
  void FolderEnded(std::size_t index, const FolderOutcome& outcome);
  void Ended();
  void ShowTimes();
  void FillTable();
  static Row RowOf(const FolderOutcome& outcome, bool with_log);
  void AddRow(const Row& row);
  void ShowDetails();
  void OpenLogOfRow(int row);
  void Browse(QLineEdit* box, std::u8string_view title);
  QString SaveAs(std::u8string_view title, const QStringList& filters, const QString& suffix,
                 const QString& name);

  GlobalOptions options_;
  // The drive map as the main window uses it, for the two roots' texts.
  Context view_;
  QtUserInterface ui_;
  FileDialogHook dialog_hook_;

  std::unique_ptr<Run> run_;
  std::thread thread_;
  bool running_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> boxes_shown_{0};
  Clock::time_point started_{};
  Clock::duration waited_{};
  std::size_t total_ = 0, done_ = 0;
  std::map<std::size_t, FolderOutcome> ended_;  // ended out of order, waiting for their turn
  std::size_t next_row_ = 0;
  std::vector<Row> rows_;

  QLineEdit* source_;
  QLineEdit* destination_;
  QCheckBox* dry_run_;
  QCheckBox* only_boreholes_;
  QCheckBox* strict_;
  QSpinBox* jobs_;
  QPushButton* execute_;
  QPushButton* stop_button_;
  QPushButton* close_;
  QProgressBar* progress_;
  QLabel* current_;
  QLabel* times_;
  QTableWidget* table_;
  QPlainTextEdit* details_;
  QLabel* summary_;
  QPushButton* save_report_;
  QPushButton* save_index_;
  QLabel* saved_;
  QTimer* clock_;
};

// The way forward for a refusal of a folder's path in the window: what the
// command line says of it (a drive the drive map lacks names drives.ini and
// --drive), or empty when it says nothing more. path is in drive-letter form.
std::string WayForwardForPath(FileServices& files, const std::string& path, bool must_exist);

}  // namespace ver4
