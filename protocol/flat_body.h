#pragma once

#include <array>
#include <boost/json/object.hpp>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace protocol {

// A flat body: one object of a few scalar fields, the shape of most pushes. Read in place, it
// saves building a JSON object for every frame.

// An integer, a text, true/false or null; a text views what it was read from.
struct FlatValue {
  enum class Kind { Int, Text, True, False, Null };
  Kind kind;
  std::int64_t number;    // an Int's value
  std::string_view text;  // a Text's
};

struct FlatField {
  std::string_view key;
  FlatValue value;
};

// Up to kMaxFields fields in their order, no key twice. Its keys and texts view the frame or the
// object it was read from, which must outlive it. Declared without braces, it starts with its
// slots uninitialised: one is read on the stack for every frame.
class FlatBody {
 public:
  static constexpr std::size_t kMaxFields = 8;

  // Reading
  std::size_t size() const { return count_; }
  const FlatField* begin() const { return fields_.data(); }
  const FlatField* end() const { return fields_.data() + count_; }
  // The value of key; nullptr when there is none.
  const FlatValue* find(std::string_view key) const {
    for (const FlatField& field : *this) {
      if (field.key == key) return &field.value;
    }
    return nullptr;
  }
  // The value of key; throws std::out_of_range when there is none, as boost::json::object::at does.
  const FlatValue& at(std::string_view key) const;

  // Building
  void clear() { count_ = 0; }
  // Appends a field; false when the body is full or already has the key. Inline: the quick reader
  // adds every field of every frame.
  bool add(std::string_view key, const FlatValue& value) {
    if (count_ == kMaxFields || find(key) != nullptr) return false;
    fields_[count_++] = {key, value};
    return true;
  }
  // Views a parsed object when each of its (at most kMaxFields) values is an int64, a text,
  // true/false or null; false, leaving the body partly built, when one is not.
  bool view(const boost::json::object& object);
  // The same fields as a JSON object of their own, in storage.
  boost::json::object toObject(boost::json::storage_ptr storage = {}) const;

 private:
  std::array<FlatField, kMaxFields> fields_;
  std::size_t count_ = 0;
};

}  // namespace protocol
