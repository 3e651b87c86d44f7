#pragma once

#include <optional>
#include <string>
#include <vector>

namespace config {

// The fortune wheel of this deployment: its sectors in wheel order (a prize
// in coins and a weight in the draw), the wait between free spins and the
// price of a paid spin.
struct WheelSettings {
  struct Sector {
    int prize = 100;
    int weight = 100;
    friend bool operator==(const Sector&, const Sector&) = default;
  };

  std::vector<Sector> sectors = {{100, 100}, {250, 100}, {500, 80},  {1000, 60},
                                 {150, 100}, {2000, 30}, {300, 100}, {5000, 10}};
  int waitHours = 0;
  int waitMinutes = 0;
  int waitSeconds = 10;
  int TurnCost = 300;

  // The settings in use, the defaults until DeploymentSettings::apply.
  static WheelSettings& active();

  // Reads "WheelSectors" ("prize:weight, prize:weight, ..."), "WheelFreeSpinWait"
  // ("hours:minutes:seconds") and "WheelTurnCost" from a settings line's key and
  // value; false when the key is not one of them. A malformed value sets `error`.
  bool read(const std::string& key, const std::string& value, std::string& error);
};

}  // namespace config
