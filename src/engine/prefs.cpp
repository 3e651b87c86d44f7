/*
 * Keeps typed values in a sorted map and moves them to and from a line-based text file. The
 * constructor runs load, which either takes over a fully parsed file or treats it as damaged and
 * leaves the map empty. Setters touch only the map and raise unsaved_, while save serializes the
 * whole map and swaps it in through a temp file. damagedInPlace_ ties the two paths together: when
 * load could not move a bad file, save has to move it before writing.
 */
#include "engine/prefs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace engine {

namespace fs = std::filesystem;

namespace {

// File layout, one record per line, fields separated by one tab:
//   ludo-prefs <version>
//   i <key> <decimal int>      |  s <key> <text>
//   end <number of entries>
// Keys and texts escape backslash, tab, line breaks and other control bytes,
// so every record is one line; the end line shows the file was not cut short.
constexpr std::string_view kMagic = "ludo-prefs";

// Works byte by byte, so UTF-8 text passes through unchanged. A control byte without a short form
// becomes \x and two hex digits: 0x1f is written as \x1f.
std::string escape(std::string_view raw) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(raw.size());
  // Taken as unsigned so that bytes from 0x80 up cannot turn negative and fall under the c < 0x20
  // test.
  for (unsigned char c : raw) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0xf];
    } else
      out += static_cast<char>(c);
  }
  return out;
}

// Accepts lowercase only, which is what escape writes; -1 marks any other character.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses escape. A raw control byte, an unknown escape or a lone backslash at the end gives
// nullopt, which parse reports as damage.
std::optional<std::string> unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 'x': {
        // The bounds are checked before each digit is read, so text ending in \x1 gives lo = -1
        // and fails. For \x1f, hi is 1 and lo is 15, which makes 31.
        int hi = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
        int lo = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  return out;
}

template <typename Int>
std::optional<Int> parseInt(std::string_view text) {
  Int value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end test is what rejects 12a;
  // overflow shows up in ec.
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Keeps empty fields and returns at least one field, so front() and back() are valid even for an
// empty line. The views point into the text behind `line`, which must outlive them.
std::vector<std::string_view> split(std::string_view line, char sep) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (std::size_t at = line.find(sep); at != std::string_view::npos; at = line.find(sep, start)) {
    fields.push_back(line.substr(start, at - start));
    start = at + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

// Reads errno, so call it before anything else that may change it.
std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // A signal can interrupt the call before any byte is written, so it is retried; after a short
    // write the loop goes on with the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A rename is only durable once the folder holding it is flushed too.
void syncFolder(const fs::path& folder) {
  // A bare file name has an empty parent path, which here means the current directory.
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// load runs in the body, once every member is initialised, because it may change entries_ and
// damagedInPlace_.
Prefs::Prefs(fs::path file, Log& log) : file_(std::move(file)), log_(log) { load(); }

int Prefs::getInt(std::string_view key, int def) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return def;
  const int* value = std::get_if<int>(&it->second);
  return value ? *value : def;
}

std::string Prefs::getString(std::string_view key, std::string def) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return def;
  const std::string* value = std::get_if<std::string>(&it->second);
  return value ? *value : def;
}

bool Prefs::hasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }

void Prefs::setInt(std::string key, int value) {
  if (key.empty()) {
    log_.warn("prefs: refused a value with an empty key");
    return;
  }
  // Assigning to the variant also replaces a value of the other kind.
  entries_[std::move(key)] = value;
  unsaved_ = true;
}

void Prefs::setString(std::string key, std::string value) {
  if (key.empty()) {
    log_.warn("prefs: refused a value with an empty key");
    return;
  }
  entries_[std::move(key)] = std::move(value);
  unsaved_ = true;
}

void Prefs::deleteKey(std::string_view key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  entries_.erase(it);
  unsaved_ = true;
}

// Marks the store unsaved even if it was already empty, whereas deleteKey ignores an absent key.
void Prefs::deleteAll() {
  entries_.clear();
  unsaved_ = true;
}

