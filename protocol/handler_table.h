#pragma once

#include <array>
#include <cstddef>
#include <utility>

namespace protocol {

// Handlers bound to the ids of a service's operations or pushes (protocol/operations.h): entry i
// handles the one whose id is i. The server binds its request handlers so, a client its push
// handlers. Binding an id twice does not compile; callers check the size against the enum's count.
template <class Op, class Handler, std::size_t N>
consteval std::array<Handler, N> bindHandlers(const std::pair<Op, Handler> (&bindings)[N]) {
  std::array<Handler, N> table{};
  for (const auto& [op, handler] : bindings) {
    const auto i = static_cast<std::size_t>(op);
    if (i >= N || table[i] != nullptr) throw "an id is bound twice or out of range";
    table[i] = handler;
  }
  return table;
}

}  // namespace protocol
