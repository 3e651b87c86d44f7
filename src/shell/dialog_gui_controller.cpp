/*
 * Keeps one controller per device: the first to wake registers itself in a device-wide slot, and a
 * later one destroys its own object.
 */
#include "shell/dialog_gui_controller.h"

#include "engine/device.h"
#include "engine/game_object.h"

namespace shell {
namespace {

struct Instance {
  DialogGUIController* controller = nullptr;
};

}  // namespace

DialogGUIController* DialogGUIController::instance() {
  return engine::Device::current().singleton<Instance>().controller;
}

void DialogGUIController::Awake() {
  Instance& current = device().singleton<Instance>();
  device().dontDestroyOnLoad(gameObject());
  if (current.controller != nullptr) {
    gameObject().destroy();
    return;
  }
  current.controller = this;
}

void DialogGUIController::OnDestroy() {
  Instance& current = device().singleton<Instance>();
  // Without this test, the destruction of a duplicate would clear the first controller's entry.
  if (current.controller == this) current.controller = nullptr;
}

}  // namespace shell
