#include "shell/FeedRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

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
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->error() != QNetworkReply::NoError || !status.isValid() || status.toInt() != 200) {
      done(std::nullopt);
      return;
    }
    done(reply->readAll());
  });
}

}  // namespace bk
