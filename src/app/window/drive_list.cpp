/*
 * Fills a combo box from the drive map once, in the constructor, storing each drive's letter and
 * its last known readiness as data of its entry. Painting and tool tips read that stored state and
 * never the disk, so they are only as fresh as the last RefreshReadiness(), which runs at
 * construction and before each opening of the list. A change of the current entry, by the user or
 * through SetDrive(), goes out as Changed() with the letter.
 */
#include "app/window/drive_list.h"

#include <QAbstractItemView>
#include <QFile>
#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>

#include "app/window/window_text.h"
#include "context.h"
#include "platform/texts.h"

namespace ver4 {

namespace {
// Kept apart from Qt::UserRole, where addItem() puts the letter.
constexpr int kReadyRole = Qt::UserRole + 2;
}

DriveList::DriveList(const Context& ctx, QWidget* parent) : QComboBox(parent), ctx_(ctx) {
  for (const auto& [letter, host_dir] : ctx.Process.Files.Drives.Drives()) {
    const QString dir = QFile::decodeName(QByteArray::fromStdString(host_dir));
    addItem(QStringLiteral("%1:  %2").arg(QChar(letter), dir), QVariant(int(letter)));
  }
  RefreshReadiness();
  // Connected after the filling, since the first addItem() already makes its entry current and
  // would otherwise set off Changed() here.
  connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) emit Changed(static_cast<char>(itemData(index).toInt()));
  });
}

char DriveList::Drive() const {
  return currentIndex() < 0 ? 0 : static_cast<char>(currentData().toInt());
}

// An index out of range has no data and so counts as not ready.
bool DriveList::IsReady(int index) const {
  return itemData(index, kReadyRole).toBool();
}

void DriveList::RefreshReadiness() {
  const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
  for (int i = 0; i < count(); ++i) {
    const char letter = static_cast<char>(itemData(i).toInt());
    const std::string host_dir = ctx_.Process.Files.Drives.Root(letter).value_or("");
    const QString dir = QFile::decodeName(QByteArray::fromStdString(host_dir));
    const bool ready = ctx_.Process.Files.Fs->Kind(host_dir) == EntryKind::kFolder;
    setItemData(i, ready, kReadyRole);
    // The empty QVariant takes the grey away again from a drive that has come back.
    setItemData(i, ready ? QVariant() : QVariant(grey), Qt::ForegroundRole);
    setItemData(i, ready ? dir : ToDisplay(texts::kDriveNotReady) + dir, Qt::ToolTipRole);
  }
  update();
}

// The letter is matched by its code: 'c' (99) does not find an entry stored as 'C' (67).
bool DriveList::SetDrive(char letter) {
  const int index = findData(QVariant(int(letter)));
  if (index < 0) return false;
  setCurrentIndex(index);
  return true;
}

void DriveList::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect text_rect =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // Only the style option's copy is shortened; the entry keeps its full text, which ShownToolTip()
  // measures and shows.
  option.currentText =
      fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, text_rect.width());
  if (currentIndex() >= 0 && !IsReady(currentIndex())) {
    option.palette.setColor(QPalette::ButtonText,
                            palette().color(QPalette::Disabled, QPalette::ButtonText));
    option.palette.setColor(QPalette::Text, palette().color(QPalette::Disabled, QPalette::Text));
  }
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void DriveList::showPopup() {
  int widest = width();
  for (int i = 0; i < count(); ++i) {
    // With a box 200 pixels wide and a longest text of 300, the list becomes 340 wide.
    widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)) + 40);
  }
  view()->setMinimumWidth(widest);
  RefreshReadiness();
  QComboBox::showPopup();
}

QString DriveList::ShownToolTip() const {
  if (currentIndex() < 0) return QString();
  if (!IsReady(currentIndex())) {
    return itemText(currentIndex()) + u'\n' + itemData(currentIndex(), Qt::ToolTipRole).toString();
  }
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QRect text_rect =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // Measured against the same rectangle as in paintEvent(), so the tip comes when the text is
  // drawn shortened.
  const bool cut = fontMetrics().horizontalAdvance(currentText()) > text_rect.width();
  return cut ? itemText(currentIndex()) : QString();
}

bool DriveList::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const QString tip = ShownToolTip();
    if (tip.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
    }
    // Handled even without a tip, so that the base class does not go on to show one of its own.
    return true;
  }
  return QComboBox::event(event);
}

}  // namespace ver4
