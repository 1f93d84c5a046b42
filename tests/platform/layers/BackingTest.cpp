// Where a layer host's backing keeps its pixels.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/layers/LayerHost.h"

namespace bk {
namespace {

// The flags of the memory mapping holding `at` (/proc/self/smaps), empty when none holds it.
QByteArray mappingFlags(quintptr at) {
  QFile smaps(QStringLiteral("/proc/self/smaps"));
  if (!smaps.open(QIODevice::ReadOnly)) return {};
  bool in = false;
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    const int dash = line.indexOf('-'), space = line.indexOf(' ');
    if (dash > 0 && space > dash) {
      bool fromOk = false, toOk = false;
      const quintptr from = line.left(dash).toULongLong(&fromOk, 16);
      const quintptr to = line.mid(dash + 1, space - dash - 1).toULongLong(&toOk, 16);
      if (fromOk && toOk) {
        in = at >= from && at < to;
        continue;
      }
    }
    if (in && line.startsWith("VmFlags:")) return line.mid(8) + ' ';
  }
  return {};
}

// A host drawn whole (a veil over the screen) takes its backing in large pages, the new one
// too when it changes size; any other takes its pages small, as they are drawn.
TEST(Backing, OneDrawnWholeIsTakenInLargePages) {
  const auto middle = [](const LayerHost& h) {
    return quintptr(h.image().constBits()) + quintptr(h.image().sizeInBytes() / 2);
  };
  LayerHost host({1600, 1000}, 1);
  EXPECT_FALSE(mappingFlags(middle(host)).contains(" hg "));
  host.setDrawnWhole(true);
  EXPECT_TRUE(mappingFlags(middle(host)).contains(" hg "));
  host.setSize({1400, 900}, 2);
  EXPECT_TRUE(mappingFlags(middle(host)).contains(" hg "));
  LayerHost other({1600, 1000}, 1);
  EXPECT_FALSE(mappingFlags(middle(other)).contains(" hg "));
}

}  // namespace
}  // namespace bk
