#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QDir>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "Desktop.h"
#include "TestMain.h"
#include "platform/x11/Connection.h"

namespace bk::test {

namespace {
bool desktopUp = false;

std::string capture(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

xcb_connection_t* conn() {
  static xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  return c;
}
}  // namespace

bool Desktop::running() { return desktopUp; }

std::string Desktop::sh(const std::string& command) { return capture(command + " 2>/dev/null"); }

std::uint32_t Desktop::term(const std::string& title) {
  return std::strtoul(sh("xdotool search --name '^" + title + "$' | head -n1").c_str(), nullptr, 10);
}

namespace {
bool spinUntil(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return true;
}
}  // namespace

bool Desktop::waitFor(const std::function<bool()>& done, double seconds) {
  return spinUntil(done, std::max(10 * seconds, 20.0));
}

void Desktop::spin(double seconds) {
  spinUntil([] { return false; }, seconds);
}

std::string Desktop::screenshot(const std::string& name) {
  QDir().mkpath(BK_SHOTS_DIR);
  std::string path = BK_SHOTS_DIR;
  path.append("/").append(name).append(".png");
  std::string command = BK_SCREENSHOT;
  command.append(" ").append(path);
  sh(command);
  return path;
}

std::vector<std::uint32_t> Desktop::stacking() {
  xcb_connection_t* c = conn();
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  std::vector<std::uint32_t> out;
  if (auto* r = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
    auto* kids = xcb_query_tree_children(r);
    out.assign(kids, kids + xcb_query_tree_children_length(r));
    free(r);
  }
  return out;
}

std::uint32_t Desktop::frameOf(std::uint32_t w) {
  xcb_connection_t* c = conn();
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  for (int i = 0; i < 8; ++i) {
    auto* r = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!r) return 0;
    const xcb_window_t parent = r->parent;
    free(r);
    if (parent == root) return w;
    w = parent;
  }
  return 0;
}

std::size_t Desktop::indexIn(const std::vector<std::uint32_t>& stack, std::uint32_t window) {
  return std::find(stack.begin(), stack.end(), window) - stack.begin();
}

bool Desktop::stackedInOrder(std::initializer_list<std::uint32_t> bottomToTop) {
  const auto stack = stacking();
  std::size_t below = 0;
  bool first = true;
  for (const std::uint32_t w : bottomToTop) {
    const std::size_t at = indexIn(stack, w);
    if (at == stack.size() || (!first && at <= below)) return false;
    below = at;
    first = false;
  }
  return true;
}

bool Desktop::justAbove(std::uint32_t upper, std::uint32_t lower) {
  const auto stack = stacking();
  const std::size_t i = indexIn(stack, lower);
  return i + 1 < stack.size() && stack[i + 1] == upper;
}

QRectF Desktop::upRect(int x, int y, int w, int h) { return x11::Coords::fromTopLeft(QRectF(x, y, w, h)); }

std::array<std::uint32_t, 3> Desktop::placeTerms() {
  std::array<std::uint32_t, 3> terms{term("bk-term-1"), term("bk-term-2"), term("bk-term-3")};
  for (int i = 0; i < 3; ++i)
    if (terms[i])
      sh("xdotool windowmove " + std::to_string(terms[i]) + " " + std::to_string(100 + 200 * i) + " " +
         std::to_string(100 + 100 * i));
  spin(0.2);
  return terms;
}

bool Desktop::activate(std::uint32_t w) {
  sh("xdotool windowactivate " + std::to_string(w));
  const bool active = waitFor([&] { return sh("xdotool getactivewindow") == std::to_string(w); });
  spin(0.2);
  return active;
}

namespace {
xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(conn())).data->root; }

xcb_atom_t atom(const char* name) {
  auto* r = xcb_intern_atom_reply(conn(), xcb_intern_atom(conn(), 0, std::strlen(name), name), nullptr);
  xcb_atom_t a = XCB_ATOM_NONE;
  if (r) a = r->atom;
  free(r);
  return a;
}

bool owned(const char* selection) {
  auto* r = xcb_get_selection_owner_reply(conn(), xcb_get_selection_owner(conn(), atom(selection)), nullptr);
  const bool yes = r && r->owner != XCB_WINDOW_NONE;
  free(r);
  return yes;
}

// A property's 32-bit values (windows or atoms).
std::vector<std::uint32_t> values(xcb_window_t w, const char* property) {
  std::vector<std::uint32_t> out;
  auto* r =
      xcb_get_property_reply(conn(), xcb_get_property(conn(), 0, w, atom(property), XCB_ATOM_ANY, 0, 1024), nullptr);
  if (r && r->format == 32) {
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
    out.assign(v, v + xcb_get_property_value_length(r) / 4);
  }
  free(r);
  return out;
}

bool viewable(xcb_window_t w) {
  auto* r = xcb_get_window_attributes_reply(conn(), xcb_get_window_attributes(conn(), w), nullptr);
  const bool yes = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
  free(r);
  return yes;
}

// The window manager's check window is there only while it runs (the root keeps the
// property after it has gone).
bool windowManagerRuns() {
  const auto check = values(root(), "_NET_SUPPORTING_WM_CHECK");
  if (check.empty()) return false;
  auto* r = xcb_get_window_attributes_reply(conn(), xcb_get_window_attributes(conn(), check[0]), nullptr);
  const bool alive = r != nullptr;
  free(r);
  return alive;
}

bool dockMapped() {
  const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
  for (const std::uint32_t w : values(root(), "_NET_CLIENT_LIST")) {
    const auto types = values(w, "_NET_WM_WINDOW_TYPE");
    if (std::find(types.begin(), types.end(), dock) != types.end() && viewable(w)) return true;
  }
  return false;
}

