#pragma once
// The view kit: declarative pages laid out the way the page descriptions are
// written (a proposed size goes in, a chosen size comes out).
//
//   // Pages name the kit's types as ui:: (no using-directive: every source is merged
//   // with others in CI's build, where ui's names would meet the layers' and the store's).
//   ui::View DayRow(int day, ui::Binding<bool> on) {
//     return ui::HStack(10, {
//       ui::VStack(ui::HAlign::leading, 2, {
//         ui::Text("DAY " + QString::number(day)).font(ui::Font::custom("Nunito", 11, ui::Weight::bold))
//             .tracking(0.6).foreground(ui::Color(0.808, 0.627, 0.275)),
//         ui::Text("Snow").font(ui::Font::custom("Fredoka", 22, ui::Weight::semibold)),
//       }),
//       ui::Spacer(),
//       ui::Toggle("Show snow", on).tint(pine),
//     }).padding(12).frame(ui::Frame().maxWidth(ui::infinity).minHeight(30), ui::Alignment::leading())
//       .background(ui::RoundedRectangle(12).fill(ui::Color::white()));
//   }
//   // Views with their own state are components; state is kept by identity:
//   ui::View Counter() {
//     return ui::Component([](ui::Ctx& c) {
//       auto n = c.state<int>(0);
//       return ui::Button([n] { ui::withAnimation(ui::Animation::easeOut(0.2), [&] { n.set(n.get() + 1); }); },
//                         ui::Text(QString::number(n.get())));
//     });
//   }
//   ui::HostWidget host; host.setRoot([] { return DayRow(...); });   // one per window
//   QImage png = ui::renderImage(DayRow(...), {460, 60}, 2.0);        // synchronous picture
//
// Geometry is in points, origin top left, y down (offset(0, 8) moves 8 points down).
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Animation.h"
#include "platform/ui/Color.h"
#include "platform/ui/Environment.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace bk::ui {

class Node;
class Stage;
using NodePtr = std::shared_ptr<Node>;
class ShapeView;

// A value that can be read and written by whoever owns it.
template <class T>
struct Binding {
  std::function<T()> get;
  std::function<void(T)> set;
  static Binding constant(T v) {
    return {[v] { return v; }, [](T) {}};
  }
};

// A frame with minimum, ideal and maximum sizes (any may be left open).
struct Frame {
  std::optional<double> minW, idealW, maxW, minH, idealH, maxH;
  Frame& minWidth(double v) {
    minW = v;
    return *this;
  }
  Frame& idealWidth(double v) {
    idealW = v;
    return *this;
  }
  Frame& maxWidth(double v) {
    maxW = v;
    return *this;
  }
  Frame& minHeight(double v) {
    minH = v;
    return *this;
  }
  Frame& maxHeight(double v) {
    maxH = v;
    return *this;
  }
};

struct DragValue {
  Point start, location;
  Point translation() const { return {location.x - start.x, location.y - start.y}; }
};
struct DragGesture {
  std::function<void(const DragValue&)> onChanged, onEnded;
  double minimumDistance = 2;
};

enum class KeyboardShortcut { defaultAction, cancelAction, quit };  // quit: Ctrl+Q
enum class AccessibilityChildren { ignore, combine };

// What a shape does with its path: fill, stroke (centred or inside the edge), dash.
struct StrokeStyle {
  double width = 1;
  std::vector<double> dash;  // on, off, ... in points
  Qt::PenCapStyle cap = Qt::FlatCap;
  Qt::PenJoinStyle join = Qt::MiterJoin;
  double miterLimit = 10;
};

// An equality-comparable value, for onChange and implicit animations.
struct AnyValue {
  std::shared_ptr<const void> value;
  bool (*equal)(const void*, const void*) = nullptr;
  template <class T>
  static AnyValue of(const T& v) {
    return {std::make_shared<const T>(v),
            [](const void* a, const void* b) { return *static_cast<const T*>(a) == *static_cast<const T*>(b); }};
  }
  bool operator==(const AnyValue& o) const { return equal == o.equal && equal(value.get(), o.value.get()); }
};

