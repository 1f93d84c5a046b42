#pragma once
#include <QString>

namespace bk::x11 {

// A notification in the desktop's own notification area (its notification service over
// DBus), for what the user must hear of even with the popover closed. Without such a
// service nothing shows; callers log the same news.
void showDesktopNotice(const QString& summary, const QString& body);

}  // namespace bk::x11
