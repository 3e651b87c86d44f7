#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "protocol/envelope.h"
#include "server/cluster/redis_writer.h"
#include "server/cluster/remote_room_view.h"
#include "server/cluster/room_directory.h"
#include "server/frame_service.h"
#include "server/rooms/shared_rooms.h"
#include "server/server_log.h"
#include "server/timer_queue.h"

namespace server {

class RoomsCore;

// Players in rooms of other nodes, relayed over Redis pub/sub: every node reads a relay channel of
// its own. On the player's node a link carries the player's room requests to the room's node; on
// the room's node the link is a connection of its rooms core like any other, whose frames go back
// on the player's node's channel. Each side publishes through one RedisWriter and reads through
// one subscription, so the frames of a link arrive in the order they were sent. An entering request
// that goes unanswered (its opening was lost on the way) is answered INTERNAL after the answer
// timeout, as long as the seat's lease; the room's node confirms the lease of every opening it hears.
// Everything runs on the server's loop; what is heard is handed in by the node.
class RoomRelay {
 public:
  struct Options {
    std::string nodeId;
    std::string prefix = "ludo:";
    TimerQueue::Duration answerTimeout = std::chrono::seconds(5);  // for the entering request
  };
  // Runs a function on the server's loop later, never inside the call.
  using Post = std::function<void(std::function<void()>)>;

  RoomRelay(Options options, const RoomDirectory& directory, RedisWriter& writer, TimerQueue& timers, ServerLog& log,
            Post post);
  ~RoomRelay();
  RoomRelay(const RoomRelay&) = delete;
  RoomRelay& operator=(const RoomRelay&) = delete;

  // The rooms core of this node: relayed players arrive in it, links report to it.
  void attachRooms(RoomsCore& rooms) { rooms_ = &rooms; }
  // This node's relay channel, to subscribe to.
  const std::string& channel() const { return channel_; }

  // The player's side (SharedRooms)
  std::uint64_t open(std::string_view node, const RelayOpening& opening, const protocol::Request& entering,
                     Peer& player);
  void relay(std::uint64_t link, const protocol::Request& request);
  void close(std::uint64_t link);

  // Heard on this node's relay channel.
  void heard(std::string_view payload);
  // A node stopped beating: players relayed to its rooms stay alone in rooms that are gone; players
  // it relayed here are disconnected.
  void nodeGone(const std::string& node);
  // This node's subscription broke, so frames of every link may have been lost: every link ends on
  // both sides, as a lost connection would, its player here disconnected and its player there
  // leaving the room.
  void dropAll();

 private:
  class LinkPeer;
  // A link of a player of this node to a room of another.
  struct Outgoing {
    std::string node;
    Peer* player = nullptr;
    std::int64_t entering = 0;  // the id of the entering request, until its answer came
    bool random = false;        // the entering request was JoinRandomRoom
    bool entered = false;
    TimerQueue::TimerId answerTimer = 0;  // until entered
    RemoteRoomView view;
  };
  // A player of another node relayed into a room of this one.
  struct Incoming {
    std::unique_ptr<LinkPeer> peer;
    ClientSlot* slot = nullptr;
  };
  using IncomingKey = std::pair<std::string, std::uint64_t>;  // the player's node and its link id
  struct Pending {
    std::uint64_t link;
    Frame frame;  // null: the link ends
  };

  std::string channelOf(std::string_view node) const { return options_.prefix + "relay:" + std::string(node); }
  void send(std::string_view node, const std::string& header, std::string_view frame);
  // A frame from a room's node for a player here: text is shared's.
  void towardsPlayer(std::uint64_t link, std::string_view text, const Frame& shared);
  // A frame of the rooms core for a player of another node (null: the link ends), sent at the end of
  // the loop's turn with the others.
  void towardsNode(const IncomingKey& key, Frame frame);
  void flushTowardsNodes();
  // Removes a link of a player here, its answer timer with it.
  Outgoing take(std::unordered_map<std::uint64_t, Outgoing>::iterator it);
  // Answers a link's entering request with the refusal it gets when the room is gone.
  void refuseEntering(const Outgoing& out);
  // The room's node did not answer the entering request in time.
  void answerOverdue(std::uint64_t link);
  void opened(const IncomingKey& key, const boost::json::object& header, std::string_view frame);
  void ended(const IncomingKey& key);

  Options options_;
  std::string channel_;
  const RoomDirectory& directory_;
  RedisWriter& writer_;
  TimerQueue& timers_;
  ServerLog& log_;
  Post post_;
  RoomsCore* rooms_ = nullptr;
  std::uint64_t nextLink_ = 1;
  std::unordered_map<std::uint64_t, Outgoing> outgoing_;
  std::map<IncomingKey, Incoming> incoming_;
  std::unordered_map<std::string, std::vector<Pending>> pending_;  // by the player's node
  bool flushPosted_ = false;
};

}  // namespace server
