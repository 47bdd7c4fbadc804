#include "app/window/folder_list.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <unordered_map>

#include "app/window/window_text.h"
#include "context.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/host_names.h"
#include "platform/texts.h"

namespace ver4 {

namespace {

constexpr int kLevelRole = Qt::UserRole + 1;
constexpr int kWhyRole = Qt::UserRole + 2;  // why a row cannot be opened
constexpr int kIndent = 10;                 // pixels per level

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

// A sub-folder as its row shows it.
struct SubFolder {
  QString text;
  std::string name;  // its code page 932 name, when it can be opened
  QString why;       // why it cannot be opened, when it cannot
};

// The rows of the sub-folders, sorted by their text without regard to letter
// case. Each is shown by its text (a name unpacked from a Windows archive,
// spelled in code page 932, as well as a UTF-8 one); a name that has no code
// page 932 name shows U+FFFD for the bytes that are no character, and cannot
// be opened, nor can either of two names that are one name (other letter
// case, or the UTF-8 and the code page 932 spelling of one text), which are
// marked with their spellings where those differ.
std::vector<SubFolder> SubFolders(const std::vector<FolderEntry>& subs) {
  std::unordered_map<std::string, std::vector<const FolderEntry*>> by_key;
  for (const FolderEntry& e : subs) by_key[HostNameKey(e.host_name)].push_back(&e);
  std::vector<SubFolder> out;
  for (const FolderEntry& e : subs) {
    SubFolder sub;
    sub.text = QString::fromStdString(HostNameToUtf8ForDisplay(e.host_name));
    const std::vector<const FolderEntry*>& same = by_key[HostNameKey(e.host_name)];
    if (same.size() > 1) {
      sub.why = ToDisplay(texts::kFolderNameClash);
      const HostSpelling spelling = SpellingOf(e.host_name);
      const bool mixed = std::any_of(same.begin(), same.end(), [&](const FolderEntry* other) {
        return SpellingOf(other->host_name) != spelling;
      });
      if (mixed) {
        sub.text += ToDisplay(spelling == HostSpelling::kCp932 ? texts::kSpelledCp932
                                                               : texts::kSpelledUtf8);
      }
    } else if (!e.has_name) {
      sub.why = ToDisplay(texts::kFolderWithoutName);
    } else {
      sub.name = e.name;
    }
    out.push_back(std::move(sub));
  }
  std::sort(out.begin(), out.end(), [](const SubFolder& a, const SubFolder& b) {
    const int c = a.text.compare(b.text, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.text < b.text;
  });
  return out;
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
  if (!ListSubFolders(ctx_.Process.Files, open.size() == 3 ? open : open + "\\", subs))
    return false;
  std::erase_if(subs, [](const FolderEntry& e) { return e.host_name.starts_with('.'); });
  const std::vector<SubFolder> shown = SubFolders(subs);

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
  for (const SubFolder& sub : shown) {
    auto* item = new QListWidgetItem(closed_icon, sub.text, this);
    item->setData(kLevelRole, sub_level);
    if (sub.why.isEmpty()) {
      rows_.push_back(open.size() == 3 ? open + sub.name : open + "\\" + sub.name);
    } else {
      // Shown, so that no folder goes missing without a word, but greyed:
      // there is no drive-letter path to open it by.
      item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
      item->setData(kWhyRole, sub.why);
      rows_.emplace_back();
    }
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
  const QString why = shown->data(kWhyRole).toString();
  if (!why.isEmpty()) return shown->text() + u'\n' + why;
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
