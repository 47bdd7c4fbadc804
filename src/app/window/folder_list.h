#pragma once
// A classic folder list: the open folder's ancestors from the drive root down,
// each under an open-folder icon and indented one step more than the last, then
// the sub-folders of the open folder. A double-click or Enter opens a folder;
// Enter on the folder that is open already signals Chosen(). Every sub-folder
// but the hidden ones is listed: one that cannot be opened (its name has no
// code page 932 name, or another folder has the same name in other letter
// case or spelling) is greyed and says why in its tool tip.

#include <QListWidget>
#include <string>
#include <vector>

namespace ver4 {

struct Context;

class FolderList : public QListWidget {
  Q_OBJECT

 public:
  FolderList(Context& ctx, QWidget* parent);

  // Opens folder, a drive-letter path in code page 932 ("C:" and "C:\" are the
  // root of C). False, with the list unchanged, when the folder cannot be listed
  // (no such drive, drive not ready, missing folder). Changed() follows when the
  // open folder is now another one.
  bool SetPath(const std::string& folder);
  // Lists the open folder again (folders made or removed since), keeping it open.
  void Refresh();
  // The open folder: no final "\" except at a drive root (C:\). Empty before
  // the first SetPath.
  const std::string& Path() const { return path_; }
  // The tool tip of a row: for a row that cannot be opened, its name and why;
  // else its whole name when the list's width cuts it off (also when the list
  // is scrolled sideways); empty otherwise.
  QString ToolTipOfRow(int row) const;

 signals:
  void Changed();
  // Enter on the open folder: the user has chosen it.
  void Chosen();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void OpenRow(int row);

  Context& ctx_;
  std::string path_;
  std::vector<std::string> rows_;  // the folder of each row; empty where it cannot be opened
};

}  // namespace ver4
