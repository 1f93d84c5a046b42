#pragma once
// What the preview tools share: a decoration page drawn in its day chrome, as the popover
// shows it, and pictures written with a clear message when they cannot be.
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <functional>

#include "components/Chrome.h"
#include "components/Palette.h"
#include "components/StoreEnvironment.h"
#include "platform/RunLoop.h"
#include "platform/ui/Interaction.h"
#include "platform/ui/Stage.h"
#include "store/AdventStore.h"

namespace bk::tools {

inline bool save(const QImage& image, const QString& path) {
  if (image.save(path)) return true;
  std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  return false;
}

// Clicks the first element read aloud with a label ending in `suffix`.
inline void clickLabelled(ui::Stage& stage, const QString& suffix) {
  std::function<ui::Node*(ui::Node*)> find = [&](ui::Node* n) -> ui::Node* {
    if (auto* a = dynamic_cast<ui::AccessibilityNode*>(n); a && a->label && a->label->endsWith(suffix)) return n;
    for (auto& c : n->children)
      if (auto* hit = find(c.get())) return hit;
    return nullptr;
  };
  if (ui::Node* n = find(stage.root())) {
    const ui::Rect r = stage.absoluteFrame(n);
    stage.pointerPressed({r.x + r.w / 2, r.y + r.h / 2});
    stage.pointerReleased({r.x + r.w / 2, r.y + r.h / 2});
  }
}

// The page 460 points wide at `scale`; with `click`, after clicking the element so labelled.
inline QImage pagePicture(AdventStore& store, const std::function<ui::View(ui::Color)>& page, bool dark, double scale,
                          const QString& click = {}) {
  ui::Stage stage;
  ui::Environment env;
  env.colorScheme = dark ? ui::ColorScheme::dark : ui::ColorScheme::light;
  env.set<StoreKey>(&store);
  stage.setEnvironment(env);
  const ui::Color card = Palette::card(dark);
  stage.setRoot([&] {
    return DayChrome([] {}, {page(card)})
        .frame(460.0, std::nullopt, ui::Alignment::top())
        .background(Palette::body(dark));
  });
  stage.rebuild();
  ui::Size size = stage.measure({460.0, std::nullopt});
  stage.layout({460, size.h});
  RunLoop::advance(1);
  stage.rebuild();
  stage.layout({460, size.h});
  if (!click.isEmpty()) {
    clickLabelled(stage, click);
    RunLoop::advance(1);
    stage.rebuild();
    size = stage.measure({460.0, std::nullopt});
    stage.layout({460, size.h});
    RunLoop::advance(1);  // past any arrival the click starts
    stage.layout({460, size.h});
  }
  QImage image(int(460 * scale), int(size.h * scale), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.scale(scale, scale);
  stage.draw(painter, scale, false);
  return image;
}

}  // namespace bk::tools
