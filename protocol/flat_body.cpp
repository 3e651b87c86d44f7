/*
 * Converts between a flat body and a Boost.JSON object. view goes from object to flat body and
 * copies no text, so the object must stay alive and unchanged while the body is used. toObject
 * goes the other way and copies keys and texts, so its result outlives the frame.
 */
#include "protocol/flat_body.h"

#include <boost/json/value.hpp>
#include <stdexcept>
#include <string>
#include <utility>

namespace protocol {
namespace json = boost::json;

const FlatValue& FlatBody::at(std::string_view key) const {
  const FlatValue* value = find(key);
  if (value == nullptr) throw std::out_of_range("no field \"" + std::string(key) + "\"");
  return *value;
}

bool FlatBody::view(const json::object& object) {
  using K = FlatValue::Kind;
  count_ = 0;
  for (const auto& kv : object) {
    const json::value& v = kv.value();
    FlatValue value{.kind = K::Null, .number = 0, .text = {}};
    if (v.is_int64()) {
      value = {.kind = K::Int, .number = v.get_int64(), .text = {}};
    } else if (v.is_string()) {
      const json::string& s = v.get_string();
      value = {.kind = K::Text, .number = 0, .text = std::string_view(s.data(), s.size())};
    } else if (v.is_bool()) {
      value.kind = v.get_bool() ? K::True : K::False;
    } else if (!v.is_null()) {
      // Arrays, objects, doubles and integers held as uint64 end here.
      return false;
    }
    // Fails at the ninth field, as add refuses once kMaxFields slots are taken.
    if (!add(kv.key(), value)) return false;
  }
  return true;
}

json::object FlatBody::toObject(json::storage_ptr storage) const {
  using K = FlatValue::Kind;
  // Room for all fields is reserved up front, so the inserts below never have to grow the table.
  json::object object(count_, std::move(storage));
  for (const FlatField& f : *this) {
    const json::string_view key(f.key.data(), f.key.size());
    switch (f.value.kind) {
      case K::Int:
        object.emplace(key, f.value.number);
        break;
      case K::Text:
        object.emplace(key, json::string_view(f.value.text.data(), f.value.text.size()));
        break;
      case K::True:
      case K::False:
        object.emplace(key, f.value.kind == K::True);
        break;
      case K::Null:
        object.emplace(key, nullptr);
        break;
    }
  }
  return object;
}

}  // namespace protocol
