#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/Date.h"

namespace bk {

// Raw bytes stored under a key (JSON text of records, for example).
struct Data {
  std::string bytes;
  bool operator==(const Data&) const = default;
};

struct DefaultsValue;
using DefaultsArray = std::vector<DefaultsValue>;

// One typed value of the defaults domain. The kind is kept, so a boolean never
// reads back as a string and an absent key is told apart from a present one.
struct DefaultsValue {
  std::variant<bool, std::int64_t, double, std::string, Data, Date, DefaultsArray> value;

  DefaultsValue() : value(false) {}
  DefaultsValue(bool b) : value(b) {}
  DefaultsValue(int i) : value(std::int64_t{i}) {}
  DefaultsValue(std::int64_t i) : value(i) {}
  DefaultsValue(double d) : value(d) {}
  DefaultsValue(const char* s) : value(std::string(s)) {}
  DefaultsValue(std::string s) : value(std::move(s)) {}
  DefaultsValue(Data d) : value(std::move(d)) {}
  DefaultsValue(Date d) : value(d) {}
  DefaultsValue(DefaultsArray a) : value(std::move(a)) {}

  bool operator==(const DefaultsValue&) const = default;

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(value);
  }
  template <class T>
  const T* get() const {
    return std::get_if<T>(&value);
  }
};

}  // namespace bk
