#pragma once
#include <QByteArray>
#include <QString>
#include <map>
#include <optional>
#include <variant>

namespace bk::x11 {

// The XSETTINGS a settings daemon publishes on _XSETTINGS_SETTINGS: name -> integer or text
// (colours are skipped). A malformed buffer yields what was read before the fault.
using XSettingValue = std::variant<int, QString>;
std::map<QString, XSettingValue> parseXSettings(const QByteArray& data);

// The desktop's motion preference from the settings: "Gtk/EnableAnimations" 0 means
// reduce motion; absent when the desktop does not say.
std::optional<bool> reduceMotionFrom(const std::map<QString, XSettingValue>& settings);

// Without a settings daemon: GTK's settings.ini ("gtk-enable-animations") under the
// config folder, else KDE's kdeglobals ("AnimationDurationFactor" 0 in [KDE]).
std::optional<bool> reduceMotionFromFiles(const QString& configDir);

}  // namespace bk::x11
