/*
 * Gives game types and modes their fixed names.
 */
#include "match/game_enums.h"

namespace match {

std::string_view toString(MyGameType type) {
  switch (type) {
    case MyGameType::TwoPlayer: return "TwoPlayer";
    case MyGameType::FourPlayer: return "FourPlayer";
    case MyGameType::Private: return "Private";
  }
  // Reached only by a number outside the enumeration, such as 7 cast to MyGameType.
  return "TwoPlayer";
}

std::string_view toString(MyGameMode mode) {
  switch (mode) {
    case MyGameMode::Classic: return "Classic";
    case MyGameMode::Master: return "Master";
    case MyGameMode::Quick: return "Quick";
  }
  return "Classic";
}

}  // namespace match
