#include "app/desktop/surface_pixels.h"

#include <algorithm>

namespace app {

bool writesDirectly(const SDL_Surface& target) {
  const SDL_PixelFormat& f = *target.format;
  return target.pixels && f.BytesPerPixel == 4 && f.Rmask == 0x00FF0000 && f.Gmask == 0x0000FF00 &&
         f.Bmask == 0x000000FF && (f.Amask == 0xFF000000 || f.Amask == 0);
}

void fillPixels(SDL_Surface& target, const SDL_Rect& rect, SDL_Color color) {
  const Uint32 pixel = SDL_MapRGBA(target.format, color.r, color.g, color.b, color.a);
  auto* rows = static_cast<Uint8*>(target.pixels);
  for (int y = rect.y; y < rect.y + rect.h; ++y) {
    std::fill_n(reinterpret_cast<Uint32*>(rows + std::ptrdiff_t(y) * target.pitch) + rect.x, rect.w, pixel);
  }
}

void copyPixels(const Uint32* in, Uint32* out, int count) { std::copy_n(in, count, out); }

// Source over destination, every channel weighed by the source's alpha a:
// colour c = c_s·a/256 + c_d·(255−a)/256 and alpha = a·255/256 + a_d·(255−a)/256,
// each quotient rounded down, as SDL 2's blender computes it; a transparent
// pixel leaves the destination, an opaque one replaces it. Red and blue
// share one multiplication, their fields far enough apart not to carry.
void blendPixels(const Uint32* in, Uint32* out, int count) {
  for (int i = 0; i < count; ++i) {
    const Uint32 s = in[i];
    const Uint32 d = out[i];
    const Uint32 a = s >> 24;
    if (a == 0 || a == 255) {
      out[i] = a == 0 ? d : s;
      continue;
    }
    const Uint32 na = 255 - a;
    const Uint32 rb = ((((s & 0xFF00FF) * a) >> 8) & 0xFF00FF) + ((((d & 0xFF00FF) * na) >> 8) & 0xFF00FF);
    const Uint32 g = ((((s >> 8) & 0xFF) * a) >> 8) + ((((d >> 8) & 0xFF) * na) >> 8);
    const Uint32 alpha = ((a * 255) >> 8) + (((d >> 24) * na) >> 8);
    out[i] = rb | (g << 8) | (alpha << 24);
  }
}

}  // namespace app
