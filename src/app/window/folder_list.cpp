#include "app/window/folder_list.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

#include "app/window/window_text.h"
#include "context.h"
#include "platform/cp932.h"
#include "platform/files.h"

namespace ver4 {

namespace {

constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kIndent = 10;  // pixels per level

// Shifts each row right by its level, as a folder list draws the path down
// from the root.
class IndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem shifted(option);
    shifted.rect.setLeft(option.rect.left() + kIndent * index.data(kLevelRole).toInt());
    QStyledItemDelegate::paint(painter, shifted, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += kIndent * index.data(kLevelRole).toInt();
    return size;
  }
};

// The folders from the root down to folder: "C:\", "C:\DATA", "C:\DATA\B-1".
// folder is "L:" or "L:\" followed by names separated by "\".
std::vector<std::string> Ancestors(const std::string& folder) {
  std::vector<std::string> out;
  std::string current = folder.substr(0, 2) + "\\";
  out.push_back(current);
  std::size_t pos = folder.size() > 2 && folder[2] == '\\' ? 3 : 2;
  while (pos < folder.size()) {
    std::size_t end = FindChar(folder, '\\', pos);
    if (end == kNoPos) end = folder.size();
    if (end > pos) {
      if (current.size() > 3) current += "\\";
      current += folder.substr(pos, end - pos);
      out.push_back(current);
    }
    pos = end + 1;
  }
  return out;
}

// The last name of a folder path; the root is shown whole (C:\).
std::string ShownName(const std::string& folder) {
  if (folder.size() <= 3) return folder;
  std::size_t last = 0;
  for (std::size_t pos = FindChar(folder, '\\'); pos != kNoPos;
       pos = FindChar(folder, '\\', pos + 1)) {
    last = pos;
  }
  return folder.substr(last + 1);
}

}  // namespace

FolderList::FolderList(Context& ctx, QWidget* parent) : QListWidget(parent), ctx_(ctx) {
  setItemDelegate(new IndentDelegate(this));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  setIconSize(QSize(16, 16));
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  connect(this, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { OpenRow(row(item)); });
}

bool FolderList::SetPath(const std::string& folder) {
  if (folder.size() < 2 || folder[1] != ':') return false;
  const std::vector<std::string> ancestors = Ancestors(folder);
  const std::string& open = ancestors.back();

  std::vector<FolderEntry> subs;
  if (!ListSubFolders(ctx_, open.size() == 3 ? open : open + "\\", subs)) return false;
  // Folders that the core cannot name, and hidden ones, are not offered.
  std::erase_if(
      subs, [](const FolderEntry& e) { return !e.has_name || e.name.empty() || e.name[0] == '.'; });
  std::vector<std::pair<QString, std::string>> shown;
  for (const FolderEntry& e : subs) shown.emplace_back(ToDisplay(e.name), e.name);
  std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) {
    const int c = a.first.compare(b.first, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.first < b.first;
  });

  clear();
  rows_.clear();
  const QIcon open_icon = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed_icon = style()->standardIcon(QStyle::SP_DirClosedIcon);
  for (std::size_t level = 0; level < ancestors.size(); ++level) {
    auto* item = new QListWidgetItem(open_icon, ToDisplay(ShownName(ancestors[level])), this);
    item->setData(kLevelRole, static_cast<int>(level));
    rows_.push_back(ancestors[level]);
  }
  const int sub_level = static_cast<int>(ancestors.size());
  for (const auto& [name, cp932] : shown) {
    auto* item = new QListWidgetItem(closed_icon, name, this);
    item->setData(kLevelRole, sub_level);
    rows_.push_back(open.size() == 3 ? open + cp932 : open + "\\" + cp932);
  }
  setCurrentRow(static_cast<int>(ancestors.size()) - 1);

  const bool changed = open != path_;
  path_ = open;
  if (changed) emit Changed();
  return true;
}

void FolderList::Refresh() {
  if (!path_.empty()) SetPath(std::string(path_));
}

void FolderList::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentRow() >= 0) {
    const int row = currentRow();
    if (row < static_cast<int>(rows_.size()) && rows_[row] == path_) {
      emit Chosen();
    } else {
      OpenRow(row);
    }
    return;
  }
  QListWidget::keyPressEvent(event);
}

QString FolderList::ToolTipOfRow(int row) const {
  const QListWidgetItem* shown = item(row);
  if (shown == nullptr) return QString();
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QRect rect = visualItemRect(shown);
  const int needed = itemDelegate()->sizeHint(option, indexFromItem(shown)).width();
  const bool cut = rect.left() < 0 || rect.left() + needed > viewport()->width();
  return cut ? shown->text() : QString();
}

bool FolderList::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = ToolTipOfRow(row(itemAt(help->pos())));
    if (tip.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), tip, viewport());
    }
    return true;
  }
  return QListWidget::viewportEvent(event);
}

void FolderList::OpenRow(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  // A folder that has gone since the list was filled is passed over.
  SetPath(std::string(rows_[row]));
}

}  // namespace ver4
