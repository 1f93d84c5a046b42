#pragma once
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <map>
#include <optional>
#include <vector>

#include "store/Day.h"

namespace bk {

// A named snapshot of the decorations: which opened ones showed, and the settings as text.
struct SavedSetup {
  QUuid id;
  QString name;
  std::vector<Day::Id> days;  // open when taken, ascending
  std::vector<Day::Id> off;   // those of `days` that were hidden
  std::map<QString, QString> values;

  bool operator==(const SavedSetup&) const = default;
  // On when the setup saw the decoration open and not hidden.
  bool isOn(Day::Id day) const;
  // The symbol drawn beside the setup, chosen from words in its name.
  QString symbol() const;

  QJsonObject toJson() const;
  static std::optional<SavedSetup> fromJson(const QJsonObject& o);
};

}  // namespace bk
