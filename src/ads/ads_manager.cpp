/*
 * Fetches the shared record from whichever device is current at each call.
 */
#include "ads/ads_manager.h"

#include "engine/device.h"

namespace ads {

AdsManager& AdsManager::Instance() { return engine::Device::current().singleton<AdsManager>(); }

}  // namespace ads
