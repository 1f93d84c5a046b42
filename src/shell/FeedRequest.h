#pragma once
#include <QByteArray>
#include <QUrl>
#include <functional>
#include <optional>

namespace bk {

// One GET of the version feed: past any cache, with a time-out on the whole request;
// the body comes back (on the main thread) only for an HTTP status of exactly 200,
// otherwise none.
class FeedRequest {
 public:
  using Done = std::function<void(std::optional<QByteArray> body)>;
  static void get(const QUrl& url, Done done, int timeoutMs = 20000);
};

}  // namespace bk
