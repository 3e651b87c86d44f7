#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "protocol/envelope.h"
#include "protocol/flat_body.h"

namespace protocol {

// A quick reader for the frames the services send most: a successful reply or a push whose body is
// one flat object of integers, plain texts, true/false and null, written without spaces, e.g.
//   {"re":7,"ok":true,"body":{}}   {"ev":"Event","body":{"code":3,"sender":2,"content":"4;1"}}
// For such a frame it gives what the full decoding gives; for any other text
// (escapes, nesting, fractions, spaces, a key twice, a failure...) nothing, and the full decoding
// reads it. Parsing JSON in general costs several times more than this.

// A frame as the quick reader reads it, viewing the frame's text.
struct FlatFrame {
  bool push;            // a push, else a successful reply
  std::int64_t re;      // a reply's
  std::string_view ev;  // a push's
  FlatBody body;
};

// Printable ASCII without the quote and the backslash: a text the quick readers take as it stands,
// and one the serialiser writes between quotes unchanged.
bool isPlainText(std::string_view text);

// Reads frame into out; false when it is not of the common shapes (out is then partly written).
bool readFlatFrame(std::string_view frame, FlatFrame& out);
// The same frame as the full decoding gives it.
std::optional<ServerFrame> readFlatServerFrame(std::string_view frame);

// The same for the requests clients send most: "op", an optional "id" and a flat "body", in that
// order, e.g. {"op":"RaiseEvent","id":7,"body":{"code":3,"content":"4;1"}}; the body lives in
// storage. Anything else (a "session", a field out of order, an id of 0...) is left to the full
// decoding.
std::optional<Request> readFlatRequest(std::string_view frame, boost::json::storage_ptr storage = {});

}  // namespace protocol