class View {
 public:
  View();  // an empty view
  explicit View(NodePtr n) : node_(std::move(n)) {}
  const NodePtr& node() const { return node_; }

  // Layout.
  View padding(double all = 16) const { return padding(kAll, all); }
  View padding(unsigned edges, double length) const;
  View padding(EdgeInsets insets) const;
  View frame(std::optional<double> width, std::optional<double> height, Alignment a = {}) const;
  View frame(const Frame& f, Alignment a = {}) const;
  View fixedSize(bool horizontal = true, bool vertical = true) const;
  View layoutPriority(double p) const;
  View offset(double x, double y) const;
  View zIndex(double z) const;
  View overlay(const View& v, Alignment a = {}) const;
  View background(const View& v, Alignment a = {}) const;
  View background(Color c) const;

  // Drawing and group effects (the last three draw the view as one picture).
  View opacity(double o) const;
  View scaleEffect(double s, UnitPoint anchor = {}) const { return scaleEffect(s, s, anchor); }
  View scaleEffect(double sx, double sy, UnitPoint anchor = {}) const;
  View rotationEffect(double degrees, UnitPoint anchor = {}) const;
  // A turn about an axis in space seen with perspective (1: the usual depth).
  View rotation3DEffect(double degrees, double ax, double ay, double az, UnitPoint anchor = {}, double anchorZ = 0,
                        double perspective = 1) const;
  // An animatable value mapped to a transform each frame (e.g. a shake).
  View geometryEffect(double value, std::function<QTransform(double value, Size size)> effect) const;
  View saturation(double s) const;
  View brightness(double b) const;
  View blur(double radius) const;
  View shadow(Color c, double radius, double x = 0, double y = 0) const;
  View mask(const View& m, Alignment a = {}) const;
  View clipShape(const ShapeView& s) const;
  View clipped() const;
  View cornerRadius(double r) const;

  // Environment.
  View font(const Font& f) const;
  View foreground(Paint p) const;
  View foreground(Color c) const { return foreground(Paint(c)); }
  View symbolColors(Color primary, Color secondary) const;
  View tracking(double t) const;
  View lineLimit(int n) const;
  View minimumScaleFactor(double f) const;
  View multilineTextAlignment(TextAlignment a) const;
  View truncationMode(Truncation t) const;
  View underline(bool on = true) const;
  View monospacedDigit() const;
  View tint(Color c) const;
  View controlSize(ControlSize s) const;
  View colorScheme(ColorScheme s) const;
  // Asks the window showing this view to take colour scheme `s` as a whole (a popup
  // dressed like the page that presented it).
  View preferredColorScheme(ColorScheme s) const;
  View disabled(bool d) const;
  View buttonStyle(std::function<View(const ButtonConfiguration&)> style) const;
  View environment(std::function<void(Environment&)> change) const;

  // Interaction.
  View onTap(std::function<void()> action, int count = 1) const;
  View onHover(std::function<void(bool)> f) const;
  View gesture(DragGesture g) const;
  View help(const QString& tooltip) const;
  View contentShape(const ShapeView& s) const;
  View allowsHitTesting(bool on) const;
  View keyboardShortcut(KeyboardShortcut k) const;
  View focused(Binding<bool> focus) const;
  View onSubmit(std::function<void()> f) const;
  View onEscape(std::function<void()> f) const;
  // While `presented` holds, shows `content` over the whole page, hanging from this
  // view's `edge` (top: above it, bottom: below it; the other side when it fits only
  // there), moved to fit inside the page. A click outside it or Escape sets `presented`
  // false; the click does nothing else.
  View popover(Binding<bool> presented, const View& content, Edge edge = Edge::bottom) const;
  // Keeps a bound text at most `limit` user-perceived characters: a longer text is
  // cut back on the next turn of the run loop, if it is still too long then.
  View maxLength(int limit, Binding<QString> text) const;

  // Accessibility (kept on the nodes).
  View accessibilityLabel(const QString& label) const;
  View accessibilityHidden(bool hidden = true) const;
  View accessibilityElement(AccessibilityChildren c) const;
  View accessibilitySelected(bool selected) const;

