/*
 * Scans a picture once into a flat list of runs plus an index of where each row's runs begin, then
 * draws from the two. Drawing visits just the runs of the rows asked for, so its cost follows what
 * is visible there.
 */
#include "app/desktop/picture_runs.h"

#include <algorithm>

#include "app/desktop/surface_pixels.h"

namespace app {
namespace {

enum class PixelKind { Transparent, Translucent, Opaque };

PixelKind kindOf(Uint32 pixel) {
  const Uint32 alpha = pixel >> 24;
  return alpha == 0 ? PixelKind::Transparent : alpha == 0xFF ? PixelKind::Opaque : PixelKind::Translucent;
}

}  // namespace

PictureRuns::PictureRuns(SDL_Surface* pixels) : pixels_(pixels) {
  rowRuns_.reserve(std::size_t(height()) + 1);
  for (int y = 0; y < height(); ++y) {
    rowRuns_.push_back(runs_.size());
    const Uint32* pixel = row(y);
    for (int x = 0; x < width();) {
      const PixelKind kind = kindOf(pixel[x]);
      int end = x + 1;
      while (end < width() && kindOf(pixel[end]) == kind) ++end;
      if (kind != PixelKind::Transparent) runs_.push_back({x, end - x, kind == PixelKind::Opaque});
      x = end;
    }
  }
  // The closing entry lets row y end at rowRuns_[y + 1] for the last row too; a wholly transparent
  // row has two equal entries.
  rowRuns_.push_back(runs_.size());
}

PictureRuns::~PictureRuns() { SDL_FreeSurface(pixels_); }

const Uint32* PictureRuns::row(int y) const {
  // Pitch counts bytes and may include padding, so the step is made on a byte pointer before the
  // cast.
  return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels_->pixels) + std::ptrdiff_t(y) * pixels_->pitch);
}

void PictureRuns::drawOver(SDL_Surface& target, const SDL_Rect& rect, SDL_Point from) const {
  auto* rows = static_cast<Uint8*>(target.pixels);
  for (int y = 0; y < rect.h; ++y) {
    const int sourceY = from.y + y;
    const Uint32* in = row(sourceY);
    Uint32* out = reinterpret_cast<Uint32*>(rows + std::ptrdiff_t(rect.y + y) * target.pitch) + rect.x;
    for (std::size_t r = rowRuns_[sourceY]; r < rowRuns_[sourceY + 1]; ++r) {
      // Clips the run to the wanted columns: with from.x = 3 and rect.w = 4, a run at 2 of length
      // 3 becomes 3 to 5, written from out[0]. Rows are not clipped, so the caller keeps them
      // inside both surfaces.
      const int start = std::max(runs_[r].start, from.x);
      const int end = std::min(runs_[r].start + runs_[r].length, from.x + rect.w);
      if (start >= end) continue;
      if (runs_[r].opaque) {
        copyPixels(in + start, out + (start - from.x), end - start);
      } else {
        blendPixels(in + start, out + (start - from.x), end - start);
      }
    }
  }
}

}  // namespace app
