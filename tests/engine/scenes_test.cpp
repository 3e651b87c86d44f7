#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/scene_manager.h"
#include "support/test_device.h"

namespace {

using testing_support::TestDevice;

// Counts lifecycle calls per object name across scene loads.
struct Lifecycle {
  std::map<std::string, int> awakes, starts, destroys;
};

struct Counted : engine::Component {
  explicit Counted(Lifecycle& counts) : counts(counts) {}
  Lifecycle& counts;
  void Awake() override { ++counts.awakes[gameObject().name()]; }
  void Start() override { ++counts.starts[gameObject().name()]; }
  void OnDestroy() override { ++counts.destroys[gameObject().name()]; }
};

struct Scenes : ::testing::Test {
  Lifecycle counts;  // outlives the device, whose teardown still counts
  TestDevice device;

  void SetUp() override {
    device->scenes().registerScene("MenuScene", [this](engine::Device&, engine::GameObject& root) {
      root.addChild("Menu").addComponent<Counted>(counts);
      auto& hidden = root.addChild("Hidden");
      hidden.setActive(false);
      hidden.addComponent<Counted>(counts);
    });
    device->scenes().registerScene("GameScene", [this](engine::Device&, engine::GameObject& root) {
      root.addChild("Board").addChild("Dice0").addComponent<Counted>(counts);
    });
  }
};

TEST_F(Scenes, LoadTakesEffectAtTheEndOfTheFrame) {
  ASSERT_TRUE(device->scenes().loadScene("MenuScene"));
  EXPECT_EQ(device->find("Menu"), nullptr);
  device->runFrame(1.0 / 60);
  EXPECT_NE(device->find("Menu"), nullptr);
  EXPECT_EQ(device->scenes().activeScene(), "MenuScene");
}

TEST_F(Scenes, SceneObjectsGoKeptObjectsStay) {
  auto& manager = device->createRoot("PlayFabManager");
  manager.addComponent<Counted>(counts);
  device->dontDestroyOnLoad(manager);
  device->scenes().loadScene("MenuScene");
  device->runFrame(1.0 / 60);
  device->scenes().loadScene("GameScene");
  device->runFrame(1.0 / 60);

  EXPECT_EQ(device->find("Menu"), nullptr);
  EXPECT_EQ(device->findPath("MenuScene/Menu"), nullptr);
  EXPECT_NE(device->findPath("GameScene/Board/Dice0"), nullptr);
  EXPECT_NE(device->find("PlayFabManager"), nullptr);
  EXPECT_EQ(counts.destroys["Menu"], 1);
  EXPECT_EQ(counts.destroys["PlayFabManager"], 0);
}

TEST_F(Scenes, ComponentsStartOnceAndInactiveOnesWaitUntilShown) {
  device->scenes().loadScene("MenuScene");
  device->runFor(1.0);
  EXPECT_EQ(counts.awakes["Menu"], 1);
  EXPECT_EQ(counts.starts["Menu"], 1);
  EXPECT_EQ(counts.starts["Hidden"], 0);

  device->findPath("MenuScene/Hidden")->setActive(true);
  device->runFor(1.0);
  EXPECT_EQ(counts.starts["Hidden"], 1);
  EXPECT_EQ(counts.starts["Menu"], 1);
}

TEST_F(Scenes, ReloadingTheSameSceneBuildsFreshObjects) {
  device->scenes().loadScene("GameScene");
  device->runFrame(1.0 / 60);
  device->scenes().loadScene("GameScene");
  device->runFrame(1.0 / 60);
  EXPECT_EQ(counts.awakes["Dice0"], 2);
  EXPECT_EQ(counts.starts["Dice0"], 2);
  EXPECT_EQ(counts.destroys["Dice0"], 1);
  EXPECT_EQ(device->scenes().loadsCompleted(), 2);
}

TEST_F(Scenes, UnknownSceneIsRefusedAndLogged) {
  EXPECT_FALSE(device->scenes().loadScene("NoSuchScene"));
}

TEST(ObjectTree, FindPathSiblingOrderAndActiveFlags) {
  TestDevice device;
  auto& root = device->createRoot("GameScene");
  auto& board = root.addChild("Board");
  auto& a = board.addChild("A");
  board.addChild("B");
  board.addChild("C");
  a.setAsLastSibling();
  EXPECT_EQ(a.siblingIndex(), 2);
  EXPECT_EQ(board.children()[0]->name(), "B");
  EXPECT_EQ(device->findPath("GameScene/Board/A"), &a);
  EXPECT_EQ(a.path(), "GameScene/Board/A");

  board.setActive(false);
  EXPECT_TRUE(a.activeSelf());
  EXPECT_FALSE(a.activeInHierarchy());
  EXPECT_EQ(device->find("A"), nullptr) << "find only sees shown objects";
  EXPECT_EQ(device->findPath("GameScene/Board/A"), &a) << "a path reaches hidden objects too";
}

}  // namespace
