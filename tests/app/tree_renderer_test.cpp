// The renderer's drawing rules checked on pixels: order, hiding, tints,
// fills, toggles and pictures that are missing or downloaded.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/software_canvas.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/picture_decoder.h"
#include "engine/text.h"
#include "engine/toggle.h"
#include "support/test_device.h"

namespace {

using app_tests::SoftwareCanvas;
using engine::Color;
using engine::Vec2;

constexpr std::array<int, 3> kRed{255, 0, 0};
constexpr std::array<int, 3> kBlue{0, 0, 255};
constexpr std::array<int, 3> kBackdrop{28, 36, 58};

engine::GameObject& solid(engine::GameObject& parent, const std::string& name, Vec2 at, Vec2 size, Color tint) {
  auto& object = parent.addChild(name);
  object.rect().anchoredPosition = at;
  object.rect().size = size;
  object.addComponent<engine::Image>().tint = tint;
  return object;
}

class RendererTest : public testing::Test {
 protected:
  RendererTest() : root(device->createRoot("Scene")) {}
  testing_support::TestDevice device;
  engine::GameObject& root;
};

TEST_F(RendererTest, LaterSiblingsAndChildrenDrawOverEarlierOnesAndHiddenOnesNot) {
  solid(root, "Under", {0, 0}, {600, 600}, {1, 0, 0, 1});
  auto& over = solid(root, "Over", {200, 0}, {200, 200}, {0, 0, 1, 1});
  solid(over, "Child", {0, 0}, {100, 100}, {0, 1, 0, 1});
  auto& hidden = solid(root, "Hidden", {-200, 0}, {200, 200}, {0, 0, 1, 1});
  hidden.setActive(false);
  SoftwareCanvas canvas(*device);
  canvas.draw();
  EXPECT_EQ(canvas.at({0, 0}), kRed);
  EXPECT_EQ(canvas.at({270, 0}), kBlue);
  EXPECT_EQ(canvas.at({200, 0}), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(canvas.at({-200, 0}), kRed);
  EXPECT_EQ(canvas.at({0, 800}), kBackdrop);
}

TEST_F(RendererTest, AScaledAndTurnedParentCarriesItsChildren) {
  auto& parent = solid(root, "Parent", {0, 0}, {10, 10}, {0, 0, 0, 0});
  parent.rect().scale = {2, 2, 1};
  parent.rect().rotation = 90;
  solid(parent, "Bar", {100, 0}, {200, 40}, {1, 0, 0, 1});  // on the canvas: up, 80 x 400
  SoftwareCanvas canvas(*device);
  canvas.draw();
  EXPECT_EQ(canvas.at({0, 200}), kRed);
  EXPECT_EQ(canvas.at({0, 380}), kRed);
  EXPECT_EQ(canvas.at({200, 0}), kBackdrop);
}

// A horizontal bar fills from the left, a ring clockwise from twelve o'clock.
TEST_F(RendererTest, PartialFillsShowTheirShare) {
  auto& bar = solid(root, "Bar", {0, 500}, {800, 100}, {1, 0, 0, 1});
  bar.getComponent<engine::Image>()->fillAmount = 0.25;
  auto& ring = solid(root, "Ring", {0, -300}, {600, 600}, {0, 0, 1, 1});
  auto* image = ring.getComponent<engine::Image>();
  image->fillAmount = 0.25;
  image->fillMethod = engine::Image::FillMethod::Radial360;
  SoftwareCanvas canvas(*device);
  canvas.draw();
  EXPECT_EQ(canvas.at({-300, 500}), kRed);
  EXPECT_EQ(canvas.at({-100, 500}), kBackdrop);
  EXPECT_EQ(canvas.at({150, -150}), kBlue);  // upper right quarter
  EXPECT_EQ(canvas.at({150, -450}), kBackdrop);
  EXPECT_EQ(canvas.at({-150, -150}), kBackdrop);
}

TEST_F(RendererTest, TintsColourPicturesAndATurnedOnToggleShowsItsOnPicture) {
  auto& pawn = root.addChild("Pawn");
  pawn.rect().size = {300, 300};
  pawn.rect().anchoredPosition = {-250, 0};
  pawn.addComponent<engine::Image>("dice_background").tint = {0, 0, 1, 1};
  auto& choice = root.addChild("Choice");
  choice.rect().size = {280, 110};
  choice.rect().anchoredPosition = {250, 0};
  choice.addComponent<engine::Image>("toggle");
  auto& toggle = choice.addComponent<engine::Toggle>();
  SoftwareCanvas canvas(*device);
  for (int frame = 0; frame < 3; ++frame) canvas.draw();  // the sized pictures come on the second frame
  EXPECT_EQ(canvas.at({-250, 0}), kBlue);
  const auto off = canvas.at({250, 0});
  toggle.setIsOn(true);
  for (int frame = 0; frame < 3; ++frame) canvas.draw();
  const auto on = canvas.at({250, 0});
  EXPECT_GT(on[1], on[0] + 80) << "the on picture is green";
  EXPECT_NE(off, on);
}

TEST_F(RendererTest, AMissingPictureIsAPlaceholderLoggedOnce) {
  auto& object = root.addChild("Sign");
  object.rect().size = {400, 400};
  object.addComponent<engine::Image>("no_such_picture");
  root.addChild("Escape").addComponent<engine::Image>("../board");
  SoftwareCanvas canvas(*device);
  canvas.draw();
  canvas.draw();
  const auto colour = canvas.at({20, 20});
  EXPECT_TRUE(colour == (std::array<int, 3>{255, 0, 255}) || colour == (std::array<int, 3>{0, 0, 0}));
  int logged = 0;
  for (const auto& line : device->log().lines()) logged += line.find("no_such_picture") != std::string::npos;
  EXPECT_EQ(logged, 1);
  EXPECT_EQ(canvas.pictures().missing(), (std::set<std::string>{"../board", "no_such_picture"}));
}

TEST_F(RendererTest, ADownloadedPictureReplacesThePlaceholderWhenItArrives) {
  auto& avatar = root.addChild("Avatar");
  avatar.rect().size = {400, 400};
  avatar.addComponent<engine::Image>("url:https://pictures.example/a.png");
  engine::DecodedPicture green{2, 2, std::vector<std::uint8_t>(16, 0)};
  for (int i = 0; i < 4; ++i) green.rgba[i * 4 + 1] = green.rgba[i * 4 + 3] = 255;
  bool arrived = false;
  SoftwareCanvas canvas(*device, [&](std::string_view id) {
    return arrived && id == "url:https://pictures.example/a.png" ? &green : nullptr;
  });
  canvas.draw();
  EXPECT_NE(canvas.at({0, 0}), (std::array<int, 3>{0, 255, 0}));
  arrived = true;
  canvas.draw();
  EXPECT_EQ(canvas.at({0, 0}), (std::array<int, 3>{0, 255, 0}));
}

// The mean difference of two pictures per colour channel, 0 to 255.
double meanDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int shift : {0, 8, 16}) sum += std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
  }
  return sum / (3.0 * double(a.size()));
}

