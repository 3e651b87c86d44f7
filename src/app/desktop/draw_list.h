#pragma once

#include <span>
#include <vector>

#include <SDL.h>

namespace app {

class PictureRuns;

// One frame's drawing as a list of renderer calls, replayed in order. Two
// frames' lists compared give the rectangles where their pixels may differ,
// so a renderer whose picture stays between frames redraws only those.
//
// Textures are compared by address: the caches free a texture only after it
// went unused for many frames, so an address in the previous frame's list
// still names the same pixels.
class DrawList {
 public:
  void clear();
  // Calls after this are clipped to `canvas`; calls before it are not.
  void beginCanvas(const SDL_Rect& canvas);

  // Recording, in drawing order.
  void fill(const SDL_Rect& rect, SDL_Color color, SDL_BlendMode mode);
  // The texture copied pixel for pixel into `rect`, its colours and alpha
  // multiplied by `modulate`; an opaque texture faded by the alpha is blended.
  // `pixels`, when given, are the texture's own.
  void copy(SDL_Texture* texture, const SDL_Rect& rect, SDL_Color modulate, const PictureRuns* pixels = nullptr);
  // Triangles, coloured by their vertices (texture may be null).
  void triangles(SDL_Texture* texture, std::span<const SDL_Vertex> vertices, std::span<const int> indices);

  // Replays every call (area null), or only those meeting `area`, clipped to
  // it. With `target`, the software renderer's own surface (see
  // writesDirectly), solid fills and copies of pictures with their pixels
  // and neither tint nor fade are drawn into it directly, the rest through
  // the renderer.
  void replay(SDL_Renderer* renderer, SDL_Surface* target, const SDL_Rect* area) const;
  // Rectangles that cover every pixel this list may draw differently from
  // `before`: few and disjoint, empty when both draw the same.
  std::vector<SDL_Rect> differences(const DrawList& before) const;
  std::size_t size() const { return calls_.size(); }

 private:
  enum class Kind { Fill, Copy, Triangles };
  struct Call {
    Kind kind;
    SDL_Texture* texture;
    SDL_Rect bounds;  // every pixel the call may touch
    SDL_Color color;
    SDL_BlendMode mode;
    int firstVertex, vertexCount, firstIndex, indexCount;
    const PictureRuns* pixels;
  };
  // A replay's state: where it draws, the clip in force, and whether the
  // renderer may hold calls it has not drawn yet.
  struct Playback {
    SDL_Renderer* renderer;
    SDL_Surface* target;
    SDL_Rect clip;
    bool queued;
  };
  bool same(const Call& mine, const DrawList& other, const Call& theirs) const;
  std::vector<SDL_Rect> holdingTriangles(std::vector<SDL_Rect> areas) const;
  void play(Playback& playback, const Call& call) const;
  bool writeDirectly(Playback& playback, const Call& call) const;

  std::vector<Call> calls_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  SDL_Rect canvas_{};
  std::size_t firstClipped_ = 0;
};

}  // namespace app
