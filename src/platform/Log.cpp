/*
 * Prefixes each message, then gives it to one replaceable sink or, when that is empty, to standard
 * error.
 */
#include "platform/Log.h"

#include <cstdio>

namespace bk {
namespace {
std::function<void(const std::string&)>& sink() {
  static std::function<void(const std::string&)> s;
  return s;
}
}  // namespace

void log(std::string_view message) {
  std::string line = "Brambleknot: ";
  line += message;
  if (sink()) {
    sink()(line);
    return;
  }
  // A sink gets the line without this newline.
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

void setLogSink(std::function<void(const std::string&)> s) { sink() = std::move(s); }

}  // namespace bk
