/*
 * Assembles the board as a tree of objects under the scene's root and links their components by
 * plain pointers. Squares come first because every pawn is given a route made of them, and each
 * position's die comes before its pawns because each pawn keeps a pointer to that die. Taps enter
 * through button listeners on dice and pawns, and the end of the throw animation comes back
 * through a callback. The pointers and captured references stay in use after the build, so objects
 * and components must keep their addresses while siblings are added.
 */
#include "rules/game_scene_builder.h"

#include <string>

#include "engine/animator.h"
#include "engine/audio_source.h"
#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "rules/board_layout.h"
#include "rules/dice_controller2.h"
#include "rules/game_dice_controller.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_path_object_controller.h"
#include "rules/ludo_pawn_controller.h"

namespace rules {
namespace {

using Layout = BoardLayout;

constexpr double kBoardSize = Layout::kGridSize * Layout::kCellSize;
constexpr double kScalerWidth = 1000;
constexpr double kPawnSize = 36;
constexpr double kDieSize = 64;
constexpr double kDieRollSeconds = 0.5;
// The highlight ring reaches round its pawn; the arrow above the die points at it.
constexpr double kHighlightScale = 1.5;
constexpr double kArrowScale = 0.6;

// Default tints of the four positions (yellow, green, red, blue); the match
// set-up recolours them with the board's turn.
constexpr std::array<engine::Color, 4> kPositionColours = {{
    {1.0, 0.639216, 0.0, 1.0},
    {0.031373, 0.682353, 0.117647, 1.0},
    {0.980392, 0.047059, 0.047059, 1.0},
    {0.0, 0.337255, 1.0, 1.0},
}};

// Takes a place in grid units and a size in canvas units; only the place goes through
// Layout::toCanvas, so callers multiply sizes by the cell size themselves.
engine::GameObject& addPicture(engine::GameObject& parent, std::string name, std::string picture,
                               GridPlace place, engine::Vec2 size) {
  engine::GameObject& object = parent.addChild(std::move(name));
  object.rect().anchoredPosition = Layout::toCanvas(place);
  object.rect().size = size;
  object.addComponent<engine::Image>(std::move(picture));
  return object;
}

// One object per square; the common track squares are created once and
// shared by all four routes.
struct Squares {
  // Indexed by the track number of a SquareId, which is how the routes find their shared squares.
  std::vector<LudoPathObjectController*> track;
  std::array<std::vector<LudoPathObjectController*>, 4> routes;
};

LudoPathObjectController* addSquare(engine::GameObject& parent, SquareId id) {
  const engine::Vec2 cell{Layout::kCellSize, Layout::kCellSize};
  engine::GameObject& object = addPicture(parent, Layout::name(id), "square", Layout::place(id), cell);
  auto& square = object.addComponent<LudoPathObjectController>();
  // LudoGameController::setUpBoard copies this flag into the board's shape, so it has to be set
  // before the board model is built.
  square.isProtectedPlace = Layout::isSafe(id);
  return &square;
}

Squares buildSquares(engine::GameObject& board) {
  engine::GameObject& container = board.addChild("Squares");
  Squares squares;
  // The whole track must exist before the routes are built, as they index into it from different
  // starting squares.
  for (int t = 0; t < Layout::kTrackSquares; ++t) {
    squares.track.push_back(addSquare(container, {SquareId::Kind::Track, 0, t}));
  }
  for (int p = 0; p < Layout::kPositions; ++p) {
    auto& route = squares.routes[p];
    for (int entry = 0; entry < Layout::kRouteLength; ++entry) {
      const SquareId id = Layout::routeEntry(p, entry);
      // The board model tells squares apart by object address, so a shared track square must be
      // the same object in every route. With separate copies, pawns of two seats on one track
      // square would count as standing on different squares.
      route.push_back(id.kind == SquareId::Kind::Track ? squares.track[id.index] : addSquare(container, id));
    }
  }
  return squares;
}

LudoPawnController* buildPawn(engine::GameObject& pawns, int position, int index,
                              const std::vector<LudoPathObjectController*>& route, engine::GameObject& die) {
  engine::GameObject& object =
      pawns.addChild("Pawn" + std::to_string(position) + "_" + std::to_string(index));
  object.rect().anchoredPosition = Layout::toCanvas(Layout::yardPlace(position, index));
  object.rect().size = {kPawnSize, kPawnSize};
  auto& pawn = object.addComponent<LudoPawnController>();
  auto& button = object.addComponent<engine::Button>();
  // The listener captures the component by reference, which holds because button and pawn sit on
  // the same object.
  button.addListener([&pawn] { pawn.MakeMove(); });
  pawn.sound = {&object.addComponent<engine::AudioSource>("pawn_step_1"),
                &object.addComponent<engine::AudioSource>("pawn_step_2")};
  pawn.killedPawnSound = &object.addComponent<engine::AudioSource>("pawn_killed");
  pawn.inHomeSound = &object.addComponent<engine::AudioSource>("pawn_in_home");

  engine::GameObject& top = object.addChild("Top");
  top.rect().size = object.rect().size;
  top.addComponent<engine::Image>("pawn").tint = kPositionColours[position];
  engine::GameObject& multiple = object.addChild("TopMultiple");
  multiple.rect().size = object.rect().size;
  multiple.addComponent<engine::Image>("pawn_multiple").tint = kPositionColours[position];
  // A pawn starts with its single picture showing; the joint picture and the highlight are there
  // from the start but hidden.
  multiple.setActive(false);
  engine::GameObject& highlight = object.addChild("Highlight");
  // The ring is 36 * 1.5 = 54 units wide, 9 more than the pawn on each side.
  highlight.rect().size = object.rect().size * kHighlightScale;
  highlight.addComponent<engine::Image>("pawn_highlight");
  highlight.setActive(false);

  // Every pawn of a position gets the same route; setUpBoard reads only that of a seat's first
  // pawn and applies it to the whole seat.
  pawn.path = route;
  pawn.index = index;
  pawn.pawnTop = &top;
  pawn.pawnTopMultiple = &multiple;
  pawn.highlight = &highlight;
  pawn.dice = &die;
  return &pawn;
}

GameDiceController* buildDie(engine::GameObject& board, int position, engine::GameObject& controllerObject) {
  const engine::Vec2 size{kDieSize, kDieSize};
  engine::GameObject& object = addPicture(board, "Dice" + std::to_string(position), "dice_background",
                                          Layout::dicePlace(position), size);
  object.getComponent<engine::Image>()->tint = kPositionColours[position];
  auto& die = object.addComponent<GameDiceController>();
  auto& button = object.addComponent<engine::Button>();
  button.addListener([&die] { die.RollDice(); });
  die.sound = &object.addComponent<engine::AudioSource>("dice_roll");

  engine::GameObject& face = object.addChild("Face");
  face.rect().size = size;
  // Shown until a first throw replaces it; it doesn't stand for a thrown value, as steps starts at
  // 0.
  face.addComponent<engine::Image>("dice_6");
  engine::GameObject& anim = object.addChild("Anim");
  anim.rect().size = size;
  anim.addComponent<engine::Image>("dice_rolling");
  auto& finisher = anim.addComponent<DiceController2>();
  finisher.mainDice = &die;
  // The state is registered under the die's own kRollState, so the name played and the name known
  // to the animator cannot drift apart. After 0.5 seconds its callback reaches the die through the
  // finisher's mainDice.
  anim.addComponent<engine::Animator>().addState(GameDiceController::kRollState, kDieRollSeconds,
                                                 [&finisher] { finisher.FinishAnim(); });
  anim.setActive(false);
  engine::GameObject& arrow = object.addChild("Arrow");
  arrow.rect().anchoredPosition = {0, kDieSize};
  arrow.rect().size = size * kArrowScale;
  arrow.addComponent<engine::Image>("dice_arrow");
  arrow.setActive(false);
  // Unlike the animation and the arrow, the shadow is left active, so every die starts out marked
  // as not on turn.
  engine::GameObject& shadow = object.addChild("Shadow");
  shadow.rect().size = size;
  shadow.addComponent<engine::Image>("dice_shadow");

  // Starts at 1 so that value 1 lands in entry 0 and value 6 in entry 5.
  for (int v = 1; v <= 6; ++v) die.diceValueSprites.push_back("dice_" + std::to_string(v));
  die.diceValueObject = &face;
  die.diceAnim = &anim;
  die.arrowObject = &arrow;
  die.notInteractable = &shadow;
  // Depends on the screen position, not the seat number: the local player is at position 0 on
  // every device.
  die.isMyDice = position == 0;
  die.LudoController = &controllerObject;
  return &die;
}

void buildYardsAndLocks(engine::GameObject& board, BoardScene& scene) {
  const engine::Vec2 yardSize{6 * Layout::kCellSize, 6 * Layout::kCellSize};
  const engine::Vec2 lockSize{Layout::kCellSize, Layout::kHomeSquares * Layout::kCellSize};
  for (int p = 0; p < Layout::kPositions; ++p) {
    const GridPlace first = Layout::yardPlace(p, 0);
    const GridPlace last = Layout::yardPlace(p, 3);
    // The midpoint of the first and last pawn places serves as the yard's centre, which needs
    // those two to lie diagonally opposite each other.
    const GridPlace centre{(first.col + last.col) / 2, (first.row + last.row) / 2};
    addPicture(board, "Yard" + std::to_string(p), "yard", centre, yardSize);
    engine::GameObject& lock =
        addPicture(board, "HomeLock" + std::to_string(p), "home_lock", Layout::homeLockPlace(p), lockSize);
    // One upright picture, a cell wide and kHomeSquares cells long, serves all positions by a
    // quarter turn each: position 1 gets -90 degrees and lies flat, position 2 gets -180 and
    // stands upright again.
    lock.rect().rotation = -90.0 * p;
    lock.setActive(false);
    scene.homeLocks[p] = &lock;
  }
}

}  // namespace

BoardScene buildGameScene(engine::Device& /*device*/, engine::GameObject& root) {
  BoardScene scene;
  engine::GameObject& controllerObject = root.addChild("GameSpecific");
  // LudoGameController::fitBoard looks this child up by name and multiplies the board's width by
  // its scale before comparing it with the camera's.
  controllerObject.addChild("Canvas");
  scene.controller = &controllerObject.addComponent<LudoGameController>();
  // Left without a match controller here. One has to be added before the end of the first frame,
  // when fitBoard looks for it, or the board logs an error and has nothing to end its turns with.
  scene.gameGui = &root.addChild("GameGui");
  scene.scaler = &root.addChild("BoardScaler");
  // fitBoard divides this width by the board's own to get the board's scale.
  scene.scaler->rect().size = {kScalerWidth, kScalerWidth};

  engine::GameObject& board = root.addChild("Board");
  board.rect().size = {kBoardSize, kBoardSize};
  scene.board = &board;
  scene.artwork = &addPicture(board, "Artwork", "board", {7, 7}, {kBoardSize, kBoardSize});
  Squares squares = buildSquares(board);
  scene.track = squares.track;
  buildYardsAndLocks(board, scene);

  engine::GameObject& pawns = board.addChild("Pawns");
  LudoGameController& controller = *scene.controller;
  // Pointers to the controller's own lists, so the loop below fills them directly: position 0 goes
  // to Pawns1, position 3 to Pawns4.
  std::array<std::vector<LudoPawnController*>*, 4> groups = {&controller.Pawns1, &controller.Pawns2,
                                                             &controller.Pawns3, &controller.Pawns4};
  for (int p = 0; p < Layout::kPositions; ++p) {
    scene.dice[p] = buildDie(board, p, controllerObject);
    // Added in position order because the controller takes entry 0 as the local player's die.
    controller.dice.push_back(&scene.dice[p]->gameObject());
    for (int i = 0; i < Layout::kPawnsPerPosition; ++i) {
      scene.pawns[p][i] = buildPawn(pawns, p, i, squares.routes[p], scene.dice[p]->gameObject());
      groups[p]->push_back(scene.pawns[p][i]);
    }
  }
  controller.GameGui = scene.gameGui;
  controller.gameBoard = &board;
  controller.gameBoardScaler = scene.scaler;
  return scene;
}

}  // namespace rules
