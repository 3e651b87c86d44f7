/*
 * Each request is recorded, answered from a fixed response or the origin's folders, and delivered
 * through the device's scheduler. The answer is worked out when the request is made; the delay
 * only postpones its delivery.
 */
#include "ads/ad_server_http.h"

#include <algorithm>

#include "engine/device.h"
#include "server/ads/ad_folders.h"

namespace ads::test {

// Drops answers still waiting, so no caller's callback runs after this object is gone.
AdServerHttp::~AdServerHttp() { device_.scheduler().cancelAll(this); }

int AdServerHttp::count(const std::string& fragment) const {
  return static_cast<int>(std::count_if(requests_.begin(), requests_.end(),
                                        [&](const std::string& url) { return url.find(fragment) != std::string::npos; }));
}

void AdServerHttp::respond(std::string url, engine::HttpDone done) {
  requests_.push_back(url);
  const auto scheme = url.find("://");
  const auto pathStart = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  const std::string origin = url.substr(0, pathStart);
  const std::string target = pathStart == std::string::npos ? "/" : url.substr(pathStart);
  engine::HttpResponse response;
  const auto it = origins_.find(origin);
  std::optional<double> delay = 0.0;
  if (auto fixed = fixed_.find(url); fixed != fixed_.end()) {
    response = fixed->second;
  } else if (it == origins_.end() || it->second.folders == nullptr) {
    response.error = "could not connect";
  } else {
    server::AdFolders::Answer page = it->second.folders->get(target);
    response.status = static_cast<int>(page.status);
    response.body = std::move(page.body);
  }
  // Fixed answers and connection errors wait for their origin's delay too.
  if (it != origins_.end()) delay = it->second.delay;
  if (!delay) return;
  device_.scheduler().schedule(this, "answer", *delay,
                               [done = std::move(done), response = std::move(response)]() mutable { done(response); });
}

}  // namespace ads::test
