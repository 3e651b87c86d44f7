#pragma once

namespace engine {
class GameObject;
}

namespace account {

class FacebookFriendsMenu;

// Builds the menu's friends window, its remove confirmation, the leaderboard window with the
// player's own line, and the two menu buttons that open them, on the 1080 × 1920 canvas, wired
// to a new FacebookFriendsMenu on `menuRoot`.
FacebookFriendsMenu& buildFriendsWindows(engine::GameObject& menuRoot);

}  // namespace account
