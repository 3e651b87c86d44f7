// Quick chat in a match of four phones over the in-process server, on virtual time: what the
// picker offers for what a player owns, the bubbles every phone shows, and events that name
// another sender, a text outside the catalogue or an emoji index that names no picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/my_player_data.h"
#include "app/ludo_sim_match.h"
#include "chat/match_taps.h"
#include "engine/automation.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "engine/text.h"
#include "game/game_gui_controller.h"
#include "match/game_enums.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "sim/phone.h"

namespace chat {
namespace {

using app::SimMatch;

constexpr const char* kPicker = "GameScene/ChatWindow";

// Owned items per phone: the "Chats" and "Emoji" lists of its record.
struct Owned {
  // Each owned item is written as a semicolon and the quoted number, so items 0 and 5 read
  // ;'0';'5'. An empty string means that nothing is owned.
  std::string chats;
  std::string emoji;
};

// Entry i of the list belongs to phone i. The hook holds its own copy of the list because it is
// called after this function has returned and the parameter is gone.
SimMatch::Options fourPhones(std::vector<Owned> owned = {}) {
  SimMatch::Options o;
  o.seed = 11;
  o.seats = 4;
  o.humans = 4;
  o.scriptedPlayers = false;
  o.maxLatency = 0.1;
  o.prepare = [owned](int human, match::GameManager& gm) {
    // Phones beyond the end of the list keep their record untouched, so fourPhones() without
    // arguments changes none of them.
    if (human >= static_cast<int>(owned.size())) return;
    auto& record = *gm.myPlayerData.data;
    record[std::string(account::MyPlayerData::ChatsKey)] = owned[human].chats;
    record[std::string(account::MyPlayerData::EmojiKey)] = owned[human].emoji;
  };
  return o;
}

// Returns the buttons of one picker list in child order, and send() relies on that order to turn a
// position into a button name. The list must exist, as the parent is not checked.
std::vector<std::string> labels(SimMatch& m, int human, const std::string& list) {
  std::vector<std::string> out;
  engine::GameObject* parent = m.device(human).findPath(std::string(kPicker) + "/" + list);
  for (const auto& child : parent->children()) {
    // Text buttons have a Label child and give its words; emoji buttons have none and give the
    // name of their picture.
    if (engine::GameObject* label = child->findPath("Label")) out.push_back(label->getComponent<engine::Text>()->text);
    else out.push_back(child->getComponent<engine::Image>()->picture);
  }
  return out;
}

// Opens the picker and taps the first button of `list` showing `what`.
void send(SimMatch& m, int human, const std::string& list, const std::string& what) {
  tap(m, human, "GameScene/ChatButton");
  const auto shown = labels(m, human, list);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] != what) continue;
    // Buttons are named by position, so the entry at index 3 is tapped as Text3 or Emoji3. For
    // emoji this is the place in the list, not the number in the picture's name: with pack 1 not
    // owned, Emoji12 can show emoji_24.
    tap(m, human, std::string(kPicker) + "/" + list + "/" + (list == "Texts" ? "Text" : "Emoji") + std::to_string(i));
    return;
  }
  ADD_FAILURE() << what << " is not offered on phone " << human;
}

// What phone `human` shows in the bubble of the player `id`: "text:..." or "emoji:...", or "-".
std::string bubbleOf(SimMatch& m, int human, const std::string& id) {
  // Seats are matched by player id because the same player can sit at a different position on each
  // phone.
  for (const auto& seat : m.gameManager(human).playerObjects) {
    if (seat->id != id) continue;
    if (!seat->ChatBubble->activeInHierarchy()) return "-";
    // The bubble is known to be visible by now, so the text object's own flag is enough to tell a
    // text from an emoji.
    if (seat->ChatBubbleText->activeSelf()) return "text:" + seat->ChatBubbleText->getComponent<engine::Text>()->text;
    return "emoji:" + seat->ChatbubbleImage->getComponent<engine::Image>()->picture;
  }
  return "(no seat)";
}

