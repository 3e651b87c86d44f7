#pragma once

namespace engine {
class GameObject;
}

namespace lobby {
class ControlAvatars;
}

namespace account {

class FacebookFriendsMenu;

// Builds the menu's friends window, its remove confirmation, the leaderboard window with the
// player's own line, and the two menu buttons that open them, on the 1080 × 1920 canvas, wired
// to a new FacebookFriendsMenu on `menuRoot`.
FacebookFriendsMenu& buildFriendsWindows(engine::GameObject& menuRoot);
// Builds, above the waiting screen, the private-room invitation dialog ("InvitationDialog/Panel")
// and the challenge notice ("ChallengeNotice"), and lets the waiting screen's invite controls
// open the friends window. Needs the windows of buildFriendsWindows on `menuRoot`.
void buildInvitationDialogs(engine::GameObject& menuRoot, lobby::ControlAvatars& waitingScreen);

}  // namespace account
