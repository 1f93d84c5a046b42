#include "shell/FeedRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

namespace bk {
namespace {
QNetworkAccessManager& loader() {
  static auto* manager = new QNetworkAccessManager();  // lives as long as the process
  return *manager;
}
}  // namespace

void FeedRequest::get(const QUrl& url, Done done, int timeoutMs) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  QNetworkReply* reply = loader().get(request);
  // The limit is on the whole request: a server that trickles bytes does not keep it open.
  QTimer::singleShot(timeoutMs, reply, [reply] { reply->abort(); });
  // A body announced or arriving larger than the limit ends the request as a failure.
  auto tooLarge = std::make_shared<bool>(false);
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received, qint64 total) {
    if (received <= maxBody && total <= maxBody) return;
    *tooLarge = true;
    reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, tooLarge, done = std::move(done)] {
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (*tooLarge || reply->error() != QNetworkReply::NoError || !status.isValid() || status.toInt() != 200 ||
        reply->bytesAvailable() > maxBody) {
      done(std::nullopt);
      return;
    }
    done(reply->readAll());
  });
}

}  // namespace bk
