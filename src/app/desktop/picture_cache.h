#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <cstdint>
#include <string>
#include <utility>

#include <SDL_stdinc.h>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {
class Log;
struct DecodedPicture;
}

namespace app {

class PictureRuns;

// Pictures by id, rasterised from assets/pictures/<id>.svg (or <id>.png). A
// picture drawn at one size frame after frame gets a texture of exactly that
// size, which a renderer copies pixel for pixel (the cheap case, and the
// sharp one); while its size changes (an animation) it is drawn scaled from a
// texture of about its size. An id without a file, and any picture that fails
// to load, is drawn as a placeholder, logged once.
class PictureCache {
 public:
  // Finds a downloaded picture ("url:<address>") by id, or null while it is not there.
  using Downloads = std::function<const engine::DecodedPicture*(std::string_view id)>;

  PictureCache(SDL_Renderer* renderer, std::filesystem::path folder, engine::Log& log, Downloads downloads = {});
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // A texture of the picture about `pixelWidth` wide (never null).
  SDL_Texture* get(const std::string& id, double pixelWidth);
  // A texture of the picture at exactly width × height pixels, its colours
  // multiplied by `tint` (0xRRGGBB), turned clockwise by `turns` quarter
  // turns, once the picture was asked for so in an earlier frame too; null
  // before, and for ids without a picture. Tinting and turning once here
  // spares the software renderer a modulated or turned draw every frame.
  SDL_Texture* exact(const std::string& id, int width, int height, Uint32 tint, int turns = 0);
  // The exact texture if it exists already, without asking for it.
  SDL_Texture* peekExact(const std::string& id, int width, int height, Uint32 tint, int turns = 0) const;
  // The pixels of an exact texture, kept on SDL's software renderer, whose
  // target is then written directly; null for other textures and renderers.
  const PictureRuns* pixelsOf(const SDL_Texture* texture) const;
  // On (before the first picture), every picture is left to the renderer to
  // blend, opaque ones too: the plain drawing the faster one is checked against.
  void setPlainBlending(bool on) { plain_ = on; }
  // Marks the end of a frame: exact sizes unused for kKeepFrames frames go.
  void endFrame();
  static constexpr std::uint64_t kKeepFrames = 120;
  // Whether a file exists for the id (checked once per id).
  bool has(const std::string& id);
  bool isPlaceholder(const SDL_Texture* texture) const { return texture == placeholder_; }
  // A texture without a single visible pixel: nothing to draw.
  bool isEmpty(const SDL_Texture* texture) const;
  // Ids asked for that have no picture, in order of name.
  const std::set<std::string>& missing() const { return missing_; }

 private:
  std::filesystem::path fileOf(const std::string& id);
  SDL_Texture* load(const std::filesystem::path& file, int width, int height, Uint32 tint = 0xFFFFFF,
                    int turns = 0, bool exact = false);
  void destroyExact(SDL_Texture* texture);
  SDL_Texture* makePlaceholder();
  SDL_Texture* markMissing(const std::string& id, const std::string& why);
  SDL_Texture* downloaded(const std::string& id);

  SDL_Renderer* renderer_;
  std::filesystem::path folder_;
  engine::Log& log_;
  Downloads downloads_;
  std::map<std::string, SDL_Texture*> downloadedTextures_;
  std::map<std::pair<std::string, int>, SDL_Texture*> textures_;
  struct Exact {
    SDL_Texture* texture = nullptr;
    bool loaded = false;  // tried once; a failure is not tried again
    std::uint64_t firstAsked = 0;
    std::uint64_t lastUsed = 0;
  };
  std::map<std::tuple<std::string, int, int, Uint32, int>, Exact> exact_;
  std::uint64_t frame_ = 0;
  std::map<std::string, std::filesystem::path> files_;  // empty path: no file
  std::set<std::string> missing_;
  std::set<const SDL_Texture*> empty_;
  std::map<const SDL_Texture*, std::unique_ptr<PictureRuns>> pixels_;
  bool software_ = false;
  bool plain_ = false;
  SDL_Texture* placeholder_ = nullptr;
};

}  // namespace app
