#pragma once

#include <optional>
#include <string_view>

#include "protocol/envelope.h"

namespace protocol {

// A quick reader for the frames the services send most: a successful reply or a push whose body is
// one flat object of integers, plain texts, true/false and null, written without spaces, e.g.
//   {"re":7,"ok":true,"body":{}}   {"ev":"Event","body":{"code":3,"sender":2,"content":"4;1"}}
// For such a frame it gives what the full decoding gives; for any other text
// (escapes, nesting, fractions, spaces, a key twice, a failure...) nothing, and the full decoding
// reads it. Parsing JSON in general costs several times more than this.
std::optional<ServerFrame> readFlatServerFrame(std::string_view frame);

}  // namespace protocol
