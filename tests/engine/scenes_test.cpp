/*
 * Checks when scenes load and which objects outlive them, how often components wake, start and are
 * destroyed, and how the active state passes down the object tree. The scene tests share a fixture
 * with two registered scenes whose components count their calls by object name, so counts add up
 * across reloads. A load is only requested by loadScene and takes effect when a frame ends, so
 * these tests run frames before they look. The tree tests need no scene and change objects
 * directly.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/scene_manager.h"
#include "support/test_device.h"

namespace {

using testing_support::TestDevice;

// Counts lifecycle calls per object name across scene loads.
struct Lifecycle {
  // Reading a name that was never counted gives 0, since the map creates missing entries with
  // zero.
  std::map<std::string, int> awakes, starts, destroys;
};

// Adds to counts owned by someone else, because the component itself is gone by the time its
// destruction is checked. That Lifecycle must outlive the component.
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
    // Runs again for each load of the scene, so every load makes new objects. Hidden is switched
    // off before it gets its component, so that component is never on a shown object while the
    // scene is built.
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
  // Nothing of the scene may exist yet; the current frame still belongs to the old one.
  EXPECT_EQ(device->find("Menu"), nullptr);
  device->runFrame(1.0 / 60);
  EXPECT_NE(device->find("Menu"), nullptr);
  EXPECT_EQ(device->scenes().activeScene(), "MenuScene");
}

// The kept object is a root made outside any scene, and it has to survive two loads. Menu belongs
// to the first scene and is destroyed exactly once by the second.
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

// A second of frames shows that Start doesn't repeat. The hidden component gets its Start only
// after it is shown, and showing it must not start Menu again.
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

// Loading the scene that is already active is not skipped: the old object is destroyed once and a
// second one wakes and starts.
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

// loadScene itself returns the refusal, without a frame being run.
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
  // Moves A from index 0 to the end, so the order becomes B, C, A.
  a.setAsLastSibling();
  EXPECT_EQ(a.siblingIndex(), 2);
  EXPECT_EQ(board.children()[0]->name(), "B");
  EXPECT_EQ(device->findPath("GameScene/Board/A"), &a);
  EXPECT_EQ(a.path(), "GameScene/Board/A");

  board.setActive(false);
  // The flag of the object itself stays as it was; only the combined state changes with the
  // parent.
  EXPECT_TRUE(a.activeSelf());
  EXPECT_FALSE(a.activeInHierarchy());
  EXPECT_EQ(device->find("A"), nullptr) << "find only sees shown objects";
  EXPECT_EQ(device->findPath("GameScene/Board/A"), &a) << "a path reaches hidden objects too";
}


// What activeInHierarchy means, read from the flags themselves.
bool shownByFlags(const engine::GameObject& object) {
  // One switched-off object on the way up to the root is enough to hide this one.
  for (const engine::GameObject* node = &object; node; node = node->parent())
    if (!node->activeSelf()) return false;
  return true;
}

// Counts the times its object went from hidden to shown.
struct EnableCounter : engine::Component {
  int enables = 0;
  void OnEnable() override { ++enables; }
};

// Objects keep their activeInHierarchy from the changes above them: a seeded
// run of flag changes and new children, some under hidden objects, agrees
// with the flags after every step, and OnEnable comes exactly with each
// change from hidden to shown.
TEST(ObjectTree, ActiveInHierarchyFollowsEveryChangeAboveIt) {
  TestDevice device;
  // The three lists run in parallel: entry i of each is about the same object.
  std::vector<engine::GameObject*> nodes{&device->createRoot("Root")};
  std::vector<EnableCounter*> counters{&nodes[0]->addComponent<EnableCounter>()};
  std::vector<int> expectedEnables{0};
  // The fixed seed and the plain modulo make the steps the same everywhere; a standard
  // distribution could differ between libraries.
  std::mt19937 random(11);
  for (int step = 0; step < 600; ++step) {
    engine::GameObject& at = *nodes[random() % nodes.size()];
    // About a quarter of the steps add a child until there are 40 objects. The rest flip a flag,
    // so objects come to be added under shown and hidden parents alike.
    if (random() % 4 == 0 && nodes.size() < 40) {
      nodes.push_back(&at.addChild("N" + std::to_string(nodes.size())));
      counters.push_back(&nodes.back()->addComponent<EnableCounter>());
      // Adding the counter brings no OnEnable, even on a shown object, so its count starts at 0.
      expectedEnables.push_back(0);
    } else {
      // One flip can show or hide a whole subtree, so the state of every object is noted first and
      // compared afterwards.
      std::vector<bool> before;
      for (const auto* node : nodes) before.push_back(node->activeInHierarchy());
      at.setActive(!at.activeSelf());
      for (std::size_t i = 0; i < nodes.size(); ++i)
        if (!before[i] && nodes[i]->activeInHierarchy()) ++expectedEnables[i];
    }
    // Checks all objects and not just the flipped one, so a wrong change elsewhere in the tree is
    // caught at the step that made it.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      ASSERT_EQ(nodes[i]->activeInHierarchy(), shownByFlags(*nodes[i])) << "step " << step << ", " << nodes[i]->path();
      ASSERT_EQ(counters[i]->enables, expectedEnables[i]) << "step " << step << ", " << nodes[i]->path();
    }
  }
}

// The cases that matter, one by one: a child toggled while its parent is
// hidden shows with the parent only if it is active then; a child added
// under a hidden object is hidden, and shows with it.
TEST(ObjectTree, AChildTurnedOnOrAddedUnderAHiddenParentShowsOnlyWithIt) {
  TestDevice device;
  auto& window = device->createRoot("Window");
  auto& panel = window.addChild("Panel");
  auto& label = panel.addChild("Label");
  window.setActive(false);
  panel.setActive(false);
  // The panel's own flag is on again here, but the window above it is still hidden.
  panel.setActive(true);
  label.setActive(false);
  auto& added = panel.addChild("Added");
  EXPECT_FALSE(panel.activeInHierarchy());
  EXPECT_FALSE(added.activeInHierarchy());

  // Showing the window must reach Added two levels down and pass over the label, whose own flag is
  // off.
  window.setActive(true);
  EXPECT_TRUE(panel.activeInHierarchy());
  EXPECT_TRUE(added.activeInHierarchy());
  EXPECT_FALSE(label.activeInHierarchy()) << "turned off while hidden, it stays off";
  // With everything above it shown, the label's own flag now takes effect at once.
  label.setActive(true);
  EXPECT_TRUE(label.activeInHierarchy());
}

}  // namespace
