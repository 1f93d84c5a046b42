#pragma once
#include <QByteArray>
#include <QUrl>
#include <functional>
#include <optional>

namespace bk {

// One GET of the version feed: past any cache, with a time-out on the whole request;
// the body comes back (on the main thread) only for an HTTP status of exactly 200 and
// a body of at most `maxBody` bytes, otherwise none.
class FeedRequest {
 public:
  // The feed is a few dozen bytes of JSON: anything much larger is no answer to keep in memory.
  static constexpr qint64 maxBody = 256 * 1024;
  using Done = std::function<void(std::optional<QByteArray> body)>;
  static void get(const QUrl& url, Done done, int timeoutMs = 20000);
};

}  // namespace bk
