#pragma once

namespace ads {

// What the house ads remember for the whole process (the current device's), created on first use.
struct AdMobObjectSingleton {
  static AdMobObjectSingleton& Instance();

  // A house ad has been shown in this process.
  bool houseAdDisplayed = false;
  // The house-ad download has started in this process; it runs once.
  bool downloadStarted = false;
};

}  // namespace ads
