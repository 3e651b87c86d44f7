/*
 * Turns the deployment's key and value map into one provider record and vets its addresses.
 * Reading makes two passes over one table of keys and fields: the first copies the values and
 * stops at a missing one, the second checks the addresses. Naming no provider is a valid, empty
 * result, so nullopt means an error.
 */
#include "config/social_provider_settings.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace config {
namespace {

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The host ends the authority: at a port, a path, a query or the end.
bool hostIs(const std::string& rest, const std::string& host) {
  // A matching prefix is not enough: for the host localhost, the rest "localhost2/x" fails because
  // the next character is 2.
  if (!startsWith(rest, host)) return false;
  return rest.size() == host.size() || rest[host.size()] == ':' || rest[host.size()] == '/' ||
         rest[host.size()] == '?';
}

}  // namespace

bool isProviderUrl(const std::string& url) {
  // The lambda takes unsigned char because isspace and iscntrl are undefined for negative values.
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return std::isspace(c) || std::iscntrl(c); }))
    return false;
  if (startsWith(url, "https://")) return url.size() > 8 && url[8] != '/';
  if (!startsWith(url, "http://")) return false;
  const std::string rest = url.substr(7);
  return hostIs(rest, "127.0.0.1") || hostIs(rest, "localhost") || hostIs(rest, "[::1]");
}

std::optional<SocialProviderSettings> SocialProviderSettings::read(const std::map<std::string, std::string>& keys,
                                                                   std::string& error) {
  SocialProviderSettings provider;
  // The table points into `provider`, so writing through a field fills the record that is
  // returned.
  const std::array<std::pair<const char*, std::string*>, 4> fields = {{{kAuthorizationKey, &provider.authorizationUrl},
                                                                      {kTokenKey, &provider.tokenUrl},
                                                                      {kGraphKey, &provider.graphUrl},
                                                                      {kClientIdKey, &provider.clientId}}};
  const bool any = std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return keys.count(f.first) > 0; });
  // A key that is present but empty still counts as named, and ends in the error below.
  if (!any) return provider;
  for (const auto& [key, field] : fields) {
    const auto it = keys.find(key);
    if (it == keys.end() || it->second.empty()) {
      error = std::string("settings: ") + key + " is missing; the social provider needs all of " + kAuthorizationKey +
              ", " + kTokenKey + ", " + kGraphKey + " and " + kClientIdKey;
      return std::nullopt;
    }
    *field = it->second;
  }
  for (const auto& [key, field] : fields) {
    // The client id is no address; it is recognised by its field pointer.
    if (field == &provider.clientId || isProviderUrl(*field)) continue;
    error = std::string("settings: ") + key + " must be an https address, or http to 127.0.0.1, localhost or [::1]";
    return std::nullopt;
  }
  return provider;
}

SocialProviderSettings& SocialProviderSettings::active() {
  static SocialProviderSettings provider;
  return provider;
}

}  // namespace config
