/*
 * Runs an AdventStore's manual update check through a SiteFeed against a local TinyServer and
 * looks at what the store ends up with. The server answers from this thread's event loop, so no
 * answer comes until that loop runs. Check spins it until the store stops checking, and the
 * results are then read from its store.
 */
#include "shell/SiteFeed.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "TinyServer.h"
#include "platform/Defaults.h"
#include "platform/RunLoop.h"
#include "store/AdventStore.h"

namespace bk {
namespace {

// A store's manual update check against the feed at `url`, run on the real event loop.
struct Check {
  // Built before the store, which takes a reference to it, and destroyed after it.
  std::unique_ptr<Defaults> defaults = Defaults::inMemory();
  AdventStore store{*defaults};
  explicit Check(const QUrl& url, int timeoutMs = 20000) {
    store.setVersionFeed(std::make_shared<SiteFeed>(url, timeoutMs));
    store.checkForUpdate(true);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!store.checkingUpdate()) loop.quit();
    });
    poll.start(5);
    // Ends the wait after ten seconds even if the check is still going, which the default 20000 ms
    // time-out allows.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
  }
};

// A missing, plain http, relative or malformed download address falls back to the built-in one
// without failing the check. Version 0.1 is no newer, which is an answer and not a failure; a
// missing version, a status of 304 or 500, or a body padded with 300 KiB of spaces is a failure.
TEST(SiteFeedTest, NewerVersionsStatusesAndDownloadAddresses) {
  struct Case {
    int status;
    QByteArray body;
    std::optional<QString> version;
    QString download;
    bool failed;
  } cases[] = {
      {200, R"({"version":"99.1","download":"https://example.org/get"})", "99.1", "https://example.org/get", false},
      {200, R"({"version":"99.1"})", "99.1", Updates::downloadURL(), false},
      {200, R"({"version":"99.1","download":"http://example.org/get"})", "99.1", Updates::downloadURL(), false},
      {200, R"({"version":"99.1","download":"/get"})", "99.1", Updates::downloadURL(), false},
      {200, R"({"version":"99.1","download":"https://exa mple.org/%zz"})", "99.1", Updates::downloadURL(), false},
      {200, R"({"version":"0.1"})", std::nullopt, Updates::downloadURL(), false},
      {200, R"({"download":"https://example.org/get"})", std::nullopt, Updates::downloadURL(), true},
      {304, R"({"version":"99.1"})", std::nullopt, Updates::downloadURL(), true},
      {500, R"({"version":"99.1"})", std::nullopt, Updates::downloadURL(), true},
      {200, R"({"version":"99.1"})" + QByteArray(300 * 1024, ' '), std::nullopt, Updates::downloadURL(), true},
  };
  for (const auto& c : cases) {
    TinyServer server(c.status, c.body);
    Check check(server.url());
    EXPECT_EQ(check.store.newVersion(), c.version) << c.body.left(80).toStdString();
    EXPECT_EQ(check.store.newVersionURL, c.download) << c.body.left(80).toStdString();
    EXPECT_EQ(check.store.updateCheckFailed(), c.failed) << c.body.left(80).toStdString();
  }
}

TEST(SiteFeedTest, AFeedThatNeverAnswersFailsAfterItsTimeOutWithoutBlocking) {
  TinyServer silent(200, "{}", true);
  QElapsedTimer clock;
  clock.start();
  std::unique_ptr<Defaults> defaults = Defaults::inMemory();
  AdventStore store{*defaults};
  store.setVersionFeed(std::make_shared<SiteFeed>(silent.url(), 300));
  store.checkForUpdate(true);
  EXPECT_LT(clock.elapsed(), 100);  // the check returns at once; the answer comes later
  EXPECT_TRUE(store.checkingUpdate());
  // This second store does run the loop, so its 300 ms time-out can pass, well within the
  // ten-second cap.
  Check late(silent.url(), 300);
  EXPECT_TRUE(late.store.updateCheckFailed());
}

}  // namespace
}  // namespace bk
