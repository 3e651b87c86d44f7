#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {
class Log;
}

namespace app {

// Pictures by id, rasterised from assets/pictures/<id>.svg (or <id>.png) at
// about the size they are drawn, each size once. An id without a file, and
// any picture that fails to load, is drawn as a placeholder, logged once.
class PictureCache {
 public:
  PictureCache(SDL_Renderer* renderer, std::filesystem::path folder, engine::Log& log);
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // A texture of the picture about `pixelWidth` wide (never null).
  SDL_Texture* get(const std::string& id, double pixelWidth);
  // Whether a file exists for the id (checked once per id).
  bool has(const std::string& id);
  bool isPlaceholder(const SDL_Texture* texture) const { return texture == placeholder_; }
  // Ids asked for that have no picture, in order of name.
  const std::set<std::string>& missing() const { return missing_; }

 private:
  std::filesystem::path fileOf(const std::string& id);
  SDL_Texture* load(const std::filesystem::path& file, int width);
  SDL_Texture* makePlaceholder();
  SDL_Texture* markMissing(const std::string& id, const std::string& why);

  SDL_Renderer* renderer_;
  std::filesystem::path folder_;
  engine::Log& log_;
  std::map<std::pair<std::string, int>, SDL_Texture*> textures_;
  std::map<std::string, std::filesystem::path> files_;  // empty path: no file
  std::set<std::string> missing_;
  SDL_Texture* placeholder_ = nullptr;
};

}  // namespace app
