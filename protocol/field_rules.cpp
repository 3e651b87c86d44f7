/*
 * Checks a message body against a table of field specs and answers with an error for the first
 * misfit, or nothing when the body fits. Small overloads read kinds, texts, keys and values from
 * either parsed JSON or a flat body, so the templates above them state each rule once. checkBody
 * tries a quick pass first and runs the ordered one only to name the error. Lists and records go
 * back through checkFields for their nested objects, with the same options. No state is kept
 * between calls.
 */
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

// Builds messages such as "name" is missing, with the field name in quotes; the 3 extra bytes
// reserved are the two quotes and the space.
Error bad(const F& f, std::string_view what, ErrorCode code) {
  std::string message;
  message.reserve(f.name.size() + what.size() + 3);
  message.append("\"").append(f.name).append("\" ").append(what);
  return {code, std::move(message)};
}
// Uses the refusal the spec itself carries; the size checks of text maps pass LimitExceeded
// instead.
Error bad(const F& f, std::string_view what) { return bad(f, what, f.error); }

// What the checks read of a value: a parsed JSON value or a field of a flat body. A flat value
// never nests, so the checks of nested shapes see none.
bool isNull(const json::value& v) { return v.is_null(); }
bool isNull(const FlatValue& v) { return v.kind == FlatValue::Kind::Null; }
bool isBool(const json::value& v) { return v.is_bool(); }
bool isBool(const FlatValue& v) {
  return v.kind == FlatValue::Kind::True || v.kind == FlatValue::Kind::False;
}

// Boost.JSON parses integers above the int64 maximum as uint64. hi >= 0 must be tested before the
// cast: a hi of -1 would become 18446744073709551615 and admit every unsigned value.
bool isInteger(const json::value& v, std::int64_t lo, std::int64_t hi) {
  if (v.is_int64()) return v.get_int64() >= lo && v.get_int64() <= hi;
  return v.is_uint64() && hi >= 0 && v.get_uint64() <= static_cast<std::uint64_t>(hi);
}
bool isInteger(const FlatValue& v, std::int64_t lo, std::int64_t hi) {
  return v.kind == FlatValue::Kind::Int && v.number >= lo && v.number <= hi;
}

// Only values held as doubles count here. 3.0 parses as a double, so a Number field takes it and
// an Int field refuses it.
bool isFraction(const json::value& v, std::int64_t lo, std::int64_t hi) {
  return v.is_double() && v.get_double() >= static_cast<double>(lo) &&
         v.get_double() <= static_cast<double>(hi);
}
bool isFraction(const FlatValue&, std::int64_t, std::int64_t) { return false; }

// An empty string gives a view of size 0, while a value that is no string gives nullopt; callers
// rely on the difference. The view is valid only as long as the JSON value is.
std::optional<std::string_view> textOf(const json::value& v) {
  if (!v.is_string()) return std::nullopt;
  return std::string_view(v.get_string().data(), v.get_string().size());
}
std::optional<std::string_view> textOf(const FlatValue& v) {
  if (v.kind != FlatValue::Kind::Text) return std::nullopt;
  return v.text;
}

// A null pointer makes the checks of lists, maps and records refuse a flat value with the same
// error they give a parsed value of the wrong kind.
const json::value* nested(const json::value& v) { return &v; }
const json::value* nested(const FlatValue&) { return nullptr; }

// These overloads must stay above the templates that use them: argument-dependent lookup does not
// search the unnamed namespace, so one added further down would not be found.
std::string_view keyOf(const json::key_value_pair& kv) { return kv.key(); }
std::string_view keyOf(const FlatField& f) { return f.key; }
const json::value& valueOf(const json::key_value_pair& kv) { return kv.value(); }
const FlatValue& valueOf(const FlatField& f) { return f.value; }
const json::value* findValue(const json::object& body, std::string_view key) { return body.if_contains(key); }
const FlatValue* findValue(const FlatBody& body, std::string_view key) { return body.find(key); }

// The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61 there, below 0x20, and
// accented letters would pass for control characters.
bool hasControlCharacter(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) return true;
  }
  return false;
}

// Lengths are inclusive and count bytes, not characters: a two-byte UTF-8 letter uses up 2 of
// maxLen. A value that is no text never fits.
template <class V>
bool textFits(const V& v, std::size_t minLen, std::size_t maxLen, bool plain = false) {
  const std::optional<std::string_view> s = textOf(v);
  return s && s->size() >= minLen && s->size() <= maxLen && !(plain && hasControlCharacter(*s));
}

