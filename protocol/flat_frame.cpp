/*
 * Reads frames written in one exact form, without spaces and with keys in a fixed order, straight
 * from their text. Each take function matches at the front of the view and moves it past what it
 * read, so a frame is a chain of them that must end at the closing brace. A miss anywhere means
 * only that the frame is not of this form; it does not show that the JSON is bad. The server and
 * request readers then copy the result into owning structs.
 */
#include "protocol/flat_frame.h"

#include <array>
#include <utility>

#include "protocol/limits.h"

namespace protocol {
namespace {

constexpr std::size_t kMaxIntDigits = 18;  // an int64 however a reader takes it

// On a mismatch the view is left alone, so callers can try one literal after another.
bool take(std::string_view& in, std::string_view literal) {
  if (!in.starts_with(literal)) return false;
  in.remove_prefix(literal.size());
  return true;
}

// The bytes a text it reads may hold: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> kPlainByte = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7f; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
  return plain;
}();

// A string of printable ASCII without escapes, whose text is what it holds.
bool takeText(std::string_view& in, std::string_view& text) {
  if (!take(in, "\"")) return false;
  std::size_t end = 0;
  while (end < in.size() && kPlainByte[static_cast<unsigned char>(in[end])]) ++end;
  // The end of input must be tested first, or in[end] would read past the view. An escape, a
  // control byte or a non-ASCII byte also stops the scan and fails here.
  if (end == in.size() || in[end] != '"') return false;
  text = in.substr(0, end);
  in.remove_prefix(end + 1);
  return true;
}

// 0, or a sign and up to kMaxIntDigits digits without a leading zero.
bool takeInt(std::string_view& in, std::int64_t& number) {
  const bool negative = in.starts_with('-');
  std::size_t i = negative ? 1 : 0;
  const std::size_t first = i;
  std::int64_t value = 0;
  for (; i < in.size() && in[i] >= '0' && in[i] <= '9'; ++i) {
    // The limit is tested before the multiplication, so value cannot overflow: 18 nines are still
    // below the int64 maximum of 9223372036854775807.
    if (i - first == kMaxIntDigits) return false;
    value = value * 10 + (in[i] - '0');
  }
  const std::size_t digits = i - first;
  // Refuses "-", "-0" and "007". For "1.5" the 1 is taken and the ".5" left behind makes the
  // caller's next match fail.
  if (digits == 0 || (in[first] == '0' && (digits > 1 || negative))) return false;
  number = negative ? -value : value;
  in.remove_prefix(i);
  return true;
}

bool takeValue(std::string_view& in, FlatValue& value) {
  using K = FlatValue::Kind;
  if (in.starts_with('"')) {
    value.kind = K::Text;
    return takeText(in, value.text);
  }
  if (take(in, "true")) {
    value.kind = K::True;
  } else if (take(in, "false")) {
    value.kind = K::False;
  } else if (take(in, "null")) {
    value.kind = K::Null;
  } else {
    value.kind = K::Int;
    return takeInt(in, value.number);
  }
  return true;
}

// {} or {"key":value,...} with up to FlatBody::kMaxFields fields, no key twice.
bool takeBody(std::string_view& in, FlatBody& body) {
  if (!take(in, "{")) return false;
  if (take(in, "}")) return true;
  do {
    std::string_view key;
    FlatValue value{};
    // A trailing comma fails because another quoted key must follow it. A ninth field or a
    // repeated key fails in add.
    if (!takeText(in, key) || !take(in, ":") || !takeValue(in, value) || !body.add(key, value)) return false;
  } while (take(in, ","));
  return take(in, "}");
}

}  // namespace

bool isPlainText(std::string_view text) {
  for (char c : text) {
    if (!kPlainByte[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// On false, out may be partly filled and must not be used. On true, its name, keys and texts view
// the frame, which must outlive it.
bool readFlatFrame(std::string_view frame, FlatFrame& out) {
  std::string_view in = frame;
  out.body.clear();
  if (take(in, R"({"re":)")) {
    out.push = false;
    return takeInt(in, out.re) && out.re >= 0 && out.re <= kMaxFrameId && take(in, R"(,"ok":true,"body":)") &&
           takeBody(in, out.body) && in == "}";
  }
  out.push = true;
  return take(in, R"({"ev":)") && takeText(in, out.ev) && !out.ev.empty() &&
         out.ev.size() <= kMaxFrameNameBytes && take(in, R"(,"body":)") && takeBody(in, out.body) &&
         in == "}";
}

std::optional<ServerFrame> readFlatServerFrame(std::string_view frame) {
  FlatFrame flat;
  if (!readFlatFrame(frame, flat)) return std::nullopt;
  if (!flat.push)
    return Reply{.re = flat.re, .ok = true, .body = flat.body.toObject(), .code = {}, .message = {}};
  return Push{.ev = std::string(flat.ev), .body = flat.body.toObject()};
}

std::optional<Request> readFlatRequest(std::string_view frame, boost::json::storage_ptr storage) {
  std::string_view in = frame;
  std::string_view op;
  std::int64_t id = 0;
  if (!take(in, R"({"op":)") || !takeText(in, op) || op.empty() || op.size() > kMaxFrameNameBytes) {
    return std::nullopt;
  }
  // A request without an id keeps 0, but a written id must be at least 1, so "id":0 is not read
  // here. Nor is a frame with a "session" key.
  if (take(in, R"(,"id":)") && (!takeInt(in, id) || id < 1 || id > kMaxFrameId)) return std::nullopt;
  FlatBody body;
  if (!take(in, R"(,"body":)") || !takeBody(in, body) || in != "}") return std::nullopt;
  return Request{.op = std::string(op), .id = id, .body = body.toObject(std::move(storage)), .session = {}};
}

}  // namespace protocol
