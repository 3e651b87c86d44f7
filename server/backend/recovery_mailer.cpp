/*
 * Turns an account-recovery request into one mail file in the outbox folder. send checks the
 * address before it touches the disk, because mailText pastes the address into a header line
 * unescaped. It then prepares the folder and passes the text to writeDurably, which fills a
 * temporary file and renames it to the final name. Failures on this path surface as
 * std::runtime_error.
 */
#include "server/backend/recovery_mailer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <stdexcept>
#include <string>

#include "server/backend/secret_text.h"

namespace server {

namespace {

// Letters, digits and the other characters RFC 5322 allows in an atom, and UTF-8 beyond ASCII.
bool atomCharacter(char c) {
  // A plain char may be signed, which would make bytes from 0x80 up negative and fail the
  // comparison below.
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
}

// Atoms joined by single dots (a dot-atom).
bool dotAtom(std::string_view text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.') {
      // Reading i + 1 stays in range because a text ending in a dot was refused above. "a..b"
      // fails here at i = 1.
      if (text[i + 1] == '.') return false;
    } else if (!atomCharacter(text[i])) {
      return false;
    }
  }
  return true;
}

std::string rfc5322Date() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  // UTC has to be used here, since the format below writes the offset +0000 as fixed text. For t =
  // 0 the result is "Thu, 01 Jan 1970 00:00:00 +0000".
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return buf;
}

std::string mailText(std::string_view from, std::string_view email, std::string_view recoveryCode,
                     std::int64_t validMinutes) {
  std::string text;
  text.append("To: ").append(email).append("\r\n");
  text.append("From: ").append(from).append("\r\n");
  text.append("Date: ").append(rfc5322Date()).append("\r\n");
  text.append("Subject: Ludo Online account recovery\r\n");
  // The second line break makes the empty line that ends the headers; what follows is the body.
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
  // O_EXCL makes the call fail if the temporary name already exists, so another mail's file is
  // never overwritten.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error("cannot create a mail in the outbox");
  std::size_t written = 0;
  while (written < text.size()) {
    // write may accept fewer bytes than asked, so the loop continues from the first unwritten
    // byte.
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  // The flush must come before the rename, or a crash could leave the final name on an incomplete
  // file.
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

bool RecoveryMailer::isSingleAddress(std::string_view text) {
  const std::size_t at = text.rfind('@');
  if (at == std::string_view::npos || text.size() > 254) return false;
  const std::string_view domain = text.substr(at + 1);
  return dotAtom(text.substr(0, at)) && dotAtom(domain) && domain.find('.') != std::string_view::npos;
}

// The outbox is the server's own: mails carry recovery codes, so its folder and files are closed to
// other users whatever the umask.
void RecoveryMailer::send(std::string_view email, std::string_view recoveryCode,
                          std::int64_t validMinutes) const {
  if (!isSingleAddress(email)) throw std::runtime_error("not a single mail address");
  std::error_code ec;
  std::filesystem::create_directories(outbox_, ec);
  if (ec) throw std::runtime_error("cannot create the outbox: " + ec.message());
  ::chmod(outbox_.c_str(), 0700);
  // Sixteen random bytes give a 32-digit name. Both file names share it and the folder, so the
  // rename stays within one directory.
  const std::string name = randomHex(16);
  writeDurably(outbox_ / ("." + name + ".tmp"), outbox_ / (name + ".eml"),
               mailText(from_, email, recoveryCode, validMinutes));
}

}  // namespace server
