/*
 * Sets up a match on one test device and gives tests short ways to arrange and read it. The
 * constructor connects the fake room, loads the scene and seats the players; after that, tests
 * address pawns and dice by seat, which positionOf turns into the screen position that the scene's
 * arrays use. Set-up changes go to the plain board model first and are then shown by showBoard, so
 * that model and scene agree.
 */
#include "rules/board_fixture.h"

#include <algorithm>

#include "engine/device.h"
#include "engine/game_object.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/board_layout.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_path_object_controller.h"
#include "rules/ludo_pawn_controller.h"
#include "rules/turn_control_stand_in.h"
#include "services/service_hub.h"

namespace rules_test {

// options_ is declared first, so it has taken over the argument before device_ reads the name and
// seed from it. The scene callback fills scene_ and turns_, so setUpSeats has to come after the
// load.
BoardFixture::BoardFixture(Options options)
    : options_(std::move(options)), device_(options_.name, options_.seed) {
  engine::DeviceScope scope(*device_);
  services::ServiceHub::of(*device_).rooms = &room_;
  gm().mode = options_.mode;
  device_->scenes().registerScene("GameScene", [this](engine::Device& device, engine::GameObject& root) {
    scene_ = rules::buildGameScene(device, root);
    turns_ = &scene_.gameGui->addComponent<TurnControlStandIn>();
  });
  device_->scenes().loadScene("GameScene");
  device_->runFrame(device_->options().frameSeconds);
  device_->runFrame(device_->options().frameSeconds);
  setUpSeats();
}

// Runs before any member is destroyed, so the device still exists here and its hub lets go of
// room_ before room_ ends.
BoardFixture::~BoardFixture() { services::ServiceHub::of(*device_).rooms = nullptr; }

match::GameManager& BoardFixture::gm() { return device_->singleton<match::GameManager>(); }

// The local seat comes out as position 0. With four seats and local seat 1, seat 0 gives (0 - 1 +
// 4) % 4 = 3; adding n keeps the result from being negative.
int BoardFixture::positionOf(int seat) const {
  const int n = seatCount();
  if (n == 2) return seat == options_.localSeat ? 0 : 2;
  return (seat - options_.localSeat + n) % n;
}

void BoardFixture::setUpSeats() {
  engine::DeviceScope scope(*device_);
  auto& manager = gm();
  manager.playerObjects.clear();
  for (int s = 0; s < seatCount(); ++s) {
    room_.addPlayer(s + 1, options_.seats[s]);
    auto seat = std::make_shared<match::PlayerObject>(options_.seats[s], options_.seats[s], "");
    const int p = positionOf(s);
    seat->dice = &scene_.dice[p]->gameObject();
    seat->homeLockObjects = scene_.homeLocks[p];
    for (int i = 0; i < 4; ++i) {
      seat->pawns[i] = &scene_.pawns[p][i]->gameObject();
      scene_.pawns[p][i]->setPlayerIndex(s);
    }
    manager.playerObjects.push_back(std::move(seat));
  }
  manager.myPlayerIndex = options_.localSeat;
  manager.needToKillOpponentToEnterHome = options_.mode != match::MyGameMode::Classic;
  for (auto* lock : scene_.homeLocks) lock->setActive(manager.needToKillOpponentToEnterHome);
  turns_->myIndex = options_.localSeat;
  // setTurn indexes playerObjects, so the list must be filled by now.
  setTurn(0);
  scene_.controller->setUpBoard();
}

rules::LudoPawnController& BoardFixture::pawn(int seat, int index) {
  return *scene_.pawns[positionOf(seat)][index];
}

rules::GameDiceController& BoardFixture::die(int seat) { return *scene_.dice[positionOf(seat)]; }

void BoardFixture::setTurn(int seat) {
  gm().currentPlayer = gm().playerObjects[seat];
  turns_->currentPlayerIndex = seat;
}

// Adding kTrackSquares handles squares behind the start: from a start at 13, track 15 is entry 2,
// and track 12 is kTrackSquares - 1.
int BoardFixture::entryAt(int seat, int track) const {
  const int start = rules::BoardLayout::startTrack(positionOf(seat));
  return (track - start + rules::BoardLayout::kTrackSquares) % rules::BoardLayout::kTrackSquares;
}

void BoardFixture::place(int seat, int index, int entry) {
  engine::DeviceScope scope(*device_);
  board().model().place({seat, index}, entry);
  board().showBoard();
  pawn(seat, index).myTurn = entry >= 0 && seat == options_.localSeat;
}

void BoardFixture::makeJoint(int seat, int first, int leader) {
  engine::DeviceScope scope(*device_);
  board().model().join({seat, first}, {seat, leader});
  board().showBoard();
}

void BoardFixture::openHome(int seat) {
  engine::DeviceScope scope(*device_);
  board().model().openHome(seat);
  board().showBoard();
}

void BoardFixture::run(double seconds) { device_->runFor(seconds); }

bool BoardFixture::anyPawnMoving() const {
  const auto pawns = scene_.controller->allPawns();
  return std::any_of(pawns.begin(), pawns.end(),
                     [](const rules::LudoPawnController* p) { return p->isMoving(); });
}

// Waits for pawns only, not for dice or timers. Reaching maxSeconds is not reported, so ask
// anyPawnMoving where it matters.
void BoardFixture::settle(double maxSeconds) {
  device_->runUntil([this] { return !anyPawnMoving(); }, maxSeconds);
}

}  // namespace rules_test
