#pragma once

#include <SDL.h>

namespace app {

// A software renderer's target surface written straight, with the pixels
// SDL would write there. SDL's own fill and copy stream their stores past
// the processor's cache: a whole 1080 × 1920 frame, which fits in the cache,
// then costs about four times what plain stores cost, and every picture
// blended over it reads its pixels back from memory.

// Whether the surface takes direct writes: 32-bit pixels in the pictures'
// channel order, with alpha (ARGB8888) or an unused byte (RGB888, a
// window's; what that byte holds is never shown, nor kept as SDL keeps it).
bool writesDirectly(const SDL_Surface& target);
// `rect` (inside the surface) painted in the colour.
void fillPixels(SDL_Surface& target, const SDL_Rect& rect, SDL_Color color);
// `count` ARGB8888 pixels copied over the row `out`.
void copyPixels(const Uint32* in, Uint32* out, int count);
// `count` ARGB8888 pixels blended over the row `out` by their alpha, rounded
// as SDL's blender rounds (each product's fraction dropped).
void blendPixels(const Uint32* in, Uint32* out, int count);

}  // namespace app
