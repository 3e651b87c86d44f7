/*
 * Drives a small scene through engine::Automation, mostly as text scripts whose output is searched
 * for the expected lines. The fixture registers the scene, and a script's load command has to
 * bring it up before its objects can be reached. Commands run in order on the test device, and
 * waiting is what moves its time forward. A failing command ends the script with its line number.
 * Two tests also look past the scripts, at the object tree and at a component that counts key
 * presses.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/automation.h"
#include "engine/button.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/text.h"
#include "engine/toggle.h"
#include "support/test_device.h"

namespace {

using testing_support::TestDevice;

// A tiny scene: a counter label, a button that increments it after 1 s,
// a name field, a toggle and a hidden panel.
struct Counter : engine::Component {
  int count = 0;
};

struct AutomationFixture : ::testing::Test {
  TestDevice device;
  // Declared after the device because it is built from it.
  engine::Automation automation{*device};

  void SetUp() override {
    device->scenes().registerScene("MenuScene", [](engine::Device&, engine::GameObject& root) {
      auto& label = root.addChild("Count");
      auto& text = label.addComponent<engine::Text>("0");
      auto& counter = label.addComponent<Counter>();
      auto& plus = root.addChild("Plus");
      plus.addComponent<engine::Image>("button_green");
      // The tap only schedules the increment, so the label still reads "0" until a second has
      // passed. Both lambdas hold references to the components of Count, which must therefore live
      // as long as the button and the pending call.
      plus.addComponent<engine::Button>().addListener([&counter, &text] {
        counter.invoke("Increment", 1.0, [&counter, &text] { text.text = std::to_string(++counter.count); });
      });
      root.addChild("Name").addComponent<engine::InputField>();
      root.addChild("Secret").addComponent<engine::InputField>().masked = true;
      root.addChild("Sound").addComponent<engine::Toggle>();
      auto& panel = root.addChild("Panel");
      // Close is active itself but sits under a hidden parent, which must be enough to make it
      // neither shown nor tappable.
      panel.setActive(false);
      panel.addChild("Close").addComponent<engine::Button>();
    });
  }

  // Runs a script and returns its output. The output is also printed when the result differs from
  // expectOk, so a failure shows how far the script got.
  std::string run(const std::string& script, bool expectOk = true) {
    std::istringstream in(script);
    std::ostringstream out;
    EXPECT_EQ(automation.runScript(in, out), expectOk) << out.str();
    return out.str();
  }
};

TEST_F(AutomationFixture, ScriptTapsWaitsAndReadsWhatIsShown) {
  // Besides the commands this covers a trailing # remark and a path without the scene's name:
  // Sound finds the same object as MenuScene/Sound.
  const auto out = run(
      "load MenuScene\n"
      "tap MenuScene/Plus   # schedules an increment in 1 s\n"
      "read MenuScene/Count\n"
      "wait 1.0\n"
      "read MenuScene/Count\n"
      "type MenuScene/Name Ann\n"
      "tap Sound\n"
      "read MenuScene/Sound\n"
      "expect MenuScene/Name text=\"Ann\"\n");
  EXPECT_NE(out.find("MenuScene/Count shown text=\"0\""), std::string::npos) << out;
  EXPECT_NE(out.find("MenuScene/Count shown text=\"1\""), std::string::npos) << out;
  EXPECT_NE(out.find("MenuScene/Sound shown tappable on"), std::string::npos) << out;
}

// A masked field keeps its text for the game but shows only its length.
TEST_F(AutomationFixture, MaskedFieldReadsAsOneStarPerCharacter) {
  // The word has 8 characters but 10 bytes in UTF-8, so 8 stars show that characters are counted.
  const std::string out = run("load MenuScene\ntype Secret pässwörd\nread Secret\n");
  EXPECT_NE(out.find("MenuScene/Secret shown text=\"********\""), std::string::npos) << out;
  // Searches the whole output, so the type command may not echo the text either.
  EXPECT_EQ(out.find("pässwörd"), std::string::npos);
  EXPECT_EQ(device->findPath("MenuScene/Secret")->getComponent<engine::InputField>()->text(), "pässwörd");
}

TEST_F(AutomationFixture, FailingCommandsStopTheScriptWithTheirLine) {
  struct Case { const char* script; const char* message; };
  // Lines are counted from 1. The cases cover a hidden target, an unknown scene, an unmet
  // expectation, a bad number and an unknown command.
  for (Case c : {Case{"load MenuScene\ntap MenuScene/Panel/Close\n", "line 2: MenuScene/Panel/Close cannot be tapped"},
                 Case{"load Nowhere\n", "line 1: unknown scene Nowhere"},
                 Case{"load MenuScene\nexpect MenuScene/Count text=\"9\"\n", "line 2: expected"},
                 Case{"wait soon\n", "line 1: wait needs a number"},
                 Case{"fly MenuScene\n", "line 1: unknown command fly"}}) {
    const auto out = run(c.script, false);
    EXPECT_NE(out.find(c.message), std::string::npos) << c.script << " gave " << out;
  }
}

TEST_F(AutomationFixture, ShownTreeLeavesOutHiddenObjects) {
  run("load MenuScene\n");
  const auto shown = automation.tree("MenuScene", true);
  const auto all = automation.tree("MenuScene", false);
  // Close would appear with Panel in its path, so this also shows that children of a hidden object
  // are left out.
  EXPECT_EQ(shown.find("Panel"), std::string::npos);
  EXPECT_NE(all.find("MenuScene/Panel hidden"), std::string::npos);
  EXPECT_NE(all.find("MenuScene/Plus shown picture=button_green tappable"), std::string::npos) << all;
}

TEST_F(AutomationFixture, BackKeyIsSeenForOneFrame) {
  struct BackWatcher : engine::Component {
    int seen = 0;
    // Asks for Update on each frame, which the count depends on.
    bool wantsUpdate() const override { return true; }
    void Update(double) override { seen += device().backKeyDown() ? 1 : 0; }
  };
  auto& watcher = device->createRoot("Watcher").addComponent<BackWatcher>();
  // The wait runs many frames after the key. A key that stayed down would be counted more than
  // once, and one cleared before Update not at all.
  run("back\nwait 0.5\n");
  EXPECT_EQ(watcher.seen, 1);
}

}  // namespace
