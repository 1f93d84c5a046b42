#pragma once
#include <QDBusConnection>
#include <QString>

namespace bk::x11 {

// Shows a file selected in the file manager through the session's FileManager1 service;
// when no file manager answers, opens the folder holding it.
void revealInFileManager(const QDBusConnection& session, const QString& file);

}  // namespace bk::x11
