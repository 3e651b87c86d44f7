// An opponent's picture address is text another player wrote: only http(s), within a time and a
// size, and only what decodes as a picture is shown. Whatever fails, the seat is shown without a
// picture and the match starts.
#include <gtest/gtest.h>

#include <png.h>

#include <set>

#include "engine/http.h"
#include "engine/image.h"
#include "engine/picture_store.h"
#include "engine/table_http.h"
#include "lobby/avatar_download.h"
#include "lobby_world.h"

namespace lobby::test {
namespace {

// Answers from a table, except for addresses that never answer at all.
class PictureServer : public engine::Http {
 public:
  // The table gets the device's post as its way to run callbacks, so answers go through the
  // phone's own queue.
  explicit PictureServer(engine::Device& device)
      : table_([&device](std::function<void()> fn) { device.post(std::move(fn)); }) {}
  void getText(std::string url, engine::HttpDone done) override { getBytes(std::move(url), std::move(done)); }
  void getBytes(std::string url, engine::HttpDone done) override {
    // Noted before the silent check, so an address that gets no answer still counts as requested.
    // It also has to be copied here, before the url is moved on.
    requests.push_back(url);
    if (silent.count(url) != 0) {
      // The callback is kept but not called: the downloader has to end the wait by its own time
      // limit.
      held_.push_back(std::move(done));
      return;
    }
    table_.getBytes(std::move(url), std::move(done));
  }
  void answer(const std::string& url, std::string body) { table_.answer(url, {200, std::move(body), {}}); }

  std::set<std::string> silent;
  std::vector<std::string> requests;

 private:
  engine::TableHttp table_;
  std::vector<engine::HttpDone> held_;
};

// Makes a real PNG in memory, every channel of every pixel set to 0x80, so that tests need no
// picture files.
std::string pngOf(int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image), 0x80);
  png_alloc_size_t size = 0;
  // Called twice: with no buffer libpng just reports the size needed, then the second call fills a
  // string of that size. The final resize trims it to the bytes written.
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::string bytes(size, '\0');
  png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
  bytes.resize(size);
  return bytes;
}

// Bob brings a picture address and ann's phone has to decide about it. In each case both phones
// must reach the match scene, whatever becomes of the picture.
TEST(OpponentPicture, OnlyAPictureFetchedInTimeWithinTheSizeIsShownAndTheMatchStartsEitherWay) {
  struct Case {
    const char* what;
    std::string url;
    bool fetched;
    bool shown;
  };
  // The first two addresses must be refused before any request goes out; the next three are
  // requested and then dropped for time, size or content.
  const std::vector<Case> cases = {
      {"not http", "ftp://pics.example/bob.png", false, false},
      {"a file path", "/etc/passwd", false, false},
      {"no answer", "http://pics.example/slow.png", true, false},
      {"too large", "https://pics.example/big.png", true, false},
      {"not a picture", "https://pics.example/page.png", true, false},
      {"a picture", "https://pics.example/bob.png", true, true},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    // A fresh world for each case, so requests and log lines of an earlier case cannot satisfy
    // this one's checks.
    LobbyWorld world;
    Player& ann = world.addPlayer("ann");
    auto server = std::make_unique<PictureServer>(ann.device());
    // The reference is taken before the server is moved into ann's device, which owns it from then
    // on.
    PictureServer& pictures = *server;
    pictures.silent.insert("http://pics.example/slow.png");
    std::string big = pngOf(8, 8);
    // A valid small PNG padded with zeros to one byte over the limit, so it is the size and not a
    // broken header that has to rule it out.
    big.resize(AvatarDownload::kMaxBytes + 1, '\0');
    pictures.answer("https://pics.example/big.png", big);
    pictures.answer("https://pics.example/page.png", "<html>no picture here</html>");
    pictures.answer("https://pics.example/bob.png", pngOf(64, 48));
    ann.device().setHttp(std::move(server));
    Profile social;
    social.loggedType = "Facebook";
    social.avatarIndex = "fb";
    social.avatarUrl = tc.url;
    Player& bob = world.addPlayer("bob", social);

    world.chooseTable(ann, 0, "Classic", 0);
    // Ann searches first and gets half a second to open her room; two searches at the same moment
    // could each make a room of their own.
    world.run(0.5);
    world.chooseTable(bob, 0, "Classic", 0);
    // The 20 s must also cover the case with no answer, where the download has to time out before
    // the match can start.
    ASSERT_TRUE(world.runUntil([&] { return ann.gameSceneAt && bob.gameSceneAt; }, 20));
    // Exactly one request also means that a failed download is not tried again.
    EXPECT_EQ(pictures.requests.size(), tc.fetched ? 1u : 0u);
    EXPECT_EQ(ann.gm().opponentsIDs[0], bob.id);
    EXPECT_EQ(ann.gm().opponentsNames[0], "bob");
    EXPECT_EQ(ann.gm().currentPlayersCount, 2) << "the seat counts with or without a picture";
    if (tc.shown) {
      EXPECT_EQ(ann.gm().opponentsAvatars[0], "url:" + tc.url);
      // The seat's avatar text doubles as the key in the picture store. The 64 by 48 size shows
      // that the bytes were decoded, not just kept.
      const engine::DecodedPicture* decoded = ann.device().singleton<engine::PictureStore>().find("url:" + tc.url);
      ASSERT_NE(decoded, nullptr);
      EXPECT_EQ(decoded->width, 64);
      EXPECT_EQ(decoded->height, 48);
    } else {
      EXPECT_EQ(ann.gm().opponentsAvatars[0], "");
      EXPECT_TRUE(ann.device().log().contains("Opponent picture not used"));
    }
  }
}

// Checks the address rule alone, with no phones: the scheme may be in capitals, a host must follow
// it, and a space or a line break anywhere refuses the address.
TEST(OpponentPicture, AddressesOtherThanAbsoluteHttpOrHttpsAreRefused) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://graph.example/pic?id=1", true}, {"HTTP://pics.example/a.jpg", true},
      {"http://", false},                        {"https:///nohost.png", false},
      {"file:///home/me/a.png", false},          {"javascript:alert(1)", false},
      {"http://pics.example/a b.png", false},    {"http://pics.example/a\n.png", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) {
    EXPECT_EQ(AvatarDownload::isAllowedAddress(url), allowed) << url;
  }
}

}  // namespace
}  // namespace lobby::test
