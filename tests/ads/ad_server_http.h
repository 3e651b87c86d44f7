#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/http.h"

namespace engine {
class Device;
}
namespace server {
class AdFolders;
}

namespace ads::test {

// Http answered by in-process ad servers (the server's own AdFolders), one per origin
// ("http://127.0.0.1:9101"), on the device's game clock: an origin answers at once, late (after a
// delay) or never; a single address can be given a fixed answer instead. Every request is recorded.
class AdServerHttp : public engine::Http {
 public:
  explicit AdServerHttp(engine::Device& device) : device_(device) {}
  ~AdServerHttp() override;

  void mount(const std::string& origin, server::AdFolders& folders) { origins_[origin].folders = &folders; }
  // Seconds before the origin answers; nullopt: it never does.
  void setDelay(const std::string& origin, std::optional<double> seconds) { origins_[origin].delay = seconds; }
  void answer(const std::string& url, engine::HttpResponse response) { fixed_[url] = std::move(response); }

  void getText(std::string url, engine::HttpDone done) override { respond(std::move(url), std::move(done)); }
  void getBytes(std::string url, engine::HttpDone done) override { respond(std::move(url), std::move(done)); }

  const std::vector<std::string>& requests() const { return requests_; }
  // Requests whose address contains `fragment`.
  int count(const std::string& fragment) const;

 private:
  struct Origin {
    server::AdFolders* folders = nullptr;
    std::optional<double> delay = 0.0;
  };
  void respond(std::string url, engine::HttpDone done);

  engine::Device& device_;
  std::map<std::string, Origin> origins_;
  std::map<std::string, engine::HttpResponse> fixed_;
  std::vector<std::string> requests_;
};

}  // namespace ads::test
