/*
 * Checks where objects land on the canvas, which object a point reaches, what a tap does there,
 * and how text fields take and lose the keyboard. The PointerTest fixture registers a scene built
 * by build(), loads it and runs one frame, so the widgets exist when a test body starts. Its
 * buttons append their names to clicks, which lets tests compare both what was clicked and in
 * which order. The other tests create root objects directly on a TestDevice. Draw order decides
 * hits, so the order in which build() adds children matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/canvas.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/pointer.h"
#include "engine/toggle.h"
#include "support/test_device.h"

namespace {

using engine::Vec2;
using testing_support::TestDevice;

// Compares with a small tolerance, since turned placements are computed in floating point.
void expectNear(Vec2 seen, Vec2 expected) {
  EXPECT_NEAR(seen.x, expected.x, 1e-9);
  EXPECT_NEAR(seen.y, expected.y, 1e-9);
}

// A parent scaled by 2 and turned a quarter counter-clockwise carries its
// child: the child's offset (10, 0) becomes (0, 20) on the canvas.
TEST(CanvasPlacement, ChildrenFollowTheParentsScaleAndRotation) {
  TestDevice device;
  auto& parent = device->createRoot("Board");
  parent.rect().anchoredPosition = {100, 50};
  parent.rect().scale = {2, 2, 1};
  parent.rect().rotation = 90;
  auto& child = parent.addChild("Pawn");
  child.rect().anchoredPosition = {10, 0};
  child.rect().size = {6, 4};

  // The child's centre is (100, 50) + (0, 20). Its half width 3 doubles to 6 and turns to point
  // up; its half height 2 doubles to 4 and turns to point left.
  const engine::Placement p = engine::placementOf(child);
  expectNear(p.centre, {100, 70});
  expectNear(p.halfWidth, {0, 6});
  expectNear(p.halfHeight, {-4, 0});
  // From the centre this point is 3 to the left, within 4, and 5 up, within 6.
  EXPECT_TRUE(p.contains({97, 75}));
  // This one is 5 to the right, past the turned half height of 4.
  EXPECT_FALSE(p.contains({105, 70}));  // inside the unturned rectangle only
}

// Both half extents are zero vectors here, and even the object's own centre must not count as
// inside.
TEST(CanvasPlacement, ZeroScaleContainsNothing) {
  TestDevice device;
  auto& object = device->createRoot("Window");
  object.rect().scale = {0, 0, 1};
  EXPECT_FALSE(engine::placementOf(object).contains({0, 0}));
}

// A scene root at the origin with a few widgets: two overlapping buttons, a
// picture over part of the lower one, a hidden panel and a disabled button.
class PointerTest : public testing::Test {
 protected:
  // The load takes effect at the end of a frame, so without runFrame the scene would still be
  // empty and the field pointers null.
  void SetUp() override {
    device->scenes().registerScene("Menu", [this](engine::Device&, engine::GameObject& root) { build(root); });
    device->scenes().loadScene("Menu");
    device->runFrame(1.0 / 60);
  }

  // Adds a button that records its name when clicked. The listener captures the name by value
  // because it runs long after this call has returned; the returned object lets the caller adjust
  // it further.
  engine::GameObject& addButton(engine::GameObject& parent, const std::string& name, Vec2 at, Vec2 size) {
    auto& object = parent.addChild(name);
    object.rect().anchoredPosition = at;
    object.rect().size = size;
    object.addComponent<engine::Button>().addListener([this, name] { clicks.push_back(name); });
    return object;
  }

  // Later siblings are drawn over earlier ones. Cover spans x from -100 to 0 and so hides the left
  // half of Lower, while Upper spans 30 to 130 both ways and overlaps Lower's top right corner.
  void build(engine::GameObject& root) {
    addButton(root, "Lower", {0, 0}, {200, 200});
    auto& cover = root.addChild("Cover");
    cover.rect().anchoredPosition = {-50, 0};
    cover.rect().size = {100, 200};
    cover.addComponent<engine::Image>("frame");
    auto& upper = addButton(root, "Upper", {80, 80}, {100, 100});
    // The label keeps its default size, and the tests rely on it reaching (50, 50), 30 units left
    // of and below the button's centre.
    upper.addChild("Label").addComponent<engine::Image>("label");  // drawn on the button, part of it
    auto& panel = root.addChild("Panel");
    panel.setActive(false);
    // Large enough to lie under every point near the origin, so it would be hit at (400, 400) if
    // hidden panels counted.
    addButton(panel, "Hidden", {0, 0}, {1000, 1000});
    addButton(root, "Disabled", {0, -300}, {100, 100}).getComponent<engine::Button>()->interactable = false;
    auto& clear = root.addChild("Clear");
    clear.rect().size = {2000, 100};
    clear.rect().anchoredPosition = {0, -500};
    clear.addComponent<engine::Image>().tint.a = 0;
    addButton(root, "UnderClear", {0, -500}, {100, 100}).setAsLastSibling();
    // Clear was added before UnderClear. Moved last it lies over the button, which is what the
    // transparent case needs.
    root.findPath("Clear")->setAsLastSibling();
    auto& field = root.addChild("Name");
    field.rect().anchoredPosition = {0, 500};
    field.rect().size = {400, 80};
    nameField = &field.addComponent<engine::InputField>();
    auto& other = root.addChild("Other");
    other.rect().anchoredPosition = {0, 700};
    other.rect().size = {400, 80};
    otherField = &other.addComponent<engine::InputField>();
  }

  // Name of the widget a point leads to, or "-" for none.
  std::string widgetAt(Vec2 p) {
    const engine::PointerHit hit = engine::pointerHit(*device, p);
    return hit.widget ? hit.widget->name() : "-";
  }

  TestDevice device;
  std::vector<std::string> clicks;
  // Both fields are set by build() and belong to the loaded scene.
  engine::InputField* nameField = nullptr;
  engine::InputField* otherField = nullptr;
};

// top is the uppermost object that catches the point, and widget is the control it leads to. They
// differ over Upper, where the label is caught but the button is meant, and over Cover, which is
// caught but leads to no widget. A disabled button is still found; refusing the click is left to
// tapAt.
TEST_F(PointerTest, TheTopmostShownCatcherDecides) {
  struct Case { Vec2 point; const char* widget; const char* top; };
  const Case cases[] = {
      {{50, 50}, "Upper", "Label"},       // a button's own picture leads to the button
      {{50, -50}, "Lower", "Lower"},      // the uncovered part of the lower button
      {{-50, 0}, "-", "Cover"},           // a picture over a button shields it
      {{0, -300}, "Disabled", "Disabled"},
      {{0, -500}, "UnderClear", "UnderClear"},  // a fully transparent picture catches nothing
      {{400, 400}, "-", "-"},             // the hidden panel's button is not there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
    EXPECT_EQ(widgetAt(c.point), c.widget);
    const engine::PointerHit hit = engine::pointerHit(*device, c.point);
    EXPECT_EQ(hit.top ? hit.top->name() : "-", c.top);
  }
}

// tapAt tells whether the tap had an effect. A covering picture, a disabled button and an empty
// spot all give false, and clicks shows that none of them let the tap through to something else.
TEST_F(PointerTest, TapClicksOnlyWhatItReaches) {
  EXPECT_TRUE(engine::tapAt(*device, {50, 50}));
  EXPECT_TRUE(engine::tapAt(*device, {50, -50}));
  EXPECT_FALSE(engine::tapAt(*device, {-50, 0}));
  EXPECT_FALSE(engine::tapAt(*device, {0, -300}));
  EXPECT_FALSE(engine::tapAt(*device, {400, 400}));
  EXPECT_EQ(clicks, (std::vector<std::string>{"Upper", "Lower"}));
}

// Only one field edits at a time, and losing the keyboard ends the edit with the text typed so
// far.
TEST_F(PointerTest, TappingAFieldFocusesItAndTappingElsewhereEndsTheEdit) {
  std::vector<std::string> ended;
  nameField->addEndEditListener([&](const std::string& t) { ended.push_back("name:" + t); });
  otherField->addEndEditListener([&](const std::string& t) { ended.push_back("other:" + t); });

  EXPECT_TRUE(engine::tapAt(*device, {0, 500}));
  EXPECT_TRUE(nameField->isEditing());
  nameField->insert("Ann");
  EXPECT_TRUE(engine::tapAt(*device, {0, 700}));  // the other field takes the keyboard
  EXPECT_FALSE(nameField->isEditing());
  EXPECT_TRUE(otherField->isEditing());
  otherField->insert("x");
  // Lower is no field, so this tap does two things: it ends the edit of the other field and clicks
  // the button.
  engine::tapAt(*device, {50, -50});
  EXPECT_EQ(engine::InputField::editing(*device), nullptr);
  EXPECT_EQ(ended, (std::vector<std::string>{"name:Ann", "other:x"}));
  EXPECT_EQ(clicks, (std::vector<std::string>{"Lower"}));
}

// The limit counts characters, not bytes: the full text has four characters in six bytes. Each
// deleteBack removes both bytes of an accented letter, as half of one would leave broken UTF-8.
TEST(KeyboardEditing, InsertsAndDeletesWholeCharactersWithinTheLimit) {
  TestDevice device;
  auto& field = device->createRoot("Name").addComponent<engine::InputField>();
  field.characterLimit = 4;
  std::vector<std::string> changes;
  field.addValueChangedListener([&](const std::string& t) { changes.push_back(t); });

  field.insert("ignored");  // not focused yet
  ASSERT_TRUE(field.beginEdit());
  field.insert("Zo\xC3\xAB");         // "Zoë": three characters, four bytes
  field.insert("\xC3\xA9\xC3\xA9");   // only one more character fits
  EXPECT_EQ(field.text(), "Zo\xC3\xAB\xC3\xA9");
  field.deleteBack();
  field.deleteBack();
  EXPECT_EQ(field.text(), "Zo");
  // One notice for each real change; the text inserted before focus brings none.
  EXPECT_EQ(changes, (std::vector<std::string>{"Zo\xC3\xAB", "Zo\xC3\xAB\xC3\xA9", "Zo\xC3\xAB", "Zo"}));
}

TEST(KeyboardEditing, AHiddenOrLockedFieldCannotBeFocused) {
  TestDevice device;
  auto& object = device->createRoot("Name");
  auto& field = object.addComponent<engine::InputField>();
  field.interactable = false;
  EXPECT_FALSE(field.beginEdit());
  // Unlocked again before hiding, so the second refusal can only come from the hidden object.
  field.interactable = true;
  object.setActive(false);
  EXPECT_FALSE(field.beginEdit());
  EXPECT_EQ(engine::InputField::editing(*device), nullptr);
}

// The focus must not go on pointing at a component that no longer exists. A frame runs before the
// check so that the destruction has gone through.
TEST(KeyboardEditing, DestroyingTheFocusedFieldDropsTheFocus) {
  TestDevice device;
  auto& object = device->createRoot("Name");
  ASSERT_TRUE(object.addComponent<engine::InputField>().beginEdit());
  object.destroy();
  device->runFrame(1.0 / 60);
  EXPECT_EQ(engine::InputField::editing(*device), nullptr);
}

// The dialog root is created before the scene but drawn after it, so being kept decides the place
// and not the age. Stale is neither kept nor part of the new scene, and the load removes it.
TEST(DrawnRoots, TheActiveSceneIsDrawnFirstAndKeptObjectsOverIt) {
  TestDevice device;
  device->scenes().registerScene("Menu", [](engine::Device&, engine::GameObject&) {});
  auto& dialogs = device->createRoot("DialogGUIController");
  device->dontDestroyOnLoad(dialogs);
  device->createRoot("Stale");
  device->scenes().loadScene("Menu");
  device->runFrame(1.0 / 60);
  std::vector<std::string> names;
  for (auto* root : engine::drawnRoots(*device)) names.push_back(root->name());
  EXPECT_EQ(names, (std::vector<std::string>{"Menu", "DialogGUIController"}));
}

}  // namespace
