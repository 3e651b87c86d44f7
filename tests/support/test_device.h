#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/device.h"

namespace testing_support {

// A device on virtual time whose data folder is a fresh temporary folder,
// removed with the fixture unless `keep` is set.
class TestDevice {
 public:
  explicit TestDevice(std::string name = "phone", std::uint64_t seed = 7,
                      std::filesystem::path dataDir = {})
      : dir_(dataDir.empty() ? freshDir(name) : dataDir), owned_(dataDir.empty()) {
    engine::Device::Options options;
    options.name = name;
    options.dataDir = dir_;
    options.seed = seed;
    device_ = std::make_unique<engine::Device>(options);
    scope_ = std::make_unique<engine::DeviceScope>(*device_);
  }
  ~TestDevice() {
    scope_.reset();
    device_.reset();
    if (owned_) std::filesystem::remove_all(dir_);
  }

  engine::Device& operator*() { return *device_; }
  engine::Device* operator->() { return device_.get(); }
  const std::filesystem::path& dir() const { return dir_; }
  // Ends this device (as a phone would be switched off) keeping its data folder.
  void powerOff() {
    scope_.reset();
    device_.reset();
  }

  static std::filesystem::path freshDir(const std::string& name) {
    static int counter = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("ludo-test-" + std::to_string(::getpid()) + "-" + name + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    return dir;
  }

 private:
  std::filesystem::path dir_;
  bool owned_;
  std::unique_ptr<engine::Device> device_;
  std::unique_ptr<engine::DeviceScope> scope_;
};

}  // namespace testing_support
