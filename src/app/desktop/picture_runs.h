#pragma once

#include <cstddef>
#include <vector>

#include <SDL.h>

namespace app {

// A picture's pixels with each row cut into runs of opaque and of
// translucent pixels, the transparent ones left out. Found once when the
// picture is made, they let a frame drawn on the processor copy the opaque
// runs, blend only the translucent ones and skip the rest, where blending
// the whole rectangle would weigh every pixel.
class PictureRuns {
 public:
  // Takes the ARGB8888 surface.
  explicit PictureRuns(SDL_Surface* pixels);
  ~PictureRuns();
  PictureRuns(const PictureRuns&) = delete;
  PictureRuns& operator=(const PictureRuns&) = delete;

  int width() const { return pixels_->w; }
  int height() const { return pixels_->h; }
  // Draws the picture over `rect` of the target (see writesDirectly), from
  // its pixel `from` on, as SDL blends it there.
  void drawOver(SDL_Surface& target, const SDL_Rect& rect, SDL_Point from) const;

 private:
  struct Run {
    int start;
    int length;
    bool opaque;
  };
  const Uint32* row(int y) const;

  SDL_Surface* pixels_;
  std::vector<Run> runs_;
  std::vector<std::size_t> rowRuns_;  // each row's first run, then the end of the last
};

}  // namespace app