bool Prefs::save() {
  // The move is tried again on each save while the flag is set. A failed save leaves unsaved_
  // alone, so the changes still count as pending.
  if (damagedInPlace_ && !clearDamaged()) {
    log_.error("prefs: not saved, the damaged file " + file_.string() + " is still in the way");
    return false;
  }
  std::string error;
  if (!writeAtomically(file_, serialize(), error)) {
    log_.error("prefs: could not save " + file_.string() + " (" + error + ")");
    return false;
  }
  unsaved_ = false;
  return true;
}

// A missing file is a first start. Anything else that cannot be read in full
// is damage: the file is kept aside for inspection and the game starts fresh.
void Prefs::load() {
  std::error_code ec;
  // Links are not followed, so a symbolic link here counts as not a regular file. not_found is
  // tested before ec because a missing file may set ec too.
  fs::file_status status = fs::symlink_status(file_, ec);
  if (status.type() == fs::file_type::not_found) return;
  if (ec) return setDamaged("cannot inspect: " + ec.message());
  if (status.type() != fs::file_type::regular) return setDamaged("not a regular file");
  std::uintmax_t size = fs::file_size(file_, ec);
  if (ec) return setDamaged("cannot inspect: " + ec.message());
  if (size > kMaxFileBytes) return setDamaged("larger than " + std::to_string(kMaxFileBytes) + " bytes");
  std::ifstream in(file_, std::ios::binary);
  if (!in.is_open()) return setDamaged("cannot open");
  std::ostringstream text;
  // Inserting an empty buffer would set the fail bit on `text`, so an empty file skips the copy
  // and parse then calls it truncated.
  if (size > 0) text << in.rdbuf();
  if (in.bad()) return setDamaged("cannot read");
  // Parsing into a separate map keeps the entries of a half-read file out of entries_.
  Entries loaded;
  if (auto problem = parse(text.str(), loaded)) return setDamaged(*problem);
  entries_ = std::move(loaded);
}

void Prefs::setDamaged(const std::string& reason) {
  entries_.clear();
  std::string error;
  auto aside = moveAside(file_, error);
  if (aside) {
    log_.warn("prefs: " + file_.string() + " is damaged (" + reason + "); moved to " + aside->string() +
              ", starting with defaults");
    return;
  }
  damagedInPlace_ = true;
  log_.error("prefs: " + file_.string() + " is damaged (" + reason + ") and could not be moved aside (" +
             error + "); starting with defaults, not saving over it");
}

bool Prefs::clearDamaged() {
  std::string error;
  auto aside = moveAside(file_, error);
  if (!aside) return false;
  damagedInPlace_ = false;
  log_.warn("prefs: moved the damaged " + file_.string() + " to " + aside->string());
  return true;
}

// The map's order makes equal contents give equal bytes. A store holding only a = 5 becomes three
// lines: the header, then i, a and 5 split by tabs, then end and 1.
std::string Prefs::serialize() const {
  std::string out = std::string(kMagic) + " " + std::to_string(kVersion) + "\n";
  for (const auto& [key, value] : entries_) {
    if (const int* number = std::get_if<int>(&value)) {
      out += "i\t" + escape(key) + "\t" + std::to_string(*number) + "\n";
    } else {
      out += "s\t" + escape(key) + "\t" + escape(std::get<std::string>(value)) + "\n";
    }
  }
  out += "end\t" + std::to_string(entries_.size()) + "\n";
  return out;
}

