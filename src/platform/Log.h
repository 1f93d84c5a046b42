#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace bk {

// One plain line on standard error, always beginning "Brambleknot: ".
void log(std::string_view message);

// Tests capture the lines instead of printing them; an empty function restores printing.
void setLogSink(std::function<void(const std::string& line)> sink);

}  // namespace bk
