#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace bk {

// What the version feed says: the newest version and where to get it.
struct FeedAnswer {
  QString version;
  QString download;
  bool operator==(const FeedAnswer&) const = default;
};

// Asks the maker's site for the newest version. The network request belongs to the
// application shell; tests give a fake. `done` runs on the main thread, with none
// when the request, its status or its body was not acceptable.
class VersionFeed {
 public:
  virtual ~VersionFeed() = default;
  virtual void latest(std::function<void(std::optional<FeedAnswer>)> done) = 0;
};

// The version feed's fixed parts: addresses, the running version, reading the
// feed's document and comparing dotted version numbers.
struct Updates {
  static QString feedURL();      // the site's "/version.json"
  static QString downloadURL();  // the site's "/download"
  static QString current();      // the running version
  // Reads the feed's JSON body; a "download" that is not an https address gives the download page.
  static std::optional<FeedAnswer> parse(const QByteArray& body);
  // Whether version `a` is strictly newer than `b` ("1.10" is newer than "1.9").
  static bool isNewer(const QString& a, const QString& b);
};

}  // namespace bk
