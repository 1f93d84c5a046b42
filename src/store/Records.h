#pragma once
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <vector>

#include "store/StoreOptions.h"

namespace bk {

// The value records the store keeps in lists. Each writes itself as one JSON
// object (ids as upper-case text, optional fields left out) and reads itself
// back, failing on a missing or mistyped required field.

// One ornament on the desktop tree; x and y are fractions of the tree picture
// measured from its left and bottom edges.
struct PlacedOrnament {
  QUuid id;
  QString art;
  double x = 0;
  double y = 0;
  bool onTree = true;
  std::optional<QString> name;  // only name ornaments carry one

  bool operator==(const PlacedOrnament&) const = default;
  QJsonObject toJson() const;
  static std::optional<PlacedOrnament> fromJson(const QJsonObject& o);
};

// A named copy of the tree's ornaments.
struct SavedTree {
  QUuid id;
  QString name;
  std::vector<PlacedOrnament> ornaments;

  bool operator==(const SavedTree&) const = default;
  QJsonObject toJson() const;
  static std::optional<SavedTree> fromJson(const QJsonObject& o);
};

// One stocking hung from the menu bar.
struct Stocking {
  QUuid id;
  QString name;
  QString design;                    // a StockingDesign id
  std::optional<double> spot;        // hook place across the panel, 0 to 1; none: laid out automatically
  std::optional<StockingSize> size;  // none: the common stocking size

  bool operator==(const Stocking&) const = default;
  QJsonObject toJson() const;
  static std::optional<Stocking> fromJson(const QJsonObject& o);
};

// One line of the gift list. Every key is optional when read; the older flag
// "done" stands in for a missing "status".
struct GiftItem {
  QUuid id;
  QString person;
  QString idea;
  GiftStatus status = GiftStatus::idea;
  QUuid personID;

  bool operator==(const GiftItem&) const = default;
  QJsonObject toJson() const;
  static std::optional<GiftItem> fromJson(const QJsonObject& o);
};

// Wreaths 2 to 4. Texts that name no case are kept as they are and skipped where used.
struct WreathSlot {
  QStringList trims;  // WreathTrim raw values
  QString bow;        // a BowColor raw value
  bool bowOff = false;
  QString owner;  // application whose window it hangs on; empty: the desktop
  double offset = 0;
  double hookX = 0;
  double hookY = 0;
  std::optional<QString> size;  // a WreathSize raw value; none: the first wreath's size

  bool operator==(const WreathSlot&) const = default;
  QJsonObject toJson() const;
  static std::optional<WreathSlot> fromJson(const QJsonObject& o);
};

// One design of the stocking catalogue; never stored (a stocking keeps only the id).
struct StockingDesign {
  QString id;
  QString label;

  bool operator==(const StockingDesign&) const = default;
  static const std::vector<StockingDesign>& all();
};

}  // namespace bk
