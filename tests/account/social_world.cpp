/*
 * Reads what lists and labels show through the player's automation, and writes profile and friend
 * data through the phone's backend client. The reads take the objects as they are and let no time
 * pass. The writes run the world until the backend has answered, at most 5 seconds.
 */
#include "social_world.h"

#include "engine/game_object.h"
#include "engine/text.h"

namespace account::test {

std::vector<std::string> shownRows(Player& player, const std::string& list, const std::vector<std::string>& texts) {
  std::vector<std::string> rows;
  engine::GameObject* parent = player.automation.find(list);
  if (parent == nullptr) return rows;
  for (const auto& row : parent->children()) {
    if (row->destroyed() || !row->activeInHierarchy()) continue;
    std::string line;
    for (const std::string& name : texts) {
      if (!line.empty()) line += "|";
      engine::GameObject* child = row->findPath(name);
      // A missing child keeps its column as "?", so a row with a name but no score object reads
      // "Ann|?".
      line += child != nullptr ? child->getComponent<engine::Text>()->text : "?";
    }
    rows.push_back(line);
  }
  return rows;
}

std::string textAt(Player& player, const std::string& path) {
  engine::GameObject* object = player.automation.find(path);
  auto* text = object != nullptr ? object->getComponent<engine::Text>() : nullptr;
  return text != nullptr ? text->text : "(none)";
}

void rename(LobbyWorld& world, Player& player, const std::string& name) {
  sim::Done written;
  player.phone->backend.updateUserData({{"PlayerName", name}}, written.ok(), written.err());
  // The wait has to come first, as succeeded means something only once a call is counted. A failed
  // ASSERT leaves this helper, not the calling test.
  ASSERT_TRUE(world.runUntil([&] { return written.calls > 0; }, 5) && written.succeeded) << player.name;
}

void befriend(LobbyWorld& world, Player& player, const std::string& friendId) {
  sim::Done added;
  player.phone->backend.addFriend(friendId, added.ok(), added.err());
  ASSERT_TRUE(world.runUntil([&] { return added.calls > 0; }, 5) && added.succeeded) << player.name;
}

}  // namespace account::test
