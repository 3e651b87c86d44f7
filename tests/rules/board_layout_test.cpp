// The board of the game scene: route shape for every position, shared track
// squares, safe squares, places on the grid, and the printed board.
#include "rules/board_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/button.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/image.h"
#include "match/game_manager.h"
#include "rules/board.h"
#include "rules/board_fixture.h"
#include "rules/board_shape.h"
#include "rules/board_text.h"
#include "rules/ludo_game_controller.h"
#include "rules/ludo_path_object_controller.h"
#include "rules/ludo_pawn_controller.h"
#include "support/test_device.h"

namespace {

using rules::BoardLayout;
using rules::GridPlace;
using rules::LudoPathObjectController;
using rules::SquareId;
using rules_test::BoardFixture;

// Entries 0 to L - 7 lie on the shared track, L - 6 to L - 2 are the five home squares and L - 1
// is the finish. The printed route of position 2 leaves the track at Track24; as (26 + 50) % 52 =
// 24, L - 7 is 50 and L is 57.
constexpr int L = BoardLayout::kRouteLength;

// Neighbouring cells; the track turns round the inner corners of the cross
// diagonally, from one arm straight into the next.
bool adjacent(GridPlace a, GridPlace b) {
  const double dc = std::abs(a.col - b.col);
  const double dr = std::abs(a.row - b.row);
  // The sum rules out a cell paired with itself, so a route that stands still for one step fails.
  // Differences of 1 and 1 pass as a diagonal; 2 and 0 fail.
  return dc <= 1 && dr <= 1 && dc + dr > 0;
}

// Walks each of the four routes twice: first by square id, to pin which part of the route an entry
// belongs to, then by grid place, to show that the parts join up without a jump.
TEST(BoardLayout, EveryRouteStartsOnItsStartAndEndsInItsOwnHomeStretch) {
  for (int p = 0; p < BoardLayout::kPositions; ++p) {
    SCOPED_TRACE("position " + std::to_string(p));
    const SquareId start = BoardLayout::routeEntry(p, 0);
    // Starts lie a quarter of the track apart: 0, 13, 26 and 39. The middle field is 0 for every
    // position because track squares are shared; for home and finish squares it holds the
    // position.
    EXPECT_EQ(start, (SquareId{SquareId::Kind::Track, 0, 13 * p}));
    EXPECT_TRUE(BoardLayout::isSafe(start));
    for (int entry = 1; entry <= L - 7; ++entry) {
      EXPECT_EQ(BoardLayout::routeEntry(p, entry).kind, SquareId::Kind::Track) << entry;
    }
    // Home squares count from 1: entry 51 gives 51 - 50 = 1 and entry 55 gives 5. The finish has
    // its own kind with index 0 and is not a sixth home square.
    for (int entry = L - 6; entry < L - 1; ++entry) {
      EXPECT_EQ(BoardLayout::routeEntry(p, entry), (SquareId{SquareId::Kind::Home, p, entry - (L - 7)}));
    }
    EXPECT_EQ(BoardLayout::routeEntry(p, L - 1), (SquareId{SquareId::Kind::Finish, p, 0}));
    // Every step goes to a neighbouring cell, the finish included.
    for (int entry = 1; entry < L; ++entry) {
      // Comparing places instead of ids also covers the two joins, from the last track square into
      // the home stretch and from there to the finish.
      EXPECT_TRUE(adjacent(BoardLayout::place(BoardLayout::routeEntry(p, entry - 1)),
                           BoardLayout::place(BoardLayout::routeEntry(p, entry))))
          << "entry " << entry;
    }
  }
}

TEST(BoardLayout, TrackIsOneClosedLoopOfDistinctCellsWithEightSafeSquares) {
  std::set<std::pair<double, double>> cells;
  int safe = 0;
  for (int t = 0; t < BoardLayout::kTrackSquares; ++t) {
    const GridPlace here = BoardLayout::place({SquareId::Kind::Track, 0, t});
    // The remainder closes the loop: square 51 is followed by square 0.
    const GridPlace next = BoardLayout::place({SquareId::Kind::Track, 0, (t + 1) % 52});
    EXPECT_TRUE(adjacent(here, next)) << "track " << t;
    EXPECT_GE(here.col, 0);
    EXPECT_LE(here.col, 14);
    EXPECT_GE(here.row, 0);
    EXPECT_LE(here.row, 14);
    // The set drops repeated cells, so its size reaches 52 only if no two track squares lie on the
    // same place.
    cells.insert({here.col, here.row});
    if (BoardLayout::isSafeTrack(t)) ++safe;
  }
  EXPECT_EQ(cells.size(), 52u);
  EXPECT_EQ(safe, 8);
  // Together with the count of eight above, this list is exhaustive: no other square can be safe.
  // Each start 13 * p is safe, and so is the square eight further on, 13 * p + 8.
  for (int t : {0, 8, 13, 21, 26, 34, 39, 47}) EXPECT_TRUE(BoardLayout::isSafeTrack(t)) << t;
  EXPECT_EQ(BoardLayout::place({SquareId::Kind::Track, 0, 0}), (GridPlace{6, 13}));
  EXPECT_EQ(BoardLayout::place({SquareId::Kind::Finish, 0, 0}), (GridPlace{7, 8}));
}

TEST(GameScene, RoutesShareTheCommonSquaresAndOwnTheirStartAndHomeStretch) {
  BoardFixture board;
  const auto& scene = board.scene();
  ASSERT_EQ(scene.track.size(), 52u);
  std::set<const LudoPathObjectController*> homeSquares;
  for (int p = 0; p < 4; ++p) {
    for (int i = 0; i < 4; ++i) {
      const auto& path = scene.pawns[p][i]->path;
      ASSERT_EQ(static_cast<int>(path.size()), L);
      // The paths hold pointers, so equality means the very same square objects in the same order,
      // not just squares that look alike.
      EXPECT_EQ(path, scene.pawns[p][0]->path) << "all pawns of a position share one route";
      EXPECT_EQ(scene.pawns[p][i]->index, i);
      for (int entry = 0; entry <= L - 7; ++entry) {
        // Position 3, entry 20 is 39 + 20 = 59, which wraps to track square 7. A pawn of another
        // position that reaches square 7 stands on the same object, which is what lets pawns meet.
        EXPECT_EQ(path[entry], scene.track[(13 * p + entry) % 52]) << "position " << p << " entry " << entry;
      }
      for (int entry = L - 6; entry < L; ++entry) homeSquares.insert(path[entry]);
    }
    const auto& path = scene.pawns[p][0]->path;
    EXPECT_TRUE(path[0]->isProtectedPlace);
    EXPECT_EQ(path[0]->gameObject().name(), BoardLayout::name({SquareId::Kind::Track, 0, 13 * p}));
    EXPECT_EQ(path[L - 1]->gameObject().name(), "Finish" + std::to_string(p));
    for (int entry = 0; entry < L; ++entry) {
      EXPECT_EQ(path[entry]->position(),
                BoardLayout::toCanvas(BoardLayout::place(BoardLayout::routeEntry(p, entry))));
    }
  }
  // Each position adds five home squares and one finish, and its four pawns insert the same six
  // pointers, so 4 * 6 = 24 shows that no two positions share one.
  EXPECT_EQ(homeSquares.size(), 24u) << "home stretches belong to one position each";
  for (const auto* square : homeSquares) {
    EXPECT_FALSE(square->isProtectedPlace);
    for (const auto* track : scene.track) EXPECT_NE(square, track);
  }
}

// The board the controller builds from the scene's squares is the standard
// board of the seats' positions: the same safe entries, and two route
// entries share a square in the one exactly when they do in the other.
TEST(GameScene, BuildsTheStandardBoardFromItsSquares) {
  // Two seats are tested apart from four because a seat's number need not be its position;
  // positionOf supplies the positions from which the standard board is built.
  for (const int seats : {2, 4}) {
    SCOPED_TRACE(std::to_string(seats) + " seats");
    BoardFixture::Options options;
    options.seats.resize(seats);
    BoardFixture board(options);
    std::vector<int> positions;
    for (int s = 0; s < seats; ++s) positions.push_back(board.positionOf(s));
    const rules::Board& scene = board.board().model();
    const rules::Board standard(match::MyGameMode::Classic, false, rules::BoardShape::standard(positions));
    ASSERT_EQ(scene.seatCount(), seats);
    for (int a = 0; a < seats; ++a) {
      ASSERT_EQ(scene.routeLength(a), standard.routeLength(a));
      for (int i = 0; i < scene.routeLength(a); ++i) {
        // Each board is asked with its own square from its own routeSquare, so the two need not
        // number their squares alike.
        EXPECT_EQ(scene.isSafe(scene.routeSquare(a, i)), standard.isSafe(standard.routeSquare(a, i)));
        for (int b = 0; b < seats; ++b) {
          for (int j = 0; j < scene.routeLength(b); ++j) {
            // Comparing each pair of entries, across seats and within one seat, checks which
            // entries coincide. With four seats of 57 entries that is 228 * 228 = 51,984 pairs.
            EXPECT_EQ(scene.routeSquare(a, i) == scene.routeSquare(b, j),
                      standard.routeSquare(a, i) == standard.routeSquare(b, j))
                << "seat " << a << " entry " << i << ", seat " << b << " entry " << j;
          }
        }
      }
    }
  }
}

TEST(GameScene, SquaresHideTheirMarkersAndPawnsStartInTheirYards) {
  BoardFixture board;
  const auto& scene = board.scene();
  for (const auto* square : scene.track) {
    EXPECT_FALSE(square->gameObject().getComponent<engine::Image>()->visible) << square->gameObject().name();
  }
  for (int p = 0; p < 4; ++p) {
    for (int i = 0; i < 4; ++i) {
      const auto* pawn = scene.pawns[p][i];
      // -1 is the entry of a pawn in its yard; entry 0 is already the start square.
      EXPECT_EQ(pawn->currentPosition, -1);
      EXPECT_EQ(pawn->initPosition, BoardLayout::toCanvas(BoardLayout::yardPlace(p, i)));
      EXPECT_FALSE(pawn->button->interactable) << "pawns are not tappable until highlighted";
      EXPECT_EQ(pawn->ludoController, scene.controller);
    }
  }
  engine::Device& device = board.device();
  for (const char* path : {"GameScene/Board/Dice0", "GameScene/Board/Dice3", "GameScene/Board/Pawns/Pawn2_1",
                           "GameScene/Board/Squares/Track47", "GameScene/Board/Squares/Home1_5",
                           "GameScene/Board/HomeLock2", "GameScene/GameSpecific/Canvas"}) {
    EXPECT_NE(device.findPath(path), nullptr) << path;
  }
}

TEST(GameScene, BoardFillsTheScalerButNeverGetsWiderThanTheCamera) {
  BoardFixture board;
  // Scaler 1000 wide over a 720-wide board, canvas at scale 1, camera 1080.
  EXPECT_NEAR(board.scene().board->rect().scale.x, 1000.0 / 720.0, 1e-9);
  EXPECT_NEAR(board.scene().board->rect().scale.y, 1000.0 / 720.0, 1e-9);
}

TEST(GameScene, ABoardWiderThanTheCameraIsShrunkToTheCamera) {
  testing_support::TestDevice device;
  rules::BoardScene scene;
  // The scene is built inside the callback so that the camera width and canvas scale are changed
  // before the board is fitted. The board scene is filled in there too, so its pointers can be
  // used only once the scene has loaded.
  device->scenes().registerScene("GameScene", [&](engine::Device& d, engine::GameObject& root) {
    scene = rules::buildGameScene(d, root);
    scene.controller->cameraPixelWidth = 600;
    scene.controller->gameObject().child("Canvas")->rect().scale.x = 1.2;
  });
  device->scenes().loadScene("GameScene");
  device->runFrame(0.02);  // the scene loads at the end of this frame
  device->runFrame(0.02);  // and the board is fitted at the end of its first
  // Scaler 1000 at canvas scale 1.2 is 1200 pixels: twice the camera.
  EXPECT_NEAR(scene.board->rect().scale.x, 1000.0 / 720.0 * 0.5, 1e-9);
  // In pixels the result is 720 * (1000 / 720 * 0.5) * 1.2 = 600, exactly the camera's width. Both
  // axes shrink alike, so the board keeps its shape.
  EXPECT_NEAR(scene.board->rect().scale.y, 1000.0 / 720.0 * 0.5, 1e-9);
}

TEST(GameScene, RegistersItsBoardAsTheMatchsMiniGameUntilItIsLeft) {
  BoardFixture board;
  EXPECT_EQ(board.gm().miniGame, &board.board());
  EXPECT_EQ(board.room().listenerCount(), 1u);
  board.device().scenes().registerScene("MenuScene", [](engine::Device&, engine::GameObject&) {});
  board.device().scenes().loadScene("MenuScene");
  // Loading takes effect at the end of a frame, so some time must pass before the old scene is
  // gone and its board has let go of the match and the room.
  board.run(0.1);
  EXPECT_EQ(board.gm().miniGame, nullptr);
  EXPECT_EQ(board.room().listenerCount(), 0u);
}

TEST(BoardText, ListsEverySquareWithItsPlaceTheSafeSquaresAndTheRoutes) {
  const std::string text = rules::describeBoard();
  EXPECT_NE(text.find("Track00 (6,13) start of position 0 safe"), std::string::npos) << text;
  EXPECT_NE(text.find("Track08 (2,8) safe"), std::string::npos);
  EXPECT_NE(text.find("Home3_5 (9,7) home column of position 3"), std::string::npos);
  EXPECT_NE(text.find("Finish1 (6,7) finish of position 1"), std::string::npos);
  EXPECT_NE(text.find("Safe squares: Track00 Track08 Track13 Track21 Track26 Track34 Track39 Track47"),
            std::string::npos);
  EXPECT_NE(text.find("position 2: Track26 Track27"), std::string::npos);
  // The route ends its track part at (26 + 50) % 52 = 24, so Track25, the square just before its
  // own start, is not on it. The bar marks the change to the home stretch.
  EXPECT_NE(text.find("Track24 | Home2_1 Home2_2 Home2_3 Home2_4 Home2_5 Finish2"), std::string::npos);
}

}  // namespace
