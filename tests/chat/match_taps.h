#pragma once

#include <gtest/gtest.h>

#include <string>

#include "app/ludo_sim_match.h"
#include "engine/automation.h"

namespace chat {

// Taps a control on one phone of a simulated match as its player would, failing the test when
// the control is not there to tap.
inline void tap(app::SimMatch& m, int human, const std::string& path) {
  engine::Automation automation(m.device(human));
  std::string error;
  EXPECT_TRUE(automation.tap(path, error)) << "phone " << human << ": " << error;
}

}  // namespace chat
