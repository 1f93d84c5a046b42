// Plain text: fonts by name and weight, colour, tracking, line limit, truncation,
// minimum scale factor. Never interpreted as markup.
#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <unordered_map>

#include "platform/ui/Node.h"
#include "platform/ui/Text.h"

namespace bk::ui {

namespace {

// Turns a string and a style into measured, cut and possibly shrunk lines, and draws them as a
// leaf of the view tree. A mounted node fixes its style from the environment and its own
// overrides, asks for a layout at each width it is measured with, keeps the one for its final size
// and paints from that. Layouts are cached per thread under everything listed here, so a setting
// that changes lines or sizes has to be part of the key. Alignment is absent because a layout
// holds no x positions; drawing works them out.
struct TextKey {
  QString text;
  Font font;
  double tracking;
  double width;  // -1: unbounded
  int lineLimit;
  double minScale;
  int truncation;
  bool mono;
  bool breakWords;
  bool operator==(const TextKey&) const = default;
};
// Equality compares every field, so a collision here costs time but never returns a wrong layout.
// Sizes are multiplied by 64 before the cast so that 12 and 12.5 hash differently.
struct TextKeyHash {
  size_t operator()(const TextKey& k) const {
    size_t h = qHash(k.text);
    h = h * 31 + qHash(k.font.family) + size_t(k.font.size * 64) * 7 + size_t(k.font.weight) * 13 +
        size_t(k.font.design);
    h = h * 31 + qHash(k.tracking) + qHash(k.width) * 3 + size_t(k.lineLimit) * 5 + qHash(k.minScale) +
        size_t(k.truncation) + k.mono + size_t(k.breakWords) * 2;
    return h;
  }
};

// The reference stays good for the life of the thread: entries are never removed, and the
// unique_ptr keeps the metrics in place when the map rehashes.
QFontMetricsF& metricsFor(const QFont& f) {
  // Per thread: a font's metrics are not to be shared between threads.
  thread_local std::unordered_map<QString, std::unique_ptr<QFontMetricsF>> cache;
  const QString key = f.key();
  auto it = cache.find(key);
  if (it == cache.end()) {
    thread_local QImage dpi96(1, 1, QImage::Format_ARGB32_Premultiplied);  // measure as we draw
    it = cache.emplace(key, std::make_unique<QFontMetricsF>(f, &dpi96)).first;
  }
  return *it->second;
}

// With `mono`, each digit takes the width of the widest digit, so a changing number keeps its
// width. TextNode::drawMono advances by the same steps; change both together or aligned text
// drifts from its measured width.
double advanceOf(const QString& s, const QFont& f, bool mono) {
  const QFontMetricsF& m = metricsFor(f);
  if (!mono) return m.horizontalAdvance(s);
  double digit = 0;
  for (QChar c = '0'; c <= '9'; c = QChar(c.unicode() + 1)) digit = std::max(digit, m.horizontalAdvance(c));
  double w = 0;
  for (QChar c : s) w += c.isDigit() ? digit + f.letterSpacing() : m.horizontalAdvance(c);
  return w;
}

// The part of a text a screen can show: across the width (a screen's when none is given)
// as many characters as fit when none is narrower than a fifth of the font's size, on as
// many lines as a screen holds, at the smallest size the text may shrink to. The rest
// would only cost layout time, never show.
QString shownPart(const QString& text, const TextStyle& st, std::optional<double> width) {
  constexpr double screen = 8192;  // more pixels across or down than a screen has
  // At least 1, so the division by size / 5 below cannot hit zero.
  const double size = std::max(1.0, st.font.size * std::min(1.0, st.minimumScaleFactor));
  const double perLine = std::ceil(std::min(screen, width ? std::max(0.0, *width) : screen) / (size / 5)) + 1;
  const double lines = st.lineLimit > 0 ? st.lineLimit : std::ceil(screen / size);
  // Size 10, width 100 and a limit of 2 lines give 100 / 2 + 1 = 51 characters a line, 102 in all.
  // The cap keeps a huge line limit within what the cast and the comparison can take.
  const auto most = static_cast<qsizetype>(std::min(perLine * lines, 1e9));
  if (text.size() <= most) return text;
  const auto cleanCut = [](QString s) {  // never half a surrogate pair
    if (!s.isEmpty() && s.back().isHighSurrogate()) s.chop(1);
    if (!s.isEmpty() && s.front().isLowSurrogate()) s.remove(0, 1);
    return s;
  };
  // The part kept matches the end that truncation leaves visible, so the later elision still
  // starts from the right characters.
  if (st.truncation == Truncation::head) return cleanCut(text.right(most));
  if (st.truncation == Truncation::middle) return cleanCut(text.left(most / 2)) + cleanCut(text.right(most / 2));
  return cleanCut(text.left(most));
}

}  // namespace

// Looks up the cache, then tries full size, then smaller scales if the style allows them, and
// stores whichever result it ends with. The key is built from the shortened text, so long texts
// that differ only in the dropped part share an entry.
std::shared_ptr<const TextLayoutResult> layoutText(const QString& whole, const TextStyle& st,
                                                   std::optional<double> width) {
  const QString text = shownPart(whole, st, width);
  thread_local std::unordered_map<TextKey, std::shared_ptr<const TextLayoutResult>, TextKeyHash> cache;
  TextKey key{text,
              st.font,
              st.tracking,
              width ? std::floor(*width * 64) / 64 : -1,
              st.lineLimit,
              st.minimumScaleFactor,
              int(st.truncation),
              st.monospacedDigit,
              st.breakWords};
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  // Dropping everything bounds the memory; layouts still in use live on through their callers'
  // shared pointers.
  if (cache.size() > 20000) cache.clear();

  // Lays the text out at one scale and reports through `fits` whether it was shown uncut. Tracking
  // scales with the font so the proportions hold.
  auto attempt = [&](double scale, bool* fits) {
    auto r = std::make_shared<TextLayoutResult>();
    r->scale = scale;
    r->font = st.font.sized(st.font.size * scale).qfont(st.tracking * scale);
    if (st.underline) r->font.setUnderline(true);
    const QFontMetricsF& m = metricsFor(r->font);
    r->ascent = m.ascent();
    r->lineHeight = m.lineSpacing();
    QString flat = text;
    // QTextLayout breaks lines at a line separator, not at '\n'. The swap is one character for
    // one, so positions in `flat` and `text` agree.
    flat.replace('\n', QChar::LineSeparator);
    const bool multiParagraph = flat.contains(QChar::LineSeparator);
    const double natural = multiParagraph ? -1 : advanceOf(text, r->font, st.monospacedDigit);
    // The margin of 0.01 lets a text fit when it is laid out at the very width it was measured to
    // need, despite rounding. An empty text also ends here, as one line of zero width and full
    // height.
    if (!multiParagraph && (!width || natural <= *width + 0.01)) {
      r->lines.push_back({text, natural});
      r->size = {natural, r->lineHeight};
      *fits = true;
      return r;
    }
    // Without a width only line separators break lines. The single-line cut below is reached only
    // with a width, since an unbounded single paragraph has already returned.
    const double w = width ? std::max(0.0, *width) : 1e9;
    if (st.lineLimit == 1 && !multiParagraph) {
      *fits = false;
      const Qt::TextElideMode mode = st.truncation == Truncation::middle ? Qt::ElideMiddle
                                     : st.truncation == Truncation::head ? Qt::ElideLeft
                                                                         : Qt::ElideRight;
      const QString cut = m.elidedText(text, mode, w);
      r->lines.push_back({cut, std::min(w, advanceOf(cut, r->font, st.monospacedDigit))});
      // A cut line claims the whole width offered, while the wrapped case below claims only its
      // widest line.
      r->size = {w, r->lineHeight};
      return r;
    }
    QTextLayout tl(flat, r->font);
    QTextOption opt;
    // Lines break between words: a word longer than the width stands whole on its line,
    // and the text is then as wide as that word.
    opt.setWrapMode(st.breakWords ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
    tl.setTextOption(opt);
    tl.beginLayout();
    std::vector<std::pair<int, int>> spans;
    double widest = 0;
    for (;;) {
      QTextLine line = tl.createLine();
      if (!line.isValid()) break;
      line.setLineWidth(w);
      spans.emplace_back(line.textStart(), line.textLength());
      widest = std::max(widest, line.naturalTextWidth());
    }
    tl.endLayout();
    *fits = st.lineLimit <= 0 || int(spans.size()) <= st.lineLimit;
    const int count = *fits ? int(spans.size()) : st.lineLimit;
    for (int i = 0; i < count; ++i) {
      QString piece = flat.mid(spans[i].first, i == count - 1 && !*fits ? -1 : spans[i].second);
      while (piece.endsWith(' ') || piece.endsWith(QChar::LineSeparator)) piece.chop(1);
      if (i == count - 1 && !*fits) {
        piece.replace(QChar::LineSeparator, ' ');
        piece = m.elidedText(piece, Qt::ElideRight, w);
      }
      r->lines.push_back({piece, m.horizontalAdvance(piece)});
    }
    double shown = 0;
    for (auto& l : r->lines) shown = std::max(shown, l.width);
    // Wider than `w` only when a word is.
    r->size = {std::max(shown, 0.0), r->lineHeight * count};
    (void)widest;
    return r;
  };

  bool fits = false;
  auto r = attempt(1, &fits);
  if (!fits && st.minimumScaleFactor < 1 && width) {
    // Shrink step by step down to the minimum factor before cutting.
    const QFontMetricsF& m = metricsFor(st.font.qfont(st.tracking));
    const double natural = advanceOf(text, st.font.qfont(st.tracking), st.monospacedDigit);
    // A single line starts at the scale its width suggests: 80 points for a natural 100 starts at
    // 0.8, not below the minimum. Wrapped text has no such ratio and tries 0.95, 0.93, 0.91 and so
    // on.
    double s = st.lineLimit == 1 && natural > 0 ? std::max(st.minimumScaleFactor, *width / natural) : 0.95;
    (void)m;
    // The 1e-9 lets a start exactly at the minimum be tried despite rounding.
    for (; s >= st.minimumScaleFactor - 1e-9; s -= 0.02) {
      bool ok = false;
      auto t = attempt(s, &ok);
      if (ok) {
        r = t;
        fits = true;
        break;
      }
    }
    // Nothing fitted, so the text is cut at its smallest allowed size.
    if (!fits) r = attempt(st.minimumScaleFactor, &fits);
  }
  cache.emplace(std::move(key), r);
  return r;
}

namespace {

class TextNode : public NodeOf<TextNode> {
 public:
  QString text;
  TextOverrides over;
  TextStyle style;
  Paint paint;
  std::shared_ptr<const TextLayoutResult> laid;

  // The style is settled here, overrides winning over the environment, and results for an earlier
  // style are dropped first. A plain colour goes into `model` as four numbers, and draw() reads
  // four back under the same condition, so the two must agree on the paint kind.
  void mount(Mount& m) override {
    recent.clear();
    style = TextStyle::from(*env);
    over.apply(style);
    paint = over.foreground ? *over.foreground : env->foreground;
    if (paint.kind == Paint::Kind::color) {
      const Color c = env->resolve(paint.color);
      model = {c.r, c.g, c.b, c.a};
    } else {
      model.clear();
    }
    carryAnimation(m, m.findOld(key));
  }
  // Results for the widths asked lately; the text and style are fixed once mounted.
  std::vector<std::pair<double, std::shared_ptr<const TextLayoutResult>>> recent;
  // Keeps up to four results by exact width, with -1 for unbounded, and drops the one added first.
  // The reference points into `recent` and is good only until the next call or mount; the callers
  // here copy from it at once.
  const std::shared_ptr<const TextLayoutResult>& at(std::optional<double> w) {
    const double k = w ? *w : -1;
    for (auto& e : recent)
      if (e.first == k) return e.second;
    if (recent.size() >= 4) recent.erase(recent.begin());
    recent.emplace_back(k, layoutText(text, style, w));
    return recent.back().second;
  }
  // An infinite width counts as no width, so the text is measured unwrapped.
  Size measure(Proposal p, std::uint64_t) override { return at(p.w && std::isfinite(*p.w) ? p.w : std::nullopt)->size; }
  void layoutChildren(Size s, std::uint64_t) override { laid = at(s.w); }
  std::optional<double> firstBaseline(Size) const override {
    if (!laid) return std::nullopt;
    return laid->ascent;
  }
  bool hitsSelf(Point p) const override { return true; }
  void draw(QPainter& p, Renderer& r) override {
    if (!laid || text.isEmpty()) return;
    p.setFont(laid->font);
    if (paint.kind == Paint::Kind::color) {
      const auto v = shown(r.now);
      p.setPen(QColor::fromRgbF(v[0], v[1], v[2], std::clamp(v[3], 0.0, 1.0)));
    } else {
      // The brush is made for the whole frame, not for each line, so a gradient runs across all of
      // them.
      p.setPen(QPen(brushFor(paint, *env, {0, 0, frame.w, frame.h}), 1));
    }
    // drawText places the baseline, so the first line starts one ascent below the top.
    double y = laid->ascent;
    for (const auto& line : laid->lines) {
      double x = 0;
      if (style.alignment == TextAlignment::center)
        x = (frame.w - line.width) / 2;
      else if (style.alignment == TextAlignment::trailing)
        x = frame.w - line.width;
      if (style.monospacedDigit)
        drawMono(p, line.text, x, y);
      else
        p.drawText(QPointF(x, y), line.text);
      y += laid->lineHeight;
    }
  }
  // Centres each digit in a cell as wide as the widest: a 5 wide digit in an 8 wide cell moves
  // right by 1.5.
  void drawMono(QPainter& p, const QString& s, double x, double y) {
    const QFontMetricsF& m = metricsFor(laid->font);
    double digit = 0;
    for (QChar c = '0'; c <= '9'; c = QChar(c.unicode() + 1)) digit = std::max(digit, m.horizontalAdvance(c));
    for (QChar c : s) {
      const double adv = m.horizontalAdvance(c);
      if (c.isDigit()) {
        p.drawText(QPointF(x + (digit - adv) / 2, y), QString(c));
        x += digit + laid->font.letterSpacing();
      } else {
        p.drawText(QPointF(x, y), QString(c));
        x += adv;
      }
    }
  }
};

}  // namespace

// `breakWords` is not taken from the environment and stays false, so a Text keeps long words
// whole.
TextStyle TextStyle::from(const Environment& e) {
  TextStyle s;
  s.font = e.font;
  s.tracking = e.tracking;
  s.lineLimit = e.lineLimit;
  s.minimumScaleFactor = e.minimumScaleFactor;
  s.truncation = e.truncation;
  s.alignment = e.textAlignment;
  s.monospacedDigit = e.monospacedDigit;
  s.underline = e.underline;
  return s;
}

// A set value counts even when it is zero: a line limit of 0 lifts an inherited limit. The
// foreground is left to TextNode::mount, as it does not affect layout.
void TextOverrides::apply(TextStyle& s) const {
  if (font) s.font = *font;
  if (tracking) s.tracking = *tracking;
  if (lineLimit) s.lineLimit = *lineLimit;
  if (minimumScaleFactor) s.minimumScaleFactor = *minimumScaleFactor;
  if (truncation) s.truncation = *truncation;
  if (alignment) s.alignment = *alignment;
  if (monospacedDigit) s.monospacedDigit = *monospacedDigit;
  if (underline) s.underline = *underline;
}

// Changes a copy, so other holders of the view keep theirs. The copy carries earlier overrides
// along, which lets modifiers chain, and they take effect when it is mounted.
std::optional<View> modifiedText(const View& v, const std::function<void(TextOverrides&)>& change) {
  auto* t = dynamic_cast<TextNode*>(v.node().get());
  if (!t) return std::nullopt;
  auto copy = std::make_shared<TextNode>(*t);
  change(copy->over);
  return View(copy);
}

View Text(const QString& s) {
  auto n = std::make_shared<TextNode>();
  n->text = s;
  return View(n);
}

// Counts what a reader sees as characters: a letter followed by a combining accent is one, though
// the string holds two units.
int characterCount(const QString& s) {
  QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
  int n = 0;
  while (f.toNextBoundary() > 0) ++n;
  return n;
}

QString firstCharacters(const QString& s, int n) {
  if (n <= 0) return {};
  QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
  int count = 0;
  qsizetype pos = 0;
  while (count < n && (pos = f.toNextBoundary()) > 0) ++count;
  // "abc" with n = 2 stops at position 2 and gives "ab". With n = 5 the boundaries run out at a
  // count of 3, `pos` is then -1, and the whole string is returned instead.
  return count < n ? s : s.left(pos);
}

}  // namespace bk::ui