// What the desktop lacks, in words; empty when it is whole.
std::string missing() {
  std::string out;
  if (!windowManagerRuns() || values(root(), "_NET_CLIENT_LIST").empty()) out += " window manager";
  if (!owned("_NET_WM_CM_S0")) out += " compositor";
  if (!owned("_NET_SYSTEM_TRAY_S0")) out += " tray";
  if (!dockMapped()) out += " dock";
  return out;
}

// How each program that tests stop is started (as scripts/desktop starts it), and how it
// shows that it is at work.
struct Program {
  const char* name;
  const char* command;
  bool (*atWork)();
};
const Program programs[] = {
    {"xcompmgr", "xcompmgr", [] { return owned("_NET_WM_CM_S0"); }},
    {"tint2", "tint2 -c \"$XDG_CONFIG_HOME/tint2/tint2rc\"", [] { return owned("_NET_SYSTEM_TRAY_S0"); }},
    {"openbox", "openbox --sm-disable",
     [] { return windowManagerRuns() && !values(root(), "_NET_CLIENT_LIST").empty(); }},
};

const Program& program(const std::string& name) {
  for (const Program& p : programs)
    if (name == p.name) return p;
  std::fprintf(stderr, "no way to stop and start %s\n", name.c_str());
  std::abort();
}

std::string desktopDir() {
  const char* dir = std::getenv("BK_DESKTOP_DIR");
  return dir ? dir : "";
}
}  // namespace

bool Desktop::whole() { return missing().empty(); }

Desktop::Without::Without(std::string name) : program_(std::move(name)) {
  const Program& p = program(program_);
  sh("kill $(cat " + desktopDir() + "/" + p.name + ".pid)");
  EXPECT_TRUE(waitFor([&] { return !p.atWork(); })) << p.name << " did not stop";
}

Desktop::Without::~Without() {
  const Program& p = program(program_);
  const std::string dir = desktopDir();
  // Its pid is written where scripts/desktop stop looks for it.
  sh("(cd " + dir + " && nohup " + p.command + " >>" + dir + "/" + p.name + ".log 2>&1 & echo $! > " + dir + "/" +
     p.name + ".pid)");
  EXPECT_TRUE(waitFor(p.atWork, 5)) << p.name << " did not come back";
}

}  // namespace bk::test

namespace {
// Stops the desktop when this program ends, however it ends. The guard is a process of its
// own outside this one's tree (ctest kills a timed-out test with its children): it waits on a
// pipe whose other end only this process holds, and the kernel closes that end when it exits,
// crashes or is killed. A program that stops its desktop itself says so first, so the guard
// never stops a later desktop given the same number.
class DesktopGuard {
 public:
  explicit DesktopGuard(const std::string& display) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const std::string stop = BK_SOURCE_DIR "/scripts/desktop";
    const pid_t middle = fork();
    if (middle == 0) {
      if (fork() != 0) _exit(0);  // the guard is left to init, outside our tree
      setsid();
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != fds[0]) close(fd);
      char c = 0;
      ssize_t n;
      while ((n = read(fds[0], &c, 1)) < 0 && errno == EINTR) {
      }
      if (n == 1) _exit(0);  // stopped by the program itself
      execl("/bin/sh", "sh", stop.c_str(), "stop", display.c_str(), static_cast<char*>(nullptr));
      _exit(1);
    }
    close(fds[0]);
    if (middle > 0) waitpid(middle, nullptr, 0);
    fd_ = fds[1];
  }
  // The program stops the desktop itself: the guard leaves.
  void release() {
    if (fd_ < 0) return;
    const char done = 'd';
    [[maybe_unused]] const ssize_t n = write(fd_, &done, 1);
    close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A program's tests share one desktop and run in any order: each suite (whose set-up may
// start the application, which looks for the tray once) and each test starts once the
// desktop is whole again (a compositor, panel or window manager a test stopped and started
// may still be coming up, or the desktop may be fresh).
class WholeDesktopFirst : public ::testing::EmptyTestEventListener {
  void OnTestSuiteStart(const ::testing::TestSuite& suite) override { waitWhole(suite.name()); }
  void OnTestStart(const ::testing::TestInfo& test) override {
    waitWhole(std::string(test.test_suite_name()) + "." + test.name());
  }
  static void waitWhole(const std::string& before) {
    if (!bk::test::Desktop::waitFor(bk::test::Desktop::whole, 5))
      std::fprintf(stderr, "the desktop lacks its%s before %s\n", bk::test::missing().c_str(), before.c_str());
  }
};
}  // namespace

int main(int argc, char** argv) {
  bk::test::initTests(argc, argv);
  using bk::test::capture;
  const bool haveXvfb = !capture("command -v Xvfb").empty();
  std::string display;
  if (haveXvfb) {
    std::istringstream env(capture(BK_SOURCE_DIR "/scripts/desktop start"));
    std::string line;
    while (std::getline(env, line)) {
      // export NAME='value'
      if (line.rfind("export ", 0) != 0) continue;
      const auto eq = line.find('=');
      std::string name = line.substr(7, eq - 7), value = line.substr(eq + 1);
      if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
      setenv(name.c_str(), value.c_str(), 1);
      if (name == "DISPLAY") display = value;
    }
  }
  if (haveXvfb && display.empty()) {
    std::fprintf(stderr, "the virtual desktop did not start\n");
    return 1;
  }
  if (display.empty()) return RUN_ALL_TESTS();
  DesktopGuard guard(display);
  bk::test::desktopUp = true;
  ::testing::UnitTest::GetInstance()->listeners().Append(new WholeDesktopFirst);
  int rc = 0;
  {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  guard.release();
  capture(BK_SOURCE_DIR "/scripts/desktop stop " + display);
  return rc;
}
