// The main window under the offscreen platform: layout and captions, the folder
// and drive lists, the message line, and Execute with its message boxes, which
// the test answers itself.

#include <fcntl.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolTip>
#include <QtTest>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include "app/window/drive_list.h"
#include "app/window/folder_list.h"
#include "app/window/form1.h"
#include "app/window/log_dialog.h"
#include "app/window/window_text.h"
#include "context.h"
#include "platform/cp932.h"
#include "platform/host_fs.h"
#include "platform/texts.h"
#include "render/borehole_log.h"
#include "render/canvas.h"
#include "support/forwarding_host_fs.h"
#include "support/scripted_fault_fs.h"
#include "support/workspace.h"

namespace fs = std::filesystem;
using namespace ver4;

namespace {

QString U(const char8_t* text) {
  return QString::fromUtf8(reinterpret_cast<const char*>(text));
}
std::string Sjis(const char8_t* text) {
  return *Utf8ToCp932(reinterpret_cast<const char*>(text));
}

// A message box as the window built it, and as it lays its text out on the
// screen: its lines, and whether the label would break any of them again.
struct ShownBox {
  QString text;
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  QStringList button_texts;
  QStringList lines;
  bool label_breaks_lines = false;
  QString default_button;  // its text
  QString escape_button;
  // Where OK stands: its centre from the centre of the box across, its bottom
  // from the box's bottom edge; and its size.
  QPoint ok_place;
  QSize ok_size;
};

// Shows box as the user would see it and reads its label.
void LayOut(QMessageBox& box, ShownBox& shown) {
  box.show();
  QCoreApplication::processEvents();
  const QLabel* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (label == nullptr) qFatal("no label in the message box");
  shown.lines = label->text().split(u'\n');
  if (box.defaultButton() != nullptr) shown.default_button = box.defaultButton()->text();
  if (box.escapeButton() != nullptr) shown.escape_button = box.escapeButton()->text();
  if (const QAbstractButton* ok = box.button(QMessageBox::Ok)) {
    const QRect at(ok->mapTo(&box, QPoint(0, 0)), ok->size());
    shown.ok_place = QPoint(at.center().x() - box.rect().center().x(), box.height() - at.bottom());
    shown.ok_size = ok->size();
  }
  const QFontMetrics metrics(label->font());
  for (const QString& line : shown.lines) {
    if (label->wordWrap() && metrics.horizontalAdvance(line) > label->contentsRect().width()) {
      shown.label_breaks_lines = true;
    }
  }
  box.hide();
}

// Run at 1.5 times the size (a second run of some cases): the offscreen
// screen is then 533 pixels wide, and a box's lines shorter.
bool Scaled() {
  return qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("1.5");
}

// The text of a box without the line ends and blanks that its breaking took
// or left, for comparing with the text the run gave.
QString Unbroken(const QString& text) {
  return QString(text).remove(u'\n').remove(u' ');
}

// The real file system, with a look at the window each time a file is created
// for writing under a folder (given the host path of the file).
class WatchingFs : public testing::ForwardingHostFs {
 public:
  WatchingFs(std::string under, std::function<void(const std::string&)> on_create)
      : under_(std::move(under)), on_create_(std::move(on_create)) {}
  [[nodiscard]] int Open(const std::string& p, int flags, int mode) override {
    if ((flags & O_CREAT) && p.rfind(under_, 0) == 0) on_create_(p);
    return inner_.Open(p, flags, mode);
  }

 private:
  std::string under_;
  std::function<void(const std::string&)> on_create_;
};

// Records the text of a label each time it is painted.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QLabel* label) : label_(label) { label->installEventFilter(this); }
  QStringList painted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == label_ && event->type() == QEvent::Paint) painted << label_->text();
    return false;
  }

 private:
  QLabel* label_;
};

// What the main window shows of itself: its place, size and title, and each
// of its controls by name, kind, place, visibility and caption (the message
// line, which a run fills, by its place only).
QStringList Snapshot(const QWidget& form) {
  QStringList shown;
  const QRect frame = form.frameGeometry();
  shown << QStringLiteral("%1 %2,%3 %4x%5")
               .arg(form.windowTitle())
               .arg(frame.x())
               .arg(frame.y())
               .arg(frame.width())
               .arg(frame.height());
  for (const QWidget* widget : form.findChildren<QWidget*>()) {
    if (widget->window() != &form) continue;
    QString caption;
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) caption = button->text();
    if (auto* frame_box = qobject_cast<const QGroupBox*>(widget)) caption = frame_box->title();
    if (auto* label = qobject_cast<const QLabel*>(widget);
        label != nullptr && label->objectName() != QLatin1String("Label3")) {
      caption = label->text();
    }
    const QRect at = widget->geometry();
    shown << QStringLiteral("%1 %2 %3,%4 %5x%6 %7 %8")
                 .arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()))
                 .arg(at.x())
                 .arg(at.y())
                 .arg(at.width())
                 .arg(at.height())
                 .arg(widget->isVisible())
                 .arg(caption);
  }
  return shown;
}

bool StartsWith(const std::string& bytes, std::string_view magic) {
  return bytes.compare(0, magic.size(), magic) == 0;
}

}  // namespace

class Form1Test : public QObject {
  Q_OBJECT

 private:
  // A workspace: drive C: with OLD\B-1 (old data) and PAT\ (the pattern
  // folder named in Dozozi32.ini), drive D: mapped to a missing folder (not
  // ready), drive E: an empty folder; the process stands in C:\OLD.
  struct Workspace {
    testing::Workspace files;
    fs::path c{files.Path("c")};
    Context ctx;
    std::unique_ptr<Form1> form;
    std::deque<QMessageBox::StandardButton> answers;
    std::vector<ShownBox> boxes;
    // The completion box is answered with its button that shows the log.
    bool show_log = false;

    explicit Workspace(bool with_settings = true) {
      files.MakeFolder("c/OLD/B-2");
      files.MakeFolder("c/PAT");
      files.MakeFolder("sys");
      files.Put("c/OLD/B-1/N1A.TXT", "");
      if (with_settings) files.PutSetting("sys/Dozozi32.ini", "C:\\PAT\\");
      ctx.Process.Files.SystemDir = files.Path("sys");
      files.MapDrive(ctx.Process.Files.Drives, 'C', "c");
      ctx.Process.Files.Drives.Set('D', files.Path("missing"));
      files.MapDrive(ctx.Process.Files.Drives, 'E', "e");
      fs::current_path(c / "OLD");
      form = std::make_unique<Form1>(ctx);
      form->Ui().SetMessageBoxHook([this](QMessageBox& box) {
        QStringList button_texts;
        for (QAbstractButton* button : box.buttons()) {
          if (!button->isHidden()) button_texts << button->text();
        }
        ShownBox shown;
        shown.text = box.text();
        shown.title = box.windowTitle();
        shown.icon = box.icon();
        shown.buttons = box.standardButtons();
        shown.button_texts = button_texts;
        LayOut(box, shown);
        boxes.push_back(shown);
        if (show_log && box.text().startsWith(ToDisplay(texts::kCompleted))) {
          for (QAbstractButton* button : box.buttons()) {
            if (button->text() == ToDisplay(texts::kShowLogButton)) button->click();
          }
          return QMessageBox::NoButton;
        }
        if (answers.empty()) return QMessageBox::Ok;
        QMessageBox::StandardButton answer = answers.front();
        answers.pop_front();
        return answer;
      });
    }
    ~Workspace() { fs::current_path(fs::temp_directory_path()); }

