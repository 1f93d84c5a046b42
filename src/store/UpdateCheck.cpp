#include "platform/Clock.h"
#include "platform/RunLoop.h"
#include "store/AdventStore.h"

namespace bk {
namespace {
constexpr double backgroundInterval = 21600;  // six hours
}

void AdventStore::checkForUpdate(bool now) {
  const Date start = Clock::now();
  // A clock set back (a negative gap) stops the background check as well.
  if (!now && updateCheckedAt && start - *updateCheckedAt < backgroundInterval) return;
  if (checkingUpdate()) return;
  updateCheckedAt = start;
  checkingUpdate.set(now);
  updateCheckFailed.set(false);

  std::weak_ptr<int> alive = alive_;
  auto done = [this, alive, now](std::optional<FeedAnswer> answer) {
    if (alive.expired()) return;
    checkingUpdate.set(false);
    if (!answer) {
      if (now) updateCheckFailed.set(true);  // only a check the user asked for reports failure
      return;
    }
    if (Updates::isNewer(answer->version, Updates::current())) {
      newVersionURL = answer->download;
      newVersion.set(answer->version);
    } else {
      upToDate.set(true);
    }
  };
  if (feed_)
    feed_->latest(std::move(done));
  else
    RunLoop::nextTurn([done] { done(std::nullopt); });
}

}  // namespace bk