// A picture turned with its parent by quarter turns (the board turned to its
// player) is copied from a texture made in that turn; it must look as the
// turned triangles of the first frame drew it, not mirrored or turned back.
TEST_F(RendererTest, APictureTurnedByQuarterTurnsLooksAsItsTurnedTrianglesDrewIt) {
  auto& turner = root.addChild("Turner");
  auto& board = turner.addChild("Board");
  board.rect().size = {1000, 1000};
  board.addComponent<engine::Image>("board");
  std::vector<std::vector<std::uint32_t>> throughTriangles;
  for (int turns = 0; turns < 4; ++turns) {
    turner.rect().rotation = -90.0 * turns;
    SoftwareCanvas canvas(*device);
    canvas.draw();  // the sized texture comes on the second frame
    throughTriangles.push_back(canvas.pixels());
  }
  for (int turns = 0; turns < 4; ++turns) {
    SCOPED_TRACE("quarter turns: " + std::to_string(turns));
    turner.rect().rotation = -90.0 * turns;
    SoftwareCanvas canvas(*device);
    for (int frame = 0; frame < 3; ++frame) canvas.draw();
    EXPECT_NE(canvas.pictures().peekExact("board", 100, 100, 0xFFFFFF, turns), nullptr);
    // Sharper than the first frame's scaled texture, but the same picture;
    // any other turn (the board's colours elsewhere) is far off.
    const double own = meanDifference(canvas.pixels(), throughTriangles[turns]);
    EXPECT_LT(own, 8.0);
    for (int other = 0; other < 4; ++other) {
      if (other == turns) continue;
      EXPECT_LT(2 * own, meanDifference(canvas.pixels(), throughTriangles[other])) << other;
    }
  }
}

