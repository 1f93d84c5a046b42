/*
 * Checks over local HTTP servers when a feed request hands back a body and when it hands back
 * nothing. Both tests go through one helper that turns the callback into a plain return value by
 * spinning an event loop.
 */
#include "shell/FeedRequest.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "TinyServer.h"

namespace bk {
namespace {

std::optional<QByteArray> fetch(const QUrl& url, int timeoutMs = 20000) {
  std::optional<QByteArray> result;
  QEventLoop loop;
  FeedRequest::get(
      url,
      [&](std::optional<QByteArray> body) {
        result = std::move(body);
        loop.quit();
      },
      timeoutMs);
  // Ends the wait after 10 s, so a callback that never comes gives an empty result instead of
  // hanging the test.
  QTimer::singleShot(10000, &loop, &QEventLoop::quit);
  loop.exec();
  return result;
}

TEST(FeedRequestTest, OnlyStatus200GivesTheBody) {
  const QByteArray doc = R"({"version":"1.2"})";
  struct Case {
    int status;
    bool expectBody;
  } cases[] = {{200, true}, {304, false}, {500, false}, {404, false}};
  // Every status is paired with the same document, so the status alone decides the outcome.
  for (const auto& c : cases) {
    TinyServer server(c.status, doc);
    const auto body = fetch(server.url());
    EXPECT_EQ(body.has_value(), c.expectBody) << c.status;
    if (c.expectBody) {
      EXPECT_EQ(*body, doc);
    }
  }
  TinyServer silent(200, doc, true);
  EXPECT_FALSE(fetch(silent.url(), 300).has_value());
  // The limit holds for the whole request, also while bytes keep coming.
  TinyServer trickling(200, QByteArray(200, ' ') + doc, false, 50);
  EXPECT_FALSE(fetch(trickling.url(), 600).has_value());
  EXPECT_FALSE(fetch(QUrl("http://127.0.0.1:1/version.json")).has_value());
}

TEST(FeedRequestTest, ABodyLargerThanTheLimitIsNoAnswer) {
  const QByteArray doc = R"({"version":"99.1"})";
  // The 18-byte document is padded to exactly maxBody, which still passes; one more space does
  // not.
  const QByteArray padded = doc + QByteArray(FeedRequest::maxBody - doc.size(), ' ');
  TinyServer fits(200, padded);
  EXPECT_EQ(fetch(fits.url()), padded);
  TinyServer large(200, padded + ' ');
  EXPECT_FALSE(fetch(large.url()).has_value());
  TinyServer huge(200, doc + QByteArray(64 * 1024 * 1024, ' '));
  EXPECT_FALSE(fetch(huge.url()).has_value());
}

}  // namespace
}  // namespace bk
