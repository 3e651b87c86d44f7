/*
 * Turns settings text into one validated DeploymentSettings and, in a separate step, publishes it
 * to the objects the program reads. parse offers each line to the wheel, ad and menu sections,
 * then to the identifier table, and keeps leftover keys in extra. Checks that need the whole text
 * follow the last line: missing identifiers, the ad address rule, and the social provider, which
 * is read from extra. The first error ends the parse without a result, so apply only ever follows
 * a complete one when the object came from parse or load.
 */
#include "config/deployment_settings.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "config/static_strings.h"

namespace config {
namespace {

bool isLowerHex(char c) { return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'); }
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::string trim(const std::string& s) {
  // The carriage return counts as blank because getline leaves it in place on lines ending in
  // "\r\n".
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

struct Rule {
  const char* key;
  bool (*valid)(const std::string&);
  const char* form;
  std::string DeploymentSettings::*field;
};

// A row ties a key to its form check, the wording used in errors and the member it fills. An
// identifier listed here is mandatory, since parse fails while its member is empty.
const Rule kRules[] = {
    {"PhotonAppID", isServiceAppId, "36 characters, lower-case hexadecimal in groups 8-4-4-4-12",
     &DeploymentSettings::PhotonAppID},
    {"PhotonChatID", isServiceAppId, "36 characters, lower-case hexadecimal in groups 8-4-4-4-12",
     &DeploymentSettings::PhotonChatID},
    {"PlayFabTitleID", isTitleId, "5 characters, upper-case letters and digits", &DeploymentSettings::PlayFabTitleID},
    {"adMobAndroidID", isAdUnitId, "38 characters: ca-app-pub-, 16 digits, a slash, 10 digits",
     &DeploymentSettings::adMobAndroidID},
};

}  // namespace

bool isServiceAppId(const std::string& value) {
  if (value.size() != 36) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Groups of 8-4-4-4-12 put the first dash at index 8 and the next at 8 + 1 + 4 = 13, then 18
    // and 23; 32 digits and 4 dashes make 36.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? value[i] != '-' : !isLowerHex(value[i])) return false;
  }
  return true;
}

bool isTitleId(const std::string& value) {
  return value.size() == 5 && std::all_of(value.begin(), value.end(), [](char c) {
           return isDigit(c) || (c >= 'A' && c <= 'Z');
         });
}

bool isAdUnitId(const std::string& value) {
  static const std::string prefix = "ca-app-pub-";
  // The prefix fills indexes 0 to 10, the 16 digits 11 to 26, the slash 27 and the 10 digits 28 to
  // 37. The size is tested first, which keeps value[27] in range.
  if (value.size() != 38 || value.compare(0, prefix.size(), prefix) != 0 || value[27] != '/') return false;
  return std::all_of(value.begin() + 11, value.begin() + 27, isDigit) &&
         std::all_of(value.begin() + 28, value.end(), isDigit);
}

std::optional<DeploymentSettings> DeploymentSettings::parse(const std::string& text, std::string& error) {
  DeploymentSettings settings;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Without a '#', find returns npos and substr keeps the whole line. A '#' cuts the line
    // wherever it stands, so no value can contain one.
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
      error = "settings line " + std::to_string(number) + ": expected Key = value";
      return std::nullopt;
    }
    const std::string key = trim(line.substr(0, eq));
    // Only the first '=' splits the line, so a value may hold further ones.
    const std::string value = trim(line.substr(eq + 1));
    const auto rule = std::find_if(std::begin(kRules), std::end(kRules), [&](const Rule& r) { return key == r.key; });
    std::string sectionError;
    if (settings.wheel.read(key, value, sectionError) || settings.ads.read(key, value, sectionError) ||
        settings.menu.read(key, value, sectionError)) {
      // The ad and menu readers return true for a known key even when its value is malformed, so
      // the error has to be tested inside this branch.
      if (!sectionError.empty()) {
        error = sectionError;
        return std::nullopt;
      }
      continue;
    }
    if (rule == std::end(kRules)) {
      settings.extra[key] = value;
      continue;
    }
    if (!rule->valid(value)) {
      error = "settings: " + key + " must be " + rule->form;
      return std::nullopt;
    }
    // When a key is repeated, the last value stands, but an invalid earlier one has already ended
    // the parse.
    settings.*(rule->field) = value;
  }
  for (const Rule& rule : kRules) {
    // The form checks refuse an empty value, so an empty member here means the key never appeared.
    if ((settings.*(rule.field)).empty()) {
      error = std::string("settings: ") + rule.key + " is missing; expected " + rule.form;
      return std::nullopt;
    }
  }
  if (!settings.ads.check(error)) return std::nullopt;
  auto social = SocialProviderSettings::read(settings.extra, error);
  if (!social) return std::nullopt;
  settings.social = std::move(*social);
  return settings;
}

std::optional<DeploymentSettings> DeploymentSettings::load(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "settings: cannot read " + file.string();
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return parse(text.str(), error);
}

// These are copies: later changes to this object do not reach the active settings. extra is not
// published and stays with this object.
void DeploymentSettings::apply() const {
  StaticStrings::PhotonAppID = PhotonAppID;
  StaticStrings::PhotonChatID = PhotonChatID;
  StaticStrings::PlayFabTitleID = PlayFabTitleID;
  StaticStrings::adMobAndroidID = adMobAndroidID;
  WheelSettings::active() = wheel;
  AdSettings::active() = ads;
  SocialProviderSettings::active() = social;
  MenuSettings::active() = menu;
}

}  // namespace config