// One entry per phone, in phone order, so a comparison with four equal strings checks every phone
// at once and a mismatch shows which one differs.
std::vector<std::string> bubbles(SimMatch& m, const std::string& id) {
  std::vector<std::string> out;
  for (int h = 0; h < 4; ++h) out.push_back(bubbleOf(m, h, id));
  return out;
}

// Sends through the phone's room client directly, past the picker and the local bubble, so a test
// can choose content that the picker would not produce.
void raise(SimMatch& m, int human, match::EnumPhoton code, const std::string& content) {
  m.seats()[human].phone->rooms.raiseEvent(static_cast<std::uint8_t>(code), services::EventContent{content}, {}, {});
}

// The sender's bubble is read before the match runs any further, which shows that it does not wait
// for the server; the other phones are read only after 0.5 seconds.
TEST(QuickChat, ATextAndAnEmojiShowInTheSendersBubbleOnEveryPhone) {
  SimMatch m(fourPhones());
  m.setUp();
  const std::string ann = m.seats()[0].id;
  send(m, 0, "Texts", "Well played");
  EXPECT_FALSE(m.device(0).findPath(kPicker)->activeSelf());
  EXPECT_EQ(m.device(0).findPath("GameScene/ChatButton/Label")->getComponent<engine::Text>()->text, "CHAT");
  EXPECT_EQ(bubbleOf(m, 0, ann), "text:Well played") << "the local bubble shows at once";
  m.run(0.5);
  EXPECT_EQ(bubbles(m, ann), std::vector<std::string>(4, "text:Well played"));

  const std::string cid = m.seats()[2].id;
  send(m, 2, "Emoji", "emoji_5");
  m.run(0.5);
  EXPECT_EQ(bubbles(m, cid), std::vector<std::string>(4, "emoji:emoji_5"));
  m.run(4.0);
  EXPECT_EQ(bubbles(m, cid), std::vector<std::string>(4, "-")) << "the bubble hides itself";
}

// The numbers are how many buttons each list must hold, and the last entries show which pack ended
// up at the end.
struct Offer {
  const char* owns;
  Owned owned;
  std::size_t texts;
  std::size_t emoji;
  const char* lastText;
  const char* lastEmoji;
};

// Free items are 18 texts and 12 emoji. Each chat pack adds 6 texts, so two packs make 30. Each
// emoji item adds 12 pictures, and item n is pack n + 1 because pack 0 is free: item 0 brings
// emoji_12 to emoji_23, while items 1 and 4 bring emoji_24 to 35 and emoji_60 to 71.
TEST(QuickChat, ThePickerOffersTheFreeTextsAndEmojiAndThePacksThePlayerOwns) {
  const Offer cases[] = {
      {"nothing", {"", ""}, 18, 12, "Nice move", "emoji_11"},
      {"chat pack 3", {";'3'", ""}, 24, 12, "YOLO", "emoji_11"},
      {"emoji item 0", {"", ";'0'"}, 18, 24, "Nice move", "emoji_23"},
      {"chat packs 0 and 5, emoji items 1 and 4", {";'0';'5'", ";'1';'4'"}, 30, 36, "Of course", "emoji_71"},
  };
  std::vector<Owned> owned;
  // Case i is given to phone i, so one match covers the whole table; the number of cases must stay
  // equal to the four phones.
  for (const Offer& c : cases) owned.push_back(c.owned);
  SimMatch m(fourPhones(owned));
  m.setUp();
  for (int h = 0; h < 4; ++h) {
    SCOPED_TRACE(cases[h].owns);
    const auto texts = labels(m, h, "Texts");
    const auto emoji = labels(m, h, "Emoji");
    ASSERT_EQ(texts.size(), cases[h].texts);
    ASSERT_EQ(emoji.size(), cases[h].emoji);
    EXPECT_EQ(texts.front(), "Please don't kill");
    EXPECT_EQ(texts.back(), cases[h].lastText);
    EXPECT_EQ(emoji.back(), cases[h].lastEmoji);
  }
  EXPECT_EQ(labels(m, 3, "Emoji")[12], "emoji_24") << "pack 2 follows pack 0 when pack 1 is not owned";

  // The first emoji of pack 1 is index 12; a text of a pack travels as text to players without it.
  const std::string cid = m.seats()[2].id;
  send(m, 2, "Emoji", "emoji_12");
  const std::string bob = m.seats()[1].id;
  send(m, 1, "Texts", "O'RLY?!");
  m.run(0.5);
  EXPECT_EQ(bubbles(m, cid), std::vector<std::string>(4, "emoji:emoji_12"));
  EXPECT_EQ(bubbles(m, bob), std::vector<std::string>(4, "text:O'RLY?!"));
}

