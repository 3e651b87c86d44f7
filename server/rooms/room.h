#pragma once

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/result.h"

namespace server {

struct RoomConnection;

// One room: its options and properties and its players in arrival order. The master client is
// always the earliest remaining player.
class Room {
 public:
  struct Member {
    int actor;
    RoomConnection* client;
  };
  struct Options {
    int maxPlayers = 0;  // 0: no limit of its own (the service's cap still holds)
    bool isOpen = true;
    bool isVisible = true;
    boost::json::object props;
    std::vector<std::string> lobbyKeys;
  };

  Room(std::string name, std::uint64_t age, Options options);

  // Identity and state
  const std::string& name() const { return name_; }
  std::uint64_t age() const { return age_; }
  bool isOpen() const { return options_.isOpen; }
  bool isVisible() const { return options_.isVisible; }
  bool isListed() const { return options_.isOpen && options_.isVisible; }
  bool isFull() const;
  int maxPlayers() const { return options_.maxPlayers; }
  // Seats in all: the maximum, or the service's cap when the room has none of its own.
  int capacity() const;
  bool isEmpty() const { return members_.empty(); }
  const std::vector<Member>& members() const { return members_; }
  int masterActor() const { return members_.empty() ? 0 : members_.front().actor; }
  const boost::json::object& props() const { return options_.props; }

  // Membership
  // True when a connection of this user is in the room.
  bool hasUser(std::string_view userId) const;
  // Adds a player and returns its new actor number (1, 2, ... never reused in this room).
  int add(RoomConnection& client);
  // Removes a player; true when it was the master client.
  bool remove(const RoomConnection& client);

  // Changes
  // Sets the flags; true when either changed.
  bool setFlags(std::optional<bool> isOpen, std::optional<bool> isVisible);
  // Merges changes (null deletes a key) unless the result would break the per-room caps; returns
  // whether a lobby-visible key changed, or the refusal.
  protocol::Result<bool> mergeProps(const boost::json::object& changes);

  // Matching: every expected key equal (an expected null: the key absent); a maxPlayers of 0 matches any.
  bool matches(const boost::json::object& expected, int maxPlayers) const;

  // Names
  // True when text, well-formed UTF-8, holds no control character (C0, DEL, C1) and no line or
  // paragraph separator: room names and nicknames are shown in lists and written to logs.
  static bool printableName(std::string_view text);

  // Encoding
  boost::json::object lobbyProps() const;   // the lobby-visible properties that are set
  boost::json::object summaryJson() const;  // name, player count, maximum, lobby-visible properties
  boost::json::object fullJson() const;     // name, maximum, flags, all properties, lobby-visible keys
  boost::json::array playersJson() const;

  // Whether the lobby was last told that this room is listed (kept by the lobby).
  bool shownInLobby = false;

 private:
  std::string name_;
  std::uint64_t age_;
  Options options_;
  std::vector<Member> members_;
  int nextActor_ = 1;
};

}  // namespace server
