#pragma once

#include <string>
#include <utility>
#include <variant>

#include "protocol/error_code.h"

namespace protocol {

// A refusal of untrusted input: a code the other side can act on and a readable message.
struct Error {
  ErrorCode code = ErrorCode::BadFrame;
  std::string message;
};

// Either a decoded value or the reason it could not be decoded.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error error) : v_(std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace protocol
