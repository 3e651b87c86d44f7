#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "server/chat/shared_presence.h"
#include "server/cluster/cluster_rooms.h"
#include "server/cluster/presence_directory.h"
#include "server/cluster/redis_connection.h"
#include "server/cluster/redis_writer.h"
#include "server/cluster/redis_subscriber.h"
#include "server/cluster/room_directory.h"
#include "server/cluster/room_relay.h"
#include "server/server_log.h"
#include "server/timer_queue.h"

namespace server {

class ChatCore;
class RoomsCore;

// One ludo-server's part in a group of nodes that share a Redis: it beats its heartbeat and sweeps
// dead nodes on the server's timers, keeps the presence of its chat users in the shared state, is
// the rooms core's shared rooms (directory and relay), and hands what other nodes publish to it
// (status changes, private messages, lobby changes, relayed frames, nodes gone) to the chat and
// rooms cores on the server's loop. A failure of Redis is logged once and otherwise answered as if the user were on no
// node; the heartbeat and the subscription come back by themselves once Redis does.
class ClusterNode : public SharedPresence {
 public:
  struct Options {
    RedisAddress redis;
    std::string nodeId;
    std::chrono::milliseconds heartbeatInterval{1000};
    std::chrono::milliseconds heartbeatTimeout{5000};  // a node silent this long counts as dead
    std::string prefix = "ludo:";
  };
  // Runs a function on the server's loop, from any thread.
  using Post = std::function<void(std::function<void()>)>;

  // Connects, beats once and subscribes; throws RedisError when Redis cannot be reached.
  ClusterNode(Options options, TimerQueue& timers, ServerLog& log, Post post);
  ~ClusterNode() override;
  ClusterNode(const ClusterNode&) = delete;
  ClusterNode& operator=(const ClusterNode&) = delete;

  // Status changes and private messages for this node's users go to chat from now on.
  void attachChat(ChatCore& chat) { chat_ = &chat; }
  // Lobby changes, relayed players and nodes gone go to rooms from now on.
  void attachRooms(RoomsCore& rooms);
  // What the rooms core is given as Options::shared.
  SharedRooms& sharedRooms() { return sharedRooms_; }

  // SharedPresence
  void online(std::string_view userId, std::uint64_t connection, const PresenceStatus& status,
              bool announce) override;
  void offline(std::string_view userId, bool announce) override;
  std::optional<PresenceStatus> statusOf(std::string_view userId) override;
  bool sendPrivateMessage(std::string_view to, std::string_view sender, std::string_view message) override;

  RoomDirectory& rooms() { return rooms_; }

 private:
  void beat();
  void listUsersAgain();
  void subscribe();
  void heard(const std::string& channel, const std::string& payload);

  Options options_;
  TimerQueue& timers_;
  ServerLog& log_;
  RedisGuard guard_;
  Post post_;
  RedisConnection redis_;
  RoomDirectory rooms_;
  PresenceDirectory presence_;
  RedisWriter writer_;
  RoomRelay relay_;
  ClusterRooms sharedRooms_;
  std::unique_ptr<RedisSubscriber> subscriber_;
  ChatCore* chat_ = nullptr;
  TimerQueue::TimerId timer_ = 0;
};

}  // namespace server
