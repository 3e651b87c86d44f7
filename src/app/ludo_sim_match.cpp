/*
 * Plays one match between several simulated phones and checks that they agree. Set-up signs the
 * phones in, sorts the seats by id, gathers them in one room and loads the game scene on each;
 * from then on a seat's index ties together seats_, screens_ and taps_, so that order must stay
 * fixed. As the world steps, afterFrame lets each phone's player act and compares its resting
 * pawns with its rules, while every board change reaches recordBoard and is compared with the same
 * change on the other phones. The first disagreement is kept in divergence_, which stops the
 * stepping. play drives all this and finally compares finishing orders and coins.
 */
#include "app/ludo_sim_match.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "game/game_gui_controller.h"
#include "game/game_scene_content.h"
#include "lobby/play_fab_manager.h"
#include "match/game_manager.h"
#include "match/player_object.h"
#include "rules/board.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_pawn_controller.h"
#include "services/room_service.h"
#include "services/service_hub.h"
#include "sim/outcome.h"
#include "sim/sim_steps.h"

namespace app {

// Keeps the latest events every phone received, for a divergence report.
struct EventTap : services::RoomListener {
  // The tap keeps a reference to an element of seats_, so seats_ must not be sorted or resized
  // once taps exist.
  EventTap(engine::Device& device, SimMatch::Seat& seat) : device(device), seat(seat) {}
  void onEvent(std::uint8_t code, const services::EventContent& content, int sender) override {
    // A ring: eventsHeard counts every event ever received, and its remainder picks the slot, so
    // the newest event overwrites the oldest once the ring is full.
    SimMatch::HeardEvent& kept = seat.events[seat.eventsHeard++ % SimMatch::Seat::kEventsKept];
    kept.time = device.time();
    kept.code = code;
    kept.content = content;
    kept.sender = sender;
  }
  engine::Device& device;
  SimMatch::Seat& seat;
};

namespace {

constexpr int kStartingCoins = 100000;
// Limit on the virtual clock for each of two waits: for all phones to see each other in the room,
// and for all to report the players ready.
constexpr double kSetUpSeconds = 60;

// A guest's record as the game starts it, with coins to spare.
services::UserData startingRecord() {
  // Both the server's copy, written in setUp, and the phone's own copy, made in prepareDevice,
  // come from here, so they start equal. The coins must match coinsBefore, from which the expected
  // payout is worked out.
  return {{"coinsLeaderboard", std::to_string(kStartingCoins)},
          {"GamesPlayed", "0"},
          {"TotalEarnings", "0"},
          {"TwoPlayerWins", "0"},
          {"FourPlayerWins", "0"}};
}

// Per seat, per pawn: its route entry, "+partner" in a joint; "*" after a
// seat that may enter its home in a home-lock mode.
struct PawnText {
  int position;
  int partner;  // -1 outside a joint
};

// Both the rules' board and the shown board are written through here, so their texts can be
// compared directly. Seat A that may enter its home, with pawns at 5 and at 12 in a joint with
// pawn 3, gives "A*: 5 12+3; ".
std::string seatText(const std::string& id, const std::vector<PawnText>& pawns, bool homeLock, bool canEnterHome) {
  std::ostringstream out;
  out << id << (homeLock && canEnterHome ? "*" : "") << ':';
  for (const PawnText& pawn : pawns) {
    out << ' ' << pawn.position;
    if (pawn.partner >= 0) out << '+' << pawn.partner;
  }
  out << "; ";
  return out.str();
}

// Positions come from the rules alone; the player objects supply only the ids. Seats beyond the
// shorter of the two counts are left out.
std::string modelText(const rules::Board& board, const std::vector<std::shared_ptr<match::PlayerObject>>& seats) {
  std::string text;
  for (int s = 0; s < board.seatCount() && s < static_cast<int>(seats.size()); ++s) {
    std::vector<PawnText> pawns;
    for (int i = 0; i < rules::kPawnsPerSeat; ++i) {
      const rules::PawnId id{s, i};
      pawns.push_back({board.position(id), board.inJoint(id) ? board.partner(id).pawn : -1});
    }
    text += seatText(seats[s]->id, pawns, board.hasHomeLock(), board.canEnterHome(s));
  }
  return text;
}

using BoardKey = SimMatch::BoardKey;

// Writes a board key byte by byte, at most kMaxSeats seats of at most
// kPawnsPerSeat pawns each: what the key holds, so no write needs a check of
// its own. The count stays here until the end, not in the key, where any
// byte written could be the count as far as the compiler knows.
class KeyWriter {
 public:
  static constexpr std::size_t kSeats = rules::kMaxSeats;
  static constexpr std::size_t kPawns = rules::kPawnsPerSeat;
  static_assert(kSeats * BoardKey::kSeatBytes <= std::tuple_size_v<decltype(BoardKey::bytes)>);

