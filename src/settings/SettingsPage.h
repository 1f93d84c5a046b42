#pragma once
#include <QString>
#include <QUrl>
#include <functional>

#include "platform/ui/View.h"

namespace bk {

class AdventStore;

// The application-wide settings: names, appearance, opening at login, tips, see-through,
// when everything hides, the display, and the footer with the version, the links, the
// update, starting over and quitting.
ui::Children SettingsPage(AdventStore& store, std::function<void()> goHome);

// The status after the version: a newer version, a check running, a failed check, up to date.
QString updateStatus(const AdventStore& store);
// The feedback page with the running version, the system and the processor.
QUrl feedbackURL();
// A system release ("14.5", "22.04", "6.8.0-45-generic") as three numbers joined by dots
// ("14.5.0", "22.4.0", "6.8.0"); empty when it does not start with a number.
QString systemVersion(const QString& release);
// The processor family the feedback page names: "Intel" for x86-64, else the architecture.
QString processorFamily(const QString& architecture);
// Where "Download update" goes: the feed's address when it is https, else the download page.
QUrl updateURL(const AdventStore& store);

}  // namespace bk
