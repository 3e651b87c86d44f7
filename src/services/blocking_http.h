#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace services {

// One HTTP exchange run to its end on the calling thread (libcurl): http and https only, no
// redirects, capped in time and size. For the social provider's endpoints, which take forms and
// bearer tokens that the engine's GET-only Http does not carry.
struct HttpExchange {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;
  // Sent as an application/x-www-form-urlencoded body when not empty.
  std::string form;
  long timeoutMs = 15'000;
  std::size_t maxBytes = std::size_t{1} << 20;
};

struct HttpAnswer {
  long status = 0;  // 0 when no answer came
  std::string body;
  std::string error;  // why no answer came; never holds the url's query or a header
};

HttpAnswer exchange(const HttpExchange& request);

}  // namespace services
