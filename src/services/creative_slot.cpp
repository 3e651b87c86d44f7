/*
 * Fetches one ad in two HTTP steps, first the server's answer describing the creative and then its
 * picture, and holds the result until take() empties the slot. Control runs from load() through
 * onAnswer() and onPicture(), and a load that ends while the slot exists does so in finish(),
 * whether by success, failure or deadline. The attempt number and loading_ tell whether a response
 * still counts, and alive_ covers responses that come after the slot is destroyed.
 */
#include "services/creative_slot.h"

#include <cctype>
#include <cstdio>

#include "engine/device.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/picture_decoder.h"
#include "engine/picture_store.h"

namespace services {
namespace {

constexpr const char* kNoFill = "NO_FILL";
constexpr const char* kTimeout = "TIMEOUT";
constexpr const char* kBadCreative = "BAD_CREATIVE";

std::string percentEncoded(const std::string& text) {
  std::string out;
  // The bytes are read as unsigned because isalnum is undefined for negative values and %02X would
  // print them sign-extended. "a b&c" becomes "a%20b%26c"; a multi-byte character is encoded byte
  // by byte.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// "http://host/ads" and "http://host/ads/" both lead to "http://host/ads/<rest>".
std::string joined(const std::string& server, const std::string& rest) {
  return server.ends_with('/') ? server + rest : server + "/" + rest;
}

ServiceError failedFetch(const engine::HttpResponse& response) {
  if (!response.error.empty()) return {errc::Unavailable, response.error};
  return {errc::BadReply, "status " + std::to_string(response.status)};
}

}  // namespace

CreativeSlot::CreativeSlot(engine::Device& device, std::string server, std::string unit, bool rewarded,
                           AdFetchLimits limits)
    : device_(device), server_(std::move(server)), unit_(std::move(unit)), rewarded_(rewarded), limits_(limits) {}

// Cancels the timers, whose closures hold a bare this. HTTP callbacks are not cancelled here; they
// find their weak pointer expired instead.
CreativeSlot::~CreativeSlot() { device_.scheduler().cancelAll(this); }

bool CreativeSlot::load(Loaded done) {
  if (loading_ || creative_) return false;
  loading_ = true;
  done_ = std::move(done);
  const std::uint64_t attempt = ++attempt_;
  if (server_.empty()) {
    // Goes through the scheduler instead of calling finish() directly, so that done does not run
    // inside load().
    device_.scheduler().schedule(this, "AdNoServer", 0, [this] { finish(ServiceError{kNoFill, "no ad server is set"}); });
    return true;
  }
  // One deadline spans both requests; it is not restarted for the picture.
  device_.scheduler().schedule(this, "AdFetchDeadline", limits_.fetchSeconds, [this] {
    finish(ServiceError{kTimeout, "no ad within " + std::to_string(int(limits_.fetchSeconds)) + " s"});
  });
  // Captured weakly, because a shared copy in the callback would keep the flag alive after the
  // slot is gone.
  std::weak_ptr<bool> alive = alive_;
  device_.http().getText(joined(server_, "creative?unit=" + percentEncoded(unit_)),
                         [this, alive, attempt](engine::HttpResponse response) {
                           if (alive.lock()) onAnswer(attempt, response);
                         });
  return true;
}

// The exchange leaves the optional empty, whereas a plain move would leave it engaged and ready()
// true.
std::optional<AdCreative> CreativeSlot::take() { return std::exchange(creative_, std::nullopt); }

// 204 is the server's "no fill"; anything but a valid creative fails the load.
void CreativeSlot::onAnswer(std::uint64_t attempt, const engine::HttpResponse& response) {
  if (attempt != attempt_ || !loading_) return;
  if (response.error.empty() && response.status == 204) return finish(ServiceError{kNoFill, "no fill"});
  if (!response.ok()) return finish(failedFetch(response));
  std::string why;
  auto answer = parseCreativeAnswer(response.body, rewarded_, why);
  if (!answer) return finish(ServiceError{kBadCreative, why});
  const std::string address = joined(server_, "pictures/" + answer->picture);
  std::weak_ptr<bool> alive = alive_;
  device_.http().getBytes(address, [this, alive, attempt, address, answer = std::move(*answer)](
                                       engine::HttpResponse picture) mutable {
    if (alive.lock()) onPicture(attempt, address, std::move(answer), picture);
  });
}

void CreativeSlot::onPicture(std::uint64_t attempt, const std::string& address, CreativeAnswer answer,
                             const engine::HttpResponse& response) {
  if (attempt != attempt_ || !loading_) return;
  if (!response.ok()) return finish(failedFetch(response));
  if (response.body.size() > limits_.maxPictureBytes) {
    return finish(ServiceError{kBadCreative, "picture larger than " + std::to_string(limits_.maxPictureBytes) + " bytes"});
  }
  std::string why;
  auto picture = engine::decodePicture(response.body, limits_.maxPictureSide, why);
  if (!picture) return finish(ServiceError{kBadCreative, "picture not decoded: " + why});
  AdCreative creative{"url:" + address, picture->width, picture->height, std::move(answer.link), answer.viewSeconds};
  // The picture is stored before creative_ is set, so ready() does not turn true for a picture the
  // store lacks.
  device_.singleton<engine::PictureStore>().put(creative.pictureId, std::move(*picture));
  creative_ = std::move(creative);
  finish(std::nullopt);
}

void CreativeSlot::finish(std::optional<ServiceError> error) {
  if (!loading_) return;
  loading_ = false;
  // Makes responses still under way stale. If attempt 1 times out, the counter moves to 2 and the
  // next load takes 3, so a late answer carrying 1 is dropped.
  ++attempt_;
  device_.scheduler().cancelAll(this);
  // done is moved out and the state reset first, so the callback may start a new load that sets
  // done_ again. The error pointer it receives is valid only during the call.
  Loaded done = std::move(done_);
  done_ = nullptr;
  if (done) done(error ? &*error : nullptr);
}

}  // namespace services
