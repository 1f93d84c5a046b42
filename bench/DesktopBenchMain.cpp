// Runs a benchmark program on a virtual desktop with 30 windows (scripts/desktop), with
// the X11 backends installed; needs Xvfb.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/x11/X11Desktop.h"

namespace {
// Returns all the command prints to stdout. The exit status is dropped and a failed popen also
// gives an empty string, so callers can judge only by the text.
std::string capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  if (capture("command -v Xvfb").empty()) {
    std::fprintf(stderr, "%s: Xvfb is missing\n", argv[0]);
    return 1;
  }
  std::istringstream env(capture(BK_SOURCE_DIR "/scripts/desktop start --windows 30"));
  for (std::string line; std::getline(env, line);) {
    if (line.rfind("export ", 0) != 0) continue;  // export NAME='value'
    const auto eq = line.find('=');
    std::string value = line.substr(eq + 1);
    // Strips the quotes: 'abc' has size 5, so substr(1, 3) leaves abc.
    if (value.size() >= 2 && value.front() == '\'') value = value.substr(1, value.size() - 2);
    // These must be set before the QApplication below is built, since its xcb platform plugin
    // connects to the display named in the environment.
    setenv(line.substr(7, eq - 7).c_str(), value.c_str(), 1);
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  int rc = 0;
  {
    QApplication app(argc, argv);
    if (bk::x11::installDesktop()) {
      benchmark::Initialize(&argc, argv);
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
    } else {
      rc = 1;
    }
  }
  // Runs after the block above has destroyed the QApplication, so Qt has closed its X connection
  // before the desktop is stopped.
  capture(BK_SOURCE_DIR "/scripts/desktop stop");
  return rc;
}
