#pragma once
// The main window, Form1: the two folder pickers, the two path boxes, the
// message line and the Execute and Quit buttons on a grey background. Every
// control is named as in the window's layout (Label1, Text2, Dir2 ...) and
// placed at its position and size in twips / 15, as pixels of Qt's own
// high-dpi scaling.

#include <QWidget>
#include <functional>
#include <string>

#include "app/window/qt_user_interface.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ver4 {

struct Context;
class DriveList;
class FolderList;

// The client area in pixels (9075 x 6495 twips).
inline constexpr int kClientWidth = 605;
inline constexpr int kClientHeight = 433;

// Top left corner that centres a window of size on screen; negative edges when
// the window is larger than the screen.
QPoint CentredTopLeft(const QRect& screen, const QSize& window);

class Form1 : public QWidget {
  Q_OBJECT

 public:
  explicit Form1(Context& ctx, QWidget* parent = nullptr);
  ~Form1() override;

  // Start-up of the window before it is shown: centres it on the screen and
  // runs start-up. False when the program must end (the message has been shown).
  bool Load();
  void CentreOnScreen();

  QtUserInterface& Ui() { return ui_; }

  // The code page 932 texts of the path boxes, as the run reads them.
  std::string SourcePath() const;
  std::string DestinationPath() const;
  QLabel* MessageLine() const { return label3_; }
  QLineEdit* DestinationBox() const { return text1_; }

  // The mouse moved over the grey background itself (not over a control).
  void BackgroundMouseMove();

  // What opens the batch window: the menu of the grey background (its right
  // button) and Ctrl+B. The window's controls, size and captions stay those
  // of the one-folder window; without an opener there is no menu.
  void SetBatchOpener(std::function<void()> open) { open_batch_ = std::move(open); }
  void ShowBackgroundMenu(const QPoint& global);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Execute();
  void DriveChanged(FolderList* dir, char letter);
  std::string FolderOfDrive(char letter) const;

  Context& ctx_;
  QtUserInterface ui_;
  std::function<void()> open_batch_;
  bool running_ = false;
  // The process's current folder at start, in drive-letter form (empty when
  // no mapped drive holds it): the current folder of its drive.
  std::string start_folder_;

  QWidget* picture1_;
  QLabel* label1_;
  QLineEdit* text2_;
  QLabel* label2_;
  QLineEdit* text1_;
  QGroupBox* frame2_;
  FolderList* dir2_;
  DriveList* drive2_;
  QGroupBox* frame1_;
  FolderList* dir1_;
  DriveList* drive1_;
  QGroupBox* frame3_;
  QLabel* label3_;
  QPushButton* command1_;
  QPushButton* command2_;

  // The code page 932 paths behind the boxes: Text2 shows only folders of
  // Dir2; Text1 holds the folder of Dir1 until the user types.
  std::string text2_path_;
  std::string text1_path_;
  QString text1_shown_;
};

}  // namespace ver4
