/*
 * Writes a JSON value as text by walking objects and arrays recursively. Doubles get their own
 * format; keys and the other scalars go through the library's serializer, which does the quoting
 * and escaping.
 */
#include "bench/server/json_line.h"

#include <boost/json/serialize.hpp>
#include <cmath>
#include <cstdio>

namespace bench {
namespace json = boost::json;

namespace {

void appendNumber(double d, std::string& out) {
  char text[64];
  // JSON has no form for infinity or NaN.
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  if (d == std::floor(d) && std::fabs(d) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", d);
    out += text;
    return;
  }
  std::snprintf(text, sizeof text, "%.3f", d);
  std::string s(text);
  while (s.back() == '0') s.pop_back();
  // The loop above stops at the point, so zeros of the whole part survive: 99.9999 prints as
  // 100.000, shrinks to "100." and ends as 100.
  if (s.back() == '.') s.pop_back();
  out += s;
}

void append(const json::value& v, std::string& out) {
  switch (v.kind()) {
    case json::kind::object: {
      out += '{';
      bool first = true;
      for (const auto& kv : v.get_object()) {
        if (!first) out += ',';
        first = false;
        out += json::serialize(json::string_view(kv.key()));
        out += ':';
        append(kv.value(), out);
      }
      out += '}';
      return;
    }
    case json::kind::array: {
      out += '[';
      bool first = true;
      for (const json::value& item : v.get_array()) {
        if (!first) out += ',';
        first = false;
        append(item, out);
      }
      out += ']';
      return;
    }
    case json::kind::double_:
      return appendNumber(v.get_double(), out);
    default:
      out += json::serialize(v);
  }
}

}  // namespace

std::string jsonLine(const json::value& value) {
  std::string out;
  append(value, out);
  return out;
}

}  // namespace bench
