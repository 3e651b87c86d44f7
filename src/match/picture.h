#pragma once

#include <string>

namespace match {

// A picture as the game passes it around: an asset id ("avatar_3"), or
// "url:<address>" for one downloaded from the social network. Empty = none.
using Picture = std::string;

}  // namespace match
