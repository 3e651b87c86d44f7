#pragma once

namespace engine {
class Automation;
class Device;
}  // namespace engine

namespace lobby {

// Adds the lobby's automation command:
//   await-match SECONDS — lets time pass until the match scene is requested,
//   printing every seat of the waiting room as it fills or frees
//   ("seat 0: Guest123456 bot"); fails when no match started in time.
void registerLobbyCommands(engine::Automation& automation, engine::Device& device);

}  // namespace lobby