  // Identity, life and motion.
  template <class T>
  View id(const T& key) const {
    return idHash(hashOf(key));
  }
  View onAppear(std::function<void()> f) const;
  View onDisappear(std::function<void()> f) const;
  // When it appears, the scroll view around it scrolls the least that shows it whole.
  View scrollsIntoView() const;
  template <class T>
  View onChange(const T& value, std::function<void(const T&)> f) const {
    return onChangeAny(AnyValue::of(value), [f](const AnyValue& v) { f(*static_cast<const T*>(v.value.get())); });
  }
  View transition(const Transition& t) const;
  template <class T>
  View animation(std::optional<Animation> a, const T& value) const {
    return animationAny(a, AnyValue::of(value));
  }

 private:
  View idHash(std::uint64_t h) const;
  View onChangeAny(AnyValue v, std::function<void(const AnyValue&)> f) const;
  View animationAny(std::optional<Animation> a, AnyValue v) const;
  static std::uint64_t hashOf(long long v) { return std::uint64_t(v) * 0x9E3779B97F4A7C15ull + 1; }
  static std::uint64_t hashOf(int v) { return hashOf((long long)v); }
  static std::uint64_t hashOf(const QString& s);
  static std::uint64_t hashOf(const char* s) { return hashOf(QString::fromUtf8(s)); }
  template <class T>
  static std::uint64_t hashOf(const T& v) requires std::is_enum_v<T> {
    return hashOf((long long)v);
  }

 protected:
  NodePtr node_;
};

// A list of child views; Group entries are spliced in place.
using Children = std::vector<View>;

// --- Shapes ---------------------------------------------------------------
class ShapeView : public View {
 public:
  explicit ShapeView(std::function<QPainterPath(Rect)> path);
  ShapeView fill(Paint p) const;
  ShapeView stroke(Paint p, double width = 1) const { return stroke(p, StrokeStyle{.width = width}); }
  ShapeView stroke(Paint p, const StrokeStyle& s) const;
  // Stroked inside the shape's edge (the path inset by half the line width).
  ShapeView strokeBorder(Paint p, double width = 1) const { return strokeBorder(p, StrokeStyle{.width = width}); }
  ShapeView strokeBorder(Paint p, const StrokeStyle& s) const;
  QPainterPath path(Rect r) const;
};

ShapeView Rectangle();
ShapeView RoundedRectangle(double radius, bool continuous = true);
ShapeView Capsule();
ShapeView Circle();
ShapeView Ellipse();
// A shape from a path-drawing function given the rectangle to fill, plus an inset rule.
ShapeView PathShape(std::function<QPainterPath(Rect)> path);
// The continuous ("squircle") rounded rectangle path.
QPainterPath continuousRoundedRect(Rect r, double radius);

// --- Views ----------------------------------------------------------------
View Text(const QString& s);
inline View Text(const char* s) { return Text(QString::fromUtf8(s)); }
// A picture looked up by name through the picture source; missing: an empty view of
// the proposed size (callers draw their own placeholder).
class ImageView : public View {
 public:
  using View::View;
  ImageView resizable() const;
  ImageView scaledToFit() const;
  ImageView scaledToFill() const;
  ImageView interpolation(bool smooth) const;
};
ImageView Image(const QString& name);
ImageView Image(const QImage& image);  // devicePixelRatio gives its point size
// One of our own symbols by name, sized and weighted by the font, in the foreground colour.
View Symbol(const QString& name);
View Fill(Paint p);  // a colour or gradient filling the space offered
// Drawn by hand with a painter (points, y down) in the space offered; it takes no clicks.
// A live drawing is drawn afresh on every frame its window takes, for as long as it
// shows (a timeline canvas): the window keeps taking frames while one is on it.
View Drawing(std::function<void(QPainter& painter, Size size)> draw, bool live = false);
// The same, told the device pixels a point it is drawn at (for a picture made at them).
View Drawing(std::function<void(QPainter& painter, Size size, double scale)> draw);
View Spacer(std::optional<double> minLength = std::nullopt);
View Divider();
View Empty();
View If(bool condition, const View& v);
View Group(Children children);

