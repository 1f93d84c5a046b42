#pragma once
#include <compare>

namespace bk {

// A moment in wall-clock time: seconds since 1970-01-01 00:00 UTC.
struct Date {
  double seconds = 0;

  Date operator+(double s) const { return {seconds + s}; }
  Date operator-(double s) const { return {seconds - s}; }
  double operator-(Date o) const { return seconds - o.seconds; }
  auto operator<=>(const Date&) const = default;
};

}  // namespace bk
