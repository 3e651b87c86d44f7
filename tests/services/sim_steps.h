#pragma once

// Steps most services scenarios begin with.

#include <gtest/gtest.h>

#include <string>

#include "recorders.h"
#include "sim_world.h"

namespace services::test {

// A signed-in guest with a room-service token; fails the test when the backend refuses.
struct Account {
  std::string id;
  std::string token;
};

inline Account signInGuest(SimWorld& world, Phone& phone, const std::string& customId) {
  Outcome<SignInResult> signIn;
  phone.backend.loginWithCustomId(customId, signIn.ok(), signIn.err());
  EXPECT_TRUE(world.runUntil([&] { return signIn.calls > 0; }, 10));
  EXPECT_TRUE(signIn.succeeded()) << signIn.code();
  Outcome<RoomServiceToken> token;
  phone.backend.getRoomServiceToken(kRoomsAppId, token.ok(), token.err());
  EXPECT_TRUE(world.runUntil([&] { return token.calls > 0; }, 10));
  EXPECT_TRUE(token.succeeded()) << token.code();
  if (!signIn.value || !token.value) return {};
  return {signIn.value->playerId, token.value->token};
}

inline CustomAuth authFor(const Account& account) { return {account.id, account.id, account.token}; }

// Signs in, connects the room service and joins the lobby, as the game's start does.
inline Account connectToLobby(SimWorld& world, Phone& phone, const std::string& customId,
                              const std::string& version = kGameVersion) {
  Account account = signInGuest(world, phone, customId);
  Done connected;
  phone.rooms.connect(authFor(account), version, account.id, connected.ok(), connected.err());
  EXPECT_TRUE(world.runUntil([&] { return connected.calls > 0; }, 10));
  EXPECT_TRUE(connected.succeeded) << connected.code();
  Done lobby;
  phone.rooms.joinLobby(lobby.ok(), lobby.err());
  EXPECT_TRUE(world.runUntil([&] { return phone.rooms.inLobby(); }, 10));
  return account;
}

// Creates a room and waits for the answer.
inline Outcome<RoomInfo> createRoom(SimWorld& world, Phone& phone, const std::string& name,
                                    RoomOptions options) {
  Outcome<RoomInfo> created;
  phone.rooms.createRoom(name, options, created.ok(), created.err());
  EXPECT_TRUE(world.runUntil([&] { return created.calls > 0; }, 10));
  return created;
}

inline Outcome<RoomInfo> joinRoom(SimWorld& world, Phone& phone, const std::string& name) {
  Outcome<RoomInfo> joined;
  phone.rooms.joinRoom(name, joined.ok(), joined.err());
  EXPECT_TRUE(world.runUntil([&] { return joined.calls > 0; }, 10));
  return joined;
}

}  // namespace services::test
