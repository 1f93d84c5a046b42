#pragma once
#include <QFont>
#include <QString>

#include "platform/layers/Layer.h"

namespace bk {

enum class TextAlignment { Natural, Left, Right, Center, Justified };
enum class TruncationMode { None, Start, Middle, End };

// Draws a plain string from the top of its bounds in one line, in
// `font` at `fontSize` points. The text is rasterised once per change at the
// drawing scale and reused.
class TextLayer : public Layer {
 public:
  static std::shared_ptr<TextLayer> make() { return std::shared_ptr<TextLayer>(new TextLayer()); }

  const QString& string() const { return string_; }
  void setString(const QString& s);
  const QFont& font() const { return font_; }
  void setFont(const QFont& f);  // family, weight and style; the size is fontSize
  double fontSize() const { return fontSize_; }
  void setFontSize(double s);
  QColor foregroundColor() const { return foregroundColor_; }
  void setForegroundColor(const QColor& c);
  TextAlignment alignmentMode() const { return alignment_; }
  void setAlignmentMode(TextAlignment a);
  TruncationMode truncationMode() const { return truncation_; }
  void setTruncationMode(TruncationMode t);

 protected:
  TextLayer() = default;
  std::shared_ptr<Layer> makeEmpty() const override { return std::shared_ptr<Layer>(new TextLayer()); }
  void copyInto(Layer& into) const override;
  bool readKey(std::string_view key, LayerValue& out) const override;
  bool writeKey(std::string_view key, const LayerValue& v) override;
  void drawContent(QPainter&, const Layer& presentation, double scale, double layerTime, bool modelOnly) const override;
  bool drawsContent() const override { return true; }

 private:
  template <class Self, class Use>
  static std::optional<bool> withField(Self& self, std::string_view k, Use&& use);
  QString string_;
  QFont font_;
  double fontSize_ = 36;
  QColor foregroundColor_ = Qt::white;
  TextAlignment alignment_ = TextAlignment::Natural;
  TruncationMode truncation_ = TruncationMode::None;
};

}  // namespace bk
