/*
 * Shows a borehole log as a picture that can be zoomed, and saves it as PNG or PDF.
 * OpenBoreholeLog reads the folder, checks the size and lays the log out; OpenLaidOutLog renders
 * that layout to PNG bytes in memory, decodes them into an image and opens the dialog on it. Each
 * zoom scales this one image afresh, while saving goes back to the layout for PNG and lays the log
 * out again for PDF. While fitted_ is set, showing or resizing the dialog fits the picture's width
 * again. Failures to read, draw or write end in a message box.
 */
#include "app/window/log_dialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/options.h"
#include "app/window/qt_user_interface.h"
#include "app/window/window_text.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/texts.h"
#include "render/canvas.h"

namespace ver4 {

namespace {

// The zoom's steps and bounds.
constexpr double kZoomStep = 1.25;
// ShowAt clamps to these bounds: from 1.0, six steps in give about 3.81, and the seventh, 4.77, is
// cut to 4.0.
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 4.0;

QFileDialog::Options SaveDialogOptions() {
  // Qt's own dialog: the same on every desktop, and in the window's font.
  return QFileDialog::DontUseNativeDialog;
}

// The hook that Save calls until SetSaveDialogHook replaces it. An empty result means that the
// user cancelled, and Save then writes nothing.
QString RunSaveDialog(QFileDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front();
}

// Where the save dialog opens: beside the log's folder, named after it, so
// that the picture does not land among the borehole's data files; in it when
// the folder is a drive's root, which has nothing beside it on the drive.
QString DefaultSavePath(FileServices& files, const std::string& folder) {
  // A folder that does not resolve gives an empty path, and Save then leaves the dialog without a
  // suggested name.
  const ResolvedPath resolved = ResolvePath(files, folder);
  if (resolved.problem != PathProblem::kNone || resolved.host.empty()) return {};
  // Final slashes go first, so that the extension joins the folder's name: "/data/B1/" becomes
  // "/data/B1.png". The size test keeps a lone "/" whole.
  std::string host = resolved.host;
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  const bool drive_root = folder.size() == 2 && folder[1] == ':';
  // A drive root on "/mnt/c" gives "/mnt/c/log.png"; one on "/" already ends in the slash, so only
  // "log.png" is added.
  host += drive_root ? (host == "/" ? "log.png" : "/log.png") : ".png";
  return QFile::decodeName(QByteArray::fromStdString(host));
}

// Everything that could not be drawn, in code page 932: the log's own notes,
// the labels the layout left out, a stand-in for the Japanese font.
std::vector<std::string> NotesOf(const BoreholeLog& log, const LogPicture& shown) {
  std::vector<std::string> notes = log.notes;
  if (std::string note = LabelsLeftOutNote(shown); !note.empty()) notes.push_back(note);
  // The family's name is UTF-8: in the window's own text form for the note.
  if (const std::optional<std::string> stand_in = FontStandIn()) {
    notes.push_back(Cp932Text(texts::kFontMissing) + Utf8ToCp932ForDisplay(*stand_in));
  }
  return notes;
}

// The failure of a drawing as the box says it.
std::string DrawingFailure(const std::string& reason) {
  std::string text = Cp932Text(texts::kLogCannotDraw);
  if (!reason.empty()) text += "\n" + reason;
  return text;
}

}  // namespace

// The dialog shares ownership of the log, because saving as PDF needs it again long after the
// opener has returned. The image must not be null: OpenLaidOutLog checks that first.
LogDialog::LogDialog(FileServices& files, QtUserInterface& ui,
                     std::shared_ptr<const BoreholeLog> log, LogPicture shown, const QImage& image,
                     QWidget* parent)
    : QDialog(parent),
      files_(files),
      ui_(ui),
      log_(std::move(log)),
      shown_(std::move(shown)),
      image_(image),
      save_hook_(RunSaveDialog) {
  setObjectName(QStringLiteral("LogDialog"));
  setWindowTitle(ToDisplay(texts::kLogWindowTitle) + ToDisplay(log_->folder));
  setFont(WindowFont());
  setSizeGripEnabled(true);

  notes_ = new QLabel(this);
  notes_->setObjectName(QStringLiteral("LogNotes"));
  notes_->setWordWrap(true);
  // Notes may hold names from the data, so they are shown literally and never read as rich text.
  notes_->setTextFormat(Qt::PlainText);
  notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QStringList lines;
  for (const std::string& note : NotesOf(*log_, shown_)) lines << ToDisplay(note);
  notes_->setText(lines.join(u'\n'));
  // A folder that lacks much gives many notes: past a few lines they scroll.
  auto* notes_area = new QScrollArea(this);
  notes_area->setWidgetResizable(true);
  notes_area->setFrameShape(QFrame::NoFrame);
  notes_area->setWidget(notes_);
  constexpr int kNoteLines = 5;
  // The area is as high as its notes up to five: three notes give three lines, eight give five
  // lines and a scroll bar. Without notes it is hidden and takes no room in the layout.
  const int shown_lines = std::min<int>(static_cast<int>(lines.size()), kNoteLines);
  notes_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  notes_area->setVerticalScrollBarPolicy(lines.size() > kNoteLines ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAlwaysOff);
  notes_area->setFixedHeight(notes_->fontMetrics().lineSpacing() * shown_lines +
                             notes_->contentsMargins().top() + notes_->contentsMargins().bottom());
  notes_area->setVisible(!lines.isEmpty());

  // Made without a parent, since setWidget below hands the label over to the scroll area.
  picture_ = new QLabel;
  picture_->setObjectName(QStringLiteral("LogPicture"));
  picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  picture_->setToolTip(ToDisplay(texts::kLogZoomHint));
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("LogScroll"));
  scroll_->setBackgroundRole(QPalette::Dark);
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // The bar is always there, so that fitting the width never makes it come
  // and take the width it was fitted to.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll_->setWidget(picture_);
  // Wheel events reach the viewport before the area scrolls, so eventFilter can take those with
  // Ctrl for zooming.
  scroll_->viewport()->installEventFilter(this);
  ShowAt(1.0);

