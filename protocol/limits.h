#pragma once

#include <cstddef>
#include <cstdint>

namespace protocol {

// Sizes every side enforces on what it reads. The bot script property (about 2 KB) is the largest
// value the game stores; the limits leave room for it and cut off anything far beyond.
inline constexpr std::size_t kMaxFrameBytes = 16 * 1024;          // one request from a client
inline constexpr std::size_t kMaxServerFrameBytes = 1024 * 1024;  // one frame from the server
inline constexpr std::size_t kMaxBackendBodyBytes = 128 * 1024;   // one HTTP request body
inline constexpr int kMaxJsonDepth = 16;
inline constexpr std::size_t kMaxFrameNameBytes = 64;          // op and ev names
inline constexpr std::int64_t kMaxFrameId = 9007199254740991;  // ids stay exact in every JSON reader
// Actor numbers, event senders and other counts travel as 32-bit signed integers.
inline constexpr std::int64_t kInt32Max = INT32_MAX;

inline constexpr std::size_t kMaxIdBytes = 128;  // user ids, app ids, versions, nicknames
inline constexpr std::size_t kMaxTokenBytes = 2048;
inline constexpr std::size_t kMaxRoomNameBytes = 64;
inline constexpr std::size_t kMaxPropertyKeyBytes = 64;
inline constexpr std::size_t kMaxPropertyTextBytes = 8192;
inline constexpr std::size_t kMaxRoomProperties = 32;            // per room, after merging
inline constexpr std::size_t kMaxRoomPropertyBytes = 16 * 1024;  // per room, keys and values
inline constexpr std::size_t kMaxRoomsPerListPush = 50;          // so a lobby list push stays under 1 MiB
inline constexpr std::size_t kMaxEventTextBytes = 8192;
inline constexpr std::size_t kMaxMessageBytes = 4096;  // chat private message
inline constexpr std::size_t kMaxChannelNameBytes = 64;
inline constexpr std::size_t kMaxChannels = 32;      // per chat connection
inline constexpr std::size_t kMaxFriends = 1024;     // per chat connection
inline constexpr std::size_t kMaxListEntries = 256;  // ids or names in one request
inline constexpr int kMaxPlayersLimit = 255;
inline constexpr double kMaxBackgroundTimeoutSeconds = 3600.0;

}  // namespace protocol
