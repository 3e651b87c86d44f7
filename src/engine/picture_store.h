#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/picture_decoder.h"

namespace engine {

// The downloaded pictures of one device (Device::singleton), by the picture
// id the Image components show ("url:<address>"), for the renderer to draw.
class PictureStore {
 public:
  void put(const std::string& id, DecodedPicture picture) { pictures_[id] = std::move(picture); }
  const DecodedPicture* find(std::string_view id) const {
    const auto it = pictures_.find(id);
    return it == pictures_.end() ? nullptr : &it->second;
  }

 private:
  std::map<std::string, DecodedPicture, std::less<>> pictures_;
};

}  // namespace engine
