#pragma once
// Inside of the view kit: measured text shared by Text and the text field's picture.
#include <QFont>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/View.h"

namespace bk::ui {

struct TextStyle {
  Font font;
  double tracking = 0;
  int lineLimit = 0;
  double minimumScaleFactor = 1;
  Truncation truncation = Truncation::tail;
  TextAlignment alignment = TextAlignment::leading;
  bool monospacedDigit = false;
  bool underline = false;
  // Lines may break inside a word that does not fit, as a text editor's do.
  bool breakWords = false;
  static TextStyle from(const Environment& e);
};

// Text modifiers applied straight to a Text (no environment node needed).
struct TextOverrides {
  std::optional<Font> font;
  std::optional<Paint> foreground;
  std::optional<double> tracking, minimumScaleFactor;
  std::optional<int> lineLimit;
  std::optional<Truncation> truncation;
  std::optional<TextAlignment> alignment;
  std::optional<bool> monospacedDigit, underline;
  void apply(TextStyle& s) const;
};

struct TextLayoutResult {
  struct Line {
    QString text;
    double width;
  };
  std::vector<Line> lines;
  Size size;
  double ascent = 0, lineHeight = 0, scale = 1;
  QFont font;
};

// Lines of a text for a width (nullopt: one unbroken line), cached.
std::shared_ptr<const TextLayoutResult> layoutText(const QString& text, const TextStyle& st,
                                                   std::optional<double> width);

// A copy of a Text view with changed modifiers; nullopt when the view is not a Text.
std::optional<View> modifiedText(const View& v, const std::function<void(TextOverrides&)>& change);

}  // namespace bk::ui
