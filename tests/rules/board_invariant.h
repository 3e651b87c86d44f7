#pragma once

#include <string>

#include "rules/game_scene_builder.h"

namespace rules_test {

// The board's invariant after every finished move: a pawn on the board is
// listed exactly once, on the square of its currentPosition, and on no other;
// a pawn in the yard is listed nowhere; no pawn is still moving; joints are
// two pawns of one seat that point at each other, stand on one square that
// is not safe, and exactly one of them leads; the plain board holds its own
// invariant and the scene shows it (positions, joints, pictures, square
// listings in the board's order). Empty when all holds, otherwise one line
// per fault.
std::string boardFaults(const rules::BoardScene& scene);

}  // namespace rules_test

#define EXPECT_BOARD_OK(scene) EXPECT_EQ(::rules_test::boardFaults(scene), "")
