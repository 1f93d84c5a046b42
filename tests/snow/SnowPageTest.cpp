#include <gtest/gtest.h>

#include "SnowFixture.h"
#include "snow/Page02Snow.h"

namespace bk::test {
namespace {

using SnowPageTest = SnowTest;

TEST_F(SnowPageTest, TheLineNamesTheNextBlizzard) {
  startAt("2025-12-05T08:59:00", "Europe/London");
  EXPECT_EQ(nextBlizzardLine(BlizzardTime::off, Clock::now()),
            "Its snow piles up deep and stays until you brush it off.");
  const QString before = nextBlizzardLine(BlizzardTime::morning, Clock::now());
  EXPECT_TRUE(before.startsWith("Next blizzard at ")) << before.toStdString();
  EXPECT_TRUE(before.endsWith(" today. Its snow stays until you brush it off.")) << before.toStdString();
  EXPECT_TRUE(nextBlizzardLine(BlizzardTime::morning, Clock::now() + 60).contains(" tomorrow."));
  EXPECT_TRUE(nextBlizzardLine(BlizzardTime::evening, Clock::now() + 60).contains(" today."));
}

}  // namespace
}  // namespace bk::test