std::string range(std::size_t lo, std::size_t hi) { return std::to_string(lo) + " to " + std::to_string(hi); }

template <class V>
std::optional<Error> checkText(const F& f, const V& v) {
  if (textFits(v, f.minLen, f.maxLen, f.plain)) return std::nullopt;
  // A control character is named before a bad length, so a text that breaks both rules gets this
  // message. A value that is no text falls through to the length message.
  if (const auto s = textOf(v); f.plain && s && hasControlCharacter(*s)) {
    return bad(f, "must not contain control characters");
  }
  return bad(f, "must be a text of " + range(f.minLen, f.maxLen) + " bytes");
}

// Each refusal here carries the spec's own error, even for too many keys, where a text map answers
// LimitExceeded. An empty object passes, as minItems is not read.
std::optional<Error> checkProperties(const F& f, const json::value* v) {
  if (v == nullptr || !v->is_object()) return bad(f, "must be an object");
  const json::object& o = v->get_object();
  if (o.size() > f.maxItems) return bad(f, "has too many keys");
  for (const auto& kv : o) {
    if (kv.key().empty() || kv.key().size() > kMaxPropertyKeyBytes) return bad(f, "has a key of bad length");
    const json::value& p = kv.value();
    // Integers may span the whole int64 range; larger unsigned ones, fractions, arrays and objects
    // are refused.
    const bool fits =
        p.is_null() || p.is_bool() ||
        isInteger(p, std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()) ||
        textFits(p, 0, kMaxPropertyTextBytes);
    if (!fits) return bad(f, "values must be texts, integers, true/false or null");
  }
  return std::nullopt;
}

