#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace server {

// Writes account-recovery mails as files into an outbox folder, one ".eml" file per mail,
// for a mail transfer agent to pick up. A file appears complete or not at all.
class RecoveryMailer {
 public:
  // from: the sender address the mails carry.
  explicit RecoveryMailer(std::filesystem::path outbox, std::string from = "no-reply@localhost")
      : outbox_(std::move(outbox)), from_(std::move(from)) {}

  // True when text is one plain address, local@domain, with nothing a mail header could read as
  // a second recipient, a comment or a new header line.
  static bool isSingleAddress(std::string_view text);

  // Throws std::runtime_error when the file cannot be written or email is not a single address.
  void send(std::string_view email, std::string_view recoveryCode, std::int64_t validMinutes) const;

  const std::filesystem::path& outbox() const { return outbox_; }

 private:
  std::filesystem::path outbox_;
  std::string from_;
};

}  // namespace server
