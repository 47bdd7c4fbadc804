// The batch window under the offscreen platform, against the command line's
// batch on the same archive: the trees, the pattern-data folder and the report
// it leaves, the table against the report, Stop in the middle; the log of a
// row, fitted and zoomed; Qt's own texts and the font check in the locale the
// test runs under.

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/window/batch_window.h"
#include "app/window/log_dialog.h"
#include "app/window/window_text.h"
#include "e2e/fixture_tree.h"
#include "platform/texts.h"
#include "render/canvas.h"
#include "support/workspace.h"

using namespace ver4;
using testing::CliResult;
using testing::RunCli;
using testing::Tree;
using testing::Workspace;

namespace {

QString U(std::u8string_view text) {
  return ToDisplay(text);
}

const testing::FixtureFolder kEveryFamily("every_family");

// Other layers for each folder, so that the codes registered depend on the
// folders' order.
std::string LayersOf(int k) {
  const int a = 1 + k % 3, b = 1 + (k + 1) % 3;
  return "1,1.00,1," + std::to_string(a) + "," + std::to_string(b) + ",0,0,0\r\n2,2.00,0," +
         std::to_string(b) + ",1," + std::to_string(k % 2) + ",1," + std::to_string(a) + "\r\n";
}

// sys/, pat/, oldpat/ of the every-family fixture (D: is the workspace);
// old/A/B-1 ... B-3 and old/Z/B-1, B-2, with a site's report, a borehole's
// photo folder and an empty folder beside them. The destinations of the
// first `made` folders are there (empty): the batch asks its question at the
// folder after them.
void LayOutArchive(const Workspace& ws, int made) {
  for (const char* dir : {"sys", "pat", "oldpat"}) {
    ws.MakeFolder(dir);
    std::filesystem::copy(std::string(VER4_SOURCE_DIR) + "/tests/e2e/every_family/input/" + dir,
                          ws.Path(dir), std::filesystem::copy_options::recursive);
  }
  ws.MakeFolder("home");
  const Tree plain = kEveryFamily.Files("input/old/B-1");
  const char* folders[] = {"A/B-1", "A/B-2", "A/B-3", "Z/B-1", "Z/B-2"};
  int k = 0;
  for (const char* folder : folders) {
    for (const auto& [name, bytes] : plain) {
      ws.Put(std::string("old/") + folder + "/" + name, bytes);
    }
    ws.Put(std::string("old/") + folder + "/N1A.TXT", LayersOf(k++));
  }
  ws.Put("old/A/report.txt", "site A\r\n");
  ws.Put("old/Z/B-1/photo/p1.jpg", "jpeg");
  ws.MakeFolder("old/Z/empty");
  for (int i = 0; i < made; ++i) ws.MakeFolder(std::string("new/") + folders[i]);
}

// The new tree, the sources and the pattern-data folder (without its lock
// file, which holds its last holder's process id).
Tree Outcome(const Workspace& ws) {
  Tree tree;
  for (const char* dir : {"new", "old", "pat"}) {
    if (!ws.Exists(dir)) continue;
    for (const auto& [name, bytes] : ws.Snapshot(dir)) {
      if (name != "PATTERN.LCK") tree[std::string(dir) + "/" + name] = bytes;
    }
  }
  return tree;
}

CliResult CliBatch(const Workspace& ws, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"--system-dir", ws.Path("sys"), "batch", "--yes", "--jobs", "2"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"D:\\old", "D:\\new"});
  return RunCli(args, ws.Path("home"));
}

// A report with the workspace's folder written as "WS" and its start time
// left out, so that the reports of two workspaces compare.
nlohmann::json Comparable(const Workspace& ws, std::string text) {
  for (std::size_t at = text.find(ws.Root()); at != std::string::npos;
       at = text.find(ws.Root(), at)) {
    text.replace(at, ws.Root().size(), "WS");
  }
  nlohmann::json report = nlohmann::json::parse(text);
  report.erase("started");
  return report;
}

