/*
 * Answers ad requests from two optional folders: one with a list of creatives and their pictures,
 * one with a house-ad line and its pictures. open() checks both text files once and keeps their
 * contents in memory, so edits to them need a new open(), while pictures are read from disk at
 * each request. serves() tells by prefix whether a target belongs here, and get() routes it to the
 * method that builds the answer. Between requests only next_ changes, the turn of the creatives.
 */
#include "server/ads/ad_folders.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

#include "protocol/ad_names.h"

namespace server {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kAdsPrefix = "/ads/";
constexpr std::string_view kHousePrefix = "/ServerVarnok/";

// A regular file directly below dir (no link leading out of it).
bool isFileIn(const fs::path& dir, const fs::path& file) {
  std::error_code ec;
  // symlink_status does not follow links, so a link is refused here even when it points into the
  // same folder.
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) return false;
  const fs::path parent = fs::canonical(file, ec).parent_path();
  // canonical gives an empty path on failure, and two empty paths would compare equal, so ec is
  // tested after each call. A file in a subfolder fails too, as its parent is not dir.
  return !ec && parent == fs::canonical(dir, ec) && !ec;
}

std::string readAll(const fs::path& file, std::size_t cap, bool& tooBig) {
  std::ifstream in(file, std::ios::binary);
  // Asks for one byte more than the cap, so an oversized file shows itself without being read
  // whole: with a cap of 10, a file of 50 bytes yields 11.
  std::string bytes(cap + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  tooBig = bytes.size() > cap;
  return bytes;
}

// The casts are needed because isspace is undefined for negative char values. Trimming also drops
// the carriage return left by Windows line ends.
std::string trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

std::optional<std::vector<AdFolders::Creative>> readCreatives(const fs::path& dir, std::string& error) {
  const fs::path list = dir / "creatives.txt";
  std::ifstream in(list);
  if (!in) {
    error = list.string() + ": cannot be read";
    return std::nullopt;
  }
  std::vector<AdFolders::Creative> creatives;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Cuts the line at '#', so a link in this list cannot contain one. Without '#', find gives
    // npos and the whole line stays.
    const std::string text = trimmed(line.substr(0, line.find('#')));
    if (text.empty()) continue;
    std::istringstream fields(text);
    AdFolders::Creative c;
    std::string seconds, more;
    fields >> c.picture >> c.link >> seconds >> more;
    const std::string where = list.string() + ":" + std::to_string(number) + ": ";
    if (!protocol::isAdPictureName(c.picture) || !isFileIn(dir, dir / c.picture)) {
      error = where + "expected a picture file of this folder (name.png or name.jpg)";
      return std::nullopt;
    }
    if (!protocol::isSafeAdLink(c.link)) {
      error = where + "the link must be https:// or market://details?id=<package>";
      return std::nullopt;
    }
    if (!seconds.empty()) {
      const auto [end, ec] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), c.viewSeconds);
      // from_chars stops at the first character it cannot use: "30s" would give 30, and the test
      // of end is what refuses it.
      if (ec != std::errc() || end != seconds.data() + seconds.size() || c.viewSeconds < 1 || c.viewSeconds > 60) {
        error = where + "view seconds must be a number from 1 to 60";
        return std::nullopt;
      }
    }
    if (!more.empty()) {
      error = where + "expected: picture link [view-seconds]";
      return std::nullopt;
    }
    creatives.push_back(std::move(c));
  }
  return creatives;
}

std::optional<std::string> readHouseLine(const fs::path& dir, std::string& error) {
  const fs::path file = dir / "house-ad.txt";
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  line = trimmed(line);
  const auto semicolon = line.find(';');
  const std::string id = line.substr(0, semicolon);
  const std::string numbers = semicolon == std::string::npos ? "" : line.substr(semicolon + 1);
  // Takes groups of digits joined by single dashes: 3-12-5 and 3 pass, while -3, 3- and 3--5 do
  // not. The test for empty must come before front() and back(), which are undefined on an empty
  // string.
  bool good = protocol::isPackageName(id) && !numbers.empty() && numbers.size() <= 200 && numbers.front() != '-' &&
              numbers.back() != '-' && numbers.find("--") == std::string::npos;
  good = good && std::all_of(numbers.begin(), numbers.end(), [](char c) {
           return c == '-' || std::isdigit(static_cast<unsigned char>(c));
         });
  if (!good) {
    error = file.string() + ":1: expected storeId;n-n-n (a package name, positive numbers)";
    return std::nullopt;
  }
  return line;
}

// The value of one query parameter, percent-decoded; nothing when absent or malformed.
std::optional<std::string> queryValue(std::string_view query, std::string_view key) {
  std::size_t start = 0;
  // start may equal the size, for an empty query or one ending in '&', and substr still allows
  // that. After the last pair it becomes size + 1 and the loop ends.
  while (start <= query.size()) {
    const std::size_t amp = std::min(query.find('&', start), query.size());
    const std::string_view pair = query.substr(start, amp - start);
    // The '=' must follow right after the key, or "unit" would also match "units=3". The first
    // match decides.
    if (pair.starts_with(key) && pair.size() > key.size() && pair[key.size()] == '=') {
      std::string out;
      const std::string_view raw = pair.substr(key.size() + 1);
      for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
          out += raw[i] == '+' ? ' ' : raw[i];
          continue;
        }
        int byte = 0;
        if (i + 2 >= raw.size()) return std::nullopt;
        const auto [end, ec] = std::from_chars(raw.data() + i + 1, raw.data() + i + 3, byte, 16);
        if (ec != std::errc() || end != raw.data() + i + 3) return std::nullopt;
        out += static_cast<char>(byte);
        i += 2;
      }
      return out;
    }
    start = amp + 1;
  }
  return std::nullopt;
}

