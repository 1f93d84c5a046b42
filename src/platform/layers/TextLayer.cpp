/*
 * Draws a string through a bitmap kept in the layer's cache. Setters pass their new value to
 * assign with the property's name, and two of those names can also be read and written by key.
 * drawContent takes its values from the presentation layer, hashes those that shape the pixels,
 * rasterises anew only when the cache does not hold that hash, and then lays the bitmap over the
 * bounds.
 */
#include "platform/layers/TextLayer.h"

#include <QFontMetricsF>
#include <cmath>

#include "platform/OneThreadPaint.h"
#include "platform/layers/HashMix.h"
#include "platform/layers/LayerCache.h"

namespace bk {

void TextLayer::setString(const QString& s) { assign(string_, s, "string"); }
void TextLayer::setFont(const QFont& f) { assign(font_, f, "font"); }
void TextLayer::setFontSize(double s) { assign(fontSize_, s, "fontSize"); }
void TextLayer::setForegroundColor(const QColor& c) { assign(foregroundColor_, c, "foregroundColor"); }
void TextLayer::setAlignmentMode(TextAlignment a) { assign(alignment_, a, "alignmentMode"); }
void TextLayer::setTruncationMode(TruncationMode t) { assign(truncation_, t, "truncationMode"); }

void TextLayer::copyInto(Layer& into) const {
  Layer::copyInto(into);
  // The cast needs `into` to be a TextLayer, as makeEmpty makes. A new property must be added here
  // too, or copies keep its default.
  auto& o = static_cast<TextLayer&>(into);
  o.string_ = string_;
  o.font_ = font_;
  o.fontSize_ = fontSize_;
  o.foregroundColor_ = foregroundColor_;
  o.alignment_ = alignment_;
  o.truncation_ = truncation_;
}

// One list of keys serves reading (const Self) and writing. An empty result means the key is not
// listed here and goes on to Layer; a false from `use` is final.
template <class Self, class Use>
std::optional<bool> TextLayer::withField(Self& self, std::string_view k, Use&& use) {
  if (k == "fontSize") return use(self.fontSize_);
  if (k == "foregroundColor") return use(self.foregroundColor_);
  return std::nullopt;
}

bool TextLayer::readKey(std::string_view k, LayerValue& out) const {
  if (auto r = withField(*this, k, reading(out))) return *r;
  return Layer::readKey(k, out);
}

bool TextLayer::writeKey(std::string_view k, const LayerValue& v) {
  if (auto r = withField(*this, k, writing(v))) return *r;
  return Layer::writeKey(k, v);
}

void TextLayer::drawContent(QPainter& q, const Layer& presentation, double scale, double, bool) const {
  const auto& p = static_cast<const TextLayer&>(presentation);
  const QRectF b = p.bounds();
  if (p.string_.isEmpty() || b.width() <= 0 || b.height() <= 0 || p.fontSize_ <= 0) return;
  // Sharp at the drawing scale, never coarser than the contents scale asks.
  const double s = std::max(std::ceil(scale * 2) / 2, std::min(4.0, p.contentsScale()));
  // Whatever changes the pixels must enter the key, or a stale bitmap is shown. The bounds'
  // position is left out, so moving them redraws no text.
  std::uint64_t key = qHash(p.string_);
  key = hashMix(hashMix(hashMix(key, std::uint64_t(qHash(p.font_.key()))), p.fontSize_), s);
  key = hashMix(hashMix(key, std::uint64_t(p.foregroundColor_.rgba64())), hashMix(b.width(), b.height()));
  // Truncation stays below 16, so no two pairs share a number: Center with End gives 3 * 16 + 3 =
  // 51.
  key = hashMix(key, std::uint64_t(int(p.alignment_) * 16 + int(p.truncation_)));
  KeyedBitmap& content = cache().content;
  if (!content.holds(key)) {
    const QSize px(int(std::ceil(b.width() * s)), int(std::ceil(b.height() * s)));
    // Past this size no text is drawn: at s = 2, a width over 4096.
    if (px.width() > 8192 || px.height() > 8192) return;
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDotsPerMeterX(2835);  // 72 dpi: one point of font size is one point
    img.setDotsPerMeterY(2835);
    // Drawn whole, beyond the frame's areas: one of more than a few rows on the painting
    // thread, where the painter slices nothing.
    paintInOneThread(px.height(), [&] {
      QPainter g(&img);
      g.setRenderHint(QPainter::TextAntialiasing);
      g.setRenderHint(QPainter::Antialiasing);
      g.scale(s, s);
      QFont f = p.font_;
      f.setPointSizeF(p.fontSize_);
      g.setFont(f);
      g.setPen(p.foregroundColor_);
      int flags = Qt::AlignTop;
      switch (p.alignment_) {
        case TextAlignment::Right: flags |= Qt::AlignRight; break;
        case TextAlignment::Center: flags |= Qt::AlignHCenter; break;
        case TextAlignment::Justified: flags |= Qt::AlignJustify; break;
        default: flags |= Qt::AlignLeft; break;
      }
      QString text = p.string_;
      text.replace('\n', ' ');
      if (p.truncation_ != TruncationMode::None) {
        const Qt::TextElideMode mode = p.truncation_ == TruncationMode::Start    ? Qt::ElideLeft
                                       : p.truncation_ == TruncationMode::Middle ? Qt::ElideMiddle
                                                                                 : Qt::ElideRight;
        // Measured on the image, so at its 72 dpi, and in unscaled units like the bounds' width.
        text = QFontMetricsF(f, &img).elidedText(text, mode, b.width());
      }
      g.drawText(QRectF(0, 0, b.width(), b.height()), flags, text);
    });
    content.image() = img;
    content.kept(key);
  }
  const QTransform saved = q.transform();
  // Flips the image within its bounds, before the painter's own transform: with y 10 and height
  // 20, 10 goes to 30 and 30 to 10.
  q.setTransform(QTransform(1, 0, 0, -1, 0, 2 * b.y() + b.height()) * saved);
  q.drawImage(b, content.image());
  q.setTransform(saved);
}

}  // namespace bk
