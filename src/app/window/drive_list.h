#pragma once
// A drive list: the drives of the drive map, each letter shown with the host
// folder that it stands for. A drive whose folder is missing (not ready) is
// shown grey, with the reason as its tool tip; the list looks again each time
// it opens.

#include <QComboBox>

namespace ver4 {

struct Context;

class DriveList : public QComboBox {
  Q_OBJECT

 public:
  DriveList(const Context& ctx, QWidget* parent);

  // The letter shown (upper case), or 0 when the list is empty.
  char Drive() const;
  // Shows the drive of letter; Changed() follows when it is another drive.
  // False when the drive map has no such letter.
  bool SetDrive(char letter);
  // Whether the drive of the entry at index is ready (its host folder exists),
  // as the list last looked.
  bool IsReady(int index) const;
  // Looks again which drives are ready.
  void RefreshReadiness();
  // The tool tip of the box: the whole entry when the box shows it cut, the
  // reason when the drive is not ready; empty otherwise.
  QString ShownToolTip() const;

 signals:
  // The user or the program chose another drive.
  void Changed(char letter);

 protected:
  // The shown entry is shortened in its middle when the host folder is too long
  // for the box, and then shows whole as the box's tool tip; the open list is
  // as wide as its longest entry.
  void paintEvent(QPaintEvent* event) override;
  void showPopup() override;
  bool event(QEvent* event) override;

 private:
  const Context& ctx_;
};

}  // namespace ver4
