#pragma once

// Records of the answer to one service call: every call gets exactly one, so a second shows.

#include <optional>
#include <string>

#include "services/service_error.h"

namespace sim {

// The answer of a call that returns a value.
template <class T>
struct Outcome {
  int calls = 0;
  std::optional<T> value;
  std::optional<services::ServiceError> error;

  services::ResultCallback<T> ok() {
    return [this](const T& v) {
      ++calls;
      value = v;
    };
  }
  services::ErrorCallback err() {
    return [this](const services::ServiceError& e) {
      ++calls;
      error = e;
    };
  }
  bool succeeded() const { return calls == 1 && value.has_value(); }
  std::string code() const { return error ? error->code : std::string(); }
};

// The answer of a call that returns nothing but success or an error.
struct Done {
  int calls = 0;
  bool succeeded = false;
  std::optional<services::ServiceError> error;

  services::DoneCallback ok() {
    return [this] {
      ++calls;
      succeeded = true;
    };
  }
  services::ErrorCallback err() {
    return [this](const services::ServiceError& e) {
      ++calls;
      error = e;
    };
  }
  std::string code() const { return error ? error->code : std::string(); }
};

}  // namespace sim
