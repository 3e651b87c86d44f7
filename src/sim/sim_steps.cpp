/*
 * Turns the callback-style backend and room calls into steps that return only once answered. Each
 * step starts a call with a local Outcome or Done as its receiver, runs the shared world until an
 * answer shows, and then reads the result. Signing in and entering the lobby throw StepFailed on a
 * refusal as well as on silence, while the two room steps hand a refusal back and throw only on
 * silence.
 */
#include "sim/sim_steps.h"

namespace sim {
namespace {

// Every service answers within this much virtual time, or the step has failed.
constexpr int kAnswerSeconds = 10;

template <class Answer>
void awaitAnswer(SimWorld& world, const Answer& answer, const std::string& step) {
  // An error counts as an answer here, so callers must still look at the outcome. Waiting moves
  // the whole world on, other phones included.
  if (!world.runUntil([&] { return answer.calls > 0; }, kAnswerSeconds))
    throw StepFailed(step + ": no answer within " + std::to_string(kAnswerSeconds) + " s");
}

void requireSuccess(bool succeeded, const std::string& code, const std::string& step) {
  if (!succeeded) throw StepFailed(step + " failed: " + code);
}

}  // namespace

Account signInGuest(SimWorld& world, Phone& phone, const std::string& customId) {
  Outcome<services::SignInResult> signIn;
  phone.backend.loginWithCustomId(customId, signIn.ok(), signIn.err());
  awaitAnswer(world, signIn, "sign-in of " + customId);
  requireSuccess(signIn.succeeded(), signIn.code(), "sign-in of " + customId);
  Outcome<services::RoomServiceToken> token;
  phone.backend.getRoomServiceToken(kRoomsAppId, token.ok(), token.err());
  awaitAnswer(world, token, "room-service token of " + customId);
  requireSuccess(token.succeeded(), token.code(), "room-service token of " + customId);
  // Both values may be read only because requireSuccess has thrown on any failure before this.
  return {signIn.value->playerId, token.value->token};
}

services::CustomAuth authFor(const Account& account) { return {account.id, account.id, account.token}; }

Account connectToLobby(SimWorld& world, Phone& phone, const std::string& customId, const std::string& version) {
  Account account = signInGuest(world, phone, customId);
  Done connected;
  phone.rooms.connect(authFor(account), version, account.id, connected.ok(), connected.err());
  awaitAnswer(world, connected, "connecting " + customId + " to the room service");
  requireSuccess(connected.succeeded, connected.code(), "connecting " + customId + " to the room service");
  Done lobby;
  phone.rooms.joinLobby(lobby.ok(), lobby.err());
  // The wait is for the phone's own lobby state, not for the callback, so a refusal also takes the
  // full ten seconds before its code appears in the message.
  if (!world.runUntil([&] { return phone.rooms.inLobby(); }, kAnswerSeconds))
    throw StepFailed(customId + " did not reach the lobby: " + lobby.code());
  return account;
}

Outcome<services::RoomInfo> createRoom(SimWorld& world, Phone& phone, const std::string& name,
                                       const services::RoomOptions& options) {
  Outcome<services::RoomInfo> created;
  phone.rooms.createRoom(name, options, created.ok(), created.err());
  awaitAnswer(world, created, "creating room '" + name + "'");
  return created;
}

Outcome<services::RoomInfo> joinRoom(SimWorld& world, Phone& phone, const std::string& name) {
  Outcome<services::RoomInfo> joined;
  phone.rooms.joinRoom(name, joined.ok(), joined.err());
  awaitAnswer(world, joined, "joining room '" + name + "'");
  return joined;
}

}  // namespace sim