AdFolders::Answer notFound() { return {404, "nothing is served at this path\n", "text/plain"}; }

}  // namespace

// An empty path switches that half off and is no error. A fault in a given folder fails the whole
// call with error set, so no half-filled object gets out.
std::optional<AdFolders> AdFolders::open(const fs::path& adDir, const fs::path& houseAdsDir, std::string& error) {
  AdFolders folders;
  std::error_code ec;
  for (const fs::path* dir : {&adDir, &houseAdsDir}) {
    if (!dir->empty() && !fs::is_directory(*dir, ec)) {
      error = dir->string() + ": is not a folder";
      return std::nullopt;
    }
  }
  if (!adDir.empty()) {
    auto creatives = readCreatives(adDir, error);
    if (!creatives) return std::nullopt;
    folders.adDir_ = adDir;
    folders.creatives_ = std::move(*creatives);
  }
  if (!houseAdsDir.empty()) {
    auto line = readHouseLine(houseAdsDir, error);
    if (!line) return std::nullopt;
    folders.houseAdsDir_ = houseAdsDir;
    folders.houseLine_ = std::move(*line);
  }
  return folders;
}

bool AdFolders::serves(std::string_view target) {
  return target.starts_with(kAdsPrefix) || target.starts_with(kHousePrefix);
}

AdFolders::Answer AdFolders::get(std::string_view target) {
  const std::size_t mark = target.find('?');
  const std::string_view path = target.substr(0, mark);
  const std::string_view query = mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
  if (path.starts_with(kAdsPrefix) && !adDir_.empty()) {
    const std::string_view rest = path.substr(kAdsPrefix.size());
    if (rest == "creative") return creative(query);
    if (rest.starts_with("pictures/")) {
      const std::string_view name = rest.substr(9);
      return picture(adDir_, name, name.ends_with(".png") ? "image/png" : "image/jpeg");
    }
    return notFound();
  }
  if (path.starts_with(kHousePrefix) && !houseAdsDir_.empty()) {
    const std::string_view rest = path.substr(kHousePrefix.size());
    // The prefix already ends in a slash, so the first form matches a target with two slashes in a
    // row.
    if (rest == "/default.php" || rest == "default.php") return houseAnswer();
    if (rest.starts_with("Android_PNG/")) return housePicture(rest.substr(12));
  }
  return notFound();
}

// Creatives are handed out in turn, one list for every ad unit.
AdFolders::Answer AdFolders::creative(std::string_view query) {
  const auto unit = queryValue(query, "unit");
  if (!unit || !protocol::isAdUnit(*unit)) return {400, "expected unit=<ad-unit id or placement>\n", "text/plain"};
  // Must come before the modulo, which is undefined for a size of 0; a list holding only comments
  // leads here.
  if (creatives_.empty()) return {204, "", "text/plain"};
  // With three creatives the index runs 0, 1, 2, 0. Requests for different units advance the same
  // counter.
  const Creative& c = creatives_[next_++ % creatives_.size()];
  // The JSON is joined without escaping, so picture and link must hold no quote or backslash;
  // readCreatives is where their form is checked.
  return {200,
          "{\"picture\":\"" + c.picture + "\",\"link\":\"" + c.link + "\",\"viewSeconds\":" +
              std::to_string(c.viewSeconds) + "}",
          "application/json"};
}

AdFolders::Answer AdFolders::picture(const fs::path& dir, std::string_view name, std::string_view contentType) const {
  // The creatives list is not consulted, so a picture in the folder is served whether listed or
  // not. The file is checked again here because it may have changed since open().
  if (!protocol::isAdPictureName(name) || !isFileIn(dir, dir / std::string(name))) return notFound();
  bool tooBig = false;
  std::string bytes = readAll(dir / std::string(name), protocol::kMaxAdPictureBytes, tooBig);
  if (tooBig) return {404, "picture too large\n", "text/plain"};
  return {200, std::move(bytes), std::string(contentType)};
}

AdFolders::Answer AdFolders::houseAnswer() const {
  return {200, "API_DATA_BEGIN|" + houseLine_ + "|API_DATA_END\n", "text/plain"};
}

AdFolders::Answer AdFolders::housePicture(std::string_view rest) const {
  const std::size_t slash = rest.find('/');
  const std::string_view orientation = rest.substr(0, slash);
  if (slash == std::string_view::npos || (orientation != "Portrait" && orientation != "Landscape")) return notFound();
  const std::string_view file = rest.substr(slash + 1);
  // ends_with must come first: it guarantees the four characters that the subtraction takes off.
  if (!file.ends_with(".png") || !protocol::isPackageName(file.substr(0, file.size() - 4))) return notFound();
  const fs::path dir = houseAdsDir_ / "Android_PNG" / std::string(orientation);
  if (!isFileIn(dir, dir / std::string(file))) return notFound();
  bool tooBig = false;
  std::string bytes = readAll(dir / std::string(file), protocol::kMaxAdPictureBytes, tooBig);
  if (tooBig) return {404, "picture too large\n", "text/plain"};
  return {200, std::move(bytes), "image/png"};
}

}  // namespace server
