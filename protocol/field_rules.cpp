#include "protocol/field_rules.h"

#include <algorithm>
#include <boost/json/value.hpp>
#include <limits>
#include <string>

namespace protocol {
namespace json = boost::json;
namespace {

using F = FieldSpec;
using T = FieldType;

Error bad(const F& f, std::string_view what, ErrorCode code) {
  std::string message;
  message.reserve(f.name.size() + what.size() + 3);
  message.append("\"").append(f.name).append("\" ").append(what);
  return {code, std::move(message)};
}
Error bad(const F& f, std::string_view what) { return bad(f, what, f.error); }

bool isInteger(const json::value& v, std::int64_t lo, std::int64_t hi) {
  if (v.is_int64()) return v.get_int64() >= lo && v.get_int64() <= hi;
  return v.is_uint64() && hi >= 0 && v.get_uint64() <= static_cast<std::uint64_t>(hi);
}

bool hasControlCharacter(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

bool textFits(const json::value& v, std::size_t minLen, std::size_t maxLen, bool plain = false) {
  if (!v.is_string()) return false;
  const std::string_view s = v.get_string();
  return s.size() >= minLen && s.size() <= maxLen && !(plain && hasControlCharacter(s));
}

std::string range(std::size_t lo, std::size_t hi) { return std::to_string(lo) + " to " + std::to_string(hi); }

std::optional<Error> checkText(const F& f, const json::value& v) {
  if (textFits(v, f.minLen, f.maxLen, f.plain)) return std::nullopt;
  if (f.plain && v.is_string() && hasControlCharacter(v.get_string())) {
    return bad(f, "must not contain control characters");
  }
  return bad(f, "must be a text of " + range(f.minLen, f.maxLen) + " bytes");
}

std::optional<Error> checkProperties(const F& f, const json::value& v) {
  if (!v.is_object()) return bad(f, "must be an object");
  const json::object& o = v.get_object();
  if (o.size() > f.maxItems) return bad(f, "has too many keys");
  for (const auto& kv : o) {
    if (kv.key().empty() || kv.key().size() > kMaxPropertyKeyBytes) return bad(f, "has a key of bad length");
    const json::value& p = kv.value();
    const bool fits =
        p.is_null() || p.is_bool() ||
        isInteger(p, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()) ||
        textFits(p, 0, kMaxPropertyTextBytes);
    if (!fits) return bad(f, "values must be texts, integers, true/false or null");
  }
  return std::nullopt;
}

std::optional<Error> checkTextMap(const F& f, const json::value& v, const CheckOptions& options) {
  if (!v.is_object()) return bad(f, "must be an object of texts");
  const json::object& o = v.get_object();
  const std::size_t maxText = options.maxMapTextBytes != 0 ? options.maxMapTextBytes : f.maxLen;
  if (o.size() < f.minItems || o.size() > f.maxItems) {
    return bad(f, "must hold " + range(f.minItems, f.maxItems) + " keys", ErrorCode::LimitExceeded);
  }
  for (const auto& kv : o) {
    const std::string_view key = kv.key();
    if (key.empty() || key.size() > kMaxPropertyKeyBytes || hasControlCharacter(key)) {
      return bad(
          f,
          "keys must be 1 to " + std::to_string(kMaxPropertyKeyBytes) + " bytes without control characters",
          ErrorCode::LimitExceeded);
    }
    if (!kv.value().is_string()) return bad(f, "values must be texts");
    if (kv.value().get_string().size() > maxText) {
      return bad(f, "values must be at most " + std::to_string(maxText) + " bytes", ErrorCode::LimitExceeded);
    }
  }
  return std::nullopt;
}

std::optional<Error> checkList(const F& f, const json::value& v, const CheckOptions& options) {
  if (!v.is_array()) return bad(f, "must be an array");
  const json::array& a = v.get_array();
  if (a.size() < f.minItems || a.size() > f.maxItems) {
    return bad(f, "must hold " + range(f.minItems, f.maxItems) + " entries");
  }
  for (const json::value& item : a) {
    if (f.type == T::TextList && !textFits(item, f.minLen, f.maxLen, f.plain)) {
      return bad(f, "entries must be texts of " + range(f.minLen, f.maxLen) + " bytes" +
                        (f.plain ? " without control characters" : ""));
    }
    if (f.type == T::RecordList) {
      if (!item.is_object()) return bad(f, "entries must be objects");
      if (auto err = checkFields(f.fields, item.get_object(), options)) return err;
    }
  }
  return std::nullopt;
}

std::optional<Error> checkField(const F& f, const json::value& v, const CheckOptions& options) {
  switch (f.type) {
    case T::Text:
      return checkText(f, v);
    case T::Int:
      if (!isInteger(v, f.min, f.max)) {
        return bad(f, "must be an integer from " + std::to_string(f.min) + " to " + std::to_string(f.max));
      }
      return std::nullopt;
    case T::Number: {
      const bool fits =
          isInteger(v, f.min, f.max) || (v.is_double() && v.get_double() >= static_cast<double>(f.min) &&
                                         v.get_double() <= static_cast<double>(f.max));
      if (!fits)
        return bad(f, "must be a number from " + std::to_string(f.min) + " to " + std::to_string(f.max));
      return std::nullopt;
    }
    case T::Bool:
      if (!v.is_bool()) return bad(f, "must be true or false");
      return std::nullopt;
    case T::TextList:
    case T::RecordList:
      return checkList(f, v, options);
    case T::Properties:
      return checkProperties(f, v);
    case T::TextMap:
      return checkTextMap(f, v, options);
    case T::EventContent:
      if (v.is_null() || isInteger(v, std::numeric_limits<std::int32_t>::min(), kInt32Max) ||
          textFits(v, 0, kMaxEventTextBytes)) {
        return std::nullopt;
      }
      return bad(f, "must be null, a 32-bit integer or a text");
    case T::Record:
      if (!v.is_object()) return bad(f, "must be an object");
      return checkFields(f.fields, v.get_object(), options);
  }
  return bad(f, "has an unknown type");
}

// One pass over the body in its own order, without looking any field up: whether the body fits.
// Keys are unique in an object, so counting the required fields met tells whether all are there.
bool fitsAtOnce(std::span<const FieldSpec> fields, const json::object& body, const CheckOptions& options) {
  std::size_t requiredMet = 0;
  for (const auto& kv : body) {
    const auto f =
        std::find_if(fields.begin(), fields.end(), [&](const F& spec) { return spec.name == kv.key(); });
    if (f == fields.end()) {
      if (options.ignoreUnknown) continue;
      return false;
    }
    if (checkField(*f, kv.value(), options)) return false;
    if (f->required) ++requiredMet;
  }
  const auto required =
      std::count_if(fields.begin(), fields.end(), [](const F& spec) { return spec.required; });
  return requiredMet == static_cast<std::size_t>(required);
}

}  // namespace

// Every key of the body must be a field of the shape (unless unknown fields are ignored), and
// every required field must be present. A body that fits is told by one pass; for one that does not,
// the fields are checked again in the shape's order, so that the error named is the same whatever
// the body's order.
std::optional<Error> checkFields(std::span<const FieldSpec> fields, const json::object& body,
                                 const CheckOptions& options) {
  if (fitsAtOnce(fields, body, options)) return std::nullopt;
  if (!options.ignoreUnknown) {
    for (const auto& kv : body) {
      bool known = false;
      for (const F& f : fields) known = known || f.name == kv.key();
      if (!known) return Error{ErrorCode::BadBody, "unknown field"};
    }
  }
  for (const F& f : fields) {
    const json::value* v = body.if_contains(f.name);
    if (v == nullptr) {
      if (f.required) return bad(f, "is missing");
      continue;
    }
    if (auto err = checkField(f, *v, options)) return err;
  }
  return std::nullopt;
}

std::size_t propertyBytes(const json::object& props) {
  std::size_t bytes = 0;
  for (const auto& kv : props) {
    bytes += kv.key().size() + 4;
    bytes += kv.value().is_string() ? kv.value().get_string().size() + 2 : 20;
  }
  return bytes;
}

}  // namespace protocol
