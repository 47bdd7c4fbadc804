#pragma once
// A drive list: the drives of the drive map, each letter shown with the host
// folder that it stands for.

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

 signals:
  // The user or the program chose another drive.
  void Changed(char letter);

 protected:
  // The shown entry is shortened in its middle when the host folder is too long
  // for the box; the open list is as wide as its longest entry.
  void paintEvent(QPaintEvent* event) override;
  void showPopup() override;
};

}  // namespace ver4
