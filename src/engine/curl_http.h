#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/http.h"
#include "engine/log.h"

namespace engine {

// Http over libcurl. Transfers run on one background thread (a curl multi
// handle); each answer is handed to postToMain, which must be callable from
// that thread and must outlive this object. Only http and https are fetched,
// also across redirects; bodies above the size cap fail with an error.
// Destruction stops the thread: pending requests are dropped and no `done`
// runs afterwards, even one already queued on the main thread. Failures are
// logged (without the url's query, which may carry tokens). `log` must
// outlive this object.
class CurlHttp : public Http {
 public:
  struct Options {
    long connectTimeoutMs = 10'000;
    long totalTimeoutMs = 30'000;
    std::size_t maxBodyBytes = std::size_t{8} << 20;
    long maxRedirects = 5;
  };

  CurlHttp(PostToMain postToMain, Log& log);
  CurlHttp(PostToMain postToMain, Log& log, Options options);
  ~CurlHttp() override;
  CurlHttp(const CurlHttp&) = delete;
  CurlHttp& operator=(const CurlHttp&) = delete;

  // Http
  void getText(std::string url, HttpDone done) override;
  void getBytes(std::string url, HttpDone done) override;

 private:
  struct Worker;

  void get(std::string url, HttpDone done);

  PostToMain postToMain_;
  Log& log_;
  std::shared_ptr<bool> alive_;
  std::unique_ptr<Worker> worker_;
};

}  // namespace engine