    template <typename T>
    T* Get(const char* name) {
      T* widget = form->findChild<T*>(QString::fromLatin1(name));
      if (widget == nullptr) qFatal("no control %s", name);
      return widget;
    }
    bool ShowAndActivate() {
      if (!form->Load()) return false;
      form->show();
      QApplication::setActiveWindow(form.get());
      return QTest::qWaitForWindowActive(form.get());
    }
    // Picks C:\OLD\B-1 (two layers) as the source and types C:\NEW as the
    // destination; Convert() then runs Execute, the question of the missing
    // folder answered Yes.
    void PickB1AndNew() {
      files.Put("c/OLD/B-1/N1A.TXT", "1,1.00,0,0,0,0,0,0\r\n2,2.50,0,0,0,0,0,0\r\n");
      DoubleClickRow("Dir2", "B-1");
      Get<QLineEdit>("Text1")->setText("C:\\NEW");
    }
    void Convert() {
      answers = {QMessageBox::Yes};
      QTest::mouseClick(Get<QPushButton>("Command1"), Qt::LeftButton);
    }
    // The log dialog over the window, once the completion box was answered
    // with its log button.
    LogDialog* ConvertAndShowLog() {
      PickB1AndNew();
      show_log = true;
      Convert();
      return form->findChild<LogDialog*>();
    }
    // Opens the row of a folder list whose text is name, with a double-click.
    void DoubleClickRow(const char* list, const QString& name) {
      FolderList* dir = Get<FolderList>(list);
      const QList<QListWidgetItem*> found = dir->findItems(name, Qt::MatchExactly);
      QVERIFY2(found.size() == 1, qPrintable(name));
      const QRect rect = dir->visualItemRect(found[0]);
      // As a mouse does it: press, release, then the second press as a double-click.
      QTest::mouseClick(dir->viewport(), Qt::LeftButton, {}, rect.center());
      QTest::mouseDClick(dir->viewport(), Qt::LeftButton, {}, rect.center());
      QTest::mouseRelease(dir->viewport(), Qt::LeftButton, {}, rect.center());
    }
  };

 private slots:
  void initTestCase() { ApplyWindowLook(); }

  void LayoutAndCaptions() {
    Workspace w;
    QCOMPARE(w.form->windowTitle(), U(u8"旧Ｖｅｒ -> Ｖｅｒ４ （個別）変換プログラム"));
    QCOMPARE(w.form->size(), QSize(605, 433));  // 9075 x 6495 twips
    QCOMPARE(w.form->minimumSize(), w.form->maximumSize());

    struct Control {
      const char* name;
      const char* parent;
      const char8_t* caption;  // nullptr: no caption
      QRect twips;
    };
    const Control controls[] = {
        {"Picture1", "Form1", nullptr, {0, 0, 9075, 6495}},
        {"Label1", "Picture1", u8"変換元フォルダ名：", {300, 330, 2175, 255}},
        {"Text2", "Picture1", nullptr, {2490, 240, 6045, 405}},
        {"Label2", "Picture1", u8"変換先フォルダ名：", {300, 750, 2205, 315}},
        {"Text1", "Picture1", nullptr, {2490, 720, 6015, 405}},
        {"Frame2", "Picture1", u8"変換元フォルダ選択", {900, 1320, 3135, 3255}},
        {"Dir2", "Frame2", nullptr, {240, 330, 2655, 2130}},
        {"Drive2", "Frame2", nullptr, {240, 2580, 2655, 390}},
        {"Frame1", "Picture1", u8"変換先フォルダ選択", {4650, 1320, 3165, 3285}},
        {"Dir1", "Frame1", nullptr, {240, 360, 2625, 2130}},
        {"Drive1", "Frame1", nullptr, {240, 2610, 2655, 390}},
        {"Frame3", "Picture1", u8"メッセージ", {240, 4740, 8475, 675}},
        {"Label3", "Frame3", nullptr, {180, 240, 8175, 315}},
        {"Command1", "Picture1", u8"実  行", {2520, 5580, 1935, 555}},
        {"Command2", "Picture1", u8"終  了", {5160, 5580, 2055, 555}},
    };
    for (const Control& c : controls) {
      QWidget* widget = w.Get<QWidget>(c.name);
      QCOMPARE(widget->parentWidget()->objectName(), QString::fromLatin1(c.parent));
      const QRect px(c.twips.x() / 15, c.twips.y() / 15, c.twips.width() / 15,
                     c.twips.height() / 15);
      QVERIFY2(widget->geometry() == px, c.name);
      if (c.caption == nullptr) continue;
      QString caption;
      if (auto* label = qobject_cast<QLabel*>(widget)) caption = label->text();
      if (auto* frame = qobject_cast<QGroupBox*>(widget)) caption = frame->title();
      if (auto* button = qobject_cast<QPushButton*>(widget)) caption = button->text();
      QCOMPARE(caption, U(c.caption));
      // Shown whole, in a font that has every character (no tofu boxes).
      const QFontMetrics metrics(widget->font());
      QVERIFY2(metrics.horizontalAdvance(caption) <= px.width(), c.name);
      QVERIFY2(metrics.height() <= px.height(), c.name);
      for (const QChar ch : caption) QVERIFY2(metrics.inFont(ch), c.name);
    }
    QVERIFY(QFontInfo(w.form->font()).family().startsWith(QLatin1String("IPA")));

    // The grey background under the controls.
    const QImage image = w.form->grab().toImage();
    QCOMPARE(image.pixelColor(4, 4), QColor(192, 192, 192));
    QCOMPARE(image.pixelColor(20, 415), QColor(192, 192, 192));

    // Text2 shows the source but takes neither typing nor the focus.
    QVERIFY(w.Get<QLineEdit>("Text2")->isReadOnly());
    QCOMPARE(w.Get<QLineEdit>("Text2")->focusPolicy(), Qt::NoFocus);
    QVERIFY(!w.Get<QLineEdit>("Text1")->isReadOnly());
  }

