#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// The ads ludo-server serves from two operator folders (docs/operations.md), socket-free so that
// tests and the in-process world ask it directly:
// - the ad folder, an ad server of docs/protocol-ads.md: "creatives.txt" lists one creative a
//   line ("picture link [view-seconds]"), the pictures lie beside it;
// - the house-ads folder: "house-ad.txt" holds "storeId;n-n-n", the pictures lie in
//   Android_PNG/Portrait/ and Android_PNG/Landscape/ as <storeId>.png.
// Both are checked when the server starts; a request reads nothing but the files they list.
class AdFolders {
 public:
  struct Answer {
    unsigned status = 404;
    std::string body;
    std::string contentType = "text/plain";
  };
  struct Creative {
    std::string picture;
    std::string link;
    int viewSeconds = 15;
  };

  // Reads and checks the folders (either may be empty: that part is not served); nothing, with
  // `error` naming the file and line, when one is unusable.
  static std::optional<AdFolders> open(const std::filesystem::path& adDir, const std::filesystem::path& houseAdsDir,
                                       std::string& error);

  // Whether a request target is one of the ads' paths (/ads/... or /ServerVarnok/...).
  static bool serves(std::string_view target);
  // The answer to a GET of such a target: 200 with the creative, answer or picture; 204 when the
  // ad folder lists no creative; 400 for a malformed request; 404 for anything else.
  Answer get(std::string_view target);

 private:
  Answer creative(std::string_view query);
  Answer picture(const std::filesystem::path& dir, std::string_view name, std::string_view contentType) const;
  Answer houseAnswer() const;
  Answer housePicture(std::string_view rest) const;

  std::filesystem::path adDir_;
  std::filesystem::path houseAdsDir_;
  std::vector<Creative> creatives_;
  std::size_t next_ = 0;
  std::string houseLine_;
};

}  // namespace server
