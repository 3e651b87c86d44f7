#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

namespace server {

// Writes account-recovery mails as files into an outbox folder, one ".eml" file per mail,
// for a mail transfer agent to pick up. A file appears complete or not at all.
class RecoveryMailer {
 public:
  explicit RecoveryMailer(std::filesystem::path outbox) : outbox_(std::move(outbox)) {}

  // Throws std::runtime_error when the file cannot be written.
  void send(std::string_view email, std::string_view recoveryCode, std::int64_t validMinutes) const;

  const std::filesystem::path& outbox() const { return outbox_; }

 private:
  std::filesystem::path outbox_;
};

}  // namespace server
