/*
 * Turns the notifications of the room and chat services into plain strings and values that a test
 * can compare. Each listener override appends a name to `seen`, joined by a colon to the detail
 * worth checking, so the order of notifications can be asserted with one vector comparison. Raised
 * room events go to a list of their own, and the latest room list and property change are kept
 * whole beside the names. A recorder hears nothing until a test registers it with a client.
 */
#pragma once

// Records of what callbacks and listeners were told, for the services tests.

#include <optional>
#include <string>
#include <vector>

#include "services/chat_service.h"
#include "services/room_service.h"
#include "services/service_error.h"
#include "sim/outcome.h"

namespace services::test {

// The answer records live with the simulated world, which its own steps need them for.
using sim::Done;
using sim::Outcome;

// The defaulted comparison covers code, content and sender, so a test can compare a whole vector
// of expected events at once.
struct ReceivedEvent {
  int code;
  EventContent content;
  int sender;
  bool operator==(const ReceivedEvent&) const = default;
};

// Names every notification in order, with what it carried where that matters.
struct RoomRecorder : RoomListener {
  void onConnectedToMaster() override { seen.push_back("ConnectedToMaster"); }
  void onJoinedLobby() override { seen.push_back("JoinedLobby"); }
  void onLeftLobby() override { seen.push_back("LeftLobby"); }
  void onRoomListUpdate(const std::vector<RoomListEntry>& rooms) override {
    seen.push_back("RoomListUpdate");
    // Replaces the previous list instead of adding to it, so an update without rooms leaves this
    // empty.
    lastList = rooms;
  }
  void onDisconnected(const std::string& cause) override { seen.push_back("Disconnected:" + cause); }
  void onCreatedRoom() override { seen.push_back("CreatedRoom"); }
  void onCreateRoomFailed(const ServiceError& e) override { seen.push_back("CreateRoomFailed:" + e.code); }
  void onJoinedRoom() override { seen.push_back("JoinedRoom"); }
  void onJoinRandomFailed(const ServiceError& e) override { seen.push_back("JoinRandomFailed:" + e.code); }
  // Records the message, where the other failures record the code: a full room reads
  // "JoinRoomFailed:Game full".
  void onJoinRoomFailed(const ServiceError& e) override { seen.push_back("JoinRoomFailed:" + e.message); }
  void onLeftRoom() override { seen.push_back("LeftRoom"); }
  void onPlayerEntered(const PlayerInfo& p) override { seen.push_back("PlayerEntered:" + p.nickname); }
  void onPlayerLeft(const PlayerInfo& p) override { seen.push_back("PlayerLeft:" + p.nickname); }
  void onMasterClientSwitched(const PlayerInfo& p) override {
    seen.push_back("MasterClientSwitched:" + p.nickname);
  }
  void onRoomPropertiesChanged(const Properties& changed) override {
    seen.push_back("RoomPropertiesChanged");
    lastChanged = changed;
  }
  void onEvent(std::uint8_t code, const EventContent& content, int sender) override {
    // Events stay out of `seen`, so a test that expects an exact list of notifications is not
    // disturbed by them.
    events.push_back({code, content, sender});
  }

  // Matches the whole string, detail included: "Disconnected" does not find "Disconnected:link
  // lost".
  bool saw(const std::string& what) const {
    for (const std::string& s : seen) {
      if (s == what) return true;
    }
    return false;
  }

  std::vector<std::string> seen;
  std::vector<ReceivedEvent> events;
  std::vector<RoomListEntry> lastList;
  Properties lastChanged;
};

struct ChatRecorder : ChatListener {
  void onConnected() override { seen.push_back("Connected"); }
  void onDisconnected(const std::string&) override { seen.push_back("Disconnected"); }
  void onSubscribed(const std::vector<std::string>& channels) override {
    // Names the first channel alone; an empty list gives "Subscribed:", since front() on an empty
    // vector is undefined.
    seen.push_back("Subscribed:" + (channels.empty() ? std::string() : channels.front()));
  }
  void onUnsubscribed(const std::vector<std::string>&) override { seen.push_back("Unsubscribed"); }
  void onPrivateMessage(const std::string& sender, const std::string& message) override {
    seen.push_back("Message:" + sender + ":" + message);
  }
  void onStatusUpdate(const std::string& user, int status) override {
    seen.push_back("Status:" + user + ":" + std::to_string(status));
  }

  std::vector<std::string> seen;
};

}  // namespace services::test
