#pragma once
#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace bk {

// A closed set of choices with a text raw value per case, stored as that text.
// `OptionInfo<E>::raw` lists the raw values in declaration order.
template <class E>
struct OptionInfo;

template <class E>
concept OptionEnum = requires {
  OptionInfo<E>::raw;
};

template <OptionEnum E>
constexpr std::string_view rawValue(E e) {
  return OptionInfo<E>::raw[static_cast<std::size_t>(e)];
}

template <OptionEnum E>
QString rawText(E e) {
  const auto r = rawValue(e);
  return QString::fromLatin1(r.data(), static_cast<qsizetype>(r.size()));
}

// The case whose raw value equals the text exactly (case matters); none otherwise.
template <OptionEnum E>
constexpr std::optional<E> optionFrom(std::string_view text) {
  for (std::size_t i = 0; i < OptionInfo<E>::raw.size(); ++i)
    if (OptionInfo<E>::raw[i] == text) return static_cast<E>(i);
  return std::nullopt;
}

template <OptionEnum E>
std::optional<E> optionFrom(QStringView text) {
  for (std::size_t i = 0; i < OptionInfo<E>::raw.size(); ++i) {
    const auto r = OptionInfo<E>::raw[i];
    if (text == QLatin1StringView(r.data(), static_cast<qsizetype>(r.size()))) return static_cast<E>(i);
  }
  return std::nullopt;
}

// Every case, in declaration order.
template <OptionEnum E>
constexpr auto allCases() {
  std::array<E, OptionInfo<E>::raw.size()> cases{};
  for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = static_cast<E>(i);
  return cases;
}

namespace detail {
constexpr std::size_t countNames(std::string_view list) {
  std::size_t n = 1;
  for (char c : list) n += c == ',';
  return n;
}
// Splits "a, b, c" (the stringised enumerator list) into its names.
template <std::size_t N>
constexpr std::array<std::string_view, N> splitNames(std::string_view list) {
  std::array<std::string_view, N> out{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < N; ++i) {
    while (list[at] == ' ') ++at;
    std::size_t end = list.find(',', at);
    if (end == std::string_view::npos) end = list.size();
    std::size_t last = end;
    while (last > at && list[last - 1] == ' ') --last;
    out[i] = list.substr(at, last - at);
    at = end + 1;
  }
  return out;
}
}  // namespace detail

}  // namespace bk

// Declares `enum class Name { cases... }` whose raw values are the case names.
#define BK_OPTION(Name, ...)                                                                        \
  enum class Name { __VA_ARGS__ };                                                                  \
  template <>                                                                                       \
  struct OptionInfo<Name> {                                                                         \
    static constexpr auto raw = detail::splitNames<detail::countNames(#__VA_ARGS__)>(#__VA_ARGS__); \
  }
