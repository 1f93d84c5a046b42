#include "shell/StatusItem.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace bk {

StatusItem::StatusItem() : icon_(std::make_unique<QSystemTrayIcon>()) {
  QObject::connect(icon_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason why) {
    if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::Context) clicked.send();
  });
}

StatusItem::~StatusItem() = default;

void StatusItem::setImage(const QImage& image, bool isTemplate, bool darkPanel) {
  QImage picture = image;
  if (isTemplate) {
    // A template picture keeps only its alpha and takes the panel's text colour.
    picture = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&picture);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(picture.rect(), darkPanel ? QColor(245, 245, 245) : QColor(30, 30, 30));
  }
  icon_->setIcon(QIcon(QPixmap::fromImage(picture)));
  icon_->show();  // once it has a picture: a tray shows nothing of an empty icon
}

void StatusItem::setToolTip(const QString& text) { icon_->setToolTip(text); }

QRect StatusItem::geometry() const { return icon_->geometry(); }

bool StatusItem::isVisible() const { return icon_->isVisible() && trayAvailable(); }

bool StatusItem::trayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

}  // namespace bk
