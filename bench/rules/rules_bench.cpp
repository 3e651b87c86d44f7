// Cost of the rules on a mid-game board: one throw's resolution for a bot
// seat (legal pawns, scores, the pick) and the legal-move check alone, on
// the plain board; and a pawn component asking the board.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/device.h"
#include "engine/game_object.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/board.h"
#include "rules/board_shape.h"
#include "rules/game_dice_controller.h"
#include "rules/game_scene_builder.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_path_object_controller.h"
#include "rules/ludo_pawn_controller.h"
#include "rules/throw_resolution.h"

namespace {

engine::Device::Options benchOptions() {
  engine::Device::Options options;
  options.name = "rules-bench";
  options.dataDir = std::filesystem::temp_directory_path() / "ludo-rules-bench";
  options.seed = 7;
  return options;
}

// Four bot seats; seat 0 has pawns on its entries 3, 10 and 20 and one in
// the yard, the others stand on the common track around them.
class BenchBoard {
 public:
  BenchBoard() : device_(benchOptions()), scope_(device_) {
    auto& gm = device_.singleton<match::GameManager>();
    gm.mode = match::MyGameMode::Master;
    auto& root = device_.createRoot("GameScene");
    scene_ = rules::buildGameScene(device_, root);
    device_.runFrame(device_.options().frameSeconds);
    device_.runFrame(device_.options().frameSeconds);
    for (int s = 0; s < 4; ++s) {
      const std::string id = "seat" + std::to_string(s) + "_BOT";
      auto seat = std::make_shared<match::PlayerObject>(id, id, "");
      seat->dice = &scene_.dice[s]->gameObject();
      for (int i = 0; i < 4; ++i) {
        seat->pawns[i] = &scene_.pawns[s][i]->gameObject();
        scene_.pawns[s][i]->setPlayerIndex(s);
      }
      gm.playerObjects.push_back(std::move(seat));
    }
    gm.currentPlayer = gm.playerObjects[0];
    gm.needToKillOpponentToEnterHome = true;
    scene_.controller->setUpBoard();
    place(0, 0, 3);
    place(0, 1, 10);
    place(0, 2, 20);
    place(1, 0, 2);   // track 15
    place(2, 0, 44);  // track 18
    place(3, 0, 35);  // track 22
  }

  rules::LudoGameController& board() { return *scene_.controller; }
  rules::LudoPawnController& pawn(int seat, int index) { return *scene_.pawns[seat][index]; }
  match::PlayerObject& seat(int s) { return *device_.singleton<match::GameManager>().playerObjects[s]; }

 private:
  void place(int seat, int index, int entry) {
    board().model().place({seat, index}, entry);
    board().showBoard();
  }

  engine::Device device_;
  engine::DeviceScope scope_;
  rules::BoardScene scene_;
};

// The same position on the plain board.
rules::Board benchModel() {
  rules::Board board(match::MyGameMode::Master, true, rules::BoardShape::standard({0, 1, 2, 3}));
  board.place({0, 0}, 3);
  board.place({0, 1}, 10);
  board.place({0, 2}, 20);
  board.place({1, 0}, 2);
  board.place({2, 0}, 44);
  board.place({3, 0}, 35);
  return board;
}

void BoardTurnResolution(benchmark::State& state) {
  const rules::Board board = benchModel();
  for (auto _ : state) {
    auto resolution = rules::resolveThrow(board, 0, 6, 0, true);
    benchmark::DoNotOptimize(resolution);
  }
}
BENCHMARK(BoardTurnResolution);

// Every die value in turn: fewer legal pawns than with a six.
void BoardTurnResolutionAnyValue(benchmark::State& state) {
  const rules::Board board = benchModel();
  int die = 0;
  for (auto _ : state) {
    die = die % 6 + 1;
    auto resolution = rules::resolveThrow(board, 0, die, 0, true);
    benchmark::DoNotOptimize(resolution);
  }
}
BENCHMARK(BoardTurnResolutionAnyValue);

void BoardIsLegal(benchmark::State& state) {
  const rules::Board board = benchModel();
  int die = 0;
  for (auto _ : state) {
    die = die % 6 + 1;
    benchmark::DoNotOptimize(board.isLegal({0, 1, die}));
  }
}
BENCHMARK(BoardIsLegal);

void CheckIfCanMove(benchmark::State& state) {
  BenchBoard board;
  rules::LudoPawnController& pawn = board.pawn(0, 1);
  int die = 0;
  for (auto _ : state) {
    die = die % 6 + 1;
    benchmark::DoNotOptimize(pawn.CheckIfCanMove(die));
  }
}
BENCHMARK(CheckIfCanMove);

}  // namespace
