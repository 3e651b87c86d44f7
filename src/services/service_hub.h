#pragma once

#include <vector>

#include "engine/device.h"

namespace services {

class BackendService;
class ChatService;
class RoomService;
class SocialNetwork;
class ShareSheet;
class LocalNotifications;
class AdNetwork;

// The remote services of one device: the real clients, the in-process ones
// of the simulator, or test doubles, installed when the device starts. The
// hub does not own them.
struct ServiceHub {
  static ServiceHub& of(engine::Device& device) { return device.singleton<ServiceHub>(); }

  BackendService* backend = nullptr;
  RoomService* rooms = nullptr;
  ChatService* chat = nullptr;
  SocialNetwork* social = nullptr;
  ShareSheet* share = nullptr;
  LocalNotifications* notifications = nullptr;
  // The interstitial networks in the order the ad mediation lists its adapters, and the network
  // of rewarded videos.
  std::vector<AdNetwork*> interstitialNetworks;
  AdNetwork* videoNetwork = nullptr;
};

}  // namespace services
