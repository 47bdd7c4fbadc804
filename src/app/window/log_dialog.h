#pragma once
// The borehole log of a converted folder in a dialog of the window: the
// picture as the log command draws it, in a scroll area, what could not be
// drawn above it, and buttons to save it as PNG or PDF and to close.
//
// The dialog is window-modal and returns at once: the main window waits
// (no second run can change the folder under the picture, and closing the
// main window still ends the program), while the event loop goes on.

#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <functional>
#include <memory>
#include <string>

#include "platform/file_services.h"
#include "render/borehole_log.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace ver4 {

class QtUserInterface;

class LogDialog : public QDialog {
  Q_OBJECT

 public:
  // Runs the save dialog and returns the chosen file (a host path), empty when
  // the user cancelled. The default runs it modally; a test puts its own in
  // place to choose a file.
  using SaveDialogHook = std::function<QString(QFileDialog& dialog)>;

  // The log, laid out as shown (one page), and that page drawn as PNG.
  LogDialog(FileServices& files, QtUserInterface& ui, std::shared_ptr<const BoreholeLog> log,
            LogPicture shown, const QImage& image, QWidget* parent);

  void SetSaveDialogHook(SaveDialogHook hook);

  // Asks for a file and writes the log there: PNG as shown, PDF on A4 pages.
  void Save();

  const QImage& Image() const { return image_; }
  // The picture's scale on the screen (1: one pixel of the image a pixel of
  // the window) and whether it follows the window's width. The dialog opens
  // fitted; Ctrl+wheel, Ctrl++ and Ctrl+- zoom, Ctrl+0 fits again.
  double Zoom() const { return zoom_; }
  bool Fitted() const { return fitted_; }
  void FitToWindow();
  void ZoomBy(double factor);
  // The picture as shown, and the line that says where the log was saved.
  QLabel* Picture() const { return picture_; }
  QLabel* SavedLine() const { return saved_; }
  QScrollArea* Scroll() const { return scroll_; }
  // The notes above the picture (hidden when there are none).
  QLabel* Notes() const { return notes_; }
  QPushButton* SaveButton() const { return save_; }
  QPushButton* CloseButton() const { return close_; }

 private:
  // Writes the log to the host file path; its format by its extension.
  bool WriteTo(const QString& host_path);
  void ShowAt(double zoom);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

  FileServices& files_;
  QtUserInterface& ui_;
  std::shared_ptr<const BoreholeLog> log_;
  LogPicture shown_;
  QImage image_;
  SaveDialogHook save_hook_;
  QLabel* notes_;
  QLabel* picture_;
  QLabel* saved_;
  QScrollArea* scroll_;
  double zoom_ = 1.0;
  bool fitted_ = true;
  QPushButton* save_;
  QPushButton* close_;
};

// Reads the log of folder (drive-letter form, without a final "\") with the
// patterns of pattern_folder and opens it in a LogDialog over parent, which
// it returns (deleted when closed). When it cannot be drawn, a message box
// over parent says so and it returns nullptr.
LogDialog* OpenBoreholeLog(FileServices& files, QtUserInterface& ui, const std::string& folder,
                           const std::string& pattern_folder, QWidget* parent);

// The same for a log already read and laid out.
LogDialog* OpenLaidOutLog(FileServices& files, QtUserInterface& ui,
                          std::shared_ptr<const BoreholeLog> log, LogPicture laid_out,
                          QWidget* parent);

}  // namespace ver4