// Before its exact texture exists a picture is drawn as triangles of a
// scaled texture: on the full canvas a window of 1000 × 1500 must not take
// SDL's software renderer past its texture (it crashed there), and must
// look as its exact copy does a frame later.
TEST_F(RendererTest, ALargePictureOnItsFirstFrameIsDrawnAsItsExactCopyIs) {
  solid(root, "Window", {0, 0}, {1000, 1500}, {1, 1, 1, 1}).getComponent<engine::Image>()->picture = "results_window";
  SoftwareCanvas canvas(*device, {1080, 1920});
  canvas.draw();
  const std::vector<std::uint32_t> first = canvas.pixels();
  canvas.tree().invalidate();
  canvas.draw();
  EXPECT_LT(meanDifference(first, canvas.pixels()), 2.0);
  EXPECT_NE(canvas.at({0, 0}), kBackdrop);
}

// The software renderer keeps its pixels and redraws only where a frame
// differs from the one before: after any change the picture must be the one
// a whole redraw gives, while less than the whole canvas is drawn again; and
// both, written directly, the one SDL gives blending every picture.
struct Change {
  const char* name;
  std::function<void(engine::GameObject& root)> apply;
};

class RedrawTest : public RendererTest, public testing::WithParamInterface<Change> {
 protected:
  void SetUp() override {
    solid(root, "Panel", {0, 0}, {900, 1200}, {0.2, 0.6, 0.3, 1});
    auto& pawn = root.addChild("Pawn");
    pawn.rect().size = {200, 200};
    pawn.rect().anchoredPosition = {-200, 300};
    pawn.addComponent<engine::Image>("pawn").tint = {1, 0, 0, 1};
    auto& die = root.addChild("Die");
    die.rect().size = {150, 150};
    die.rect().anchoredPosition = {250, 300};
    die.addComponent<engine::Image>("dice_3");
    auto& ring = root.addChild("Ring");
    ring.rect().size = {300, 300};
    ring.rect().anchoredPosition = {0, -300};
    auto& fill = ring.addComponent<engine::Image>("timer_ring");
    fill.fillMethod = engine::Image::FillMethod::Radial360;
    fill.fillAmount = 0.7;
    auto& label = root.addChild("Label");
    label.rect().size = {600, 100};
    label.rect().anchoredPosition = {0, 700};
    label.addComponent<engine::Text>("Your turn").fontSize = 60;
  }
};

TEST_P(RedrawTest, RedrawingOnlyWhatChangedGivesTheWholeRedrawsPixels) {
  SoftwareCanvas kept(*device);
  SoftwareCanvas whole(*device);
  SoftwareCanvas plain(*device, {.plain = true});
  auto all = [&] {
    kept.draw();
    whole.tree().invalidate();
    whole.draw();
    plain.tree().invalidate();
    plain.draw();
  };
  all();
  all();
  GetParam().apply(root);
  for (int frame = 0; frame < 3; ++frame) {
    all();
    ASSERT_EQ(kept.pixels(), whole.pixels()) << "frame " << frame << " after the change";
    ASSERT_EQ(whole.pixels(), plain.pixels()) << "frame " << frame << ", against SDL blending every picture";
    if (frame == 0) {
      EXPECT_GT(kept.tree().pixelsRedrawn(), 0);
      EXPECT_LT(kept.tree().pixelsRedrawn(), long(SoftwareCanvas::kWidth) * SoftwareCanvas::kHeight / 2);
    }
  }
  EXPECT_EQ(kept.tree().pixelsRedrawn(), 0) << "nothing changed any more";
}

engine::GameObject& child(engine::GameObject& root, const std::string& name) {
  for (const auto& c : root.children()) {
    if (c->name() == name) return *c;
  }
  throw std::runtime_error("no child " + name);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RedrawTest,
    testing::Values(
        Change{"PictureMoved", [](engine::GameObject& r) { child(r, "Pawn").rect().anchoredPosition = {-150, 250}; }},
        Change{"PictureRetinted",
               [](engine::GameObject& r) { child(r, "Pawn").getComponent<engine::Image>()->tint = {0, 0, 1, 1}; }},
        Change{"PictureHidden", [](engine::GameObject& r) { child(r, "Die").setActive(false); }},
        Change{"PictureChanged",
               [](engine::GameObject& r) { child(r, "Die").getComponent<engine::Image>()->picture = "dice_5"; }},
        Change{"RingDrained",
               [](engine::GameObject& r) { child(r, "Ring").getComponent<engine::Image>()->fillAmount = 0.3; }},
        Change{"TextChanged",
               [](engine::GameObject& r) { child(r, "Label").getComponent<engine::Text>()->text = "Bot 2 plays"; }},
        Change{"PictureAdded",
               [](engine::GameObject& r) {
                 auto& star = r.addChild("Star");
                 star.rect().size = {120, 120};
                 star.addComponent<engine::Image>("crown");
               }},
        Change{"PictureTurned", [](engine::GameObject& r) { child(r, "Die").rect().rotation = 30; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