  void BoxTextBreaksOnlyBetweenPhrases() {
    // In the window's font every full-width character is 16 pixels wide, every
    // other 8.
    const QFontMetrics metrics(WindowFont());
    QCOMPARE(metrics.horizontalAdvance(U(u8"ドライブ")), 64);
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("C:\\")), 24);
    const QString drive_name = ToDisplay(texts::kDriveName);
    struct Case {
      int width;
      QStringList lines;
    };
    const Case cases[] = {
        {1000, {drive_name}},
        // Sentences and clauses first.
        {600,
         {U(u8"規定値のドライブ名が正しくありません。ドライブ名は１文字のアルファベットと"),
          U(u8"\":\" でなければいけません。  例 \"C:\", \"D:\"...")}},
        {400,
         {U(u8"規定値のドライブ名が正しくありません。"),
          U(u8"ドライブ名は１文字のアルファベットと \":\""),
          U(u8"でなければいけません。  例 \"C:\", \"D:\"...")}},
        // A clause wider than a line: between phrases, after a particle.
        {200,
         {U(u8"規定値のドライブ名が"), U(u8"正しくありません。"), U(u8"ドライブ名は１文字の"),
          U(u8"アルファベットと \":\""), U(u8"でなければいけません。"),
          U(u8"例 \"C:\", \"D:\"...")}},
        // A phrase wider than a line: where its katakana meets its kanji, then
        // between characters, but never before a small kana or a full stop.
        {80,
         {U(u8"規定値の"), U(u8"ドライブ"), U(u8"名が"), U(u8"正しくあり"), U(u8"ません。"),
          U(u8"ドライブ"), U(u8"名は"), U(u8"１文字の"), U(u8"アルファ"), U(u8"ベットと"),
          U(u8"\":\""), U(u8"でなければ"), U(u8"いけませ"), U(u8"ん。  例"), U(u8"\"C:\","),
          U(u8"\"D:\"...")}},
    };
    for (const Case& c : cases) {
      const QString broken = BreakForBox(drive_name, metrics, c.width);
      QCOMPARE(broken.split(u'\n'), c.lines);
      for (const QString& line : c.lines) {
        QVERIFY2(metrics.horizontalAdvance(line) <= c.width, qPrintable(line));
      }
    }
    // Paths break after their separators; the text's own line ends stay.
    QCOMPARE(
        BreakForBox(U(u8"ファイルを書き込めません: D:\\NEW\\B-1\\X1.txt\n二行目"), metrics, 230),
        U(u8"ファイルを書き込めません:\nD:\\NEW\\B-1\\X1.txt\n二行目"));
    QCOMPARE(BreakForBox(QStringLiteral("D:\\folder\\another\\x.txt"), metrics, 100),
             QStringLiteral("D:\\folder\\\nanother\\\nx.txt"));
  }

  void CentresOnTheScreen() {
    QCOMPARE(CentredTopLeft(QRect(0, 0, 1280, 900), QSize(605, 433)), QPoint(337, 233));
    QCOMPARE(CentredTopLeft(QRect(0, 0, 800, 600), QSize(1000, 700)), QPoint(-100, -50));
    QCOMPARE(CentredTopLeft(QRect(1920, 0, 800, 600), QSize(600, 400)), QPoint(2020, 100));

    Workspace w;
    QVERIFY(w.form->Load());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(w.form->pos(), CentredTopLeft(screen, w.form->frameGeometry().size()));
    QVERIFY(w.boxes.empty());
  }

  void StartUpWithoutPatternFolderEnds() {
    Workspace w(/*with_settings=*/false);
    QVERIFY(!w.form->Load());
    QVERIFY(!w.form->isVisible());
    QCOMPARE(w.boxes.size(), 1u);
    // The old text, then a line naming the settings file and the setup command,
    // each broken where it must be to fit the box.
    if (!Scaled()) QCOMPARE(w.boxes[0].lines[0], U(u8" DOZOZI の設定がありません."));
    QCOMPARE(
        Unbroken(w.boxes[0].text),
        Unbroken(U(u8" DOZOZI の設定がありません.探した設定ファイル: ") +
                 QString::fromStdString(w.files.Path("sys")) +
                 U(u8"/Dozozi32.ini（ver4conv setup --pattern-folder フォルダ で設定できます）")));
    QVERIFY(!w.boxes[0].label_breaks_lines);
    QCOMPARE(w.boxes[0].title, U(u8"旧Ｖｅｒ -> Ｖｅｒ４ （個別）変換プログラム"));
    QCOMPARE(w.boxes[0].icon, QMessageBox::NoIcon);
    QCOMPARE(w.boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  }

  void PickersStartAtTheCurrentFolder() {
    Workspace w;
    FolderList* dir2 = w.Get<FolderList>("Dir2");
    QCOMPARE(dir2->Path(), std::string("C:\\OLD"));
    QCOMPARE(w.Get<FolderList>("Dir1")->Path(), std::string("C:\\OLD"));
    // Ancestors, then the sub-folders; the open folder is the current row.
    QStringList rows;
    for (int i = 0; i < dir2->count(); ++i) rows << dir2->item(i)->text();
    QCOMPARE(rows, (QStringList{"C:\\", "OLD", "B-1", "B-2"}));
    QCOMPARE(dir2->currentRow(), 1);
    // The drive lists offer every mapped drive with its host folder; they show C:.
    DriveList* drive2 = w.Get<DriveList>("Drive2");
    QCOMPARE(drive2->count(), 4);  // C: D: E: Z:
    QCOMPARE(drive2->Drive(), 'C');
    QVERIFY(drive2->currentText().startsWith("C:"));
    QVERIFY(drive2->currentText().contains(QString::fromStdString(w.c.string())));
    QCOMPARE(drive2->itemText(3), QStringLiteral("Z:  /"));
    // Both path boxes start empty.
    QVERIFY(w.Get<QLineEdit>("Text2")->text().isEmpty());
    QVERIFY(w.Get<QLineEdit>("Text1")->text().isEmpty());
  }

  void OpeningFoldersSetsThePathBoxes() {
    Workspace w;
    QVERIFY(w.ShowAndActivate());
    w.DoubleClickRow("Dir2", "B-1");
    QCOMPARE(w.Get<FolderList>("Dir2")->Path(), std::string("C:\\OLD\\B-1"));
    QCOMPARE(w.Get<QLineEdit>("Text2")->text(), QStringLiteral("C:\\OLD\\B-1"));
    QCOMPARE(w.form->SourcePath(), std::string("C:\\OLD\\B-1"));
    // A click into Text2 leaves the focus where it was.
    QLineEdit* text2 = w.Get<QLineEdit>("Text2");
    QWidget* before = w.form->focusWidget();
    QTest::mouseClick(text2, Qt::LeftButton);
    QCOMPARE(w.form->focusWidget(), before);
    QVERIFY(before != text2);

    // Text1 replaces whatever was typed; Enter opens the row that is chosen.
    QLineEdit* text1 = w.Get<QLineEdit>("Text1");
    QTest::keyClicks(text1, "typed");
    FolderList* dir1 = w.Get<FolderList>("Dir1");
    dir1->setFocus();
    dir1->setCurrentRow(0);
    QTest::keyClick(dir1, Qt::Key_Return);
    QCOMPARE(dir1->Path(), std::string("C:\\"));
    QCOMPARE(text1->text(), QStringLiteral("C:\\"));  // a root keeps its "\"
    // A single click only chooses a row.
    const QRect row = dir1->visualItemRect(dir1->findItems("PAT", Qt::MatchExactly)[0]);
    QTest::mouseClick(dir1->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(dir1->Path(), std::string("C:\\"));
    w.DoubleClickRow("Dir1", "PAT");
    QCOMPARE(text1->text(), QStringLiteral("C:\\PAT"));
  }

  void DriveChanges() {
    Workspace w;
    QLineEdit* text1 = w.Get<QLineEdit>("Text1");
    DriveList* drive1 = w.Get<DriveList>("Drive1");
    FolderList* dir1 = w.Get<FolderList>("Dir1");
    text1->setText("typed");

    // Not ready: passed over in silence, the drive list showing the new drive.
    drive1->setCurrentIndex(drive1->findText("D:", Qt::MatchStartsWith));
    QCOMPARE(drive1->Drive(), 'D');
    QCOMPARE(dir1->Path(), std::string("C:\\OLD"));
    QCOMPARE(text1->text(), QStringLiteral("typed"));
    QVERIFY(w.boxes.empty());

    // A ready drive moves the folder list to its current folder (the root).
    drive1->setCurrentIndex(drive1->findText("E:", Qt::MatchStartsWith));
    QCOMPARE(dir1->Path(), std::string("E:\\"));
    QCOMPARE(text1->text(), QStringLiteral("E:\\"));
    // Back on the drive of the start, the list returns to the start folder.
    drive1->setCurrentIndex(drive1->findText("C:", Qt::MatchStartsWith));
    QCOMPARE(dir1->Path(), std::string("C:\\OLD"));
    // The other picker is not moved.
    QCOMPARE(w.Get<FolderList>("Dir2")->Path(), std::string("C:\\OLD"));
    QVERIFY(w.Get<QLineEdit>("Text2")->text().isEmpty());
  }

  void DrivesNotReadyAreGreyAndCutEntriesShowWhole() {
    Workspace w;
    DriveList* drive1 = w.Get<DriveList>("Drive1");
    const int c = drive1->findText("C:", Qt::MatchStartsWith);
    const int d = drive1->findText("D:", Qt::MatchStartsWith);  // its folder is missing
    QVERIFY(drive1->IsReady(c));
    QVERIFY(!drive1->IsReady(d));
    QVERIFY(!drive1->itemData(c, Qt::ForegroundRole).isValid());
    QCOMPARE(drive1->itemData(d, Qt::ForegroundRole).value<QColor>(),
             drive1->palette().color(QPalette::Disabled, QPalette::Text));
    QVERIFY(drive1->itemData(d, Qt::ToolTipRole)
                .toString()
                .startsWith(U(u8"ドライブの準備ができていません: ")));
    // Chosen, it says why it is grey; once its folder is there it is ready.
    drive1->setCurrentIndex(d);
    QVERIFY(drive1->ShownToolTip().contains(U(u8"ドライブの準備ができていません")));
    w.files.MakeFolder("missing");
    drive1->RefreshReadiness();
    QVERIFY(drive1->IsReady(d));
    QVERIFY(!drive1->itemData(d, Qt::ForegroundRole).isValid());
    QVERIFY(!drive1->ShownToolTip().contains(U(u8"準備")));

    // A drive whose folder name the box cuts shows it whole as the tool tip.
    Context ctx;
    const fs::path long_folder = w.files.Path("a-folder-name-far-too-long-for-the-drive-list");
    fs::create_directories(long_folder);
    ctx.Process.Files.Drives.Set('L', long_folder.string());
    QWidget parent;
    DriveList list(ctx, &parent);
    list.setGeometry(0, 0, 177, 26);
    QVERIFY(list.SetDrive('L'));
    QCOMPARE(list.ShownToolTip(), QStringLiteral("L:  ") + QString::fromStdString(long_folder));
  }

  void FolderNameCutOffShowsWholeAsToolTip() {
    Workspace w;
    const QString long_name = QStringLiteral("B-3-a-folder-name-that-the-list-cuts-off");
    fs::create_directories(w.c / "OLD" / long_name.toStdString());
    QVERIFY(w.ShowAndActivate());
    FolderList* dir2 = w.Get<FolderList>("Dir2");
    dir2->Refresh();
    const int cut = dir2->row(dir2->findItems(long_name, Qt::MatchExactly).value(0));
    const int whole = dir2->row(dir2->findItems("B-1", Qt::MatchExactly).value(0));
    QVERIFY(cut >= 0 && whole >= 0);
    QCOMPARE(dir2->ToolTipOfRow(cut), long_name);
    QCOMPARE(dir2->ToolTipOfRow(whole), QString());
    // As the mouse rests on the row.
    const QPoint at = dir2->visualItemRect(dir2->item(cut)).center();
    QHelpEvent help(QEvent::ToolTip, at, dir2->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(dir2->viewport(), &help);
    QCOMPARE(QToolTip::text(), long_name);
    QToolTip::hideText();
  }

  // Folders unpacked from a Windows archive, with names in code page 932
  // bytes, are listed by their names and open like any other; a folder whose
  // name is no text, and both spellings of one name, are listed greyed with a
  // word why, never left out.
  void FoldersOfEverySpellingAreListed() {
    Workspace w;
    const std::string log = "\x92\x8C\x8F\xF3\x90\x7D";       // 柱状図 in code page 932
    const std::string geo_utf8 = "\xE5\x9C\xB0\xE8\xB3\xAA";  // 地質 in UTF-8
    const std::string geo = "\x92\x6E\x8E\xBF";               // 地質 in code page 932
    const std::string memo = "\x83\x81\x83\x82.txt";          // メモ.txt
    w.files.Put("c/OLD/" + log + "/N1A.TXT", "1,1.00,0,0,0,0,0,0\r\n");
    w.files.Put("c/OLD/" + log + "/" + memo, "memo\r\n");
    w.files.MakeFolder("c/OLD/" + geo_utf8);
    w.files.MakeFolder("c/OLD/" + geo);
    w.files.MakeFolder("c/OLD/x\x80\xFF");
    QVERIFY(w.ShowAndActivate());
    FolderList* dir2 = w.Get<FolderList>("Dir2");
    dir2->Refresh();
    QStringList rows;
    for (int i = 0; i < dir2->count(); ++i) rows << dir2->item(i)->text();
    const QString replacement(QChar(0xFFFD));
    QCOMPARE(rows, (QStringList{"C:\\", "OLD", "B-1", "B-2", U(u8"x") + replacement + replacement,
                                U(u8"地質（UTF-8）"), U(u8"地質（シフトJIS）"), U(u8"柱状図")}));
    for (const QString& greyed : {rows[4], rows[5], rows[6]}) {
      const QListWidgetItem* item = dir2->findItems(greyed, Qt::MatchExactly).value(0);
      QVERIFY(item != nullptr);
      QVERIFY(!(item->flags() & Qt::ItemIsEnabled));
      const QString tip = dir2->ToolTipOfRow(dir2->row(item));
      QVERIFY2(tip.startsWith(greyed + u'\n'), qPrintable(tip));
      QVERIFY(tip.endsWith(
          ToDisplay(greyed == rows[4] ? texts::kFolderWithoutName : texts::kFolderNameClash)));
      w.DoubleClickRow("Dir2", greyed);
      QCOMPARE(dir2->Path(), std::string("C:\\OLD"));
    }
    QVERIFY(w.boxes.empty());

    // The folder in code page 932 opens, and converts: its files keep the
    // bytes of their names, the folder the run makes is named in UTF-8.
    w.DoubleClickRow("Dir2", U(u8"柱状図"));
    QCOMPARE(dir2->Path(), "C:\\OLD\\" + log);
    QCOMPARE(w.Get<QLineEdit>("Text2")->text(), U(u8"C:\\OLD\\柱状図"));
    w.Get<QLineEdit>("Text1")->setText(U(u8"C:\\NEW\\柱状図"));
    w.answers = {QMessageBox::Yes};
    QTest::mouseClick(w.Get<QPushButton>("Command1"), Qt::LeftButton);
    QCOMPARE(w.Get<QLabel>("Label3")->text(), U(u8"変換が正常に終了しました。"));
    QCOMPARE(w.files.Get("c/NEW/\xE6\x9F\xB1\xE7\x8A\xB6\xE5\x9B\xB3/" + memo),
             std::string("memo\r\n"));
  }

  // A source folder holding both spellings of one name is refused, the box
  // naming both, each with its spelling, and breaking only between phrases.
  void BothSpellingsInTheSourceAreRefused() {
    Workspace w;
    w.files.Put("c/OLD/B-1/N1A.TXT", "1,1.00,0,0,0,0,0,0\r\n");
    w.files.Put("c/OLD/B-1/\x95\x5C.txt", "cp932");      // 表.txt in code page 932
    w.files.Put("c/OLD/B-1/\xE8\xA1\xA8.txt", "utf-8");  // 表.txt in UTF-8
    QVERIFY(w.ShowAndActivate());
    w.DoubleClickRow("Dir2", "B-1");
    w.Get<QLineEdit>("Text1")->setText("C:\\NEW");
    QTest::mouseClick(w.Get<QPushButton>("Command1"), Qt::LeftButton);
    QCOMPARE(w.boxes.size(), 1u);
    const QString utf8 = U(u8"表.txt") + ToDisplay(texts::kSpelledUtf8);
    const QString cp932 = U(u8"表.txt") + ToDisplay(texts::kSpelledCp932);
    const QString head = ToDisplay(texts::kCaseClash);
    const QString and_ = ToDisplay(texts::kNameClashAnd);
    const QString text = Unbroken(w.boxes[0].text);
    QVERIFY2(text == Unbroken(head + utf8 + and_ + cp932) ||
                 text == Unbroken(head + cp932 + and_ + utf8),
             qPrintable(text));
    QCOMPARE(w.boxes[0].title, QStringLiteral("C:\\OLD\\B-1\\"));
    QVERIFY(!w.boxes[0].label_breaks_lines);
    for (const QString& word : {U(u8"大文字"), U(u8"UTF-8"), U(u8"シフトJIS")}) {
      int in_lines = 0;
      for (const QString& line : w.boxes[0].lines) in_lines += line.count(word);
      QCOMPARE(in_lines, w.boxes[0].text.count(word));
    }
    QVERIFY(!w.files.Exists("c/NEW"));
  }

  void ReturnMovesToTheDestinationThenExecutes() {
    Workspace w;
    QVERIFY(w.ShowAndActivate());
    FolderList* dir2 = w.Get<FolderList>("Dir2");
    QLineEdit* text1 = w.Get<QLineEdit>("Text1");
    dir2->setFocus();
    // Return on another folder opens it; on the open folder it moves on.
    dir2->setCurrentRow(dir2->row(dir2->findItems("B-1", Qt::MatchExactly).value(0)));
    QTest::keyClick(dir2, Qt::Key_Return);
    QCOMPARE(dir2->Path(), std::string("C:\\OLD\\B-1"));
    QCOMPARE(w.form->focusWidget(), dir2);
    QTest::keyClick(dir2, Qt::Key_Return);
    QCOMPARE(dir2->Path(), std::string("C:\\OLD\\B-1"));
    QCOMPARE(w.form->focusWidget(), text1);
    QTest::keyClicks(text1, "C:\\OLD\\B-1");
    QVERIFY(w.boxes.empty());
    // Return in the destination box presses Execute: the run refuses the
    // destination that is the source itself.
    QTest::keyClick(text1, Qt::Key_Return);
    QCOMPARE(w.boxes.size(), 1u);
    QCOMPARE(Unbroken(w.boxes[0].text), Unbroken(ToDisplay(texts::kSameFolder)));
  }

  void ExecuteAtStartRefusesTheEmptySource() {
    Workspace w;
    QVERIFY(w.ShowAndActivate());
    QTest::mouseClick(w.Get<QPushButton>("Command1"), Qt::LeftButton);
    QCOMPARE(w.boxes.size(), 2u);
    if (!Scaled()) QCOMPARE(w.boxes[0].lines[0], U(u8"規定値のドライブ名が正しくありません。"));
    // Broken between phrases only, and no line broken again by the box.
    for (const ShownBox& box : w.boxes) {
      QVERIFY(!box.label_breaks_lines);
      for (const QString& word : {U(u8"ドライブ"), U(u8"１文字")}) {
        int in_lines = 0;
        for (const QString& line : box.lines) in_lines += line.count(word);
        QCOMPARE(in_lines, box.text.count(word));
      }
    }
    QCOMPARE(Unbroken(w.boxes[0].text), Unbroken(ToDisplay(texts::kDriveName)));
    QCOMPARE(w.boxes[0].icon, QMessageBox::Information);
    QCOMPARE(w.boxes[0].title, U(u8"旧Ｖｅｒ -> Ｖｅｒ４ （個別）変換プログラム"));
    QCOMPARE(Unbroken(w.boxes[1].text), U(u8"指定されたパスは正しくありません。"));
    QCOMPARE(w.boxes[1].icon, QMessageBox::Warning);
    QCOMPARE(w.boxes[1].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(w.boxes[1].title.trimmed().isEmpty());  // the empty source path
    QVERIFY(w.Get<QLabel>("Label3")->text().isEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
  }

  // The batch window is reached by Ctrl+B and by the grey background's menu,
  // with the window's controls, size and captions as they were; without an
  // opener there is neither.
  void CtrlBOpensTheBatchWindow() {
    Workspace w;
    QVERIFY(w.ShowAndActivate());
    const QStringList before = Snapshot(*w.form);
    int opened = 0;
    QTest::keyClick(w.form.get(), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(opened, 0);
    w.form->SetBatchOpener([&opened] { ++opened; });
    QTest::keyClick(w.form.get(), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(opened, 1);
    QCOMPARE(Snapshot(*w.form), before);
    QVERIFY(w.boxes.empty());
  }

  // A path on a drive that the drive map lacks, or whose folder is missing:
  // under the old box text, which stays, the way forward that the command
  // line gives (--drive and the drive-map file).
  void RefusedDriveNamesTheDriveMap() {
    const struct {
      const char* typed;
      std::u8string_view said;
    } cases[] = {{"Q:\\NEW", texts::kDriveUnmapped}, {"D:\\NEW", texts::kDriveFolderMissing}};
    for (const auto& c : cases) {
      Workspace w;
      QVERIFY(w.ShowAndActivate());
      w.DoubleClickRow("Dir2", "B-1");
      w.Get<QLineEdit>("Text1")->setText(QString::fromLatin1(c.typed));
      QTest::mouseClick(w.Get<QPushButton>("Command1"), Qt::LeftButton);
      QCOMPARE(w.boxes.size(), 1u);
      const QString text = Unbroken(w.boxes[0].text);
      QVERIFY2(text.startsWith(U(u8"指定されたパスは正しくありません。")), qPrintable(text));
      QVERIFY2(text.contains(Unbroken(ToDisplay(c.said))), qPrintable(text));
      QVERIFY2(text.contains(QStringLiteral("drives.ini")), qPrintable(text));
      QVERIFY(!w.boxes[0].label_breaks_lines);
    }
  }

  void RefusedDestinationSelectsText1() {
    Workspace w;
    QVERIFY(w.ShowAndActivate());
    w.DoubleClickRow("Dir2", "B-1");
    QLineEdit* text1 = w.Get<QLineEdit>("Text1");
    text1->setText("C:\\NEW*");
    QPushButton* execute = w.Get<QPushButton>("Command1");
    execute->setFocus();
    QTest::mouseClick(execute, Qt::LeftButton);
    QCOMPARE(w.boxes.size(), 1u);
    QCOMPARE(w.boxes[0].text, U(u8"指定されたパスは正しくありません。"));
    QCOMPARE(w.boxes[0].title, QStringLiteral("C:\\NEW*"));
    QCOMPARE(w.boxes[0].icon, QMessageBox::Warning);
    QCOMPARE(w.form->focusWidget(), text1);
    QCOMPARE(text1->selectedText(), QStringLiteral("C:\\NEW*"));

    // A character without a code page 932 form cannot pass as another folder.
    text1->setText(U(u8"C:\\NEW\U0001F600"));
    QCOMPARE(w.form->DestinationPath(), std::string("C:\\NEW?"));
    text1->setText(U(u8"C:\\表"));
    QCOMPARE(w.form->DestinationPath(), Sjis(u8"C:\\表"));
  }

  void FullRunThenTheMessageLine() {
    Workspace w;
    const std::string layers = "1,1.00,0,0,0,0,0,0\r\n";  // a layer with no soil named
    w.files.Put("c/OLD/B-1/N1A.TXT", layers);
    w.files.Put("c/OLD/B-1/MEMO.TXT", "memo\r\n");
    QVERIFY(w.ShowAndActivate());
    w.DoubleClickRow("Dir2", "B-1");
    w.Get<QLineEdit>("Text1")->setText("C:\\OLD\\CONV\\B-1");
    QLabel* label3 = w.Get<QLabel>("Label3");
    PaintWatch paints(label3);

    // What the window shows while the files are copied into the destination.
    std::vector<std::pair<bool, QString>> during;
    WatchingFs watching((w.c / "OLD" / "CONV").string(), [&](const std::string&) {
      const QCursor* cursor = QApplication::overrideCursor();
      during.emplace_back(cursor != nullptr && cursor->shape() == Qt::WaitCursor, label3->text());
    });
    w.ctx.Process.Files.Fs = &watching;
    w.answers = {QMessageBox::Yes};
    QTest::mouseClick(w.Get<QPushButton>("Command1"), Qt::LeftButton);
    w.ctx.Process.Files.Fs = &RealHostFs();

    QCOMPARE(w.boxes.size(), 2u);  // the question of the missing folders, the completion box
    QCOMPARE(Unbroken(w.boxes[0].text), U(u8"ディレクトリがありません。新規作成しますか？"));
    QCOMPARE(w.boxes[0].icon, QMessageBox::Question);
    QCOMPARE(w.boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(w.boxes[0].button_texts.size(), 2);
    QVERIFY(w.boxes[0].button_texts.contains(U(u8"はい(&Y)")));
    QVERIFY(w.boxes[0].button_texts.contains(U(u8"いいえ(&N)")));
    QVERIFY(!during.empty());
    for (const auto& [busy, line] : during) {
      QVERIFY(busy);
      QCOMPARE(line, U(u8"只今変換中！　しばらくお待ちください。"));
    }
    QVERIFY(paints.painted.contains(U(u8"只今変換中！　しばらくお待ちください。")));
    QCOMPARE(label3->text(), U(u8"変換が正常に終了しました。"));
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(w.ctx.Run.MessageShown, int16_t{1});
    QCOMPARE(w.files.Get("c/OLD/CONV/B-1/MEMO.TXT"), std::string("memo\r\n"));
    // The folder list shows the folder that the run made.
    QCOMPARE(w.Get<FolderList>("Dir1")->findItems("CONV", Qt::MatchExactly).size(), 1);
    QCOMPARE(w.files.Get("c/OLD/B-1/N1A.TXT"), layers);

    // Over a button, over a label, over a frame: the message stays.
    QTest::mouseMove(w.Get<QPushButton>("Command1"), QPoint(10, 10));
    QTest::mouseMove(w.Get<QLabel>("Label1"), QPoint(5, 5));
    QTest::mouseMove(w.Get<QGroupBox>("Frame3"), QPoint(300, 30));
    QCOMPARE(label3->text(), U(u8"変換が正常に終了しました。"));
    QCOMPARE(w.ctx.Run.MessageShown, int16_t{1});
    // The first move over the grey background clears it.
    QWidget* picture1 = w.Get<QWidget>("Picture1");
    QTest::mouseMove(picture1, QPoint(5, 400));
    QVERIFY(label3->text().isEmpty());
    QCOMPARE(w.ctx.Run.MessageShown, int16_t{0});
    // A second one changes nothing, even when the line holds a text again.
    w.form->Ui().SetMessageLine(Sjis(u8"別の表示"));
    QTest::mouseMove(picture1, QPoint(8, 410));
    QCOMPARE(label3->text(), U(u8"別の表示"));
  }

  void FailureDuringTheRunRestoresTheWindow() {
    Workspace w;
    w.files.Put("c/OLD/B-1/N1A.TXT", "1,1.00,0,0,0,0,0,0\r\n");
    w.files.Put("c/OLD/B-1/MEMO.TXT", "memo\r\n");
    w.files.MakeFolder("c/NEW");
    QVERIFY(w.ShowAndActivate());
    w.DoubleClickRow("Dir2", "B-1");
    w.Get<QLineEdit>("Text1")->setText("C:\\NEW");
    ver4::testing::ScriptedFaultFs faulty;
    faulty.FailWritesTo("/MEMO.TXT");  // the copy of one file fails: disk full
    w.ctx.Process.Files.Fs = &faulty;
    QTest::mouseClick(w.Get<QPushButton>("Command1"), Qt::LeftButton);
    w.ctx.Process.Files.Fs = &RealHostFs();

    QCOMPARE(w.boxes.size(), 1u);
    QVERIFY(w.boxes[0].text.contains("MEMO.TXT"));
    QCOMPARE(w.boxes[0].icon, QMessageBox::Warning);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(w.Get<QLabel>("Label3")->text().isEmpty());
    // The window takes input again: a second Execute runs (and fails the same way).
    w.ctx.Process.Files.Fs = &faulty;
    QTest::mouseClick(w.Get<QPushButton>("Command1"), Qt::LeftButton);
    w.ctx.Process.Files.Fs = &RealHostFs();
    QCOMPARE(w.boxes.size(), 2u);
  }

  // What the user does while the hourglass shows is not handled, neither during
  // the run nor once it has ended: a move over the background does not clear the
  // completion message, a click on Execute starts no second run, typing does
  // not reach Text1. The events are posted while the files are copied, so that
  // they wait in the queue as the window system's would.
  void InputDuringTheRunIsDropped() {
    Workspace w;
    w.files.Put("c/OLD/B-1/N1A.TXT", "1,1.00,0,0,0,0,0,0\r\n");
    w.files.Put("c/OLD/B-1/MEMO.TXT", "memo\r\n");
    w.files.MakeFolder("c/NEW");
    QVERIFY(w.ShowAndActivate());
    w.DoubleClickRow("Dir2", "B-1");
    QLineEdit* text1 = w.Get<QLineEdit>("Text1");
    text1->setText("C:\\NEW");
    text1->setFocus();
    QLabel* label3 = w.Get<QLabel>("Label3");
    QWidget* picture1 = w.Get<QWidget>("Picture1");
    QPushButton* execute = w.Get<QPushButton>("Command1");

    int runs = 0;
    std::function<void()> during_the_run;
    WatchingFs watching(w.c.string(), [&](const std::string& host) {
      if (!host.ends_with("/MEMO.TXT")) return;
      ++runs;
      if (during_the_run) std::exchange(during_the_run, nullptr)();
    });
    auto post_mouse = [](QWidget* to, QEvent::Type type, QPoint at) {
      const Qt::MouseButtons held =
          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
      const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
      QCoreApplication::postEvent(
          to, new QMouseEvent(type, QPointF(at), QPointF(to->mapToGlobal(at)), button, held, {}));
    };
    w.ctx.Process.Files.Fs = &watching;

    during_the_run = [&] {
      post_mouse(picture1, QEvent::MouseMove, QPoint(5, 400));
      QCoreApplication::postEvent(text1, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, {}, "x"));
    };
    QTest::mouseClick(execute, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(runs, 1);
    QCOMPARE(label3->text(), U(u8"変換が正常に終了しました。"));
    QCOMPARE(w.ctx.Run.MessageShown, int16_t{1});
    QCOMPARE(text1->text(), QStringLiteral("C:\\NEW"));

    during_the_run = [&] {
      const QPoint centre = execute->rect().center();
      post_mouse(execute, QEvent::MouseButtonPress, centre);
      post_mouse(execute, QEvent::MouseButtonRelease, centre);
    };
    QTest::mouseClick(execute, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(runs, 2);
    w.ctx.Process.Files.Fs = &RealHostFs();

    // Input after the run is handled again.
    QTest::mouseMove(picture1, QPoint(5, 400));
    QVERIFY(label3->text().isEmpty());
  }

  // The completion box: the completion message under the program's title, OK
  // its default and escape button where it stands in a box of OK alone, and
  // beside it the offer of the log. OK leaves the window as it was.
  void CompletionBoxKeepsOkAndOffersTheLog() {
    Workspace w;
    QVERIFY(w.ShowAndActivate());
    w.form->Ui().ShowMessageBox(Cp932Text(texts::kCompleted), std::nullopt, Buttons::kOk,
                                Icon::kInformation);
    QCOMPARE(w.boxes.size(), 1u);
    const ShownBox alone = w.boxes[0];
    QCOMPARE(alone.button_texts.size(), 1);
    w.boxes.clear();

    w.PickB1AndNew();
    const QStringList before = Snapshot(*w.form);
    w.Convert();
    QCOMPARE(w.boxes.size(), 2u);  // the question of the missing folder, the completion
    const ShownBox& done = w.boxes[1];
    // The folder's two values that the new columns cannot hold are counted,
    // and listed under the text.
    QCOMPARE(Unbroken(done.text),
             Unbroken(ToDisplay(texts::kCompleted) + "\n" + ToDisplay(texts::kAlteredInWindow) +
                      "2" + ToDisplay(texts::kAlteredInWindowEnd)));
    QCOMPARE(done.title, ToDisplay(texts::kAppTitle));
    QCOMPARE(done.icon, QMessageBox::Information);
    QCOMPARE(done.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(done.button_texts.size(), 2);
    QVERIFY(done.button_texts.contains(alone.button_texts[0]));
    QVERIFY(done.button_texts.contains(U(u8"柱状図を表示(&L)")));
    QCOMPARE(done.default_button, alone.button_texts[0]);
    QCOMPARE(done.escape_button, alone.button_texts[0]);
    QVERIFY(!done.ok_size.isEmpty());
    // OK at the centre, as in a box of its own (a box of another width may
    // round its centre the other way by one pixel).
    QVERIFY2(std::abs(done.ok_place.x() - alone.ok_place.x()) <= 1,
             qPrintable(QString::number(done.ok_place.x())));
    QCOMPARE(done.ok_place.y(), alone.ok_place.y());
    QCOMPARE(done.ok_size, alone.ok_size);

    QVERIFY(w.form->findChild<LogDialog*>() == nullptr);
    QCOMPARE(w.Get<QLabel>("Label3")->text(), U(u8"変換が正常に終了しました。"));
    QCOMPARE(w.ctx.Run.MessageShown, int16_t{1});
    QCOMPARE(Snapshot(*w.form), before);
  }

  // The log button opens the log of the converted folder, as ver4render draws
  // it, with what the folder lacks said above it; closing it leaves the
  // window as it was.
  void LogButtonShowsTheConvertedFolder() {
    Workspace w;
    QVERIFY(w.ShowAndActivate());
    const QStringList before = Snapshot(*w.form);
    LogDialog* dialog = w.ConvertAndShowLog();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    QCOMPARE(dialog->windowTitle(), U(u8"ボーリング柱状図 - C:\\NEW"));

    auto log = std::make_shared<const BoreholeLog>(
        ReadBoreholeLog(w.ctx.Process.Files, "C:\\NEW", "C:\\PAT\\"));
    QCOMPARE(log->layers.size(), 2u);
    std::string png;
    QVERIFY(RenderPicture(LayOutBoreholeLog(log, PageMode{}).picture, PictureFormat::kPng, png));
    QImage expected;
    QVERIFY(expected.loadFromData(QByteArray::fromStdString(png), "PNG"));
    QCOMPARE(dialog->Image().convertToFormat(QImage::Format_ARGB32),
             expected.convertToFormat(QImage::Format_ARGB32));
    int drawn = 0;
    const QImage argb = expected.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < argb.height(); y += 2) {
      for (int x = 0; x < argb.width(); x += 2) drawn += argb.pixel(x, y) != qRgb(255, 255, 255);
    }
    QVERIFY(drawn > 100);
    const QLabel* picture = dialog->findChild<QLabel*>(QStringLiteral("LogPicture"));
    QVERIFY(picture != nullptr);
    // Shown fitted to the window's width: the picture at the fitted scale.
    QVERIFY(dialog->Fitted());
    QCOMPARE(picture->size(), QSize(qRound(expected.width() * dialog->Zoom()),
                                    qRound(expected.height() * dialog->Zoom())));
    QCOMPARE(picture->width(), dialog->Scroll()->viewport()->width());
    QVERIFY(picture->parentWidget() != nullptr &&
            qobject_cast<QScrollArea*>(picture->parentWidget()->parentWidget()) != nullptr);

    // The converted folder has no X3.txt, X4.txt or X5.txt, and the pattern
    // folder no tables: each is said.
    QVERIFY(log->notes.size() >= 3);
    QVERIFY(dialog->Notes()->isVisible());
    for (const std::string& note : log->notes) {
      QVERIFY2(dialog->Notes()->text().contains(ToDisplay(note)), qPrintable(ToDisplay(note)));
    }

    const QPointer<LogDialog> open(dialog);
    QTest::mouseClick(dialog->CloseButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(open.isNull());
    QCOMPARE(w.boxes.size(), 2u);
    QCOMPARE(Snapshot(*w.form), before);
  }

  // Save writes where the save dialog points: the format by the extension of
  // the name, or by the chosen filter when the name has neither .png nor
  // .pdf. A name that no drive path can spell, or a missing folder, is a box.
  void SaveWritesPngOrPdf() {
    Workspace w;
    QVERIFY(w.ShowAndActivate());
    LogDialog* dialog = w.ConvertAndShowLog();
    QVERIFY(dialog != nullptr);
    w.files.MakeFolder("c/out");
    const std::string_view png = "\x89PNG\r\n\x1a\n";
    const std::string_view pdf = "%PDF-";
    struct Case {
      const char* chosen;   // in the workspace
      int filter;           // 0: PNG, 1: PDF
      const char* written;  // nullptr: a box, no file
      std::string_view magic;
    };
    const Case cases[] = {
        {"c/out/log.png", 0, "c/out/log.png", png},
        {"c/out/upper.PDF", 0, "c/out/upper.PDF", pdf},
        {"c/out/log", 1, "c/out/log.pdf", pdf},
        {"c/out/log.txt", 0, "c/out/log.txt.png", png},
        {"c/out/plain", 0, "c/out/plain.png", png},
        {"c/out/\xF0\x9F\x98\x80.png", 0, nullptr, {}},  // no code page 932 form of its name
        {"c/missing/log.pdf", 1, nullptr, {}},
    };
    for (const Case& c : cases) {
      QString started;
      QStringList filters;
      dialog->SetSaveDialogHook([&](QFileDialog& chooser) {
        started = chooser.selectedFiles().value(0);
        filters = chooser.nameFilters();
        chooser.selectNameFilter(filters.value(c.filter));
        return QString::fromStdString(w.files.Path(c.chosen));
      });
      const std::size_t boxes = w.boxes.size();
      QTest::mouseClick(dialog->SaveButton(), Qt::LeftButton);
      QCOMPARE(filters,
               (QStringList{ToDisplay(texts::kLogPngFilter), ToDisplay(texts::kLogPdfFilter)}));
      QCOMPARE(QFileInfo(started).absoluteFilePath(),
               QFileInfo(QString::fromStdString(w.files.Path("c/NEW.png"))).absoluteFilePath());
      if (c.written == nullptr) {
        QCOMPARE(w.boxes.size(), boxes + 1);
        QCOMPARE(w.boxes.back().icon, QMessageBox::Warning);
        QVERIFY(!w.files.Exists(c.chosen));
        continue;
      }
      QCOMPARE(w.boxes.size(), boxes);
      QVERIFY2(StartsWith(w.files.Get(c.written), c.magic), c.chosen);
    }
    // The PNG is the picture shown.
    QImage saved;
    QVERIFY(saved.loadFromData(QByteArray::fromStdString(w.files.Get("c/out/log.png")), "PNG"));
    QCOMPARE(saved.convertToFormat(QImage::Format_ARGB32),
             dialog->Image().convertToFormat(QImage::Format_ARGB32));
    // A cancelled save dialog writes nothing.
    dialog->SetSaveDialogHook([](QFileDialog&) { return QString(); });
    const testing::Tree out = testing::TreeBelow(w.files.Path("c/out"));
    QTest::mouseClick(dialog->SaveButton(), Qt::LeftButton);
    QCOMPARE(testing::TreeBelow(w.files.Path("c/out")).size(), out.size());
  }

  // A folder without any file of the log (a drive's root here) still opens:
  // the frame of the log is drawn and every missing file is said; the save
  // dialog opens in the root, which has nothing beside it on its drive.
  void EmptyFolderShowsWhatIsMissing() {
    Workspace w;
    QVERIFY(w.ShowAndActivate());
    LogDialog* dialog =
        OpenBoreholeLog(w.ctx.Process.Files, w.form->Ui(), "E:", "C:\\PAT\\", w.form.get());
    QVERIFY(dialog != nullptr);
    QVERIFY(w.boxes.empty());
    QVERIFY(!dialog->Image().isNull());
    const QString notes = dialog->Notes()->text();
    for (const char* file : {"X1.txt", "X3.txt", "X4.txt", "X5.txt", "titl01.txt"}) {
      QVERIFY2(notes.contains(QLatin1String(file)), file);
    }
    QString started;
    dialog->SetSaveDialogHook([&](QFileDialog& chooser) {
      started = chooser.selectedFiles().value(0);
      return QString();
    });
    QTest::mouseClick(dialog->SaveButton(), Qt::LeftButton);
    QCOMPARE(QFileInfo(started).absoluteFilePath(),
             QFileInfo(QString::fromStdString(w.files.Path("e/log.png"))).absoluteFilePath());
    dialog->close();
  }

  // A log deeper than any borehole is not laid out: a box over the window
  // says how deep it is and names the folder, and no dialog opens.
  void TooDeepALogIsABox() {
    Workspace w;
    QVERIFY(w.ShowAndActivate());
    w.files.Put("c/DEEP/X1.txt", "1,1000000000,1001,A\r\n");
    QVERIFY(OpenBoreholeLog(w.ctx.Process.Files, w.form->Ui(), "C:\\DEEP", "C:\\PAT\\",
                            w.form.get()) == nullptr);
    QCOMPARE(w.boxes.size(), 1u);
    const QString text = Unbroken(w.boxes[0].text);
    QVERIFY(text.startsWith(Unbroken(ToDisplay(texts::kLogTooLong))));
    QVERIFY(text.contains(QStringLiteral("1000000000")));
    QVERIFY(text.endsWith(QStringLiteral("C:\\DEEP")));
    QVERIFY(w.form->findChild<LogDialog*>() == nullptr);
  }

  // A picture that cannot be drawn is a box over the window, and no dialog.
  void DrawingFailureIsABox() {
    Workspace w;
    QVERIFY(w.ShowAndActivate());
    const QStringList before = Snapshot(*w.form);
    auto log = std::make_shared<const BoreholeLog>();
    QVERIFY(OpenLaidOutLog(w.ctx.Process.Files, w.form->Ui(), log, LogPicture{}, w.form.get()) ==
            nullptr);
    QCOMPARE(w.boxes.size(), 1u);
    QVERIFY(Unbroken(w.boxes[0].text).startsWith(Unbroken(ToDisplay(texts::kLogCannotDraw))));
    QVERIFY(Unbroken(w.boxes[0].text).size() > Unbroken(ToDisplay(texts::kLogCannotDraw)).size());
    QCOMPARE(w.boxes[0].icon, QMessageBox::Warning);
    QVERIFY(w.form->findChild<LogDialog*>() == nullptr);
    QCOMPARE(Snapshot(*w.form), before);
  }

  void QuitClosesTheWindow() {
    Workspace w;
    QVERIFY(w.ShowAndActivate());
    QTest::mouseClick(w.Get<QPushButton>("Command2"), Qt::LeftButton);
    QVERIFY(!w.form->isVisible());
  }
};

QTEST_MAIN(Form1Test)
#include "form1_test.moc"
