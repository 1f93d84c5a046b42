#pragma once
#include <QImage>
#include <QObject>
#include <QRect>
#include <memory>

#include "platform/Signal.h"

class QSystemTrayIcon;

namespace bk {

// The tray icon: a picture, a tool tip and a click. Its geometry is known only
// when the tray tells it (XEmbed trays do, StatusNotifier hosts usually don't).
class StatusItem {
 public:
  StatusItem();
  ~StatusItem();

  void setImage(const QImage& image, bool isTemplate, bool darkPanel);
  void setToolTip(const QString& text);
  // The icon's rectangle in Qt's global (y-down) coordinates; empty when unknown.
  QRect geometry() const;
  bool isVisible() const;
  // Whether the desktop has a tray to show the icon in now.
  static bool trayAvailable();

  Signal<> clicked;

 private:
  std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace bk
