#pragma once
#include <functional>
#include <memory>

namespace bk {

// A global key combination of Ctrl+Alt and one letter, held while the object lives.
//
//   auto key = HotKey::grab('h', [] { ... });   // nullptr: another program holds it
//
// The desktop backend installs the factory at launch; tests install their own.
class HotKey {
 public:
  using Factory = std::function<std::unique_ptr<HotKey>(char letter, std::function<void()> pressed)>;

  static std::unique_ptr<HotKey> grab(char letter, std::function<void()> pressed);
  static void setFactory(Factory factory);
  virtual ~HotKey() = default;
};

}  // namespace bk
