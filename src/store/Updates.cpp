#include "store/Updates.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>
#include <vector>

namespace bk {
namespace {
QString site() { return QStringLiteral(BK_SITE); }

// A piece's numeric characters read as a decimal number; anything unreadable counts as 0.
long long pieceValue(const QString& piece) {
  QString digits;
  for (const QChar c : piece)
    if (c.isNumber()) digits.append(c);
  bool ok = false;
  const auto value = digits.toLongLong(&ok);
  for (const QChar c : digits)
    if (c < u'0' || c > u'9') return 0;
  return ok ? value : 0;
}

std::vector<long long> parts(const QString& version) {
  std::vector<long long> out;
  for (const auto& piece : version.split(u'.', Qt::SkipEmptyParts)) out.push_back(pieceValue(piece));
  return out;
}
}  // namespace

QString Updates::feedURL() { return site() + "/version.json"; }
QString Updates::downloadURL() { return site() + "/download"; }
QString Updates::current() {
  const QString v = QStringLiteral(BK_VERSION);
  return v.isEmpty() ? QStringLiteral("1.0") : v;
}

std::optional<FeedAnswer> Updates::parse(const QByteArray& body) {
  const QJsonDocument doc = QJsonDocument::fromJson(body);
  if (!doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const auto version = o.value("version");
  if (!version.isString()) return std::nullopt;
  FeedAnswer answer{version.toString(), downloadURL()};
  const auto download = o.value("download");
  if (!download.isUndefined() && !download.isNull()) {
    if (!download.isString()) return std::nullopt;
    // Only a secure address is offered to the user; any other text (a relative or
    // malformed address too) still gives the version, with our download page.
    const QUrl url(download.toString(), QUrl::StrictMode);
    if (url.isValid() && url.scheme() == "https" && !url.host().isEmpty()) answer.download = url.toString();
  }
  return answer;
}

bool Updates::isNewer(const QString& a, const QString& b) {
  const auto pa = parts(a), pb = parts(b);
  for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    const auto x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

}  // namespace bk
