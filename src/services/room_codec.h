#pragma once

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <vector>

#include "protocol/flat_body.h"
#include "services/room_types.h"

namespace services::room_codec {

// The JSON forms of the room service's values. Readers take bodies whose shape the operation table
// has already checked, so they only map types.

// Properties and event contents
boost::json::object toJson(const Properties& props);
Properties readProperties(const boost::json::object& props);
// A content as a flat body's value; a text views the content's.
protocol::FlatValue flatContent(const EventContent& content);

// An event push: what was raised and by whom.
struct RaisedEvent {
  std::uint8_t code = 0;
  int sender = 0;
  EventContent content;
};
// Read in one pass over the body, which every room event goes through.
RaisedEvent readEvent(const protocol::FlatBody& body);

// Requests
boost::json::object createBody(const std::string& name, const RoomOptions& options);

// Replies and pushes
PlayerInfo readPlayer(const boost::json::object& player);
// The room of a JoinRandomRoom / CreateRoom / JoinRoom reply, and the joiner's actor number.
RoomInfo readJoinedRoom(const boost::json::object& body, int* actor);
RoomListEntry readListEntry(const boost::json::object& entry);
std::vector<std::string> readTexts(const boost::json::value& list);

}  // namespace services::room_codec
