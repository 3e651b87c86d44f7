#include "protocol/flat_frame.h"

#include <array>
#include <span>

#include "protocol/limits.h"

namespace protocol {
namespace json = boost::json;
namespace {

// The bodies it reads have a few fields; a larger one is left to the parser. Each frame read starts
// with this many fields on the stack, so the number is kept small.
constexpr std::size_t kMaxFlatFields = 8;
constexpr std::size_t kMaxIntDigits = 18;  // an int64 however a reader takes it

// One field as read; number holds an Int's value, text a Text's. Set as it is read, so left
// uninitialised before.
struct Field {
  enum class Kind { Int, Text, True, False, Null };
  std::string_view key;
  Kind kind;
  std::int64_t number;
  std::string_view text;
};

bool take(std::string_view& in, std::string_view literal) {
  if (!in.starts_with(literal)) return false;
  in.remove_prefix(literal.size());
  return true;
}

// A string of printable ASCII without escapes, whose text is what it holds.
bool takeText(std::string_view& in, std::string_view& text) {
  if (!take(in, "\"")) return false;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c == '"') {
      text = in.substr(0, i);
      in.remove_prefix(i + 1);
      return true;
    }
    if (c < 0x20 || c > 0x7e || c == '\\') return false;
  }
  return false;
}

// 0, or a sign and up to kMaxIntDigits digits without a leading zero.
bool takeInt(std::string_view& in, std::int64_t& number) {
  const bool negative = in.starts_with('-');
  std::size_t i = negative ? 1 : 0;
  const std::size_t first = i;
  std::int64_t value = 0;
  for (; i < in.size() && in[i] >= '0' && in[i] <= '9'; ++i) {
    if (i - first == kMaxIntDigits) return false;
    value = value * 10 + (in[i] - '0');
  }
  const std::size_t digits = i - first;
  if (digits == 0 || (in[first] == '0' && (digits > 1 || negative))) return false;
  number = negative ? -value : value;
  in.remove_prefix(i);
  return true;
}

bool takeValue(std::string_view& in, Field& field) {
  using K = Field::Kind;
  if (in.starts_with('"')) {
    field.kind = K::Text;
    return takeText(in, field.text);
  }
  if (take(in, "true")) {
    field.kind = K::True;
  } else if (take(in, "false")) {
    field.kind = K::False;
  } else if (take(in, "null")) {
    field.kind = K::Null;
  } else {
    field.kind = K::Int;
    return takeInt(in, field.number);
  }
  return true;
}

// {} or {"key":value,...} with up to kMaxFlatFields fields, no key twice.
bool takeBody(std::string_view& in, std::array<Field, kMaxFlatFields>& fields, std::size_t& count) {
  count = 0;
  if (!take(in, "{")) return false;
  if (take(in, "}")) return true;
  do {
    if (count == fields.size()) return false;
    Field& field = fields[count];
    if (!takeText(in, field.key) || !take(in, ":") || !takeValue(in, field)) return false;
    for (std::size_t i = 0; i < count; ++i) {
      if (fields[i].key == field.key) return false;
    }
    ++count;
  } while (take(in, ","));
  return take(in, "}");
}

json::object toObject(std::span<const Field> fields) {
  using K = Field::Kind;
  json::object body(fields.size());
  for (const Field& f : fields) {
    const json::string_view key(f.key.data(), f.key.size());
    switch (f.kind) {
      case K::Int:
        body.emplace(key, f.number);
        break;
      case K::Text:
        body.emplace(key, json::string_view(f.text.data(), f.text.size()));
        break;
      case K::True:
      case K::False:
        body.emplace(key, f.kind == K::True);
        break;
      case K::Null:
        body.emplace(key, nullptr);
        break;
    }
  }
  return body;
}

}  // namespace

std::optional<ServerFrame> readFlatServerFrame(std::string_view frame) {
  std::string_view in = frame;
  std::array<Field, kMaxFlatFields> fields;
  std::size_t count = 0;
  if (take(in, R"({"re":)")) {
    std::int64_t re = 0;
    if (!takeInt(in, re) || re < 0 || re > kMaxFrameId || !take(in, R"(,"ok":true,"body":)") ||
        !takeBody(in, fields, count) || in != "}") {
      return std::nullopt;
    }
    return Reply{.re = re, .ok = true, .body = toObject({fields.data(), count}), .code = {}, .message = {}};
  }
  std::string_view ev;
  if (!take(in, R"({"ev":)") || !takeText(in, ev) || ev.empty() || ev.size() > kMaxFrameNameBytes ||
      !take(in, R"(,"body":)") || !takeBody(in, fields, count) || in != "}") {
    return std::nullopt;
  }
  return Push{.ev = std::string(ev), .body = toObject({fields.data(), count})};
}

}  // namespace protocol