// One event raised by phone 1, with content in the form payload;id.
struct ForgedChat {
  const char* what;
  match::EnumPhoton code;
  std::string content;  // "ID" stands for the sender's own id, "OTHER" for another player's
  const char* shown;    // what the other phones show in the bubble of the id named
};

// The text ";D" shows that the id is what follows the last semicolon, not the first. Index
// 1000000000000 does not fit 32 bits but is still read as a number and ends at emoji_71, the last
// of six packs of 12. The twenty-digit index does not fit 64 bits either and shows nothing, like
// -1 and x.
TEST(QuickChat, EventsNamingAnotherSenderOrAnUnknownTextOrIndexShowNothingAndAFarIndexTheLastEmoji) {
  const ForgedChat cases[] = {
      {"a text outside the catalogue", match::EnumPhoton::SendChatMessage, "Send me your password;ID", "-"},
      {"a catalogue text holding ';'", match::EnumPhoton::SendChatMessage, ";D;ID", "text:;D"},
      {"another player's id", match::EnumPhoton::SendChatMessage, "Hi;OTHER", "-"},
      {"no id", match::EnumPhoton::SendChatMessage, "Hi", "-"},
      {"emoji -1", match::EnumPhoton::SendChatEmojiMessage, "-1;ID", "-"},
      {"emoji that is no number", match::EnumPhoton::SendChatEmojiMessage, "x;ID", "-"},
      {"emoji 10^12", match::EnumPhoton::SendChatEmojiMessage, "1000000000000;ID", "emoji:emoji_71"},
      {"emoji past the int range", match::EnumPhoton::SendChatEmojiMessage, "99999999999999999999;ID", "-"},
  };
  SimMatch m(fourPhones());
  m.setUp();
  const std::string sender = m.seats()[1].id;
  const std::string other = m.seats()[3].id;
  for (const ForgedChat& c : cases) {
    SCOPED_TRACE(c.what);
    m.run(4.0);  // every bubble at rest
    std::string content = c.content;
    // Only the first match is replaced, so the payload of a new case must not contain ID or OTHER
    // in capitals.
    if (const auto at = content.find("ID"); at != std::string::npos) content.replace(at, 2, sender);
    if (const auto at = content.find("OTHER"); at != std::string::npos) content.replace(at, 5, other);
    raise(m, 1, c.code, content);
    m.run(0.5);
    // Looks at the table's content, because the placeholder has already been replaced in the copy.
    // A case without any id is checked on the sender's bubble.
    const std::string named = c.content.find("OTHER") != std::string::npos ? other : sender;
    for (int h : {0, 2, 3}) EXPECT_EQ(bubbleOf(m, h, named), c.shown) << "phone " << h;
  }
}

// Only phone 0 is switched offline, and only after the match is set up. The other three are still
// connected, so their empty bubbles mean that no event left the sender.
TEST(QuickChat, OfflineNothingIsSentAndTheLocalBubbleStillShows) {
  SimMatch m(fourPhones());
  m.setUp();
  m.gameManager(0).offlineMode = true;
  const std::string ann = m.seats()[0].id;
  send(m, 0, "Texts", "Hi");
  m.run(0.5);
  EXPECT_EQ(bubbles(m, ann), (std::vector<std::string>{"text:Hi", "-", "-", "-"}));
}

}  // namespace
}  // namespace chat
