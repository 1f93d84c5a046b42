/*
 * Builds, moves, measures and stores a snowman whose parts are tied together by ids: a ball names
 * the ball it rests on, and a piece names the ball it is attached to. stacked follows these links
 * upward, shift moves what it finds, and centre uses shift to bring whole stacks back to x 260.
 * Storing runs through toJson and encoded, loading through decoded and fromJson, and one ball or
 * piece that cannot be read rejects the whole snowman.
 */
#include "store/Snowman.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

#include "platform/Random.h"
#include "store/Json.h"

namespace bk {
using json::read;
using json::readOptional;
using json::uuidText;

namespace {

// Appends to the list without clearing it, and leaves the entries read so far when a later one
// fails. Callers therefore hand in an empty list and discard it on failure.
template <class T>
bool readList(const QJsonObject& o, const char* key, std::vector<T>& out) {
  const auto v = o.value(QLatin1StringView(key));
  if (!v.isArray()) return false;
  for (const auto& e : v.toArray()) {
    auto r = e.isObject() ? T::fromJson(e.toObject()) : std::nullopt;
    if (!r) return false;
    out.push_back(std::move(*r));
  }
  return true;
}
}  // namespace

QJsonObject SnowBall::toJson() const {
  QJsonObject o{{"id", uuidText(id)}, {"x", x}, {"y", y}, {"radius", radius}, {"turn", turn}};
  if (restsOn) o["restsOn"] = uuidText(*restsOn);
  return o;
}

std::optional<SnowBall> SnowBall::fromJson(const QJsonObject& o) {
  SnowBall b;
  if (read(o, "id", b.id) && read(o, "x", b.x) && read(o, "y", b.y) && read(o, "radius", b.radius) &&
      readOptional(o, "restsOn", b.restsOn) && read(o, "turn", b.turn))
    return b;
  return std::nullopt;
}

QJsonObject SnowPiece::toJson() const {
  QJsonObject o{{"id", uuidText(id)}, {"kind", kind}, {"x", x}, {"y", y}, {"flipped", flipped}, {"placed", placed}};
  if (on) o["on"] = uuidText(*on);
  return o;
}

std::optional<SnowPiece> SnowPiece::fromJson(const QJsonObject& o) {
  SnowPiece p;
  if (read(o, "id", p.id) && read(o, "kind", p.kind) && read(o, "x", p.x) && read(o, "y", p.y) &&
      read(o, "flipped", p.flipped) && readOptional(o, "on", p.on) && read(o, "placed", p.placed))
    return p;
  return std::nullopt;
}

std::vector<SnowPiece> Snowman::kit() {
  std::vector<SnowPiece> pieces;
  // The same kinds and numbers that built() sets in place.
  for (const char* kind : {"hat", "scarf", "carrot", "smile", "arm", "arm", "coal", "coal", "coal", "coal", "coal"})
    pieces.push_back(SnowPiece{QUuid::createUuid(), kind, 0, 0, false, std::nullopt, false});
  return pieces;
}

Snowman Snowman::built() {
  const double r0 = uniform(86, 92), r1 = uniform(64, 68), r2 = uniform(50, 53);
  // A centre one radius above 50 lets the bottom ball touch the ground line.
  const double x0 = 260, y0 = 50 + r0;
  // Centres lie 0.78 of the summed radii apart, so the balls sink into each other: radii 90 and 66
  // give a distance of 121.68 where touching balls would have 156.
  const double x1 = 260 + uniform(-4, 4), y1 = y0 + 0.78 * (r0 + r1);
  const double x2 = x1 + uniform(-3, 3), y2 = y1 + 0.78 * (r1 + r2);
  const SnowBall bottom{QUuid::createUuid(), x0, y0, r0, std::nullopt, uniform(0, 6)};
  const SnowBall middle{QUuid::createUuid(), x1, y1, r1, bottom.id, uniform(0, 6)};
  const SnowBall head{QUuid::createUuid(), x2, y2, r2, middle.id, uniform(0, 6)};

  const auto j = [] { return uniform(-2.5, 2.5); };
  const auto piece = [](const char* kind, const SnowBall& on, double x, double y, bool flipped = false) {
    return SnowPiece{QUuid::createUuid(), kind, x, y, flipped, on.id, true};
  };
  Snowman s;
  s.balls = {bottom, middle, head};
  // Replaces the tray kit that a new Snowman starts with. Each piece carries the id of its ball,
  // which is what lets shift take it along; the scarf is placed by the head's measures but belongs
  // to the middle ball.
  s.pieces = {
      piece("scarf", middle, x2 + 2, y2 - r2 - 36),
      piece("arm", middle, x1 + 0.83 * r1 + 59, y1 + 44 + j()),
      piece("arm", middle, x1 - 0.83 * r1 - 59, y1 + 44 + j(), true),
      piece("coal", middle, x1 + j(), y1 - 6),
      piece("coal", middle, x1 + j(), y1 - 36),
      piece("coal", bottom, 260 + j(), y0 + 32),
      piece("coal", head, x2 - 16 + j(), y2 + 21),
      piece("coal", head, x2 + 16 + j(), y2 + 21),
      piece("smile", head, x2 + j(), y2 - 25),
      piece("carrot", head, x2 + 34, y2 + 0.6 * j()),
      piece("hat", head, x2 + j(), y2 + r2 + 24),
  };
  // isFinished refuses a snowman without this value.
  s.shape = 2;
  return s;
}

std::pair<double, double> SnowPiece::size(const QString& kind) {
  if (kind == "carrot") return {75, 32};
  if (kind == "coal") return {22, 21};
  if (kind == "smile") return {77, 30};
  if (kind == "arm") return {130, 92};
  if (kind == "scarf") return {122, 96};
  // The hat's size, which also serves a kind not listed above.
  return {141, 90};
}

double Snowman::snowLeft() const {
  double rolled = 0;
  for (const auto& b : balls) rolled += b.radius * b.radius;
  // Radii 90, 66 and 51 have squares adding up to 15057, which leaves about 0.06. The largest
  // radii built() can draw add up to 15897, so its snowmen stay just above zero.
  const double left = 1 - rolled / 16000;
  return std::isnan(left) || left < 0 ? 0 : left;
}

std::set<QUuid> Snowman::stacked(const QUuid& on) const {
  std::set<QUuid> found;
  // Passes repeat until one adds nothing, because a ball may stand in the list before the one it
  // rests on. With head, middle, bottom in that order, the first pass finds the middle and the
  // second the head. Skipping balls already found also ends the search if links form a ring.
  for (bool added = true; added;) {
    added = false;
    for (const auto& b : balls) {
      if (found.contains(b.id) || !b.restsOn) continue;
      if (*b.restsOn == on || found.contains(*b.restsOn)) {
        found.insert(b.id);
        added = true;
      }
    }
  }
  return found;
}

void Snowman::shift(const QUuid& ball, double dx, double dy) {
  std::set<QUuid> moving = stacked(ball);
  moving.insert(ball);
  for (auto& b : balls)
    if (moving.contains(b.id)) {
      b.x += dx;
      b.y += dy;
    }
  // Pieces attached to no ball, such as those in the tray, stay where they are.
  for (auto& p : pieces)
    if (p.on && moving.contains(*p.on)) {
      p.x += dx;
      p.y += dy;
    }
}

bool Snowman::centre() {
  // The copy fixes which balls are visited, while positions are looked up in the live list that
  // shift changes.
  const std::vector<SnowBall> start = balls;
  bool moved = false;
  for (const auto& visited : start) {
    if (visited.restsOn) continue;
    const bool carries =
        std::any_of(balls.begin(), balls.end(), [&](const SnowBall& b) { return b.restsOn == visited.id; });
    // A ball with nothing on it is left where it lies.
    if (!carries) continue;
    const auto now = std::find_if(balls.begin(), balls.end(), [&](const SnowBall& b) { return b.id == visited.id; });
    // Within half a unit counts as centred: 260.4 stays, 261 is shifted by -1 with its whole
    // stack.
    if (now == balls.end() || std::abs(now->x - 260) <= 0.5) continue;
    shift(visited.id, 260 - now->x, 0);
    moved = true;
  }
  return moved;
}

bool Snowman::isFinished() const {
  if (balls.size() < 3 || pieces.empty() || shape != 2) return false;
  for (const auto& p : pieces)
    if (!p.placed) return false;
  return true;
}

QJsonObject Snowman::toJson() const {
  QJsonArray b, p;
  for (const auto& ball : balls) b.append(ball.toJson());
  for (const auto& piece : pieces) p.append(piece.toJson());
  QJsonObject o{{"balls", b}, {"pieces", p}};
  if (shape) o["shape"] = *shape;
  return o;
}

std::optional<Snowman> Snowman::fromJson(const QJsonObject& o) {
  Snowman s;
  // A new Snowman already holds the kit, and readList appends; without this the stored pieces
  // would follow eleven extra ones.
  s.pieces.clear();
  if (readList(o, "balls", s.balls) && readList(o, "pieces", s.pieces) && readOptional(o, "shape", s.shape)) return s;
  return std::nullopt;
}

std::optional<QByteArray> Snowman::encoded() const {
  const QJsonObject o = toJson();
  // JSON has no form for infinity or NaN, so no bytes are produced and saveEncoded keeps the last
  // saved value.
  if (!json::allFinite(o)) return std::nullopt;
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<Snowman> Snowman::decoded(const QByteArray& bytes) {
  const QJsonDocument doc = QJsonDocument::fromJson(bytes);
  // Bytes that do not parse give a null document, which is no object either.
  if (!doc.isObject()) return std::nullopt;
  return fromJson(doc.object());
}

}  // namespace bk
