#include "components/PaperGrain.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/ui/Stage.h"

namespace bk {
namespace {

using namespace ui;

// The marks the seed 1225 gives, in the order they are drawn: specks of five draws each,
// then fibres of four.
struct Speck {
  double x, y, radius;
  bool light;
};
struct Fibre {
  QPointF from, to;
};
void marksOfTheSeed(std::vector<Speck>& specks, std::vector<Fibre>& fibres) {
  std::uint64_t state = 1225;
  const auto draw = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return double(state >> 33) / 2147483647.0;
  };
  for (int i = 0; i < 5200; ++i) {
    const double x = 256 * draw(), y = 256 * draw(), radius = 0.4 + 0.9 * draw();
    const bool light = draw() > 0.5;
    draw();  // the alpha
    specks.push_back({x, y, radius, light});
  }
  for (int i = 0; i < 70; ++i) {
    const double x = 256 * draw(), y = 256 * draw(), angle = M_PI * draw(), length = 4 + 9 * draw();
    fibres.push_back({{x, y}, {x + length * std::cos(angle), y + length * std::sin(angle)}});
  }
}

// Made from the fixed seed, the grain is the same on every launch: it is checked against
// the marks the seed gives, not against another making in this process.
TEST(PaperGrainTest, OneFixedTextureForTheWholeProcess) {
  const QImage* grain = PaperGrain::image();
  ASSERT_NE(grain, nullptr);
  EXPECT_EQ(PaperGrain::image(), grain);
  EXPECT_EQ(grain->size(), QSize(256, 256));
  EXPECT_EQ(grain->format(), QImage::Format_RGBA8888_Premultiplied);
  std::vector<Speck> specks;
  std::vector<Fibre> fibres;
  marksOfTheSeed(specks, fibres);
  // How many marks may touch each pixel (y down; the marks are placed y up).
  std::vector<int> near(256 * 256, 0), lastMark(256 * 256, -1);
  // A pixel counts each mark once, however many of its points come near.
  const auto stamp = [&](QPointF c, double reach, int mark) {
    for (int row = std::max(0, int(256 - c.y() - reach)); row <= std::min(255, int(256 - c.y() + reach)); ++row)
      for (int col = std::max(0, int(c.x() - reach)); col <= std::min(255, int(c.x() + reach)); ++col) {
        const size_t i = size_t(row * 256 + col);
        if (lastMark[i] == mark || std::hypot(col + 0.5 - c.x(), 256 - (row + 0.5) - c.y()) >= reach) continue;
        lastMark[i] = mark;
        ++near[i];
      }
  };
  int mark = 0;
  for (const Speck& s : specks) stamp({s.x, s.y}, s.radius + 1, mark++);
  for (const Fibre& f : fibres) {
    for (double t = 0; t <= 1; t += 0.02) stamp(f.from + (f.to - f.from) * t, 1.3, mark);
    ++mark;
  }
  // Where no mark comes, nothing; at the middle of a large speck no other mark touches, its
  // own light or dark.
  int clear = 0, alone = 0;
  for (int row = 0; row < 256; ++row)
    for (int col = 0; col < 256; ++col)
      if (near[size_t(row * 256 + col)] == 0) {
        ++clear;
        ASSERT_EQ(qAlpha(grain->pixel(col, row)), 0) << col << "," << row;
      }
  for (const Speck& s : specks) {
    const int col = int(s.x), row = int(256 - s.y);
    if (s.radius < 0.9 || col > 255 || row > 255 || near[size_t(row * 256 + col)] != 1) continue;
    ++alone;
    const QColor c = grain->pixelColor(col, row);
    ASSERT_GT(c.alpha(), 0) << col << "," << row;
    EXPECT_EQ(c.red() > 200, s.light) << col << "," << row << " red " << c.red();
  }
  EXPECT_GT(clear, 1000);
  EXPECT_GT(alone, 50);
  int light = 0, dark = 0;
  clear = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const QColor c = grain->pixelColor(x, y);
      if (c.alpha() == 0)
        ++clear;
      else if (c.red() > 200)
        ++light;
      else if (c.red() < 150)
        ++dark;
    }
  EXPECT_GT(light, 2000);
  EXPECT_GT(dark, 2000);
  EXPECT_GT(clear, 10000);
}

QImage overPaper(QColor paper, Size size) {
  Stage stage;
  stage.setRoot([paper] {
    return ZStack({Fill(Color(paper.redF(), paper.greenF(), paper.blueF())), PaperGrainOverlay()});
  });
  stage.layout(size);
  QImage image(int(size.w), int(size.h), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  stage.draw(p, 1, false);
  return image;
}

TEST(PaperGrainTest, TheOverlayTilesEvery128PointsAndOnlyDarkens) {
  for (const QColor paper : {QColor(245, 235, 212), QColor(158, 46, 43)}) {
    const QImage image = overPaper(paper, {300, 300});
    bool marked = false;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 300; ++x) {
        const QColor c = image.pixelColor(x, y);
        // Multiplying by white changes nothing: no mark is lighter than the paper.
        EXPECT_LE(c.red(), paper.red() + 1);
        EXPECT_LE(c.green(), paper.green() + 1);
        marked |= c != paper;
        if (x + 128 < 300) {
          ASSERT_EQ(c, image.pixelColor(x + 128, y)) << x << "," << y;
        }
        if (y + 128 < 300) {
          ASSERT_EQ(c, image.pixelColor(x, y + 128)) << x << "," << y;
        }
      }
    EXPECT_TRUE(marked);
  }
  // Under a smaller frame, part of one tile at full size.
  const QImage big = overPaper(QColor(245, 235, 212), {300, 300});
  const QImage small = overPaper(QColor(245, 235, 212), {60, 40});
  EXPECT_EQ(small, big.copy(0, 0, 60, 40));
}

TEST(PaperGrainTest, AClickOnTheGrainReachesTheViewBeneath) {
  int taps = 0;
  Stage stage;
  stage.setRoot([&] { return ZStack({Rectangle().fill(Color::white()).onTap([&] { ++taps; }), PaperGrainOverlay()}); });
  stage.layout({200, 200});
  stage.pointerPressed({50, 50});
  stage.pointerReleased({50, 50});
  EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace bk
