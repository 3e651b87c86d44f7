#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace engine {
class Log;
}

namespace app {

// Labels rendered once per text, pixel size and wrap width, in white so that
// drawing tints them; a label unused for a while is dropped, so a ticking
// clock does not pile up textures.
class TextCache {
 public:
  struct Label {
    SDL_Texture* texture = nullptr;  // null for empty text or a font that failed
    int width = 0;
    int height = 0;
  };

  TextCache(SDL_Renderer* renderer, std::filesystem::path fontFile, engine::Log& log);
  ~TextCache();
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // The label for `text` at `pixelSize`, lines centred and wrapped at `wrapWidth` pixels.
  Label get(const std::string& text, int pixelSize, int wrapWidth);
  // Marks the end of a frame: labels unused for kKeepFrames frames go.
  void endFrame();
  std::size_t size() const { return labels_.size(); }

  static constexpr std::uint64_t kKeepFrames = 120;

 private:
  TTF_Font* font(int pixelSize);

  struct Entry {
    Label label;
    std::uint64_t lastUsed = 0;
  };
  SDL_Renderer* renderer_;
  std::filesystem::path fontFile_;
  engine::Log& log_;
  std::map<int, TTF_Font*> fonts_;
  std::map<std::tuple<std::string, int, int>, Entry> labels_;
  std::uint64_t frame_ = 0;
  bool fontFailed_ = false;
};

}  // namespace app