// Returns a reason when `text` is not a complete store of this version.
std::optional<std::string> Prefs::parse(std::string_view text, Entries& out) {
  if (text.empty() || text.back() != '\n') return "truncated";
  // Without this, split would add an empty last line and lines.back() would not be the end record.
  text.remove_suffix(1);
  std::vector<std::string_view> lines = split(text, '\n');
  std::vector<std::string_view> head = split(lines.front(), ' ');
  if (head.size() != 2 || head[0] != kMagic) return "not a prefs file";
  // An unreadable version parses to nullopt, which never equals kVersion, so it is refused here as
  // well.
  if (parseInt<int>(head[1]) != kVersion) return "unknown version " + std::string(head[1]);
  if (lines.size() < 2) return "truncated";
  for (std::size_t n = 1; n + 1 < lines.size(); ++n) {
    std::vector<std::string_view> fields = split(lines[n], '\t');
    std::string where = "line " + std::to_string(n + 1);
    if (fields.size() != 3 || (fields[0] != "i" && fields[0] != "s")) return "bad record at " + where;
    auto key = unescape(fields[1]);
    if (!key || key->empty()) return "bad key at " + where;
    // emplace would silently keep the first value, so a duplicate has to be caught beforehand.
    if (out.count(*key)) return "repeated key at " + where;
    if (fields[0] == "i") {
      auto number = parseInt<int>(fields[2]);
      if (!number) return "bad integer at " + where;
      out.emplace(std::move(*key), *number);
    } else {
      auto value = unescape(fields[2]);
      if (!value) return "bad text at " + where;
      out.emplace(std::move(*key), std::move(*value));
    }
  }
  std::vector<std::string_view> end = split(lines.back(), '\t');
  if (end.size() != 2 || end[0] != "end") return "truncated";
  // Catches whole records lost or added in the middle, which leave every remaining line well
  // formed.
  if (parseInt<std::size_t>(end[1]) != out.size()) return "entry count does not match";
  return std::nullopt;
}

bool Prefs::writeAtomically(const fs::path& file, std::string_view bytes, std::string& error) {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  fs::path folder = file.parent_path();
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) {
      error = "cannot create " + folder.string() + ": " + ec.message();
      return false;
    }
  }
  fs::path temp = file;
  // The process id and counter keep writers from sharing a temp file. It sits beside the target
  // because rename works only within one file system.
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    error = errnoText("open temp file");
    return false;
  }
  // The mode given to open is subject to the umask and applies only to a new file, so fchmod sets
  // it outright. Flushing before the rename keeps a crash from leaving the final name on
  // incomplete data.
  bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
  if (!written) error = errnoText("write temp file");
  // The descriptor is closed even after a failed write, but an earlier error keeps its message.
  if (::close(fd) != 0 && written) {
    written = false;
    error = errnoText("close temp file");
  }
  if (written && ::rename(temp.c_str(), file.c_str()) != 0) {
    written = false;
    error = errnoText("rename");
  }
  if (!written) {
    ::unlink(temp.c_str());
    return false;
  }
  syncFolder(folder);
  return true;
}

// link() refuses an existing target, so an earlier damaged copy is never
// replaced even if another process picks the same number at the same time.
std::optional<fs::path> Prefs::moveAside(const fs::path& file, std::string& error) {
  for (int n = 1; n <= 10000; ++n) {
    fs::path target = file;
    target += ".damaged-" + std::to_string(n);
    if (::link(file.c_str(), target.c_str()) == 0) {
      // Both names now refer to the same file. If the old one cannot be removed, the new one is
      // taken back.
      if (::unlink(file.c_str()) != 0) {
        error = errnoText("unlink");
        ::unlink(target.c_str());
        return std::nullopt;
      }
      syncFolder(file.parent_path());
      return target;
    }
    if (errno == EEXIST) continue;
    if (errno != EPERM && errno != EOPNOTSUPP) {
      error = errnoText("link");
      return std::nullopt;
    }
    // No hard links on this file system: check, then rename.
    std::error_code ec;
    // rename would replace an existing target, so the name is checked first; symlink_status also
    // counts a dangling link as taken.
    if (fs::symlink_status(target, ec).type() != fs::file_type::not_found) continue;
    if (::rename(file.c_str(), target.c_str()) == 0) return target;
    error = errnoText("rename");
    return std::nullopt;
  }
  error = "no free name";
  return std::nullopt;
}

}  // namespace engine
