/*
 * Stands in for the room service with an in-memory record, so the board's network traffic can be
 * checked and driven without a connection. Outgoing events are appended to a list and passed to an
 * optional hook; incoming ones go from deliver() to the listeners registered through the base
 * class. The two paths are separate: a raised event is not echoed to this device's own listeners.
 * Requests such as connecting, joining or changing properties do nothing and call neither of their
 * callbacks, so code waiting for an answer from them does not go on.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/room_service.h"

namespace rules_test {

// The room as one device of a match sees it: the players in it (actor
// numbers and names), the events this device raised, and a way to deliver
// another player's event to its listeners. Only what the board uses works;
// the rest answers as an empty room would.
class FakeRoom : public services::RoomService {
 public:
  // Holds its own copy of the content, so it can be examined after the caller's object is gone.
  struct Raised {
    std::uint8_t code;
    services::EventContent content;
  };

  // Another player's event arriving here; the service sets the sender.
  void deliver(std::uint8_t code, const services::EventContent& content, int senderActor) {
    listeners_.notify([&](services::RoomListener& l) { l.onEvent(code, content, senderActor); });
  }
  std::size_t listenerCount() const { return listeners_.size(); }
  // The texts this device raised with one code, in order.
  std::vector<std::string> texts(std::uint8_t code) const {
    // Events with another code, and events of this code whose content is not a string, are left
    // out without notice. The size is therefore the number of texts, which can be smaller than the
    // number of events raised.
    std::vector<std::string> out;
    for (const auto& r : raised) {
      if (r.code != code) continue;
      if (const auto* text = std::get_if<std::string>(&r.content)) out.push_back(*text);
    }
    return out;
  }
  void addPlayer(int actor, const std::string& nickname) {
    room.players.push_back({actor, nickname, nickname});
  }

  // Grows in the order of the raises and is not cleared by anything in this class; a test that
  // wants a fresh start clears it itself.
  std::vector<Raised> raised;
  std::function<void(std::uint8_t, const services::EventContent&)> onRaise;
  services::RoomInfo room;

  // RoomService
  void raiseEvent(std::uint8_t code, const services::EventContent& content, services::DoneCallback,
                  services::ErrorCallback) override {
    // Recorded before the hook runs, so a hook that looks at raised already finds this event as
    // the last one. An empty hook is skipped, and the done and error callbacks are ignored.
    raised.push_back({code, content});
    if (onRaise) onRaise(code, content);
  }
  // Points at the public member, so it is never null, even with no players, and later changes to
  // room show through it.
  const services::RoomInfo* currentRoom() const override { return &room; }
  void setSettings(const services::RoomSettings& settings) override { settings_ = settings; }
  const services::RoomSettings& settings() const override { return settings_; }
  void connect(const services::CustomAuth&, const std::string&, const std::string&, services::DoneCallback,
               services::ErrorCallback) override {}
  void disconnect() override {}
  // True from the start, without any connect() call, so callers that check the connection first
  // are not held back.
  bool isConnected() const override { return true; }
  const std::string& nickname() const override { return nickname_; }
  void joinLobby(services::DoneCallback, services::ErrorCallback) override {}
  void leaveLobby(services::DoneCallback, services::ErrorCallback) override {}
  bool inLobby() const override { return false; }
  const std::vector<services::RoomListEntry>& roomList() const override { return roomList_; }
  void joinRandomRoom(const services::Properties&, int, services::ResultCallback<services::RoomInfo>,
                      services::ErrorCallback) override {}
  void createRoom(const std::string&, const services::RoomOptions&,
                  services::ResultCallback<services::RoomInfo>, services::ErrorCallback) override {}
  void joinRoom(const std::string&, services::ResultCallback<services::RoomInfo>,
                services::ErrorCallback) override {}
  void leaveRoom(bool, services::DoneCallback, services::ErrorCallback) override {}
  std::optional<services::PlayerInfo> localPlayer() const override { return std::nullopt; }
  // Returns a copy of the whole player list. Whoever is added with addPlayer() counts as another
  // player, since localPlayer() reports nobody.
  std::vector<services::PlayerInfo> otherPlayers() const override { return room.players; }
  bool isMasterClient() const override { return false; }
  void setRoomFlags(std::optional<bool>, std::optional<bool>, services::DoneCallback,
                    services::ErrorCallback) override {}
  void setRoomProperties(const services::Properties&, services::DoneCallback,
                         services::ErrorCallback) override {}
  void setBackgroundTimeout(double, services::DoneCallback, services::ErrorCallback) override {}
  double backgroundTimeout() const override { return 0; }
  void setBackground(bool, services::DoneCallback, services::ErrorCallback) override {}

 private:
  services::RoomSettings settings_;
  std::string nickname_;
  std::vector<services::RoomListEntry> roomList_;
};

}  // namespace rules_test
