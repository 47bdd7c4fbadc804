#include "app/window/drive_list.h"

#include <QAbstractItemView>
#include <QFile>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "context.h"

namespace ver4 {

namespace {
constexpr int kLetterRole = Qt::UserRole + 1;
}

DriveList::DriveList(const Context& ctx, QWidget* parent) : QComboBox(parent) {
  for (const auto& [letter, host_dir] : ctx.Drives.Drives()) {
    const QString dir = QFile::decodeName(QByteArray::fromStdString(host_dir));
    addItem(QStringLiteral("%1:  %2").arg(QChar(letter), dir), QVariant(int(letter)));
    setItemData(count() - 1, dir, Qt::ToolTipRole);
  }
  connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) emit Changed(static_cast<char>(itemData(index).toInt()));
  });
}

char DriveList::Drive() const {
  return currentIndex() < 0 ? 0 : static_cast<char>(currentData().toInt());
}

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
  option.currentText =
      fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, text_rect.width());
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void DriveList::showPopup() {
  int widest = width();
  for (int i = 0; i < count(); ++i) {
    widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)) + 40);
  }
  view()->setMinimumWidth(widest);
  QComboBox::showPopup();
}

}  // namespace ver4
