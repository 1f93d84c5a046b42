#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "Desktop.h"
#include "platform/Defaults.h"
#include "store/AdventStore.h"

// The application as a person launches it: its own process, on the virtual desktop.
namespace bk {
namespace {

using test::Desktop;

class LaunchDesktop : public ::testing::Test {
 protected:
  void SetUp() override { BK_NEED_DESKTOP(); }
  void TearDown() override {
    for (auto& p : started) {
      p->terminate();
      if (!p->waitForFinished(3000)) p->kill();
      p->waitForFinished(1000);
    }
  }
  // The application with settings of its own and these changes to the desktop's environment.
  QProcess& launch(const std::map<QString, QString>& set = {}, const QStringList& unset = {}) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config.path());
    for (const auto& [k, v] : set) env.insert(k, v);
    for (const auto& k : unset) env.remove(k);
    started.push_back(std::make_unique<QProcess>());
    QProcess& p = *started.back();
    p.setProcessEnvironment(env);
    p.start(BK_APP, {});
    EXPECT_TRUE(p.waitForStarted());
    return p;
  }
  static std::string windowsOf(const QProcess& p) {
    return Desktop::sh("xdotool search --pid " + std::to_string(p.processId()));
  }
  static bool popoverShows(const QProcess& p) {
    return !Desktop::sh("xdotool search --all --onlyvisible --pid " + std::to_string(p.processId()) +
                        " --name 'Brambleknot: Christmas'")
                .empty();
  }
  // Waits until the application has put up what it shows and gone quiet: the same windows
  // on screen and under a tenth of a processor used (half under AddressSanitizer), three
  // seconds in a row. Only then has every decoration drawn, placed itself and written what
  // it writes.
  static bool settles(const QProcess& p) {
    const auto windows = [&] {
      return Desktop::sh("xdotool search --onlyvisible --pid " + std::to_string(p.processId()));
    };
    const auto ticks = [&] {  // user and system time (fields 14 and 15 of its stat, after the name)
      QFile stat(QString("/proc/%1/stat").arg(p.processId()));
      if (!stat.open(QIODevice::ReadOnly)) return -1LL;
      const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
      return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1LL;
    };
    // Under AddressSanitizer the same idle application costs several times as much.
#if defined(__SANITIZE_ADDRESS__)
    const long long quietTicks = ::sysconf(_SC_CLK_TCK) / 2;
#else
    const long long quietTicks = ::sysconf(_SC_CLK_TCK) / 10;
#endif
    for (int quiet = 0, seconds = 0; seconds < 180; ++seconds) {
      const std::string before = windows();
      const long long used = ticks();
      Desktop::spin(1);
      const bool still = !before.empty() && used >= 0 && windows() == before && ticks() - used < quietTicks;
      quiet = still ? quiet + 1 : 0;
      if (quiet == 3) return true;
    }
    return false;
  }
  QTemporaryDir config;
  std::vector<std::unique_ptr<QProcess>> started;
};

TEST_F(LaunchDesktop, AskedForWaylandItRunsOnX11AndASecondLaunchOpensTheFirstOnesPopover) {
  QProcess& first = launch({{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-bk-none"}});
  ASSERT_TRUE(Desktop::waitFor([&] { return !windowsOf(first).empty(); }, 10))
      << first.readAllStandardError().toStdString();
  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_FALSE(popoverShows(first));

  QProcess& second = launch();
  ASSERT_TRUE(Desktop::waitFor([&] { return second.state() == QProcess::NotRunning; }, 10));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(Desktop::waitFor([&] { return popoverShows(first); }, 3));
  Desktop::screenshot("second-launch");
}

TEST_F(LaunchDesktop, WithNoDisplayAtAllItSaysWhatIsNeededAndExitsWithOne) {
  QProcess& p = launch({}, {"DISPLAY", "WAYLAND_DISPLAY"});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 1);
  const QString said = QString::fromUtf8(p.readAllStandardError()).trimmed();
  EXPECT_EQ(said.count('\n'), 0) << said.toStdString();
  EXPECT_TRUE(said.startsWith("Brambleknot: ") && said.contains("X11 display")) << said.toStdString();
}

// A season in full, launched and quit without a touch: the settings file stays byte for byte.
TEST_F(LaunchDesktop, ASeasonLaunchedAndQuitUntouchedLeavesItsSettingsFileAsItWas) {
  const QString folder = config.filePath("BrambleknotChristmas");
  const QString file = folder + "/defaults.json";
  {
    auto defaults = Defaults::atPath(file);
    AdventStore store(*defaults);
    store.forEachPublished([](auto& p) {
      if (p.isSaved()) p.set(p());
    });
    store.opened.set({Day::tree, Day::snow, Day::stockings, Day::treeLights, Day::fireplace, Day::treeTop});
    store.tipsFirstTime.set(false);
    for (const char* art : {"o_red", "o_bell", "o_candy"}) store.hang(art);
    store.setNames("Robin", "Holly", false);
    store.treeStar.set(true);
    store.snowmanScale.set(0.37);
  }
  const auto read = [&] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray before = read();
  ASSERT_GT(before.size(), 1000);
  QTemporaryDir data;
  QProcess& app = launch({{"XDG_DATA_HOME", data.path()}});
  ASSERT_TRUE(Desktop::waitFor([&] { return !windowsOf(app).empty(); }, 10))
      << app.readAllStandardError().toStdString();
  ASSERT_TRUE(settles(app)) << app.readAllStandardError().toStdString();
  Desktop::screenshot("season-settled");
  app.terminate();
  ASSERT_TRUE(app.waitForFinished(10000));
  EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(read(), before);
  EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{"defaults.json"});
}

TEST_F(LaunchDesktop, WithoutATrayThePopoverOpensAtStartAndTheIconComesWithATray) {
  std::optional<Desktop::Without> noTray(std::in_place, "tint2");
  ASSERT_TRUE(Desktop::waitFor([] { return Desktop::sh("xdotool search --class tint2").empty(); }, 5));
  QProcess& app = launch();
  ASSERT_TRUE(Desktop::waitFor([&] { return popoverShows(app); }, 10));
  Desktop::screenshot("no-tray");
  EXPECT_TRUE(QString::fromUtf8(app.readAllStandardError()).contains("no system tray"));

  // A tray starting later takes the icon.
  noTray.reset();
  std::uint32_t panel = 0;
  ASSERT_TRUE(Desktop::waitFor(
      [&] {
        panel = std::strtoul(Desktop::sh("xdotool search --class tint2 | head -n1").c_str(), nullptr, 10);
        return panel != 0;
      },
      5));
  // Embedded: one of the application's windows now has a parent made by tint2 (the same
  // client's resource ids share their high bits).
  const auto embedded = [&] {
    std::istringstream ids(windowsOf(app));
    for (std::uint32_t w; ids >> w;) {
      const std::string parent = Desktop::sh("xwininfo -tree -id " + std::to_string(w) +
                                             " | sed -n 's/.*Parent window id: \\(0x[0-9a-f]*\\).*/\\1/p'");
      const auto id = std::strtoul(parent.c_str(), nullptr, 16);
      if (id && id >> 21 == panel >> 21) return true;
    }
    return false;
  };
  EXPECT_TRUE(Desktop::waitFor(embedded, 5)) << "the icon never went into the tray";
}

}  // namespace
}  // namespace bk
