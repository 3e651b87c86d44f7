/*
 * Checks a request body against its operation's field rules and builds the error reply for the
 * first rule broken. checkFields walks the rules, checkField picks a checker by the rule's kind,
 * and the list and object checkers build on the text, count and integer ones. nullopt means
 * success throughout, so a reply found deep inside is simply handed up. The readers at the end
 * turn fields into plain values and hide a wrong type behind a fallback, so they belong after the
 * check.
 */
#include "server/backend/request_validator.h"

#include <limits>

namespace server {

namespace json = boost::json;

namespace {

// Shared by text-list entries, user-data keys and statistic names.
constexpr std::size_t kMaxKeyBytes = 64;

std::string quoted(std::string_view name) { return "field \"" + std::string(name) + "\""; }

bool hasControlCharacter(std::string_view text) {
  for (char c : text) {
    // Without the cast, a signed char would make UTF-8 bytes negative and so below 0x20, refusing
    // accented letters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

// Accepts both integer forms JSON values can hold, as long as the number fits in int64. 2^63 is
// one too large, and 5.0 is a double; both give nullopt.
std::optional<std::int64_t> asInteger(const json::value& value) {
  if (value.is_int64()) return value.get_int64();
  if (value.is_uint64() && value.get_uint64() <= std::numeric_limits<std::int64_t>::max()) {
    return static_cast<std::int64_t>(value.get_uint64());
  }
  return std::nullopt;
}

// Checks one text against a length range; name is used in the message.
std::optional<BackendReply> checkText(const json::value& value, std::string_view name, std::size_t min,
                                      std::size_t max, std::string_view code) {
  if (!value.is_string()) return replyError(code, quoted(name) + " must be text");
  const std::string_view text = value.get_string();
  // The range is inclusive and counts bytes, not characters: "é" in UTF-8 counts as two.
  if (text.size() < min || text.size() > max) {
    return replyError(code, quoted(name) + " must be " + std::to_string(min) + " to " + std::to_string(max) +
                                " bytes long");
  }
  if (hasControlCharacter(text)) {
    return replyError(code, quoted(name) + " must not contain control characters");
  }
  return std::nullopt;
}

// For lists and objects the rule's min and max bound the number of entries, not their size. They
// must not be negative, since the cast would turn them into huge counts.
std::optional<BackendReply> checkCount(std::size_t count, const FieldRule& rule, std::string_view code,
                                       std::string_view what) {
  if (count < static_cast<std::size_t>(rule.min) || count > static_cast<std::size_t>(rule.max)) {
    return replyError(code, quoted(rule.name) + " must hold " + std::to_string(rule.min) + " to " +
                                std::to_string(rule.max) + " " + std::string(what));
  }
  return std::nullopt;
}

std::optional<BackendReply> checkInteger(const json::value& value, std::string_view name, std::int64_t min,
                                         std::int64_t max, std::string_view code) {
  const auto number = asInteger(value);
  // A value of the wrong type and a number out of range get the same message, which states the
  // range.
  if (!number || *number < min || *number > max) {
    return replyError(code, quoted(name) + " must be a whole number from " + std::to_string(min) + " to " +
                                std::to_string(max));
  }
  return std::nullopt;
}

std::optional<BackendReply> checkTextList(const json::value& value, const FieldRule& rule) {
  if (!value.is_array()) return replyError(rule.errorCode, quoted(rule.name) + " must be a list");
  const json::array& list = value.get_array();
  // The count is checked first, so an overlong list is refused before its entries are looked at.
  if (auto error = checkCount(list.size(), rule, rule.errorCode, "entries")) return error;
  for (const json::value& entry : list) {
    if (auto error = checkText(entry, rule.name, 1, kMaxKeyBytes, rule.errorCode)) return error;
  }
  return std::nullopt;
}

// Two error codes are used: the rule's own when something has the wrong type, and kLimitExceeded
// when there are too many or too few keys, a bad key or an overlong value. Values may contain
// control characters, such as line breaks, and may be empty; keys may not.
std::optional<BackendReply> checkUserData(const json::value& value, const FieldRule& rule,
                                          const RequestLimits& limits) {
  using backend_error::kLimitExceeded;
  if (!value.is_object()) {
    return replyError(rule.errorCode, quoted(rule.name) + " must be an object of texts");
  }
  const json::object& data = value.get_object();
  if (auto error = checkCount(data.size(), rule, kLimitExceeded, "keys")) return error;
  for (const auto& entry : data) {
    const std::string key(entry.key());
    if (key.empty() || key.size() > kMaxKeyBytes || hasControlCharacter(key)) {
      return replyError(kLimitExceeded, "user-data keys must be 1 to " + std::to_string(kMaxKeyBytes) +
                                            " bytes without control characters");
    }
    if (!entry.value().is_string()) {
      return replyError(rule.errorCode, "the value of \"" + key + "\" must be text");
    }
    if (entry.value().get_string().size() > limits.maxValueBytes) {
      return replyError(kLimitExceeded, "the value of \"" + key + "\" is longer than " +
                                            std::to_string(limits.maxValueBytes) + " bytes");
    }
  }
  return std::nullopt;
}

std::optional<BackendReply> checkStatisticList(const json::value& value, const FieldRule& rule) {
  if (!value.is_array()) return replyError(rule.errorCode, quoted(rule.name) + " must be a list");
  const json::array& list = value.get_array();
  if (auto error = checkCount(list.size(), rule, rule.errorCode, "entries")) return error;
  for (const json::value& entry : list) {
    // if_object gives null for an entry that is not an object, and the null carries on into name
    // and number. The one test below thus covers a wrong type and either missing member.
    const json::object* statistic = entry.if_object();
    const json::value* name = statistic ? statistic->if_contains("statisticName") : nullptr;
    const json::value* number = statistic ? statistic->if_contains("value") : nullptr;
    if (name == nullptr || number == nullptr) {
      return replyError(rule.errorCode,
                        quoted(rule.name) + " entries must be {\"statisticName\", \"value\"}");
    }
    if (auto error = checkText(*name, "statisticName", 1, kMaxKeyBytes, rule.errorCode)) {
      return error;
    }
    // The full int64 range rules out no integer that fits, so this refuses just fractions, other
    // types and numbers too large for int64.
    if (auto error = checkInteger(*number, "value", std::numeric_limits<std::int64_t>::min(),
                                  std::numeric_limits<std::int64_t>::max(), rule.errorCode)) {
      return error;
    }
  }
  return std::nullopt;
}

std::optional<BackendReply> checkField(const json::value& value, const FieldRule& rule,
                                       const RequestLimits& limits) {
  switch (rule.kind) {
    case FieldKind::Text:
      return checkText(value, rule.name, static_cast<std::size_t>(rule.min),
                       static_cast<std::size_t>(rule.max), rule.errorCode);
    case FieldKind::Bool:
      if (value.is_bool()) return std::nullopt;
      return replyError(rule.errorCode, quoted(rule.name) + " must be true or false");
    case FieldKind::Integer:
      return checkInteger(value, rule.name, rule.min, rule.max, rule.errorCode);
    case FieldKind::TextList:
      return checkTextList(value, rule);
    case FieldKind::UserData:
      return checkUserData(value, rule, limits);
    case FieldKind::StatisticList:
      return checkStatisticList(value, rule);
  }
  // Reached only when kind holds none of the listed values. The switch has no default, so
  // compilers can warn when a new kind is left out.
  return replyError(rule.errorCode, quoted(rule.name) + " has an unknown kind");
}

}  // namespace

std::optional<BackendReply> checkFields(const BackendOperation& operation, const json::object& body,
                                        const RequestLimits& limits) {
  // Rules are tried in table order, so with two bad fields the reply names the one listed first in
  // the table, whatever their order in the body.
  for (const FieldRule& rule : operation.fields) {
    const json::value* value = body.if_contains(rule.name);
    // A field present as JSON null is not absent: it goes on to checkField and fails there, even
    // when optional.
    if (value == nullptr) {
      if (rule.required) return replyError(rule.errorCode, quoted(rule.name) + " is required");
      continue;
    }
    if (auto error = checkField(*value, rule, limits)) return error;
  }
  return std::nullopt;
}

// The view refers to the text inside the body and dies with it.
std::string_view textField(const json::object& body, std::string_view name) {
  const json::value* value = body.if_contains(name);
  if (value == nullptr || !value->is_string()) return {};
  return value->get_string();
}

bool boolField(const json::object& body, std::string_view name, bool fallback) {
  const json::value* value = body.if_contains(name);
  return value != nullptr && value->is_bool() ? value->get_bool() : fallback;
}

// An integer outside the int64 range gives the fallback, not a clipped value.
std::int64_t integerField(const json::object& body, std::string_view name, std::int64_t fallback) {
  const json::value* value = body.if_contains(name);
  if (value == nullptr) return fallback;
  return asInteger(*value).value_or(fallback);
}

// An absent field and an empty list both give an empty result.
std::vector<std::string> textListField(const json::object& body, std::string_view name) {
  std::vector<std::string> list;
  const json::value* value = body.if_contains(name);
  if (value == nullptr || !value->is_array()) return list;
  for (const json::value& entry : value->get_array()) {
    if (entry.is_string()) list.emplace_back(entry.get_string());
  }
  return list;
}

std::string requestedPlayer(const BackendRequest& request) {
  const std::string_view playerId = textField(request.body, "playerId");
  // The caller's id stands in when "playerId" is empty as well as when it is missing.
  return playerId.empty() ? request.callerId : std::string(playerId);
}

}  // namespace server
