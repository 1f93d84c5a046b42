#pragma once
#include <QString>
#include <optional>

namespace bk {

// Opening at login, as the desktop's autostart folder has it: an entry
// `<autostart>/brambleknot.desktop` that starts `program`. Its presence is the state.
class LoginItem {
 public:
  // `folder` is the autostart folder ($XDG_CONFIG_HOME/autostart when not given).
  explicit LoginItem(QString program, std::optional<QString> folder = std::nullopt);

  bool isEnabled() const;
  // Writes (atomically) or removes the entry; the reason when that failed.
  std::optional<QString> setEnabled(bool on);

  QString entryPath() const;
  // The entry's text for a program path; none for a path an entry cannot carry.
  static std::optional<QString> entry(const QString& program);

 private:
  QString program_;
  QString folder_;
};

}  // namespace bk