  saved_ = new QLabel(this);
  saved_->setObjectName(QStringLiteral("LogSaved"));
  saved_->setTextFormat(Qt::PlainText);
  saved_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* buttons = new QDialogButtonBox(this);
  // The action role leaves the dialog open after a save; the reject role of the other button
  // closes it through rejected.
  save_ = buttons->addButton(ToDisplay(texts::kLogSaveButton), QDialogButtonBox::ActionRole);
  save_->setObjectName(QStringLiteral("LogSave"));
  close_ = buttons->addButton(ToDisplay(texts::kLogCloseButton), QDialogButtonBox::RejectRole);
  close_->setObjectName(QStringLiteral("LogClose"));
  close_->setDefault(true);
  connect(save_, &QPushButton::clicked, this, &LogDialog::Save);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(notes_area);
  layout->addWidget(scroll_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(saved_, 1);
  bottom->addWidget(buttons);
  layout->addLayout(bottom);

  for (const auto& [keys, factor] : {std::pair{QKeySequence::ZoomIn, kZoomStep},
                                     std::pair{QKeySequence::ZoomOut, 1 / kZoomStep}}) {
    auto* shortcut = new QShortcut(QKeySequence(keys), this);
    // The factor is copied into the lambda, because the loop's variable is gone by the time the
    // shortcut fires.
    connect(shortcut, &QShortcut::activated, this, [this, f = factor] { ZoomBy(f); });
  }
  // Ctrl+= as well: on most keyboards "+" is Shift+"=".
  auto* zoom_in = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), this);
  connect(zoom_in, &QShortcut::activated, this, [this] { ZoomBy(kZoomStep); });
  auto* fit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), this);
  connect(fit, &QShortcut::activated, this, &LogDialog::FitToWindow);

  // As large as the picture, within most of the screen.
  const QScreen* on = parent != nullptr && parent->screen() != nullptr
                          ? parent->screen()
                          : QGuiApplication::primaryScreen();
  const QRect room = on != nullptr ? on->availableGeometry() : QRect(0, 0, 1024, 768);
  const int frame = 2 * scroll_->frameWidth() + scroll_->verticalScrollBar()->sizeHint().width();
  const QMargins margins = layout->contentsMargins();
  // The scroll bar, frame and margins are added so that at zoom 1.0 the whole width shows without
  // scrolling sideways, unless the screen is too narrow.
  const int width = image_.width() + frame + margins.left() + margins.right();
  // At most nine tenths of the width, and always 17/20 of the height: the 1024 x 768 fallback
  // allows 921 x 652.
  resize(std::min(width, room.width() * 9 / 10), room.height() * 17 / 20);
}

