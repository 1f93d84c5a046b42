// Buttons, switches, sliders, text fields and scroll views.
#include <QFontMetricsF>
#include <QTextLayout>
#include <limits>

#include "platform/ui/Interaction.h"
#include "platform/ui/Stage.h"
#include "platform/ui/Text.h"

namespace bk::ui {

// The node stands on the fieldOptions stack just while its children mount, so a text field reads
// it if, and only if, it lies beneath. The pop must stay paired with the push, or fields mounted
// later elsewhere would pick up these handlers.
void FieldOptionNode::mount(Mount& m) {
  m.fieldOptions.push_back(this);
  mountChildren(m);
  m.fieldOptions.pop_back();
}

void ButtonNode::mount(Mount& m) {
  enabled = env->enabled;
  // The press is looked up by key on the stage, so it survives the node being built anew; with no
  // stage, or while disabled, the button reads as not pressed.
  pressed = enabled && m.stage && m.stage->pressedKey() == key;
  const ButtonConfiguration config{label, pressed, enabled};
  // Without a style of its own a button dims while disabled, and while pressed.
  View body = env->buttonStyle ? env->buttonStyle(config)
              : !enabled       ? label.opacity(0.4)
              : pressed        ? label.opacity(0.6)
                               : label;
  // The styled body replaces whatever children there were, and must do so before mountChildren,
  // which then mounts the style's result rather than the bare label.
  children = {body.node()};
  mountChildren(m);
}

View Button(std::function<void()> action, const View& label) {
  auto n = std::make_shared<ButtonNode>();
  n->action = std::move(action);
  n->label = label;
  return View(n);
}
View Button(const QString& title, std::function<void()> action) { return Button(std::move(action), Text(title)); }

// --- Switch -----------------------------------------------------------------

namespace {
Size switchSize(ControlSize s) {
  switch (s) {
    case ControlSize::mini: return {26, 15};
    case ControlSize::small: return {32, 18};
    case ControlSize::regular: break;
  }
  return {38, 22};
}
Color mix(Color a, Color b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
}  // namespace

void ToggleNode::mount(Mount& m) {
  enabled = env->enabled;
  // The model is the knob's place, 0 for off and 1 for on; a binding without a getter reads as
  // off.
  model = {on.get ? (on.get() ? 1.0 : 0.0) : 0.0};
  // The knob always slides, in a transaction of its own when there is none.
  const bool own = !m.currentAnimation();
  if (own) m.animation.push_back(Animation::easeOut(0.15));
  carryAnimation(m, m.findOld(key));
  if (own) m.animation.pop_back();
}

Size ToggleNode::measure(Proposal, std::uint64_t) { return switchSize(env->controlSize); }

void ToggleNode::draw(QPainter& p, Renderer& r) {
  // Clamped because an animated value may run past its ends, which would push the knob out of the
  // track and the mixed colour out of range.
  const double k = std::clamp(shown(r.now)[0], 0.0, 1.0);
  const bool dark = env->colorScheme == ColorScheme::dark;
  const Size s = switchSize(env->controlSize);
  // The switch has a fixed size and sits in the middle of its frame, whatever size the frame was
  // given.
  const Rect track{(frame.w - s.w) / 2, (frame.h - s.h) / 2, s.w, s.h};
  const Color off = dark ? Color::white(0.16) : Color::black(0.09);
  Color fill = mix(off, env->tint, k);
  if (!enabled) fill = fill.opacity(0.5);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath t;
  t.addRoundedRect(qrect(track), s.h / 2, s.h / 2);
  p.fillPath(t, fill.qcolor());
  // In the light scheme the outline fades out as the tint comes in: 0.06 when off, 0.03 halfway, 0
  // when on.
  p.strokePath(t, QPen(Color::black(dark ? 0.25 : 0.06 * (1 - k)).qcolor(), 0.5));
  const double d = s.h - 2;
  // The knob keeps one point of track around it. A regular switch is 38 by 22, so d is 20 and x
  // runs from 1 to 17, where the knob's right edge is at 37.
  const double x = track.x + 1 + k * (s.w - d - 2);
  const QRectF knob(x, track.y + 1, d, d);
  p.setPen(Qt::NoPen);
  p.setBrush(Color::black(0.12).qcolor());
  p.drawEllipse(knob.translated(0, 0.5));
  p.setBrush(Color::white(enabled ? 1 : 0.85).qcolor());
  p.drawEllipse(knob);
}

View Toggle(const QString& label, Binding<bool> on) {
  auto n = std::make_shared<ToggleNode>();
  n->label = label;
  n->on = std::move(on);
  return View(n).accessibilityLabel(label);
}

// --- Slider -----------------------------------------------------------------

double SliderNode::knob() const {
  switch (env->controlSize) {
    case ControlSize::mini: return 12;
    case ControlSize::small: return 16;
    case ControlSize::regular: break;
  }
  return 20;
}

void SliderNode::mount(Mount& m) {
  enabled = env->enabled;
  // Without a getter the knob rests at the low end.
  model = {value.get ? value.get() : lo};
}

Size SliderNode::measure(Proposal p, std::uint64_t) {
  // An open or infinite width falls back to 120 points; the height is the knob's, so it follows
  // the control size.
  const double w = p.w && std::isfinite(*p.w) ? *p.w : 120;
  return {w, knob()};
}

// The inverse of the knob position in draw, so a pointer at the knob's centre gives back its
// value. With a frame 220 wide, a 20 point knob and a range of 0 to 10, x = 110 gives t = 100 /
// 200 and the value 5. Places beyond the ends clamp to lo and hi, and the lower bound of 1 avoids
// dividing by zero when the frame is no wider than the knob.
double SliderNode::valueAt(double x) const {
  const double d = knob();
  const double t = std::clamp((x - d / 2) / std::max(1.0, frame.w - d), 0.0, 1.0);
  return lo + t * (hi - lo);
}

void SliderNode::draw(QPainter& p, Renderer&) {
  const double d = knob();
  // An empty or reversed range puts the knob at the left end instead of dividing by zero.
  const double t = hi > lo ? std::clamp((model[0] - lo) / (hi - lo), 0.0, 1.0) : 0;
  const bool dark = env->colorScheme == ColorScheme::dark;
  const double th = d >= 20 ? 4 : 3;
  const double cy = frame.h / 2;
  const double x = d / 2 + t * (frame.w - d);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush((dark ? Color::white(0.18) : Color::black(0.1)).qcolor());
  p.drawRoundedRect(QRectF(0, cy - th / 2, frame.w, th), th / 2, th / 2);
  p.setBrush((enabled ? env->tint : env->tint.opacity(0.5)).qcolor());
  // The tinted part ends at the knob's centre, so its rounded end is hidden under the knob drawn
  // afterwards.
  p.drawRoundedRect(QRectF(0, cy - th / 2, x, th), th / 2, th / 2);
  const QRectF k(x - d / 2 + 0.5, cy - d / 2 + 0.5, d - 1, d - 1);
  p.setBrush(Color::black(0.15).qcolor());
  p.drawEllipse(k.translated(0, 0.5));
  p.setBrush(QColor(Qt::white));
  p.setPen(QPen(Color::black(0.1).qcolor(), 0.5));
  p.drawEllipse(k);
}

View Slider(Binding<double> value, double lo, double hi) {
  auto n = std::make_shared<SliderNode>();
  n->value = std::move(value);
  n->lo = lo;
  n->hi = hi;
  return View(n);
}

// --- Text field --------------------------------------------------------------

void TextFieldNode::mount(Mount& m) {
  enabled = env->enabled;
  shownText = text.get ? text.get() : QString();
  // Walks from the innermost option node outwards and fills each handler separately, so the
  // nearest one that has it wins. With submit and escape set outside and another submit inside,
  // the field takes the inner submit and the outer escape. Handlers the field already has are
  // kept.
  for (auto it = m.fieldOptions.rbegin(); it != m.fieldOptions.rend(); ++it) {
    if (!submit && (*it)->submit) submit = (*it)->submit;
    if (!escape && (*it)->escape) escape = (*it)->escape;
    if (!focus && (*it)->focus) focus = (*it)->focus;
  }
  m.fields.push_back(this);
}

double TextFieldNode::lineHeight() const {
  TextStyle st = TextStyle::from(*env);
  // A fixed sample is measured rather than the text, so an empty field is as high as a filled one.
  return layoutText("Mg", st, std::nullopt)->lineHeight;
}

int TextFieldNode::maxLines() const {
  if (axis == Axis::horizontal) return 1;
  // A limit of 0 or less means no limit. The result is at least 1, which the clamp in linesAt
  // relies on.
  return env->lineLimit > 0 ? env->lineLimit : std::numeric_limits<int>::max();
}

int TextFieldNode::linesAt(double width) const {
  if (axis == Axis::horizontal) return 1;
  TextStyle st = TextStyle::from(*env);
  // The limit is lifted for the layout and applied in the clamp below; an empty field counts the
  // lines of its placeholder.
  st.lineLimit = 0;
  st.breakWords = true;
  // A little narrower than the editor, so the editor never wraps sooner than measured.
  const auto laid = layoutText(shownText.isEmpty() ? placeholder : shownText, st, std::max(1.0, width - 4));
  return std::clamp(int(laid->lines.size()), 1, maxLines());
}

std::pair<double, double> TextFieldNode::editorLine() const {
  // The editor sets its lines as Qt's text layout does.
  const TextStyle st = TextStyle::from(*env);
  QTextLayout layout("Mg", st.font.qfont(st.tracking));
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // Far wider than the sample needs, so both letters stay on one line.
  line.setLineWidth(1e4);
  const std::pair<double, double> metrics{line.height(), line.ascent()};
  layout.endLayout();
  return metrics;
}

Size TextFieldNode::measure(Proposal p, std::uint64_t) {
  const TextStyle st = TextStyle::from(*env);
  // The wider of text and placeholder, so a short text does not shrink the field below its
  // placeholder.
  const double ideal =
      std::max(layoutText(shownText, st, std::nullopt)->size.w, layoutText(placeholder, st, std::nullopt)->size.w) + 4;
  const double w = p.w && std::isfinite(*p.w) ? *p.w : ideal;
  // Three editor lines of 17.5 points make 52.5, rounded up to 53 so the last line is not cut.
  if (axis == Axis::vertical) return {w, std::ceil(linesAt(w) * editorLine().first)};
  return {w, std::ceil(lineHeight())};
}

std::optional<double> TextFieldNode::firstBaseline(Size) const {
  if (axis == Axis::vertical) return editorLine().second;
  return layoutText("Mg", TextStyle::from(*env), std::nullopt)->ascent;
}

void TextFieldNode::draw(QPainter& p, Renderer& r) {
  if (r.liveFields && !covered) return;  // the editor draws itself
  TextStyle st = TextStyle::from(*env);
  // maxLines answers with the largest int when there is no limit; here the layout gets at most
  // 1000.
  st.lineLimit = std::min(maxLines(), 1000);
  st.breakWords = true;
  const bool empty = shownText.isEmpty();
  auto laid = layoutText(empty ? placeholder : shownText, st, frame.w - (axis == Axis::horizontal ? 2 : 4));
  p.setFont(laid->font);
  // Just a plain colour can be used for the pen; any other kind of foreground paint falls back to
  // the primary colour.
  const Color c = empty ? Color::primary().opacity(0.3)
                        : (env->foreground.kind == Paint::Kind::color ? env->foreground.color : Color::primary());
  p.setPen(env->resolve(c).qcolor());
  // Several lines are spaced as the editor spaces them, matching the height that measure reserved.
  const double step = axis == Axis::vertical ? editorLine().first : laid->lineHeight;
  for (std::size_t i = 0; i < laid->lines.size(); ++i)
    p.drawText(QPointF(1, laid->ascent + i * step), laid->lines[i].text);
}

View TextField(const QString& placeholder, Binding<QString> text) {
  auto n = std::make_shared<TextFieldNode>();
  n->placeholder = placeholder;
  n->text = std::move(text);
  return View(n);
}

View TextField(const QString& placeholder, Binding<QString> text, Axis axis) {
  auto n = std::make_shared<TextFieldNode>();
  n->placeholder = placeholder;
  n->text = std::move(text);
  n->axis = axis;
  return View(n);
}

// --- Scroll view -------------------------------------------------------------

void ScrollNode::mount(Mount& m) {
  // Kept for layoutChildren, which reads the scroll offset from the stage; it may be null.
  stage = m.stage;
  mountChildren(m);
}

Size ScrollNode::measure(Proposal p, std::uint64_t pass) {
  // Content is offered the open length along the scrolling axis.
  const Proposal cp = axis == Axis::vertical ? Proposal{p.w, std::nullopt} : Proposal{std::nullopt, p.h};
  const Size c = child()->sizeThatFits(cp, pass);
  // Along each axis a finite proposal wins and the content's size fills in otherwise: offered 300
  // wide with open height, the view is 300 wide and as high as its content.
  return {p.w && std::isfinite(*p.w) ? *p.w : c.w, p.h && std::isfinite(*p.h) ? *p.h : c.h};
}

double ScrollNode::maxOffset() const {
  // Zero when the content fits, so there is nothing to scroll.
  return std::max(0.0, axis == Axis::vertical ? content.h - frame.h : content.w - frame.w);
}

void ScrollNode::layoutChildren(Size s, std::uint64_t pass) {
  const Proposal cp = axis == Axis::vertical ? Proposal{s.w, std::nullopt} : Proposal{std::nullopt, s.h};
  content = child()->sizeThatFits(cp, pass);
  double off = stage ? stage->scrollOffset(key) : 0;
  // The offset lives on the stage under this node's key, and the clamped value is written back.
  // Content that shrinks to 500 in a view of 200 thus pulls an offset of 400 back to 300, and it
  // stays there if the content grows again.
  off = std::clamp(off, 0.0, std::max(0.0, axis == Axis::vertical ? content.h - s.h : content.w - s.w));
  if (stage) stage->scrollOffset(key) = off;
  // Scrolling places the child at the negative offset; across the axis the content is centred.
  if (axis == Axis::vertical)
    child()->place({(s.w - content.w) / 2, -off, content.w, content.h}, pass);
  else
    child()->place({-off, (s.h - content.h) / 2, content.w, content.h}, pass);
}

void ScrollNode::draw(QPainter& p, Renderer& r) {
  p.save();
  // Intersecting keeps the clip of an enclosing scroll view in force; replacing it would let
  // nested content paint outside the outer one.
  p.setClipRect(QRectF(0, 0, frame.w, frame.h), Qt::IntersectClip);
  drawChildren(p, r);
  p.restore();
}

View ScrollView(const View& content, Axis axis) {
  auto n = std::make_shared<ScrollNode>();
  n->axis = axis;
  n->children.push_back(content.node());
  return View(n);
}

}  // namespace bk::ui
