#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/ad_creative.h"
#include "services/service_error.h"

namespace engine {
class Device;
struct HttpResponse;
}  // namespace engine

namespace services {

// Limits on what one ad server may send: the whole load (answer and picture) ends within
// fetchSeconds of game time, and pictures are capped in bytes and in pixels a side before any
// pixel is decoded.
struct AdFetchLimits {
  double fetchSeconds = 10;
  std::size_t maxPictureBytes = std::size_t{2} << 20;
  int maxPictureSide = 2048;
};

// One ad slot of an ad server: at most one load in flight; ready once the creative's picture is
// decoded into the device's PictureStore, so that showing never waits on the network. An
// unconfigured slot (empty server address) fails every load at once, asking nothing.
class CreativeSlot {
 public:
  using Loaded = std::function<void(const ServiceError* error)>;

  CreativeSlot(engine::Device& device, std::string server, std::string unit, bool rewarded, AdFetchLimits limits);
  ~CreativeSlot();
  CreativeSlot(const CreativeSlot&) = delete;
  CreativeSlot& operator=(const CreativeSlot&) = delete;

  // Starts a load unless one runs or a creative is ready (then false and nothing is called);
  // `done` runs once, later, with nullptr on success or the reason it failed (no fill, timeout,
  // a refused answer or picture).
  bool load(Loaded done);
  bool loading() const { return loading_; }
  bool ready() const { return creative_.has_value(); }
  const AdCreative* peek() const { return creative_ ? &*creative_ : nullptr; }
  // Hands out the ready creative and empties the slot.
  std::optional<AdCreative> take();

 private:
  void onAnswer(std::uint64_t attempt, const engine::HttpResponse& response);
  void onPicture(std::uint64_t attempt, const std::string& address, CreativeAnswer answer,
                 const engine::HttpResponse& response);
  void finish(std::optional<ServiceError> error);

  engine::Device& device_;
  std::string server_;
  std::string unit_;
  bool rewarded_;
  AdFetchLimits limits_;
  bool loading_ = false;
  std::uint64_t attempt_ = 0;  // answers of an earlier attempt (timed out) are dropped
  Loaded done_;
  std::optional<AdCreative> creative_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace services
