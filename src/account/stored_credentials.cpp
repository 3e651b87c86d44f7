/*
 * Reads and writes the guest identifier and the saved e-mail pair across two stores, the plain
 * preferences and the protected store. Secrets are read through protectedValue, which asks the
 * protected store first and the preferences second. The e-mail address itself stays in the
 * preferences, and its key decides whether a saved pair exists at all.
 */
#include "account/stored_credentials.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstdio>

#include <sys/random.h>

#include "account/pref_keys.h"
#include "engine/device.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/secret_store.h"

namespace account {
namespace {

// Fills the buffer from the kernel's random source, retrying interrupted calls.
bool systemRandom(unsigned char* out, std::size_t size) {
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked for, so the loop goes on behind those already
  // filled.
  while (filled < size) {
    const ssize_t got = ::getrandom(out + filled, size - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::string StoredCredentials::newUuid() {
  std::array<unsigned char, 16> bytes{};
  // Ends the process rather than return an id made from the zeroed buffer, which would be the same
  // on every device.
  if (!systemRandom(bytes.data(), bytes.size())) {
    std::fputs("ludo: the system random source failed\n", stderr);
    std::abort();
  }
  // Only the high bits are replaced: 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes 0xBF.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  std::string text;
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0f];
  }
  return text;
}

std::optional<std::string> StoredCredentials::protectedValue(engine::Device& device, std::string_view key) {
  if (auto value = device.secrets().get(key)) return value;
  engine::Prefs& prefs = device.prefs();
  if (!prefs.hasKey(key)) return std::nullopt;
  std::string plain = prefs.getString(key);
  device.log().registerSecret(plain);
  // Without a usable protected store the plain value stays where it is
  // rather than being lost.
  if (!device.secrets().available()) return plain;
  // The copy is made before the plain value is deleted, so a stop in between does not lose it. The
  // log line below names the key, not the value.
  device.secrets().set(std::string(key), plain);
  prefs.deleteKey(key);
  prefs.save();
  device.log().info("Moved a stored credential to protected storage: " + std::string(key));
  return plain;
}

std::string StoredCredentials::guestIdentifier(engine::Device& device) {
  if (auto existing = protectedValue(device, pref_keys::UniqueIdentifier)) return *existing;
  std::string created = newUuid();
  device.secrets().set(pref_keys::UniqueIdentifier, created);
  return created;
}

std::optional<StoredCredentials::EmailPair> StoredCredentials::savedEmailPair(engine::Device& device) {
  engine::Prefs& prefs = device.prefs();
  if (!prefs.hasKey(pref_keys::EmailAccount)) return std::nullopt;
  // A missing password gives a pair with an empty one, not an absent pair.
  return EmailPair{prefs.getString(pref_keys::EmailAccount),
                   protectedValue(device, pref_keys::Password).value_or(std::string())};
}

void StoredCredentials::saveEmailPair(engine::Device& device, const std::string& email, const std::string& password) {
  engine::Prefs& prefs = device.prefs();
  prefs.setString(pref_keys::EmailAccount, email);
  // An old plain password must go, or protectedValue could fall back to it when the protected
  // store has none.
  prefs.deleteKey(pref_keys::Password);
  prefs.save();
  device.secrets().set(pref_keys::Password, password);
}

// With both stores emptied, the next guestIdentifier call creates a new id, so the device no
// longer signs in as the former guest.
void ClearPlayerPrefs::clear() {
  engine::Device& device = engine::Device::current();
  device.prefs().deleteAll();
  device.prefs().save();
  device.secrets().eraseAll();
}

}  // namespace account