void LogDialog::ShowAt(double zoom) {
  zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
  // Drawn for the screen's pixels, so that a scaled screen (1.5 times) shows
  // the picture as sharp as it can.
  const qreal ratio = devicePixelRatioF();
  // At least one pixel each way, so that a narrow picture at a small zoom does not become an empty
  // pixmap.
  const QSize logical(std::max(1, qRound(image_.width() * zoom_)),
                      std::max(1, qRound(image_.height() * zoom_)));
  // Scaling starts from image_, not from the pixmap shown, so repeated zooming does not add up
  // blur. An 800-pixel width at zoom 0.5 is 400 logical pixels, and 600 real ones on a screen
  // scaled 1.5 times.
  QPixmap pixmap = QPixmap::fromImage(
      image_.scaled(logical * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  pixmap.setDevicePixelRatio(ratio);
  picture_->setPixmap(pixmap);
  // The scroll area does not resize its widget here, so the label must take the new size itself
  // for the scroll range to follow.
  picture_->resize(logical);
}

void LogDialog::FitToWindow() {
  // Set before the early return, so that a fit asked for while the viewport has no width is made
  // at the next show or resize.
  fitted_ = true;
  const int room = scroll_->viewport()->width();
  if (room <= 0 || image_.width() <= 0) return;
  ShowAt(static_cast<double>(room) / image_.width());
}

void LogDialog::ZoomBy(double factor) {
  // Without this, the next resize would undo the zoom the user chose.
  fitted_ = false;
  ShowAt(zoom_ * factor);
}

bool LogDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    if (wheel->modifiers() & Qt::ControlModifier) {
      // One notch of a usual wheel is 120 units: 240 makes two steps and a factor of 1.5625, -120
      // one step and 0.8.
      const int steps = wheel->angleDelta().y() / 120;
      if (steps != 0) ZoomBy(std::pow(kZoomStep, steps));
      // The event ends here, so that the area does not scroll while the picture zooms.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void LogDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Fitted again here because the layout settles the viewport's width only as the dialog is shown.
  if (fitted_) FitToWindow();
}

void LogDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (fitted_) FitToWindow();
}

void LogDialog::SetSaveDialogHook(SaveDialogHook hook) {
  save_hook_ = std::move(hook);
}

void LogDialog::Save() {
  QFileDialog dialog(this, ToDisplay(texts::kLogSaveTitle));
  dialog.setOptions(SaveDialogOptions());
  dialog.setFont(WindowFont());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QString png = ToDisplay(texts::kLogPngFilter);
  const QString pdf = ToDisplay(texts::kLogPdfFilter);
  dialog.setNameFilters({png, pdf});
  dialog.setDefaultSuffix(QStringLiteral("png"));
  // The default suffix follows the filter, so a name typed without an extension gets the one of
  // the format picked. The dialog is also the connection's context, which ends the link before the
  // captured reference dangles.
  connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, pdf](const QString& filter) {
    dialog.setDefaultSuffix(filter == pdf ? QStringLiteral("pdf") : QStringLiteral("png"));
  });
  if (const QString start = DefaultSavePath(files_, log_->folder); !start.isEmpty()) {
    dialog.selectFile(start);
  }
  QString chosen = save_hook_(dialog);
  if (chosen.isEmpty()) return;
  // The format is the file's extension; a name with neither takes the
  // extension of the chosen filter.
  const std::optional<PictureFormat> format =
      PictureFormatOf(QFile::encodeName(chosen).toStdString());
  // An empty format also differs from both values, so "log" under the PDF filter becomes
  // "log.pdf".
  if (format != PictureFormat::kPng && format != PictureFormat::kPdf) {
    chosen += dialog.selectedNameFilter() == pdf ? QStringLiteral(".pdf") : QStringLiteral(".png");
  }
  // The line naming the saved file changes only on success; after a failure WriteTo has already
  // shown why.
  if (WriteTo(chosen)) {
    saved_->setText(ToDisplay(texts::kLogSaved) + QFileInfo(chosen).absoluteFilePath());
  }
}

