#pragma once

#include <functional>
#include <string>

namespace engine {

// The answer to one GET. `error` is set when no complete answer came (refused
// address, timeout, size cap, transport failure); `status` is the HTTP status,
// 0 when there was none.
struct HttpResponse {
  int status = 0;
  std::string body;
  std::string error;

  bool ok() const { return error.empty() && status >= 200 && status <= 299; }
};

using HttpDone = std::function<void(HttpResponse)>;
// Queues a call onto the device's main thread; may be called from any thread.
using PostToMain = std::function<void(std::function<void()>)>;

// Asynchronous HTTP GET. `done` is called exactly once, later, on the main
// thread (never inside the get call), unless the Http is destroyed first.
class Http {
 public:
  virtual ~Http() = default;

  // A text resource (JSON, lists); the body is the text as received.
  virtual void getText(std::string url, HttpDone done) = 0;
  // A binary resource (pictures); the body holds the raw bytes.
  virtual void getBytes(std::string url, HttpDone done) = 0;
};

}  // namespace engine