// A value of the wrong kind gets the spec's error, while a count, key or text out of range gets
// LimitExceeded. That includes too few keys.
std::optional<Error> checkTextMap(const F& f, const json::value* v, const CheckOptions& options) {
  if (v == nullptr || !v->is_object()) return bad(f, "must be an object of texts");
  const json::object& o = v->get_object();
  // The service's cap replaces the field's own, upwards as well as downwards: with maxLen 300, an
  // option of 500 lets 400 bytes through and an option of 0 refuses them.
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

std::optional<Error> checkList(const F& f, const json::value* v, const CheckOptions& options) {
  if (v == nullptr || !v->is_array()) return bad(f, "must be an array");
  const json::array& a = v->get_array();
  if (a.size() < f.minItems || a.size() > f.maxItems) {
    return bad(f, "must hold " + range(f.minItems, f.maxItems) + " entries");
  }
  for (const json::value& item : a) {
    // textList sets minLen to 1, so an empty entry is refused in the lists it builds.
    if (f.type == T::TextList && !textFits(item, f.minLen, f.maxLen, f.plain)) {
      return bad(f, "entries must be texts of " + range(f.minLen, f.maxLen) + " bytes" +
                        (f.plain ? " without control characters" : ""));
    }
    if (f.type == T::RecordList) {
      if (!item.is_object()) return bad(f, "entries must be objects");
      // The nested error is passed on as it is: it names the field inside the entry and carries
      // that field's code, not the list's.
      if (auto err = checkFields(f.fields, item.get_object(), options)) return err;
    }
  }
  return std::nullopt;
}

template <class V>
std::optional<Error> checkField(const F& f, const V& v, const CheckOptions& options) {
  // There is no default case, so a compiler can warn when a new FieldType is not handled. A value
  // outside the enum ends at the refusal below.
  switch (f.type) {
    case T::Text:
      return checkText(f, v);
    case T::Int:
      if (!isInteger(v, f.min, f.max)) {
        return bad(f, "must be an integer from " + std::to_string(f.min) + " to " + std::to_string(f.max));
      }
      return std::nullopt;
    case T::Number: {
      // Both tests are needed because JSON 3 is held as an integer and 3.5 as a double.
      const bool fits = isInteger(v, f.min, f.max) || isFraction(v, f.min, f.max);
      if (!fits)
        return bad(f, "must be a number from " + std::to_string(f.min) + " to " + std::to_string(f.max));
      return std::nullopt;
    }
    case T::Bool:
      if (!isBool(v)) return bad(f, "must be true or false");
      return std::nullopt;
    case T::TextList:
    case T::RecordList:
      return checkList(f, nested(v), options);
    case T::Properties:
      return checkProperties(f, nested(v));
    case T::TextMap:
      return checkTextMap(f, nested(v), options);
    case T::EventContent:
      // Booleans and fractions fail all three tests, as do integers beyond 32 bits, such as
      // 2147483648.
      if (isNull(v) || isInteger(v, std::numeric_limits<std::int32_t>::min(), kInt32Max) ||
          textFits(v, 0, kMaxEventTextBytes)) {
        return std::nullopt;
      }
      return bad(f, "must be null, a 32-bit integer or a text");
    case T::Record: {
      const json::value* o = nested(v);
      if (o == nullptr || !o->is_object()) return bad(f, "must be an object");
      return checkFields(f.fields, o->get_object(), options);
    }
  }
  return bad(f, "has an unknown type");
}

// One pass over the body in its own order, without looking any field up: whether the body fits.
// Keys are unique in an object, so counting the required fields met tells whether all are there.
template <class Body>
bool fitsAtOnce(std::span<const FieldSpec> fields, const Body& body, const CheckOptions& options) {
  std::size_t requiredMet = 0;
  for (const auto& kv : body) {
    const auto f =
        std::find_if(fields.begin(), fields.end(), [&](const F& spec) { return spec.name == keyOf(kv); });
    if (f == fields.end()) {
      if (options.ignoreUnknown) continue;
      return false;
    }
    // The error is dropped here, since this pass follows the body's order; the ordered pass in
    // checkBody finds the one to report.
    if (checkField(*f, valueOf(kv), options)) return false;
    if (f->required) ++requiredMet;
  }
  const auto required =
      std::count_if(fields.begin(), fields.end(), [](const F& spec) { return spec.required; });
  // If a is required and b optional, the body {"b":1} meets 0 of 1 required fields and fails,
  // although every field in it is good.
  return requiredMet == static_cast<std::size_t>(required);
}

// Every key of the body must be a field of the shape (unless unknown fields are ignored), and
// every required field must be present. A body that fits is told by one pass; for one that does not,
// the fields are checked again in the shape's order, so that the error named is the same whatever
// the body's order.
template <class Body>
std::optional<Error> checkBody(std::span<const FieldSpec> fields, const Body& body,
                               const CheckOptions& options) {
  if (fitsAtOnce(fields, body, options)) return std::nullopt;
  // Unknown keys are looked for before any value is checked, so they win over missing or bad
  // fields. No spec applies to them, hence the fixed BadBody.
  if (!options.ignoreUnknown) {
    for (const auto& kv : body) {
      bool known = false;
      for (const F& f : fields) known = known || f.name == keyOf(kv);
      if (!known) return Error{ErrorCode::BadBody, "unknown field"};
    }
  }
  for (const F& f : fields) {
    const auto* v = findValue(body, f.name);
    if (v == nullptr) {
      if (f.required) return bad(f, "is missing");
      continue;
    }
    // With a and b both bad, a shape listing a first reports a, even for a body that has b first.
    if (auto err = checkField(f, *v, options)) return err;
  }
  // Both passes must keep to the same rules: a body refused by fitsAtOnce alone would arrive here
  // and be accepted.
  return std::nullopt;
}

}  // namespace

// A flat body is checked by the same rules as a parsed one, so that both refuse the same bodies
// with the same error.
std::optional<Error> checkFields(std::span<const FieldSpec> fields, const json::object& body,
                                 const CheckOptions& options) {
  return checkBody(fields, body, options);
}

std::optional<Error> checkFields(std::span<const FieldSpec> fields, const FlatBody& body,
                                 const CheckOptions& options) {
  return checkBody(fields, body, options);
}

// An estimate, not a measurement: escapes are not counted and every value but a text costs a flat
// 20. {"map":"ice","n":5} gives 3+4+3+2 for the first pair and 1+4+20 for the second, 37 in all.
std::size_t propertyBytes(const json::object& props) {
  std::size_t bytes = 0;
  for (const auto& kv : props) {
    bytes += kv.key().size() + 4;
    bytes += kv.value().is_string() ? kv.value().get_string().size() + 2 : 20;
  }
  return bytes;
}

}  // namespace protocol
