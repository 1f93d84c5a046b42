#pragma once
#include <QUrl>

#include "store/Updates.h"

namespace bk {

// The maker's version feed over HTTPS.
class SiteFeed : public VersionFeed {
 public:
  explicit SiteFeed(QUrl url = QUrl(Updates::feedURL()), int timeoutMs = 20000)
      : url_(std::move(url)), timeoutMs_(timeoutMs) {}
  void latest(std::function<void(std::optional<FeedAnswer>)> done) override;

 private:
  QUrl url_;
  int timeoutMs_;
};

}  // namespace bk
