// The results window as a player reads it: however long a player's name,
// it is drawn inside its box, and the box ends before the prize badge of
// the row begins.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/software_canvas.h"
#include "engine/canvas.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/scene_manager.h"
#include "engine/text.h"
#include "shell/scene_catalog.h"

namespace {

using app_tests::SoftwareCanvas;

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

engine::Device::Options deviceOptions() {
  engine::Device::Options options;
  options.name = "results-names";
  options.dataDir = std::filesystem::temp_directory_path() / "ludo-results-names-test";
  options.seed = 3;
  return options;
}

struct Box {
  double left, right, top, bottom;  // window pixels
};

Box boxOf(const engine::GameObject& object) {
  // The corners are given in the object's own units, -1 to 1 with y upwards, so (-1, 1) is the top
  // left. Taking only two of them gives a true box only while the object is not turned.
  const engine::Placement p = engine::placementOf(object);
  const app::CanvasView view(kWidth, kHeight);
  const app::PixelPoint topLeft = view.toWindow(p.at(-1, 1));
  const app::PixelPoint bottomRight = view.toWindow(p.at(1, -1));
  return {topLeft.x, bottomRight.x, topLeft.y, bottomRight.y};
}

TEST(ResultsWindowTest, ALongNameIsDrawnInsideItsBoxWhichEndsBeforeThePrize) {
  engine::Device device(deviceOptions());
  engine::DeviceScope scope(device);
  shell::registerScenes(device);
  device.scenes().loadScene("GameScene");
  for (int i = 0; i < 3; ++i) device.runFrame(1.0 / 60);
  engine::GameObject* window = device.findPath("GameScene/GameFinishWindow/Window");
  ASSERT_NE(window, nullptr);
  SoftwareCanvas canvas(device, {kWidth, kHeight});
  const std::vector<std::string> names = {"Guest545613", "Guest545613 Longname-Smith", "Guest5456135456135456135"};
  for (const char* row : {"Row0", "Row1"}) {
    engine::GameObject* nameObject = window->findPath(std::string(row) + "/Name");
    engine::GameObject* prize = window->findPath(std::string(row) + "/Prize");
    ASSERT_TRUE(nameObject && prize) << row;
    // A hidden parent hides its children too, so the name and everything above it is switched on;
    // otherwise no pixel would change.
    for (engine::GameObject* o = nameObject; o; o = o->parent()) o->setActive(true);
    const Box name = boxOf(*nameObject);
    EXPECT_LT(name.right, boxOf(*prize).left) << row;
    auto& text = *nameObject->getComponent<engine::Text>();
    for (const std::string& shown : names) {
      SCOPED_TRACE(std::string(row) + ": " + shown);
      // The picture with an empty name is the baseline: whatever differs from it afterwards
      // belongs to the name. The last text left in Row0 stays in both pictures while Row1 is
      // checked, so it cancels out.
      text.text = "";
      canvas.draw();
      // Sized pictures arrive on the second frame; a single draw could count their change as
      // pixels of the name.
      canvas.draw();
      const std::vector<std::uint32_t> without = canvas.pixels();
      text.text = shown;
      canvas.draw();
      canvas.draw();
      const std::vector<std::uint32_t> with = canvas.pixels();
      int drawn = 0;
      int outside = 0;
      for (std::size_t i = 0; i < with.size(); ++i) {
        if (with[i] == without[i]) continue;
        ++drawn;
        // The index becomes the centre of its column: 1085 % 1080 is 5, so x is 5.5. Only left and
        // right are checked, with one pixel of slack on each side.
        const double x = double(i % kWidth) + 0.5;
        if (x < name.left - 1 || x > name.right + 1) ++outside;
      }
      // Without this a name that was not drawn at all would pass the check below.
      EXPECT_GT(drawn, 500) << "the name is drawn";
      EXPECT_EQ(outside, 0) << "pixels of the name beside its box";
    }
  }
}

}  // namespace