  explicit KeyWriter(BoardKey& key) : key_(key) {}
  void seat(bool mayEnterHome) { put(mayEnterHome ? 1 : 0); }
  // Adding one lets -1 be stored as 0: position 12 with partner 3 becomes the bytes 13 and 4, and
  // a pawn outside a joint ends in 0. Where char is signed, a position must not exceed 126 to be
  // read back unchanged.
  void pawn(int position, int partner) {
    put(position + 1);
    put(partner + 1);
  }
  // Must be called after the last pawn, since the key has no valid size before that.
  void finish() { key_.size = size_; }

 private:
  void put(int byte) { key_.bytes[size_++] = static_cast<char>(byte); }
  BoardKey& key_;
  std::size_t size_ = 0;
};

// Writes the rules' board in the layout that shownKey uses for the pawns on screen. The two must
// change together, or every resting board would seem to differ.
BoardKey modelKey(const rules::Board& board, std::size_t seats) {
  BoardKey written;
  KeyWriter key(written);
  const std::size_t shown = std::min({static_cast<std::size_t>(board.seatCount()), seats, KeyWriter::kSeats});
  for (int s = 0; s < static_cast<int>(shown); ++s) {
    // The flag is set only where a home lock exists, so keyText can later print the star from this
    // byte without knowing the mode.
    key.seat(board.hasHomeLock() && board.canEnterHome(s));
    for (int i = 0; i < rules::kPawnsPerSeat; ++i) {
      const rules::PawnId id{s, i};
      key.pawn(board.position(id), board.inJoint(id) ? board.partner(id).pawn : -1);
    }
  }
  key.finish();
  return written;
}

// The board a compact form stands for, as modelText writes it.
std::string keyText(const BoardKey& key, const std::vector<std::shared_ptr<match::PlayerObject>>& seats) {
  std::string text;
  // Only seats whose bytes are all there are read, and only as many as there are ids to name them.
  for (std::size_t s = 0; (s + 1) * BoardKey::kSeatBytes <= key.size && s < seats.size(); ++s) {
    const char* bytes = key.bytes.data() + s * BoardKey::kSeatBytes;
    std::vector<PawnText> pawns;
    // Undoes the shift made by KeyWriter: the bytes 13 and 4 give position 12 and partner 3 again.
    for (int i = 0; i < rules::kPawnsPerSeat; ++i) pawns.push_back({bytes[1 + 2 * i] - 1, bytes[2 + 2 * i] - 1});
    text += seatText(seats[s]->id, pawns, true, bytes[0] != 0);
  }
  return text;
}

std::string eventLine(const SimMatch::HeardEvent& event) {
  std::ostringstream line;
  // The code is a single byte, which a stream would print as a character, hence the cast to int.
  // Content that is neither text nor a number leaves the line without a value.
  line << "t=" << event.time << " event " << int(event.code) << " from actor " << event.sender << ": ";
  if (const auto* text = std::get_if<std::string>(&event.content)) line << '"' << *text << '"';
  if (const auto* number = std::get_if<std::int32_t>(&event.content)) line << *number;
  return line.str();
}

bool anyPawnMoving(const rules::LudoGameController& board) {
  // All four groups are searched whatever the table size; an empty one has no moving pawn and adds
  // nothing.
  for (const auto* group : {&board.Pawns1, &board.Pawns2, &board.Pawns3, &board.Pawns4})
    if (std::any_of(group->begin(), group->end(), [](const rules::LudoPawnController* p) { return p->isMoving(); }))
      return true;
  return false;
}

// With a fee of 500, four seats pay 1500 and 500, three pay 1000 and 500, and two pay 1000 to the
// winner alone, so the prizes add up to the fees paid in. Place 0 means the player is not in the
// finishing order and wins nothing.
int prizeFor(int place, int seats, int fee) {
  if (place == 1) return seats == 2 || seats == 3 ? 2 * fee : seats == 4 ? 3 * fee : fee;
  if (place == 2) return seats >= 3 && seats <= 4 ? fee : 0;
  return 0;
}

}  // namespace

// The seed is read from the member because the parameter has been moved from by then. This relies
// on options_ being declared before random_.
SimMatch::SimMatch(Options options) : options_(std::move(options)), random_(options_.seed) {
  world_.setStepTogether(options_.stepTogether);
}

// The match scenes go before the phones' clients they listen to.
SimMatch::~SimMatch() {
  for (Seat& seat : seats_) {
    engine::DeviceScope scope(*seat.phone->device);
    for (const auto& root : seat.phone->device->roots()) root->destroy();
    seat.phone->device->runFrame(0);
  }
  // The loop runs over taps_ because a set-up that failed early may have made fewer taps than
  // seats. Tap i belongs to seat i, as prepareDevice is called in seat order.
  for (std::size_t i = 0; i < taps_.size(); ++i) seats_[i].phone->rooms.removeListener(*taps_[i]);
}

engine::Device& SimMatch::device(int human) { return *seats_[human].phone->device; }

match::GameManager& SimMatch::gameManager(int human) { return device(human).singleton<match::GameManager>(); }

// The scene must be loaded: the path is followed without a null check, so a caller that may come
// too early looks for GameGui first, as setUp does.
game::GameGUIController& SimMatch::controller(int human) {
  engine::GameObject* gui = device(human).findPath("GameScene/GameGui");
  return *gui->getComponent<game::GameGUIController>();
}

rules::LudoGameController& SimMatch::boardController(int human) {
  engine::GameObject* board = device(human).findPath("GameScene/GameSpecific");
  return *board->getComponent<rules::LudoGameController>();
}

void SimMatch::traceLine(const std::string& line) {
  if (options_.trace) options_.trace(line);
}

// The server gives accounts random ids, and seats are ordered by id; so a
// phone's part (latency, dice, choices) follows its id's rank, not the order
// of sign-in, and bot ids sort after every account id. A match then replays
// exactly from its seed.
void SimMatch::setUp() {
  // Sized once before any reference is taken, since later steps keep references to the elements.
  seats_.resize(options_.humans);
  screens_.resize(options_.humans);
  for (int i = 0; i < options_.humans; ++i) {
    Seat& seat = seats_[i];
    seat.phone = &world_.addPhone("phone" + std::to_string(i));
    seat.phone->device->framesWhileAnimating = options_.framesWhileAnimating;
    auto& hub = services::ServiceHub::of(*seat.phone->device);
    hub.rooms = &seat.phone->rooms;
    hub.backend = &seat.phone->backend;
    seat.id = sim::connectToLobby(world_, *seat.phone, "guest-" + std::to_string(options_.seed) + "-" +
                                                           std::to_string(i)).id;
  }
  // From here index i means the i-th id in order, not the i-th phone added: seat 0 may hold
  // phone2. Everything seeded by index must therefore come after this sort.
  std::sort(seats_.begin(), seats_.end(), [](const Seat& a, const Seat& b) { return a.id < b.id; });
  for (int i = 0; i < options_.humans; ++i) {
    Seat& seat = seats_[i];
    // Drawn even when a fixed latency replaces it, so that giving latencies does not shift the
    // later draws from random_, such as who plays first.
    const double drawn = random_.range(0.0, options_.maxLatency);
    seat.phone->setLatency(i < static_cast<int>(options_.latencies.size()) ? options_.latencies[i] : drawn);
    if (options_.maxJitter > 0)
      seat.phone->setJitter(options_.maxJitter, options_.seed * 7927 + static_cast<std::uint64_t>(i));
    seat.phone->device->random().reseed(options_.seed * 1000003 + static_cast<std::uint64_t>(i));
    // The player's choices use a different multiplier from the device's own generator above, which
    // keeps the two seeds of one seat apart and lets taps be drawn without disturbing the device's
    // draws.
    seat.policy.reseed(options_.seed * 7919 + static_cast<std::uint64_t>(i));
    seat.name = "Player " + std::to_string(i + 1);
    sim::Done written;
    seat.phone->backend.updateUserData(startingRecord(), written.ok(), written.err());
    world_.runUntil([&] { return written.calls > 0; }, 10);
    seat.coinsBefore = kStartingCoins;
  }
  // Seats left over by the phones get bots: two phones at a four-seat table add zBot2_BOT and
  // zBot3_BOT.
  for (int b = options_.humans; b < options_.seats; ++b) botIds_.push_back("zBot" + std::to_string(b) + "_BOT");
  seatPlayers();
  world_.runUntil(
      [&] {
        // Looking for GameGui first keeps controller from following a missing object while a phone
        // is still loading. No player acts during this wait, because plain runUntil on the world
        // does not call afterFrame.
        for (int i = 0; i < options_.humans; ++i)
          if (!device(i).findPath("GameScene/GameGui") || !controller(i).AllPlayersReady) return false;
        return true;
      },
      kSetUpSeconds);
}

// The order matters: the room must exist before the others join, everyone must have arrived before
// the match state is written, and that state must be in place before the scene loads and uses it.
void SimMatch::seatPlayers() {
  services::RoomOptions room;
  room.maxPlayers = options_.seats;
  const std::string name = "sim-" + std::to_string(options_.seed);
  if (const auto made = sim::createRoom(world_, *seats_[0].phone, name, room); !made.succeeded())
    throw sim::StepFailed("creating the room failed: " + made.code());
  for (int i = 1; i < options_.humans; ++i)
    if (const auto joined = sim::joinRoom(world_, *seats_[i].phone, name); !joined.succeeded())
      throw sim::StepFailed("joining the room failed: " + joined.code());
  // The game starts once every phone has seen every player arrive.
  world_.runUntil(
      [&] {
        return std::all_of(seats_.begin(), seats_.end(), [&](const Seat& seat) {
          const services::RoomInfo* info = seat.phone->rooms.currentRoom();
          // Compared with the number of phones, not seats, because bots take no place in the room.
          return info && info->playerCount() == options_.humans;
        });
      },
      kSetUpSeconds);

  std::string script;
  {
    // The bot moves are generated once, on the first phone, and handed to all as text; if each
    // phone made its own, the bots could play differently on each. The manager is kept across
    // scene loads, and prepareDevice finds it there again.
    engine::Device& first = device(0);
    engine::DeviceScope scope(first);
    auto& root = first.createRoot("PlayFabManager");
    first.dontDestroyOnLoad(root);
    script = root.addComponent<lobby::PlayFabManager>().generateBotMoves();
  }
  // Account ids in order, then bots: the one seating order from which each phone fills its
  // opponent slots.
  std::vector<std::string> everyone;
  for (const Seat& seat : seats_) everyone.push_back(seat.id);
  everyone.insert(everyone.end(), botIds_.begin(), botIds_.end());
  // Drawn once for the table, since the phones must agree on who begins.
  const int first = random_.range(0, options_.seats - 1);
  for (Seat& seat : seats_) {
    prepareDevice(static_cast<int>(&seat - seats_.data()), everyone, script);
    seat.phone->device->singleton<match::GameManager>().firstPlayerInGame = first;
  }
  // Loading starts only when every phone has been prepared, in a loop of its own.
  for (Seat& seat : seats_) {
    engine::DeviceScope scope(*seat.phone->device);
    seat.phone->device->scenes().loadScene("GameScene");
  }
}

// The match state the lobby leaves behind: table, rules, the other seats
// in slot order and the bot script. PlayFabManager counts the ready reports.
void SimMatch::prepareDevice(int human, const std::vector<std::string>& everyone, const std::string& script) {
  Seat& seat = seats_[human];
  engine::Device& d = *seat.phone->device;
  engine::DeviceScope scope(d);
  taps_.push_back(std::make_unique<EventTap>(d, seat));
  seat.phone->rooms.addListener(*taps_.back());

  auto& gm = d.singleton<match::GameManager>();
  gm.type = options_.type;
  gm.mode = options_.mode;
  gm.requiredPlayers = options_.seats;
  gm.payoutCoins = options_.fee;
  gm.nameMy = seat.name;
  gm.avatarMy = "avatar_1";
  const services::UserData record = startingRecord();
  gm.myPlayerData = account::MyPlayerData(account::MyPlayerData::Map(record.begin(), record.end()));
  // The hook runs after the usual settings, so it can override them, but before the opponent slots
  // are filled, so it cannot keep changes to those.
  if (options_.prepare) options_.prepare(static_cast<int>(&seat - seats_.data()), gm);
  // The phone skips itself and closes the gap. For seat B in A, B, zBot2_BOT, zBot3_BOT, slot 0 is
  // A, slot 1 is the bot named "Bot 3" and slot 2 the one named "Bot 4".
  int slot = 0;
  for (std::size_t i = 0; i < everyone.size(); ++i) {
    if (everyone[i] == seat.id) continue;
    gm.opponentsIDs[slot] = everyone[i];
    gm.opponentsNames[slot] = i < seats_.size() ? seats_[i].name : "Bot " + std::to_string(i + 1);
    gm.opponentsAvatars[slot] = "avatar_" + std::to_string(i + 2);
    ++slot;
  }
  // The first phone already has a manager from generating the script; a second one would leave two
  // objects under the same path.
  if (d.findPath("PlayFabManager") == nullptr) {
    auto& root = d.createRoot("PlayFabManager");
    d.dontDestroyOnLoad(root);
    root.addComponent<lobby::PlayFabManager>();
  }
  auto* manager = d.findPath("PlayFabManager")->getComponent<lobby::PlayFabManager>();
  manager->PlayFabId = seat.id;
  manager->extractBotMoves(script);
  const bool diagonal = options_.secondPlayerOnDiagonal;
  // Runs when the scene is loaded, not here, so the seat is captured by value. The board callback
  // is attached as soon as the scene is built, so that recordBoard hears changes from the start.
  d.scenes().registerScene("GameScene", [this, human, diagonal](engine::Device& device, engine::GameObject& root) {
    game::buildGameScene(device, root);
    root.findPath("GameGui")->getComponent<game::GameGUIController>()->SecondPlayerOnDiagonal = diagonal;
    root.findPath("GameSpecific")->getComponent<rules::LudoGameController>()->boardChanged =
        [this, human](const rules::Board& board) { recordBoard(human, board); };
  });
  d.scenes().registerScene("MenuScene", [](engine::Device&, engine::GameObject&) {});
}

void SimMatch::leave(int human) {
  Seat& seat = seats_[human];
  // Leaving twice does nothing, so callers need not check first.
  if (seat.left) return;
  engine::DeviceScope scope(device(human));
  traceLine(seat.id + " leaves the match");
  game::GameGUIController& gui = controller(human);
  // Read before LeaveGame is called, so that the choice of a second call rests on the state the
  // player left from.
  const bool finished = gui.iFinished;
  gui.LeaveGame(false);
  if (finished) gui.LeaveGame(true);
  seat.left = true;
}

// Finds the objects a phone shows and keeps them until a scene load makes the pointers stale. The
// reference returned is the entry in screens_ itself, so a later call for the same phone refreshes
// it in place.
SimMatch::Screen& SimMatch::screen(int human) {
  Screen& shown = screens_[human];
  engine::Device& d = device(human);
  // The scene can exist before its seats do. A screen found in that gap has a gui but no die, and
  // is looked up again once there are player objects. The gui test comes first because gameManager
  // is null in a fresh entry.
  const bool seatsMadeSince = shown.gui && !shown.die && !shown.gameManager->playerObjects.empty();
  if (shown.loads == d.scenes().loadsCompleted() && !seatsMadeSince) return shown;
  // Clearing the whole entry also drops the cached pawn views, whose pointers belong to the old
  // scene.
  shown = Screen{};
  shown.loads = d.scenes().loadsCompleted();
  shown.gameManager = &d.singleton<match::GameManager>();
  engine::GameObject* gui = d.findPath("GameScene/GameGui");
  engine::GameObject* board = d.findPath("GameScene/GameSpecific");
  shown.gui = gui ? gui->getComponent<game::GameGUIController>() : nullptr;
  shown.board = board ? board->getComponent<rules::LudoGameController>() : nullptr;
  const match::GameManager& gm = *shown.gameManager;
  if (!shown.gui || gm.playerObjects.empty()) return shown;
  const match::PlayerObject& mine = *gm.playerObjects[gm.myPlayerIndex];
  shown.die = mine.dice ? mine.dice->getComponent<rules::GameDiceController>() : nullptr;
  for (engine::GameObject* object : mine.pawns)
    if (auto* button = object ? object->getComponent<engine::Button>() : nullptr) shown.pawns.push_back(button);
  return shown;
}

// A player throws as soon as the die is offered and taps one of the
// highlighted pawns by its own seeded choice; now and then it lets the clock
// run out or walks away.
bool SimMatch::actAsPlayer(Seat& seat, const Screen& shown) {
  // Returns true only when the player did something, which tells afterFrame that the screen may
  // have changed.
  if (seat.left) return false;
  const int human = static_cast<int>(&seat - seats_.data());
  if (!shown.gui || shown.gui->FinishWindowActive || !shown.die) return false;
  std::array<engine::Button*, rules::kPawnsPerSeat> pawns{};
  std::size_t tappable = 0;
  for (engine::Button* button : shown.pawns)
    if (button->interactable && button->gameObject().activeInHierarchy() && tappable < pawns.size())
      pawns[tappable++] = button;
  const rules::GameDiceController& die = *shown.die;
  const bool dieOffered = die.button && die.button->interactable && die.gameObject().activeInHierarchy();
  if (!dieOffered && tappable == 0) {
    // With nothing on offer the last decision is over, so the next offer gets a fresh draw.
    seat.decidedOffer = -1;
    return false;
  }
  // One decision per offer. A player who chose to let the clock run out keeps its decision time
  // here, so it is not asked again on later frames until the offer disappears.
  if (seat.decidedOffer >= 0) return false;
  engine::DeviceScope scope(device(human));
  seat.decidedOffer = device(human).time();
  // One draw settles all three outcomes. With chances 0.01 and 0.03, 0.005 leaves, 0.02 waits for
  // the timeout and 0.5 plays. Leaving happens only at the die, so 0.005 at a pawn choice falls
  // into the timeout range instead.
  const double draw = seat.policy.value01();
  if (dieOffered && draw < options_.leaveChance) {
    leave(human);
    return true;
  }
  if (draw < options_.leaveChance + options_.timeoutChance) return false;
  if (dieOffered) {
    die.button->click();
  } else {
    pawns[static_cast<std::size_t>(seat.policy.range(0, static_cast<int>(tappable) - 1))]->click();
  }
  // The offer has been answered, so the next one may be decided even if no empty frame comes
  // between them.
  seat.decidedOffer = -1;
  return true;
}

// Reads the pawns as the scene holds them, with the home flag from the player objects; modelBoard
// gives the same text from the rules.
std::string SimMatch::board(int human) {
  engine::DeviceScope scope(device(human));
  const match::GameManager& gm = gameManager(human);
  std::string text;
  for (const auto& seat : gm.playerObjects) {
    std::vector<PawnText> pawns;
    for (engine::GameObject* object : seat->pawns) {
      const auto* pawn = object ? object->getComponent<rules::LudoPawnController>() : nullptr;
      if (pawn) pawns.push_back({pawn->currentPosition, pawn->pawnInJoint ? pawn->pawnInJoint->index : -1});
    }
    text += seatText(seat->id, pawns, gm.needToKillOpponentToEnterHome, seat->canEnterHome);
  }
  return text;
}

const rules::LudoPawnController* SimMatch::Screen::pawnOf(std::size_t seat, std::size_t pawn,
                                                         engine::GameObject* object) {
  // The component is looked up again only when the slot holds a different object, which spares a
  // search per pawn at each check. A null object gives a null pawn.
  PawnView& view = pawnViews[seat][pawn];
  if (view.object != object) view = {object, object ? object->getComponent<rules::LudoPawnController>() : nullptr};
  return view.pawn;
}

// The key of what the screen shows, in modelKey's layout. A slot without a pawn component writes
// no bytes, so the key comes out shorter than the rules' key.
SimMatch::BoardKey SimMatch::shownKey(Screen& shown) {
  const match::GameManager& gm = *shown.gameManager;
  BoardKey written;
  KeyWriter key(written);
  const std::size_t seats = std::min(gm.playerObjects.size(), KeyWriter::kSeats);
  for (std::size_t s = 0; s < seats; ++s) {
    const match::PlayerObject& seat = *gm.playerObjects[s];
    key.seat(gm.needToKillOpponentToEnterHome && seat.canEnterHome);
    const std::size_t pawns = std::min(seat.pawns.size(), KeyWriter::kPawns);
    for (std::size_t i = 0; i < pawns; ++i)
      if (const rules::LudoPawnController* pawn = shown.pawnOf(s, i, seat.pawns[i]))
        key.pawn(pawn->currentPosition, pawn->pawnInJoint ? pawn->pawnInJoint->index : -1);
  }
  key.finish();
  return written;
}

std::string SimMatch::modelBoard(int human) {
  engine::DeviceScope scope(device(human));
  return modelText(boardController(human).model(), gameManager(human).playerObjects);
}

// Sets the same position on every phone. The callback runs once per phone and must do the same
// each time, or the phones diverge at once. Each phone records the new board, which keeps their
// move numbers in step.
void SimMatch::setPosition(const std::function<void(rules::Board&)>& place) {
  for (int h = 0; h < options_.humans; ++h) {
    engine::DeviceScope scope(device(h));
    rules::LudoGameController& board = boardController(h);
    place(board.model());
    board.showBoard();
    recordBoard(h, board.model());
  }
}

// The n-th change of every phone's board must leave the same board. Every
// phone carries out the same moves in the order they were made, and sends a
// leaver's pawns home between the same two moves (the leave reaches it after
// the leaver's last move), whatever each phone's latency and however far
// its animations have got.
void SimMatch::recordBoard(int human, const rules::Board& model) {
  Seat& seat = seats_[human];
  // After the first divergence nothing more is recorded, so the report describes where the phones
  // first parted.
  if (!divergence_.empty()) return;
  const auto& players = screen(human).gameManager->playerObjects;
  const BoardKey now = modelKey(model, players.size());
  // Repeated reports of an unchanged board are dropped. Otherwise one phone reporting twice would
  // shift its numbering against the others.
  if (!seat.boards.empty() && seat.boards.back() == now) return;
  if (options_.trace && human == 0)
    traceLine("t=" + std::to_string(device(human).time()) + " board " + modelText(model, players));
  seat.boards.push_back(now);
  ++movesChecked_;
  // The phone that gets to a move later makes the comparison. If A has boards 0 to 4 and B now
  // records its board 3, B's is checked against A's board 3; phones that have not got that far are
  // skipped and check when they do.
  const std::size_t k = seat.boards.size() - 1;
  for (const Seat& other : seats_) {
    if (&other == &seat || other.boards.size() <= k || other.boards[k] == seat.boards[k]) continue;
    divergence_ = divergenceReport(k, seat, other);
    return;
  }
}

std::string SimMatch::divergenceReport(std::size_t k, const Seat& seat, const Seat& other) {
  const auto& players = gameManager(static_cast<int>(&seat - seats_.data())).playerObjects;
  std::ostringstream report;
  report << "boards disagree at move " << k << "\n  " << seat.id << ": " << keyText(seat.boards[k], players)
         << "\n  " << other.id << ": " << keyText(other.boards[k], players) << "\n";
  for (const Seat* s : {&seat, &other}) {
    report << "  events received by " << s->id << ":\n";
    // Lists the kept events from oldest to newest. If ten were heard and four kept, n runs from 6
    // to 9 and reads slots 2, 3, 0 and 1.
    const std::size_t kept = std::min(s->eventsHeard, Seat::kEventsKept);
    for (std::size_t n = s->eventsHeard - kept; n < s->eventsHeard; ++n)
      report << "    " << eventLine(s->events[n % Seat::kEventsKept]) << "\n";
  }
  return report.str();
}

// Once a phone's pawns come to rest after a change of its board, they stand
// where the board has them: the animation showed every move, capture and
// joint the rules carried out.
void SimMatch::checkShownBoard(int h, Screen& shown) {
  Seat& seat = seats_[h];
  // shownChecked is the number of boards recorded at the last check, so a phone is checked again
  // only after a new change.
  if (seat.left || seat.shownChecked == seat.boards.size()) return;
  // Returns without marking the board as checked, so the check is tried again on a later frame,
  // when the pawns are at rest.
  if (!shown.board || device(h).tweens().anyRunning() || anyPawnMoving(*shown.board)) return;
  seat.shownChecked = seat.boards.size();
  // The keys are cheap to compare and normally match. The texts are built only when they differ,
  // and it is the texts that decide whether this is a divergence.
  if (shownKey(shown) == modelKey(shown.board->model(), shown.gameManager->playerObjects.size())) return;
  const std::string text = board(h);
  const std::string held = modelBoard(h);
  if (text != held)
    divergence_ = "phone " + seats_[h].id + " shows a board its rules do not hold\n  shown: " + text +
                  "\n  rules: " + held + "\n";
}

// A player reacts to what its screen shows after the frame in which it
// appeared. A frame that only moved tweens and animations on changed nothing
// the player or the board checks look at, so they are not looked at again.
void SimMatch::afterFrame(const sim::Phone& phone) {
  for (int h = 0; h < options_.humans; ++h) {
    Seat& seat = seats_[h];
    if (seat.phone != &phone) continue;
    // Taken before the player acts, so it stands for the state the player was looking at.
    const std::uint64_t work = phone.device->workDone();
    if (seat.workSeen == work) return;
    Screen& shown = screen(h);
    const bool acted = options_.scriptedPlayers && actAsPlayer(seat, shown);
    // After a tap the count is forgotten, so the next frame is looked at whatever its work count.
    seat.workSeen = acted ? std::nullopt : std::optional(work);
    // A tap may have loaded a scene or made the seats: the screen is found again.
    if (acted) screen(h);
    if (divergence_.empty()) checkShownBoard(h, shown);
    // A phone is done when its finish window is up, its game scene is gone or its player has left;
    // play waits until this holds for all.
    seat.done = seat.left || !shown.gui || shown.gui->FinishWindowActive;
  }
}

void SimMatch::run(double seconds) {
  world_.runStepwise([&] { return !divergence_.empty(); }, seconds, [&](sim::Phone& p) { afterFrame(p); });
}

bool SimMatch::runUntil(const std::function<bool()>& pred, double maxSeconds) {
  bool held = false;
  // The condition is tested before the divergence and its last result kept, so the return value
  // tells a condition that was met from a stop by divergence or time limit.
  world_.runStepwise([&] { return (held = pred()) || !divergence_.empty(); }, maxSeconds,
                     [&](sim::Phone& p) { afterFrame(p); });
  return held;
}

SimMatch::Result SimMatch::play() {
  // A caller may have run setUp already, for instance to place pawns with setPosition first; it is
  // not repeated.
  if (seats_.empty()) setUp();
  Result result;
  // A phone's results show after a frame that did work, which its player
  // looks at (afterFrame); a leave is noted at once.
  result.completed = runUntil(
      [&] { return std::all_of(seats_.begin(), seats_.end(), [](const Seat& s) { return s.left || s.done; }); },
      options_.maxSeconds);
  result.divergence = divergence_;
  result.movesChecked = movesChecked_;
  for (int h = 0; h < options_.humans; ++h) {
    // A player who left has no standing, so its order and coins are not compared.
    if (seats_[h].left) continue;
    engine::DeviceScope scope(device(h));
    game::GameGUIController& gui = controller(h);
    Result::Standing standing;
    standing.id = seats_[h].id;
    for (const auto& seat : gui.playersFinished) standing.finishingOrder.push_back(seat->id);
    standing.coinsBefore = seats_[h].coinsBefore;
    standing.coinsAfter = gameManager(h).myPlayerData.GetCoins();
    const auto place = std::find(standing.finishingOrder.begin(), standing.finishingOrder.end(), standing.id);
    // Places count from 1, and 0 stands for a player missing from the order.
    const int p = place == standing.finishingOrder.end() ? 0 : static_cast<int>(place - standing.finishingOrder.begin()) + 1;
    // Starting from 100000 with a fee of 500 at four seats, first place should end with 101000,
    // second with 100000 and the others with 99500.
    standing.expectedCoins = standing.coinsBefore - options_.fee + prizeFor(p, options_.seats, options_.fee);
    std::ostringstream line;
    line << standing.id << " places:";
    for (const auto& id : standing.finishingOrder) line << ' ' << id;
    line << "; coins " << standing.coinsBefore << " -> " << standing.coinsAfter;
    traceLine(line.str());
    result.standings.push_back(std::move(standing));
  }
  for (const auto& standing : result.standings) {
    // A divergence found earlier, during play or in a previous standing, is not overwritten.
    // Orders are compared with the first standing before coins, since the expected coins depend on
    // the place.
    if (!result.divergence.empty()) break;
    if (standing.finishingOrder != result.standings.front().finishingOrder)
      result.divergence = "finishing orders disagree between " + result.standings.front().id + " and " + standing.id;
    else if (standing.coinsAfter != standing.expectedCoins)
      result.divergence = standing.id + " wrote " + std::to_string(standing.coinsAfter) + " coins, expected " +
                          std::to_string(standing.expectedCoins);
  }
  return result;
}

}  // namespace app
