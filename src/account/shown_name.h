#pragma once

#include <string>
#include <string_view>

namespace account {

// Another player's name as a row shows it. Names are text other players wrote: control characters
// (C0, DEL, C1) and bytes that are no UTF-8 are dropped, and a name of more than 13 characters is
// cut to its first 12 followed by "...", counting characters, never cutting inside one.
std::string shownName(std::string_view name);

}  // namespace account
