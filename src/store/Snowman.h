#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace bk {

// Yard units: the snowman yard is 520 wide and 470 high, origin bottom left, y up;
// the ground line is at y 50.

struct SnowBall {
  QUuid id;
  double x = 0;
  double y = 0;
  double radius = 0;
  std::optional<QUuid> restsOn;  // none: on the ground
  double turn = 0;               // rotation of the surface picture, radians

  bool operator==(const SnowBall&) const = default;
  QJsonObject toJson() const;
  static std::optional<SnowBall> fromJson(const QJsonObject& o);
};

// Hat, scarf, carrot, smile, arm or coal; in the tray until placed.
struct SnowPiece {
  QUuid id;
  QString kind;
  double x = 0;
  double y = 0;
  bool flipped = false;
  std::optional<QUuid> on;  // the ball it is attached to
  bool placed = false;

  bool operator==(const SnowPiece&) const = default;
  QJsonObject toJson() const;
  static std::optional<SnowPiece> fromJson(const QJsonObject& o);
  // Picture size of a kind, yard units (width, height).
  static std::pair<double, double> size(const QString& kind);
};

struct Snowman {
  std::vector<SnowBall> balls;
  std::vector<SnowPiece> pieces = kit();
  std::optional<int> shape;  // 2 for every snowman that built() makes

  bool operator==(const Snowman&) const = default;

  // A finished snowman, its sizes and places varied a little at random.
  static Snowman built();
  // The eleven pieces waiting in the tray.
  static std::vector<SnowPiece> kit();
  // Whether a stored snowman is complete enough to bring back at start.
  bool isFinished() const;

  // Share of the yard's snow not rolled into balls, 0 to 1.
  double snowLeft() const;
  // Every ball resting directly or indirectly on the given one.
  std::set<QUuid> stacked(const QUuid& on) const;
  // Moves a ball, everything stacked on it and every piece attached to them.
  void shift(const QUuid& ball, double dx, double dy);
  // Brings every ground ball that carries another back to the middle; true when one moved.
  bool centre();

  QJsonObject toJson() const;
  static std::optional<Snowman> fromJson(const QJsonObject& o);
  // Compact JSON text; none when a number is not finite.
  std::optional<QByteArray> encoded() const;
  static std::optional<Snowman> decoded(const QByteArray& bytes);
};

}  // namespace bk
