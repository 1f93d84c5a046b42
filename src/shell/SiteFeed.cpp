/*
 * Fetches the version feed and parses its body; a failed request gives the caller no answer.
 */
#include "shell/SiteFeed.h"

#include "shell/FeedRequest.h"

namespace bk {

void SiteFeed::latest(std::function<void(std::optional<FeedAnswer>)> done) {
  FeedRequest::get(
      url_,
      [done = std::move(done)](std::optional<QByteArray> body) { done(body ? Updates::parse(*body) : std::nullopt); },
      timeoutMs_);
}

}  // namespace bk
