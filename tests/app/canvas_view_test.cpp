#include <gtest/gtest.h>

#include "app/desktop/canvas_view.h"

namespace {

// Windows of every shape: the canvas keeps 9:16, fills one side and is
// centred on the other, and window and canvas points map back and forth.
TEST(CanvasView, FitsTheCanvasWholeAndCentredInAnyWindow) {
  struct Case { int w, h; double scale, left, top; };
  const Case cases[] = {
      {540, 960, 0.5, 0, 0},        // exactly portrait
      {1080, 960, 0.5, 270, 0},     // wider: bars left and right
      {540, 1200, 0.5, 0, 120},     // taller: bars above and below
      {1920, 1080, 0.5625, 656.25, 0},  // a landscape desktop window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const app::CanvasView view(c.w, c.h);
    EXPECT_DOUBLE_EQ(view.scale(), c.scale);
    EXPECT_DOUBLE_EQ(view.left(), c.left);
    EXPECT_DOUBLE_EQ(view.top(), c.top);
    const app::PixelPoint topLeft = view.toWindow({-540, 960});
    EXPECT_DOUBLE_EQ(topLeft.x, c.left);
    EXPECT_DOUBLE_EQ(topLeft.y, c.top);
    const app::PixelPoint centre = view.toWindow({0, 0});
    EXPECT_DOUBLE_EQ(centre.x, c.w / 2.0);
    EXPECT_DOUBLE_EQ(centre.y, c.h / 2.0);
    const engine::Vec2 back = view.toCanvas(view.toWindow({123, -456}));
    EXPECT_NEAR(back.x, 123, 1e-9);
    EXPECT_NEAR(back.y, -456, 1e-9);
  }
}

TEST(CanvasView, BarsAreNotOnTheCanvas) {
  const app::CanvasView view(1080, 960);
  EXPECT_FALSE(view.onCanvas({100, 480}));
  EXPECT_TRUE(view.onCanvas({540, 480}));
  EXPECT_FALSE(view.onCanvas({811, 480}));
}

TEST(CanvasView, AWindowShrunkToNothingStillMapsPoints) {
  const app::CanvasView view(0, 0);
  EXPECT_GT(view.scale(), 0);
  const engine::Vec2 p = view.toCanvas({0, 0});
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

}  // namespace
