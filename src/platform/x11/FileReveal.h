#pragma once
#include <QDBusConnection>
#include <QString>
#include <functional>

namespace bk::x11 {

// Shows a file selected in the file manager through the session's FileManager1 service;
// when no file manager answers, opens the folder holding it with the desktop's opener
// (xdg-open). `shown`, when given, hears whether either did: false when the opener is
// missing or says it could not open the folder.
void revealInFileManager(const QDBusConnection& session, const QString& file,
                         std::function<void(bool shown)> shown = {});

}  // namespace bk::x11
