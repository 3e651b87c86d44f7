// On the software renderer a frame writes its target surface itself where
// SDL would be slow: solid fills, and pictures as runs of opaque pixels
// copied and translucent ones blended. Its pixels must be the ones SDL's
// plain blending gives, to the bit.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/desktop/picture_runs.h"
#include "app/desktop/surface_pixels.h"
#include "app/ludo_sim_match.h"
#include "app/software_canvas.h"
#include "engine/device.h"

namespace {

using app_tests::SoftwareCanvas;

Uint32* rowOf(SDL_Surface* surface, int y) {
  return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
}

SDL_Surface* argb(int width, int height) {
  return SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
}

std::vector<Uint32> pixelsOf(SDL_Surface* surface) {
  std::vector<Uint32> all;
  for (int y = 0; y < surface->h; ++y) all.insert(all.end(), rowOf(surface, y), rowOf(surface, y) + surface->w);
  return all;
}

// Empty when both images are the same; else how many pixels differ and the first.
std::string difference(const std::vector<std::uint32_t>& ours, const std::vector<std::uint32_t>& sdl, int width) {
  if (ours.size() != sdl.size()) return "sizes differ";
  std::size_t count = 0;
  std::string first;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (ours[i] == sdl[i]) continue;
    if (count++ == 0) {
      char text[96];
      std::snprintf(text, sizeof text, "first at (%zu, %zu): %08x, SDL %08x", i % std::size_t(width),
                    i / std::size_t(width), ours[i], sdl[i]);
      first = text;
    }
  }
  return count == 0 ? "" : std::to_string(count) + " pixels differ, " + first;
}

// Every source alpha (the rows) with colours across the row, over
// destinations of every kind, alpha included, against SDL's own blit.
TEST(DirectPixelsTest, BlendingRoundsAsSdlForEveryAlphaOverAnyDestination) {
  SDL_Surface* source = argb(256, 256);
  SDL_Surface* ours = argb(256, 256);
  SDL_Surface* sdl = argb(256, 256);
  SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_BLEND);
  SDL_SetSurfaceBlendMode(sdl, SDL_BLENDMODE_NONE);
  for (Uint32 under = 0; under < 256; under += 5) {
    for (Uint32 y = 0; y < 256; ++y) {
      for (Uint32 x = 0; x < 256; ++x) {
        rowOf(source, int(y))[x] = y << 24 | x << 16 | (255 - x) << 8 | ((x * 7 + under) & 0xFF);
        const Uint32 dest = ((under * 3) & 0xFF) << 24 | under << 16 | x << 8 | (255 - under);
        rowOf(ours, int(y))[x] = dest;
        rowOf(sdl, int(y))[x] = dest;
      }
    }
    SDL_BlitSurface(source, nullptr, sdl, nullptr);
    for (int y = 0; y < 256; ++y) app::blendPixels(rowOf(source, y), rowOf(ours, y), 256);
    ASSERT_EQ(difference(pixelsOf(ours), pixelsOf(sdl), 256), "") << "destinations from " << under;
  }
  SDL_FreeSurface(source);
  SDL_FreeSurface(ours);
  SDL_FreeSurface(sdl);
}

// A picture of transparent, translucent and opaque runs, drawn whole and cut
// by areas on every side, as a partial redraw cuts it.
TEST(DirectPixelsTest, APictureCutByAnAreaIsDrawnAsSdlBlendsThatPart) {
  constexpr int kSide = 40;
  SDL_Surface* picture = argb(kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const int band = (x + 2 * y) % 13;
      const Uint32 alpha = band < 4 ? 0 : band < 9 ? 0xFF : Uint32(band * 19);
      rowOf(picture, y)[x] = alpha << 24 | Uint32(x * 6) << 16 | Uint32(y * 6) << 8 | 0x40;
    }
  }
  SDL_Surface* forSdl = SDL_DuplicateSurface(picture);
  SDL_SetSurfaceBlendMode(forSdl, SDL_BLENDMODE_BLEND);
  const app::PictureRuns runs(picture);
  const SDL_Rect placed{10, 12, kSide, kSide};
  const SDL_Rect areas[] = {{0, 0, 64, 64}, {15, 14, 9, 30}, {30, 40, 40, 20}, {0, 20, 64, 3}, {49, 51, 1, 1}};
  for (const SDL_Rect& area : areas) {
    SCOPED_TRACE(std::to_string(area.x) + "," + std::to_string(area.y) + " " + std::to_string(area.w) + "x" +
                 std::to_string(area.h));
    SDL_Surface* ours = argb(64, 64);
    SDL_Surface* sdl = argb(64, 64);
    SDL_FillRect(ours, nullptr, 0xFF2050A0);
    SDL_FillRect(sdl, nullptr, 0xFF2050A0);
    SDL_Rect part;
    ASSERT_TRUE(SDL_IntersectRect(&placed, &area, &part));
    runs.drawOver(*ours, part, {part.x - placed.x, part.y - placed.y});
    SDL_Rect from{part.x - placed.x, part.y - placed.y, part.w, part.h};
    SDL_Rect to = part;
    SDL_BlitSurface(forSdl, &from, sdl, &to);
    EXPECT_EQ(difference(pixelsOf(ours), pixelsOf(sdl), 64), "");
    SDL_FreeSurface(ours);
    SDL_FreeSurface(sdl);
  }
  SDL_FreeSurface(forSdl);
}

// The match scene at the canvas's full size while a match is played: frames
// redrawn where they changed, and frames drawn whole into a window's kind of
// surface (no alpha), against SDL blending every picture.
TEST(DirectPixelsTest, AMatchInProgressLooksAsPlainBlendingDrawsIt) {
  app::SimMatch::Options options;
  options.seed = 7;
  options.seats = 4;
  options.humans = 1;
  options.maxLatency = 0.05;
  app::SimMatch match(options);
  match.setUp();
  engine::Device& device = match.device(0);
  SoftwareCanvas kept(device, {1080, 1920});
  SoftwareCanvas whole(device, {1080, 1920, SDL_PIXELFORMAT_RGB888});
  SoftwareCanvas plain(device, {1080, 1920, SDL_PIXELFORMAT_ARGB8888, true});
  constexpr int kFrames = 240;
  for (int frame = 1; frame <= kFrames; ++frame) {
    match.run(1.0 / 60);
    engine::DeviceScope scope(device);
    kept.draw();
    whole.tree().invalidate();
    whole.draw();
    plain.draw();
    if (frame % 40 != 0) continue;
    ASSERT_GT(plain.tree().imagesDrawn(), 30) << "the match scene is shown";
    ASSERT_EQ(difference(kept.pixels(), plain.pixels(), 1080), "") << "frame " << frame << ", redrawn where it changed";
    ASSERT_EQ(difference(whole.colours(), plain.colours(), 1080), "") << "frame " << frame << ", drawn whole";
  }
}

}  // namespace
