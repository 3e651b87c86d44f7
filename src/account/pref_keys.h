#pragma once

// The device's stored-preference keys (the switches named "Enable…" are in
// StaticStrings, the data-protection answer in GDPR_Strings). Integer keys
// read with a default fall back to it when absent.
namespace account::pref_keys {

// Text: "Guest", "EmailAccount" or "Facebook", the last successful sign-in.
inline constexpr const char* LoggedType = "LoggedType";
// Text, protected store only: the guest account's custom id.
inline constexpr const char* UniqueIdentifier = "unique_identifier";
// Text: e-mail of the last e-mail sign-in or registration.
inline constexpr const char* EmailAccount = "email_account";
// Text, protected store only: the password saved with "email_account".
inline constexpr const char* Password = "password";
// Int, default 0: 1 once the cookies notice was shown.
inline constexpr const char* CookiesDialog = "CookiesDialog";
// Int, default 0: 1 once the data-protection dialog was shown.
inline constexpr const char* GdprDialogShown = "GPDR_DIALOG";
// Int, default 1: local match counter for the rating prompt.
inline constexpr const char* GamesPlayed = "GamesPlayed";
inline constexpr int GamesPlayedDefault = 1;
// Int, default 0: 1 once the player accepted the rating prompt.
inline constexpr const char* GameRated = "GameRated";
// Text: fortune wheel timing.
inline constexpr const char* LastFreeTurnTimeTicks = "LastFreeTurnTimeTicks";
// Int, default 0: house-ads load attempts.
inline constexpr const char* HouseTryLoad = "HouseTryLoad";

// Values of "LoggedType".
inline constexpr const char* LoggedGuest = "Guest";
inline constexpr const char* LoggedEmail = "EmailAccount";
inline constexpr const char* LoggedFacebook = "Facebook";

}  // namespace account::pref_keys
