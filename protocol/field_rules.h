#pragma once

#include <boost/json/object.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "protocol/flat_body.h"
#include "protocol/limits.h"
#include "protocol/result.h"

namespace protocol {

// The shape of a message body, field by field: what the operation table holds for each request,
// reply and push.

enum class FieldType {
  Text,    // a string of minLen..maxLen bytes
  Int,     // an integer in [min, max]
  Number,  // an integer or a fraction in [min, max]
  Bool,
  TextList,      // an array of minItems..maxItems strings of minLen..maxLen bytes each
  Properties,    // an object of up to maxItems keys (1..kMaxPropertyKeyBytes) whose values are
                 // texts (up to kMaxPropertyTextBytes), integers, true/false, or null
  TextMap,       // an object of minItems..maxItems keys (1..kMaxPropertyKeyBytes, no control
                 // characters) to texts of up to maxLen bytes; a count, key or text out of range
                 // is LIMIT_EXCEEDED
  EventContent,  // null, a 32-bit signed integer, or a text of up to kMaxEventTextBytes
  Record,        // an object of the nested fields
  RecordList,    // an array of minItems..maxItems objects of the nested fields
};

struct FieldSpec {
  std::string_view name;
  FieldType type;
  bool required = true;
  std::size_t minLen = 0;
  std::size_t maxLen = 0;
  std::size_t minItems = 0;
  std::size_t maxItems = 0;
  std::int64_t min = 0;
  std::int64_t max = 0;
  bool plain = false;                    // texts (and list entries) without control characters
  ErrorCode error = ErrorCode::BadBody;  // the refusal of a value that does not fit
  std::span<const FieldSpec> fields{};   // of a Record or RecordList
};

// How a service reads bodies beyond their shapes.
struct CheckOptions {
  bool ignoreUnknown = false;       // fields the shape does not name are ignored rather than refused
  std::size_t maxMapTextBytes = 0;  // the cap of TextMap texts when the service sets one; 0: the field's
};

// Checking a body against a shape: nothing when it fits, else the field's error naming the field.
// A flat body gets the same answer as the same fields parsed.
std::optional<Error> checkFields(std::span<const FieldSpec> fields, const boost::json::object& body,
                                 const CheckOptions& options = {});
std::optional<Error> checkFields(std::span<const FieldSpec> fields, const FlatBody& body,
                                 const CheckOptions& options = {});

// A flat shape: at most FlatBody::kMaxFields fields, each a text, an integer, true/false or an
// event content. Unless unknown fields are ignored, only a flat body fits it: any other has a
// nested value, a fraction, an integer beyond int64 or more fields than the shape names.
constexpr bool isFlat(std::span<const FieldSpec> fields) {
  if (fields.size() > FlatBody::kMaxFields) return false;
  for (const FieldSpec& f : fields) {
    if (f.type != FieldType::Text && f.type != FieldType::Int && f.type != FieldType::Bool &&
        f.type != FieldType::EventContent) {
      return false;
    }
  }
  return true;
}

// The approximate encoded size of a property map, for the per-room cap.
std::size_t propertyBytes(const boost::json::object& props);

// Building shapes
namespace field {
constexpr FieldSpec text(std::string_view name, std::size_t minLen, std::size_t maxLen,
                         bool required = true) {
  return {.name = name, .type = FieldType::Text, .required = required, .minLen = minLen, .maxLen = maxLen};
}
// A text without control characters, refused with error.
constexpr FieldSpec plainText(std::string_view name, std::size_t minLen, std::size_t maxLen,
                              bool required = true, ErrorCode error = ErrorCode::BadBody) {
  return {.name = name,
          .type = FieldType::Text,
          .required = required,
          .minLen = minLen,
          .maxLen = maxLen,
          .plain = true,
          .error = error};
}
constexpr FieldSpec integer(std::string_view name, std::int64_t min, std::int64_t max, bool required = true) {
  return {.name = name, .type = FieldType::Int, .required = required, .min = min, .max = max};
}
constexpr FieldSpec number(std::string_view name, std::int64_t min, std::int64_t max) {
  return {.name = name, .type = FieldType::Number, .min = min, .max = max};
}
constexpr FieldSpec boolean(std::string_view name, bool required = true) {
  return {.name = name, .type = FieldType::Bool, .required = required};
}
constexpr FieldSpec textList(std::string_view name, std::size_t maxItems, std::size_t maxLen,
                             bool required = true) {
  return {.name = name,
          .type = FieldType::TextList,
          .required = required,
          .minLen = 1,
          .maxLen = maxLen,
          .maxItems = maxItems};
}
// Up to maxItems keys: 1..maxLen bytes each, without control characters.
constexpr FieldSpec keyList(std::string_view name, std::size_t maxItems, std::size_t maxLen, bool required) {
  FieldSpec f = textList(name, maxItems, maxLen, required);
  f.plain = true;
  return f;
}
constexpr FieldSpec properties(std::string_view name, bool required = true) {
  return {.name = name, .type = FieldType::Properties, .required = required, .maxItems = kMaxRoomProperties};
}
constexpr FieldSpec textMap(std::string_view name, std::size_t minItems, std::size_t maxItems,
                            std::size_t maxLen) {
  return {
      .name = name, .type = FieldType::TextMap, .maxLen = maxLen, .minItems = minItems, .maxItems = maxItems};
}
constexpr FieldSpec eventContent(std::string_view name, bool required = true) {
  return {.name = name, .type = FieldType::EventContent, .required = required};
}
constexpr FieldSpec record(std::string_view name, std::span<const FieldSpec> fields) {
  return {.name = name, .type = FieldType::Record, .fields = fields};
}
constexpr FieldSpec records(std::string_view name, std::size_t minItems, std::size_t maxItems,
                            std::span<const FieldSpec> fields) {
  return {.name = name,
          .type = FieldType::RecordList,
          .minItems = minItems,
          .maxItems = maxItems,
          .fields = fields};
}
}  // namespace field

}  // namespace protocol
