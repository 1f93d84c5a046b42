#pragma once
#include <gtest/gtest.h>

#include <QRectF>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace bk::test {

// The virtual desktop the whole test program runs on (started in main()).
struct Desktop {
  static bool running();
  // Runs a shell command on the desktop and returns its standard output, trimmed.
  static std::string sh(const std::string& command);
  // Window id of the xterm titled `title` ("bk-term-1").
  static std::uint32_t term(const std::string& title);
  // Spins the Qt event loop until `done` holds or `seconds` pass; returns done().
  static bool waitFor(const std::function<bool()>& done, double seconds = 3);
  static void spin(double seconds);
  // Saves a screenshot as <test build folder>/shots/<name>.png and returns its path.
  static std::string screenshot(const std::string& name);
  // The root's children bottom to top (X ids).
  static std::vector<std::uint32_t> stacking();
  static std::uint32_t frameOf(std::uint32_t client);
};

#define BK_NEED_DESKTOP() \
  if (!::bk::test::Desktop::running()) GTEST_SKIP() << "no virtual desktop (Xvfb missing?)"

}  // namespace bk::test