View HStack(Children c);
View HStack(double spacing, Children c);
View HStack(VAlign a, double spacing, Children c);
View VStack(Children c);
View VStack(double spacing, Children c);
View VStack(HAlign a, double spacing, Children c);
View ZStack(Children c, Alignment a = {});
// The first child whose ideal size fits the offered size along the axes, else the last.
View ViewThatFits(Children c, bool horizontal = true, bool vertical = true);
View ScrollView(const View& content, Axis axis = Axis::vertical);

// Custom layouts: measure and place the children yourself.
class Subview {
 public:
  Size sizeThatFits(Proposal p) const;
  void place(Point topLeft, Proposal p, UnitPoint anchor = UnitPoint::topLeading()) const;
  Node* node = nullptr;
  std::uint64_t pass = 0;
};
using Subviews = std::vector<Subview>;
struct CustomLayout {
  virtual ~CustomLayout() = default;
  virtual Size sizeThatFits(Proposal p, const Subviews& children) = 0;
  virtual void placeSubviews(Rect bounds, Proposal p, const Subviews& children) = 0;
};
View Layout(std::shared_ptr<CustomLayout> layout, Children c);

// --- State and components ---------------------------------------------------
// A view-state slot kept by the view's identity across rebuilds; writing it
// rebuilds the page (animated inside withAnimation).
template <class T>
class State {
 public:
  State(std::shared_ptr<T> v, std::weak_ptr<std::function<void()>> inv) : v_(std::move(v)), inv_(std::move(inv)) {}
  const T& get() const { return *v_; }
  void set(T v) const {
    *v_ = std::move(v);
    if (auto f = inv_.lock()) (*f)();
  }
  Binding<T> binding() const {
    auto self = *this;
    return {[self] { return self.get(); }, [self](T v) { self.set(std::move(v)); }};
  }

 private:
  std::shared_ptr<T> v_;
  std::weak_ptr<std::function<void()>> inv_;
};

// What a component's body sees: the environment and its state slots.
class Ctx {
 public:
  Ctx(Stage* s, std::uint64_t key, const Environment& env) : stage_(s), key_(key), env_(env) {}
  const Environment& env() const { return env_; }
  bool dark() const { return env_.colorScheme == ColorScheme::dark; }
  template <class T>
  State<T> state(T initial) {
    auto slot = slot_(index_++);
    if (!*slot) *slot = std::make_shared<T>(std::move(initial));
    return State<T>(std::static_pointer_cast<T>(*slot), invalidator_());
  }

 private:
  std::shared_ptr<void>* slot_(int index);
  std::weak_ptr<std::function<void()>> invalidator_();
  Stage* stage_;
  std::uint64_t key_;
  const Environment& env_;
  int index_ = 0;
};
View Component(std::function<View(Ctx&)> body);

// --- Controls ---------------------------------------------------------------
struct ButtonConfiguration {
  View label;
  bool pressed = false;
  bool enabled = true;
};
View Button(std::function<void()> action, const View& label);
View Button(const QString& title, std::function<void()> action);
// A switch; the label is kept for accessibility only.
View Toggle(const QString& label, Binding<bool> on);
View Slider(Binding<double> value, double lo, double hi);
// A real line edit placed by the layout (plain, no frame); drawn as text in pictures.
View TextField(const QString& placeholder, Binding<QString> text);
// A field whose text wraps along `axis` vertical: it grows from one line up to the
// line limit (lineLimit), then scrolls. The same plain-text rules as the line field.
View TextField(const QString& placeholder, Binding<QString> text, Axis axis);

// Number of user-perceived characters (grapheme clusters) and the first n of them.
int characterCount(const QString& s);
QString firstCharacters(const QString& s, int n);

// --- Pictures ---------------------------------------------------------------
// Where named pictures come from (the shell installs the art lookup).
void setPictureSource(std::function<QImage(const QString& name)> source);
QImage picture(const QString& name);

// Draws views synchronously into an image of `size` points at `scale` pixels per
// point (transparent where nothing is drawn); animations show their end values.
QImage renderImage(const View& v, Size size, double scale = 1, const Environment& env = {});

}  // namespace bk::ui