bool LogDialog::WriteTo(const QString& host_path) {
  const std::string host = QFile::encodeName(QFileInfo(host_path).absoluteFilePath()).toStdString();
  std::string path;
  // The host path is turned into the form that WritePictureFile takes; when that fails, nothing is
  // drawn and its text goes to the message box.
  Status written = PathBoxText(files_, host, path);
  if (written) {
    try {
      if (PictureFormatOf(host) == PictureFormat::kPdf) {
        // A PDF is laid out for A4 pages, unlike the picture on screen, so its size is checked
        // anew before the layout is made. PNG reuses the layout already shown.
        const PageMode mode = PageModeFor(PictureFormat::kPdf, Paper::kA4);
        written = CheckLogSize(*log_, mode);
        if (written)
          written = WritePictureFile(files_, path, LayOutBoreholeLog(log_, mode).picture);
      } else {
        written = WritePictureFile(files_, path, shown_.picture);
      }
    } catch (const std::exception&) {
      // An exception becomes a failed status, so that both kinds of failure share the message box
      // below and none escapes into Qt's event loop.
      written = Status::Fail(DrawingFailure({}));
    }
  }
  if (!written) {
    ui_.ShowMessageBoxOver(this, written.text, std::nullopt, Buttons::kOk, Icon::kExclamation);
  }
  return written.ok;
}

// Returns null after showing a message when the picture cannot be drawn. Otherwise the dialog
// deletes itself on closing, so the caller must not delete it or keep the pointer beyond that.
LogDialog* OpenLaidOutLog(FileServices& files, QtUserInterface& ui,
                          std::shared_ptr<const BoreholeLog> log, LogPicture laid_out,
                          QWidget* parent) {
  // The reason cairo gave (code page 932), when it gave one.
  std::string reason;
  QImage image;
  try {
    std::string bytes;
    Status rendered = RenderPicture(laid_out.picture, PictureFormat::kPng, bytes);
    if (!rendered) {
      reason = rendered.text;
    } else {
      image.loadFromData(QByteArray::fromStdString(bytes), "PNG");
    }
  } catch (const std::exception&) {
    image = QImage();
  }
  // One test covers a failed rendering, bytes that do not decode and an exception, since each
  // leaves the image null; only the first may supply a reason.
  if (image.isNull()) {
    ui.ShowMessageBoxOver(parent, DrawingFailure(reason), std::nullopt, Buttons::kOk,
                          Icon::kExclamation);
    return nullptr;
  }
  auto* dialog = new LogDialog(files, ui, std::move(log), std::move(laid_out), image, parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // open() returns at once with the dialog modal to its parent's window, so it must live on the
  // heap.
  dialog->open();
  return dialog;
}

LogDialog* OpenBoreholeLog(FileServices& files, QtUserInterface& ui, const std::string& folder,
                           const std::string& pattern_folder, QWidget* parent) {
  std::shared_ptr<const BoreholeLog> log;
  // Optional, so that the layout can be made inside the try block and handed on after it.
  std::optional<LogPicture> laid_out;
  try {
    log = std::make_shared<const BoreholeLog>(ReadBoreholeLog(files, folder, pattern_folder));
    // The size is checked before the layout, so that a log over the limit is refused without the
    // work of laying it out.
    if (Status size = CheckLogSize(*log, PageMode{}); !size) {
      ui.ShowMessageBoxOver(parent, size.text, std::nullopt, Buttons::kOk, Icon::kExclamation);
      return nullptr;
    }
    laid_out = LayOutBoreholeLog(log, PageMode{});
  } catch (const std::exception&) {
    ui.ShowMessageBoxOver(parent, DrawingFailure({}), std::nullopt, Buttons::kOk,
                          Icon::kExclamation);
    return nullptr;
  }
  return OpenLaidOutLog(files, ui, std::move(log), std::move(*laid_out), parent);
}

}  // namespace ver4
