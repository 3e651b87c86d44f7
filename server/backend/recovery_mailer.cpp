#include "server/backend/recovery_mailer.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "server/backend/secret_text.h"

namespace server {

namespace {

std::string mailText(std::string_view email, std::string_view recoveryCode, std::int64_t validMinutes) {
  std::string text;
  text.append("To: ").append(email).append("\r\n");
  text.append("Subject: Ludo Online account recovery\r\n");
  text.append("Content-Type: text/plain; charset=utf-8\r\n\r\n");
  text.append("Someone asked to reset the password of the Ludo Online account of this address.\r\n");
  text.append("Your recovery code is: ").append(recoveryCode).append("\r\n");
  text.append("It is valid for ").append(std::to_string(validMinutes)).append(" minutes.\r\n");
  text.append("If you did not ask for it, ignore this mail; your password stays as it is.\r\n");
  return text;
}

// Writes the whole file, flushes it to disk, and only then gives it its final name.
void writeDurably(const std::filesystem::path& temporary, const std::filesystem::path& final,
                  const std::string& text) {
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create a mail in the outbox");
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const bool ok = written == text.size() && ::fsync(fd) == 0;
  ::close(fd);
  std::error_code ec;
  if (ok) std::filesystem::rename(temporary, final, ec);
  if (!ok || ec) {
    std::filesystem::remove(temporary, ec);
    throw std::runtime_error("cannot write a mail to the outbox");
  }
}

}  // namespace

void RecoveryMailer::send(std::string_view email, std::string_view recoveryCode,
                          std::int64_t validMinutes) const {
  std::error_code ec;
  std::filesystem::create_directories(outbox_, ec);
  if (ec) throw std::runtime_error("cannot create the outbox: " + ec.message());
  const std::string name = randomHex(16);
  writeDurably(outbox_ / ("." + name + ".tmp"), outbox_ / (name + ".eml"),
               mailText(email, recoveryCode, validMinutes));
}

}  // namespace server
