// The renderer's drawing rules checked on pixels: order, hiding, tints,
// fills, toggles and pictures that are missing or downloaded.
#include <gtest/gtest.h>

#include <string>

#include "app/software_canvas.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/picture_decoder.h"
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

}  // namespace
