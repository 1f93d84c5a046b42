// The show's card faces drawn on the pool are the faces drawn here, pixel for pixel, and
// are never handed out blank: faces the pool has not begun are drawn by whoever asks.
#include "morning/DrawnFaces.h"

#include <chrono>
#include <thread>

#include "CardFixture.h"
#include "morning/CardFaces.h"

namespace bk {
namespace {

class DrawnFacesTest : public test::CardTest {
 protected:
  static DrawnFaces::Views viewsOf(const CardInfo& info) {
    return {CardCoverFace(info), CardMessagePage(info), CardRoom(info)};
  }
  static void expectFacesOf(const CardInfo& info, double scale, const DrawnFaces::Pictures& got) {
    EXPECT_EQ(got.cover, renderFace(CardCoverFace(info), kPageSize, scale));
    EXPECT_EQ(got.message, renderFace(CardMessagePage(info), kPageSize, scale));
    EXPECT_EQ(got.room, renderFace(CardRoom(info), kDoorSize, scale));
  }
};

TEST_F(DrawnFacesTest, FacesDrawnOnThePoolAreTheFacesDrawnHere) {
  // Text, symbols, shadows, photos and the tree: the makers' card and one with photos, at a
  // screen's fraction of a pixel a point. The reference is drawn here while the pool draws.
  const struct {
    const char* name;
    CardInfo info;
  } cards[] = {{"makers'", makers()}, {"theirs", card(CardDesign::pines, 4)}};
  for (const auto& c : cards) {
    SCOPED_TRACE(c.name);
    DrawnFaces faces(viewsOf(c.info), 1.37);
    const DrawnFaces::Pictures here{renderFace(CardCoverFace(c.info), kPageSize, 1.37),
                                    renderFace(CardMessagePage(c.info), kPageSize, 1.37),
                                    renderFace(CardRoom(c.info), kDoorSize, 1.37)};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!faces.ready() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(faces.ready());  // drawn by the pool, not by get() below
    const DrawnFaces::Pictures& got = faces.get();
    EXPECT_EQ(got.cover, here.cover);
    EXPECT_EQ(got.message, here.message);
    EXPECT_EQ(got.room, here.room);
    EXPECT_FALSE(got.cover.isNull());
  }
}

TEST_F(DrawnFacesTest, FacesThePoolHasNotBegunAreDrawnByWhoeverAsks) {
  const CardInfo info = makers(2);
  std::function<void()> late;
  const auto held = [&](std::function<void()> task) { late = std::move(task); };
  {
    DrawnFaces faces(viewsOf(info), 1, held);
    EXPECT_FALSE(faces.ready());
    expectFacesOf(info, 1, faces.get());
    late();  // the pool begins after all: what was handed out stands
    EXPECT_TRUE(faces.ready());
    expectFacesOf(info, 1, faces.get());
  }
  { DrawnFaces dropped(viewsOf(info), 1, held); }
  late();  // faces given up before the pool began: it draws nothing and touches nothing gone
}

}  // namespace
}  // namespace bk
