#pragma once
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace bk::ui {

class View;
struct ButtonConfiguration;

enum class TextAlignment { leading, center, trailing };
enum class Truncation { tail, middle, head };
enum class ControlSize { mini, small, regular };

// Values handed down the view tree; a modifier changes them for everything inside.
struct Environment {
  ColorScheme colorScheme = ColorScheme::light;
  bool reduceMotion = false;
  bool enabled = true;
  std::function<void()> goBack;      // leaves a decoration page (unset: nothing)
  std::function<void(int)> openDay;  // opens a decoration's page by id (unset: nothing)

  Font font = Font::system(13);
  Paint foreground = Color::primary();
  std::optional<Color> symbolSecondary;  // second colour of two-colour symbols
  Color tint = Color(0.0, 0.48, 1.0);
  ControlSize controlSize = ControlSize::regular;
  int lineLimit = 0;  // 0: as many lines as needed
  double minimumScaleFactor = 1;
  double tracking = 0;
  bool monospacedDigit = false;
  bool underline = false;
  TextAlignment textAlignment = TextAlignment::leading;
  Truncation truncation = Truncation::tail;
  std::function<View(const ButtonConfiguration&)> buttonStyle;  // unset: plain

  // Page-defined values, keyed by a key type: struct MyKey { using Value = int;
  // static Value defaultValue() { return 0; } }; env.get<MyKey>().
  template <class K>
  typename K::Value get() const {
    auto it = custom_.find(&tag<K>);
    return it == custom_.end() ? K::defaultValue() : *static_cast<const typename K::Value*>(it->second.get());
  }
  template <class K>
  void set(typename K::Value v) {
    custom_[&tag<K>] = std::make_shared<typename K::Value>(std::move(v));
  }

  // Resolves primary/secondary against the scheme.
  Color resolve(Color c) const { return c.resolved(colorScheme); }

 private:
  template <class K>
  static inline const char tag = 0;
  std::map<const void*, std::shared_ptr<void>> custom_;
};

}  // namespace bk::ui