// The batch window of a workspace, its boxes answered by the test.
struct Window {
  explicit Window(const Workspace& ws) : window(Options(ws)) {
    window.Ui().SetMessageBoxHook([this](QMessageBox& box) {
      boxes << box.text();
      if (on_box) on_box(box);
      return box.standardButtons().testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
    window.SourceBox()->setText(QStringLiteral("D:\\old"));
    window.DestinationBox()->setText(QStringLiteral("D:\\new"));
    window.DryRunBox()->setChecked(false);
    window.JobsBox()->setValue(2);
  }
  static GlobalOptions Options(const Workspace& ws) {
    GlobalOptions options;
    options.system_dir = ws.Path("sys");
    return options;
  }
  // Presses Execute and waits for the batch's end.
  bool Run() {
    QSignalSpy finished(&window, &BatchWindow::Finished);
    QTest::mouseClick(window.ExecuteButton(), Qt::LeftButton);
    return finished.wait(30000);
  }
  BatchWindow window;
  QStringList boxes;
  std::function<void(QMessageBox&)> on_box;
};

// The table's rows: path, outcome, registrations, alterations and messages,
// as shown.
QStringList Rows(const QTableWidget& table) {
  QStringList rows;
  for (int r = 0; r < table.rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < 5; ++c) cells << table.item(r, c)->text();
    rows << cells.join(QStringLiteral(" | "));
  }
  return rows;
}

// The rows the report gives: each folder, then each other folder of the copy.
QStringList RowsOfReport(const nlohmann::json& report) {
  const std::map<std::string, std::u8string_view> folder_words = {
      {"converted", texts::kBatchOutcomeConverted},
      {"unconfirmed", texts::kBatchOutcomeUnconfirmed},
      {"kept", texts::kBatchOutcomeKept},
      {"refused", texts::kBatchOutcomeRefused},
      {"failed", texts::kBatchOutcomeFailed}};
  const std::map<std::string, std::u8string_view> entry_words = {
      {"copied", texts::kBatchOutcomeCopied},
      {"already_new", texts::kBatchOutcomeAlreadyNew},
      {"failed", texts::kBatchOutcomeFailed},
      {"skipped", texts::kBatchOutcomeSkipped},
      {"left", texts::kBatchOutcomeLeft}};
  QStringList rows;
  const auto joined = [](const nlohmann::json& lists) {
    QStringList lines;
    for (const auto& list : lists) {
      for (const auto& line : list) lines << QString::fromStdString(line.get<std::string>());
    }
    return lines.join(QStringLiteral(" / "));
  };
  for (const auto& f : report["folders"]) {
    const std::string status = f["status"];
    const bool done = status == "converted" || status == "unconfirmed";
    const auto registered = f["soils_registered"].size() + f["names_added"].size();
    const auto altered = f["alterations"].size();
    rows << QString::fromStdString(f["source"]["path"].get<std::string>()) + QStringLiteral(" | ") +
                U(folder_words.at(status)) + QStringLiteral(" | ") +
                (done ? QString::number(registered) : QString()) + QStringLiteral(" | ") +
                (done || altered > 0 ? QString::number(altered) : QString()) +
                QStringLiteral(" | ") +
                joined(nlohmann::json::array({f["messages"], f["warnings"]}));
  }
  if (report.contains("entries")) {
    for (const auto& e : report["entries"]) {
      if (e["kind"] != "folder" || e["path"] == "") continue;
      rows << QString::fromStdString(e["source"]["path"].get<std::string>()) +
                  QStringLiteral(" | ") + U(entry_words.at(e["status"].get<std::string>())) +
                  QStringLiteral(" |  |  | ") + joined(nlohmann::json::array({e["messages"]}));
    }
  }
  return rows;
}

}  // namespace

class BatchWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    ApplyWindowLook();
    LoadQtTranslations();
  }

  void CaptionAndControlsBeforeARun() {
    Workspace ws;
    LayOutArchive(ws, 0);
    Window w(ws);
    QVERIFY(w.window.windowTitle().contains(U(u8"一括変換")));
    QCOMPARE(w.window.ExecuteButton()->text(), U(texts::kCommand1));
    QVERIFY(!w.window.StopButton()->isEnabled());
    QCOMPARE(w.window.Table()->rowCount(), 0);
    QVERIFY(w.window.Result() == nullptr);
  }

  // The window's batch and the command line's leave the same trees, the
  // same pattern-data folder and the same report; the question is asked once;
  // the table lists what the report lists, in its order.
  void WholeArchiveAsTheCommandLineConvertsIt() {
    Workspace cli_ws, window_ws;
    LayOutArchive(cli_ws, 3);
    LayOutArchive(window_ws, 3);
    const CliResult cli = CliBatch(
        cli_ws, {"--report", cli_ws.Path("report.json"), "--index", cli_ws.Path("index.csv")});
    QCOMPARE(cli.status, 0);

    Window w(window_ws);
    QVERIFY(w.Run());
    QCOMPARE(w.boxes.size(), 1);
    QCOMPARE(QString(w.boxes[0]).remove(u'\n'), U(texts::kCreateFolder));
    QVERIFY(w.window.Result() != nullptr);
    QCOMPARE(Outcome(window_ws), Outcome(cli_ws));
    const nlohmann::json report = Comparable(window_ws, w.window.ReportJson());
    QCOMPARE(report.dump(1), Comparable(cli_ws, cli_ws.Get("report.json")).dump(1));

    QCOMPARE(Rows(*w.window.Table()), RowsOfReport(report));
    // The five boreholes, then A, Z, Z\B-1\photo and Z\empty, copied.
    QCOMPARE(w.window.Table()->rowCount(), 9);
    QCOMPARE(w.window.Progress()->value(), 5);
    QCOMPARE(w.window.Progress()->maximum(), 5);
    QVERIFY(w.window.Summary()->text().startsWith(U(texts::kBatchConverted) + "5"));

    // The report saved where the user chooses is the report shown.
    w.window.SetFileDialogHook(
        [&](QFileDialog&) { return QString::fromStdString(window_ws.Path("chosen.json")); });
    w.window.SaveReport();
    QCOMPARE(Comparable(window_ws, window_ws.Get("chosen.json")).dump(1), report.dump(1));
    QVERIFY(w.window.findChild<QLabel*>(QStringLiteral("Saved"))->text().endsWith("chosen.json"));
    w.window.SetFileDialogHook(
        [&](QFileDialog&) { return QString::fromStdString(window_ws.Path("index.csv")); });
    w.window.SaveIndex();
    QCOMPARE(window_ws.Get("index.csv"), cli_ws.Get("index.csv"));
  }

  // Strict: a folder whose conversion would alter a value is refused, as
  // `batch --strict` refuses it; the row lists the values, as the report does.
  void StrictAsTheCommandLineRefuses() {
    Workspace cli_ws, ws;
    LayOutArchive(cli_ws, 3);
    LayOutArchive(ws, 3);
    const CliResult cli = CliBatch(cli_ws, {"--strict", "--report", cli_ws.Path("report.json")});
    Window w(ws);
    w.window.StrictBox()->setChecked(true);
    QVERIFY(w.Run());
    QCOMPARE(Outcome(ws), Outcome(cli_ws));
    const nlohmann::json report = Comparable(ws, w.window.ReportJson());
    QCOMPARE(report.dump(1), Comparable(cli_ws, cli_ws.Get("report.json")).dump(1));
    QCOMPARE(report["exit_status"], cli.status);
    QCOMPARE(Rows(*w.window.Table()), RowsOfReport(report));
    // A refused folder's row lists the values that refused it.
    for (std::size_t i = 0; i < report["folders"].size(); ++i) {
      const auto& f = report["folders"][i];
      if (f["status"] != "refused" || f["alterations"].empty()) continue;
      w.window.Table()->selectRow(static_cast<int>(i));
      const std::string file = f["alterations"][0]["file"];
      QVERIFY2(w.window.Details()->toPlainText().contains(QString::fromStdString(file)),
               qPrintable(w.window.Details()->toPlainText()));
    }
  }

  // A dry run (the window's first choice) changes nothing on the disk and
  // reports what the batch would do, as `batch --dry-run` reports it.
  void DryRunChangesNothing() {
    Workspace cli_ws, ws;
    LayOutArchive(cli_ws, 3);
    LayOutArchive(ws, 3);
    const CliResult cli = CliBatch(cli_ws, {"--dry-run", "--report", cli_ws.Path("report.json")});
    QCOMPARE(cli.status, 0);
    const Tree before = Outcome(ws);
    Window w(ws);
    w.window.DryRunBox()->setChecked(true);
    QVERIFY(w.Run());
    QCOMPARE(Outcome(ws), before);
    const nlohmann::json report = Comparable(ws, w.window.ReportJson());
    QCOMPARE(report["dry_run"], true);
    QCOMPARE(report["folders"], Comparable(cli_ws, cli_ws.Get("report.json"))["folders"]);
    QCOMPARE(report["totals"], Comparable(cli_ws, cli_ws.Get("report.json"))["totals"]);
    QVERIFY(w.window.Summary()->text().contains(U(texts::kBatchDryRunDone)));
  }

  // Stop in the middle (pressed while the question is asked) ends the batch
  // as the command line's first Ctrl-C does: the folders before the one that
  // asks converted and committed, the others as they were, no staging left,
  // a report that says so; the same batch again finishes the archive as an
  // uninterrupted batch converts it.
  void StopInTheMiddleLeavesWhatAnInterruptedBatchLeaves() {
    Workspace undisturbed;
    LayOutArchive(undisturbed, 3);
    QCOMPARE(CliBatch(undisturbed).status, 0);

    Workspace ws;
    LayOutArchive(ws, 3);
    Window w(ws);
    // One folder at a time, as the command line's interrupted batches run.
    w.window.JobsBox()->setValue(1);
    w.on_box = [&](QMessageBox&) { w.window.Stop(); };
    QVERIFY(w.Run());
    const nlohmann::json report = nlohmann::json::parse(w.window.ReportJson());
    QCOMPARE(report["interrupted"], true);
    QCOMPARE(report["exit_status"], 130);
    QCOMPARE(report["totals"]["converted"], 3);
    QCOMPARE(report["folders"].size(), 3u);
    QCOMPARE(report["counts"]["left"], 2);
    for (const char* folder : {"new/A/B-1/X1.txt", "new/A/B-2/X1.txt", "new/A/B-3/X1.txt"}) {
      QVERIFY2(ws.Exists(folder), folder);
    }
    QVERIFY(!ws.Exists("new/Z"));
    for (const auto& [name, bytes] : ws.Snapshot("new")) {
      QVERIFY2(name.find("ver4conv-staging") == std::string::npos, name.c_str());
    }
    QCOMPARE(Rows(*w.window.Table()), RowsOfReport(report));
    QVERIFY(w.window.Summary()->text().contains(U(texts::kBatchStoppedByUser) + "2"));

    const CliResult again = CliBatch(ws);
    QCOMPARE(again.status, 0);
    QCOMPARE(Outcome(ws), Outcome(undisturbed));
  }

  // A double-click on a converted folder's row opens its log, fitted to the
  // window's width; Ctrl++ zooms in (the sheet reachable by the scroll bar),
  // Ctrl+0 fits again.
  void RowLogOpensFittedAndZooms() {
    Workspace ws;
    LayOutArchive(ws, 3);
    Window w(ws);
    w.window.OnlyBoreholesBox()->setChecked(true);
    w.window.show();
    QVERIFY(w.Run());
    QTableWidget* table = w.window.Table();
    const QRect cell = table->visualRect(table->model()->index(0, 0));
    // As a mouse does it: press, release, then the second press as a double-click.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    LogDialog* log = w.window.findChild<LogDialog*>();
    QVERIFY2(log != nullptr, qPrintable(w.boxes.join("|")));
    QVERIFY(QTest::qWaitForWindowExposed(log));
    QVERIFY(log->Fitted());
    const int room = log->Scroll()->viewport()->width();
    QVERIFY(log->Picture()->width() <= room);
    QVERIFY(log->Picture()->width() >= room - 1);
    QCOMPARE(log->Scroll()->horizontalScrollBar()->maximum(), 0);
    // The whole sheet within the screen's room, at any scale.
    QVERIFY(log->frameGeometry().width() <= log->screen()->availableGeometry().width());

    const double fitted = log->Zoom();
    QTest::keyClick(log, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(log->Zoom() > fitted);
    QVERIFY(!log->Fitted());
    QVERIFY(log->Scroll()->horizontalScrollBar()->maximum() > 0);
    QTest::keyClick(log, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(log, Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(log->Zoom() < fitted);
    QTest::keyClick(log, Qt::Key_0, Qt::ControlModifier);
    QVERIFY(log->Fitted());
    QCOMPARE(log->Zoom(), fitted);

    // Saving says where.
    log->SetSaveDialogHook([&](QFileDialog&) { return QString::fromStdString(ws.Path("b1.png")); });
    log->Save();
    QVERIFY(ws.Exists("b1.png"));
    QCOMPARE(log->SavedLine()->text(),
             U(texts::kLogSaved) + QString::fromStdString(ws.Path("b1.png")));
    // No stand-in for the font on this machine, whatever the locale says.
    QVERIFY(!log->Notes()->text().contains(U(texts::kFontMissing)));
  }

  // The time left is the working time per folder so far (the time spent on
  // an answer left out) times the folders left; none before the first folder
  // or after the last.
  void TimeLeftLeavesOutTheWaitForAnAnswer() {
    using std::chrono::seconds;
    const QString elapsed = U(texts::kBatchProgressElapsed),
                  left = U(texts::kBatchProgressRemaining);
    const struct {
      seconds elapsed, waited;
      std::size_t done, total;
      QString expected;
    } cases[] = {
        {seconds(10), seconds(0), 2, 6, "2 / 6" + elapsed + "0:10" + left + "0:20"},
        {seconds(10), seconds(4), 3, 6, "3 / 6" + elapsed + "0:10" + left + "0:06"},
        {seconds(5), seconds(0), 0, 6, "0 / 6" + elapsed + "0:05"},
        {seconds(3725), seconds(0), 6, 6, "6 / 6" + elapsed + "1:02:05"},
    };
    for (const auto& c : cases) {
      QCOMPARE(BatchWindow::TimesText(c.elapsed, c.waited, c.done, c.total),
               U(texts::kBatchProgressFolders).trimmed() + " " + c.expected);
    }
  }

  // A root on a drive the drive map lacks: the box says how to map it.
  void UnmappedDriveNamesTheDriveMapFile() {
    Workspace ws;
    LayOutArchive(ws, 0);
    Window w(ws);
    w.window.SourceBox()->setText(QStringLiteral("Q:\\old"));
    QVERIFY(w.Run());
    QCOMPARE(w.boxes.size(), 1);
    QVERIFY2(QString(w.boxes[0]).remove(u'\n').contains(QStringLiteral("drives.ini")),
             qPrintable(w.boxes[0]));
    QVERIFY(w.window.Result() == nullptr);
    QVERIFY(!ws.Exists("new"));
  }

  // Under the test's locale: Qt's own buttons in its language, and IPA Gothic
  // found by whichever of its names fontconfig gives first.
  void QtTextsAndFontInTheLocale() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("t"),
                    QMessageBox::Cancel);
    QString cancel = box.button(QMessageBox::Cancel)->text();
    if (QLocale().language() == QLocale::Japanese) {
      QCOMPARE(cancel, U(u8"キャンセル"));
    } else {
      QCOMPARE(cancel.remove(u'&'), QStringLiteral("Cancel"));
    }
    QVERIFY2(!FontStandIn().has_value(), FontFamily().c_str());
  }
};

QTEST_MAIN(BatchWindowTest)
#include "batch_window_test.moc"
