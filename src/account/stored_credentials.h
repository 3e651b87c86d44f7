#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Device;
}

namespace account {

// The sign-in values a device keeps: the guest identifier and the saved
// e-mail pair. Whoever holds the identifier or the password signs in as that
// player, so both live only in the engine's protected store; a plain value
// left in the preferences by an older build is read once, moved there and
// deleted from the preferences.
class StoredCredentials {
 public:
  // The guest custom id, created on first use: a random version-4 UUID from
  // the operating system's random source, in 36-character lower-case form.
  static std::string guestIdentifier(engine::Device& device);
  // The saved e-mail pair; nothing when "email_account" is absent.
  struct EmailPair {
    std::string email;
    std::string password;
  };
  static std::optional<EmailPair> savedEmailPair(engine::Device& device);
  // Saves the pair after a successful e-mail sign-in or registration.
  static void saveEmailPair(engine::Device& device, const std::string& email, const std::string& password);
  // A new random version-4 UUID (getrandom(2)).
  static std::string newUuid();

 private:
  // The protected value of key, migrating a plain preference found under it.
  static std::optional<std::string> protectedValue(engine::Device& device, std::string_view key);
};

// Deletes every stored preference, the protected ones included. Nothing calls
// it; a control can be bound to it.
class ClearPlayerPrefs {
 public:
  static void clear();
};

}  // namespace account
