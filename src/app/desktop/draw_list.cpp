/*
 * Records a frame's drawing as calls with their pixel bounds, compares the list with an earlier
 * one to find what must be redrawn, and replays it whole or within one area. A list is filled in
 * the order clear, unclipped calls, beginCanvas, clipped calls; differences and replay then read
 * it without changing it. Triangle calls keep offsets into two arrays shared by the whole list,
 * while textures and picture pixels are borrowed pointers that must outlive the replay. During a
 * replay two writers share one target, the renderer and the direct pixel writes, and a flush
 * between them keeps the recorded order.
 */
#include "app/desktop/draw_list.h"

#include <algorithm>
#include <cmath>

#include "app/desktop/picture_runs.h"
#include "app/desktop/surface_pixels.h"

namespace app {
namespace {

// More separate areas than this are redrawn as one.
constexpr std::size_t kMaxAreas = 8;
// Areas closer than this are joined: one larger redraw costs less than two calls per picture.
constexpr int kJoinGap = 16;

// Exact float comparison is meant here: a vertex moved by any fraction may change pixels, so it
// has to count as different.
bool sameVertex(const SDL_Vertex& a, const SDL_Vertex& b) {
  return a.position.x == b.position.x && a.position.y == b.position.y && a.tex_coord.x == b.tex_coord.x &&
         a.tex_coord.y == b.tex_coord.y && a.color.r == b.color.r && a.color.g == b.color.g &&
         a.color.b == b.color.b && a.color.a == b.color.a;
}

bool sameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// Both axes must be within the gap. With a at x 0 and width 10, a b at x 26 still counts as near
// (26 <= 0 + 10 + 16), one at x 27 does not.
bool near(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x <= b.x + b.w + kJoinGap && b.x <= a.x + a.w + kJoinGap && a.y <= b.y + b.h + kJoinGap &&
         b.y <= a.y + a.h + kJoinGap;
}

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect both;
  SDL_UnionRect(&a, &b, &both);
  return both;
}

// Joins areas that touch or nearly do until none do; too many become one.
std::vector<SDL_Rect> joined(std::vector<SDL_Rect> areas) {
  // An empty rectangle has no pixels to redraw, yet near() would still let it pull in its
  // neighbours.
  std::erase_if(areas, [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; });
  // The scan restarts after every join, because the grown area may now reach one that was already
  // passed over. Each join removes an element, so the loop ends.
  for (bool again = true; again;) {
    again = false;
    for (std::size_t i = 0; i < areas.size() && !again; ++i) {
      for (std::size_t j = i + 1; j < areas.size(); ++j) {
        if (!near(areas[i], areas[j])) continue;
        areas[i] = unite(areas[i], areas[j]);
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
        again = true;
        break;
      }
    }
  }
  if (areas.size() > kMaxAreas) {
    SDL_Rect all = areas.front();
    for (const SDL_Rect& r : areas) all = unite(all, r);
    areas.assign(1, all);
  }
  return areas;
}

// Geometry is tinted by its vertices; a texture last copied with a tint must
// not carry that tint into it.
void clearTint(SDL_Texture* texture) {
  if (!texture) return;
  SDL_SetTextureColorMod(texture, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture, 255);
}

}  // namespace

void DrawList::clear() {
  calls_.clear();
  vertices_.clear();
  indices_.clear();
  canvas_ = {};
  // Until beginCanvas is called, every recorded call counts as clipped, and to a canvas of zero
  // size.
  firstClipped_ = 0;
}

void DrawList::beginCanvas(const SDL_Rect& canvas) {
  canvas_ = canvas;
  // The index of the next call to be recorded. If none follows, replay never reaches it and the
  // canvas clip is not set.
  firstClipped_ = calls_.size();
}

void DrawList::fill(const SDL_Rect& rect, SDL_Color color, SDL_BlendMode mode) {
  if (rect.w <= 0 || rect.h <= 0) return;
  calls_.push_back({Kind::Fill, nullptr, rect, color, mode, 0, 0, 0, 0, nullptr});
}

void DrawList::copy(SDL_Texture* texture, const SDL_Rect& rect, SDL_Color modulate, const PictureRuns* pixels) {
  // Direct drawing copies pixels one to one and cannot scale, so pixels of another size are
  // dropped and the renderer does the copy.
  const bool usable = pixels && pixels->width() == rect.w && pixels->height() == rect.h;
  calls_.push_back({Kind::Copy, texture, rect, modulate, SDL_BLENDMODE_BLEND, 0, 0, 0, 0, usable ? pixels : nullptr});
}

void DrawList::triangles(SDL_Texture* texture, std::span<const SDL_Vertex> vertices, std::span<const int> indices) {
  if (vertices.empty() || indices.empty()) return;
  float left = vertices[0].position.x, right = left, top = vertices[0].position.y, bottom = top;
  for (const SDL_Vertex& v : vertices) {
    left = std::min(left, v.position.x);
    right = std::max(right, v.position.x);
    top = std::min(top, v.position.y);
    bottom = std::max(bottom, v.position.y);
  }
  // A pixel more on every side: edge pixels are touched by rounding.
  const int x = static_cast<int>(std::floor(left)) - 1;
  const int y = static_cast<int>(std::floor(top)) - 1;
  // Vertices from x 10.2 to 20.5 give x = 10 - 1 = 9 and a width of 21 + 1 - 9 = 13, which covers
  // pixels 9 to 21.
  const SDL_Rect bounds{x, y, static_cast<int>(std::ceil(right)) + 1 - x, static_cast<int>(std::ceil(bottom)) + 1 - y};
  // Offsets are stored instead of pointers, since the arrays may move as they grow. The indices
  // stay relative to the call's own first vertex, which is how play hands them over.
  calls_.push_back({Kind::Triangles, texture, bounds, {255, 255, 255, 255}, SDL_BLENDMODE_BLEND,
                    static_cast<int>(vertices_.size()), static_cast<int>(vertices.size()),
                    static_cast<int>(indices_.size()), static_cast<int>(indices.size()), nullptr});
  vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
  indices_.insert(indices_.end(), indices.begin(), indices.end());
}

void DrawList::replay(SDL_Renderer* renderer, SDL_Surface* target, const SDL_Rect* area) const {
  const SDL_Rect whole = target ? SDL_Rect{0, 0, target->w, target->h} : SDL_Rect{};
  Playback playback{renderer, target, whole, false};
  bool skipAll = false;
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    // The clip changes at most twice: at the first call and where the canvas part begins. When
    // both are the same call, the canvas clip applies from the start.
    if (i == 0 || i == firstClipped_) {
      const bool clipped = i >= firstClipped_;
      if (clipped && area) {
        // Canvas and area do not meet: nothing from here to the end of the list can show, so the
        // rest is skipped.
        skipAll = !SDL_IntersectRect(&canvas_, area, &playback.clip);
      } else {
        skipAll = false;
        playback.clip = clipped ? canvas_ : area ? *area : whole;
      }
      SDL_RenderSetClipRect(renderer, clipped || area ? &playback.clip : nullptr);
      const SDL_Rect asked = playback.clip;
      // Direct writes bypass the renderer's clipping, so their clip is also cut to the surface;
      // without that they could run past its pixels.
      if (target && !SDL_IntersectRect(&asked, &whole, &playback.clip)) playback.clip = {};
    }
    if (skipAll || (area && !SDL_HasIntersection(&calls_[i].bounds, area))) continue;
    play(playback, calls_[i]);
  }
  SDL_RenderSetClipRect(renderer, nullptr);
  // The frame is finished when this returns, also where the renderer batches.
  SDL_RenderFlush(renderer);
}

void DrawList::play(Playback& playback, const Call& call) const {
  if (playback.target && writeDirectly(playback, call)) return;
  // Set before any renderer call, so that the next direct write knows it has to flush first.
  playback.queued = true;
  SDL_Renderer* renderer = playback.renderer;
  switch (call.kind) {
    case Kind::Fill:
      SDL_SetRenderDrawBlendMode(renderer, call.mode);
      SDL_SetRenderDrawColor(renderer, call.color.r, call.color.g, call.color.b, call.color.a);
      SDL_RenderFillRect(renderer, &call.bounds);
      return;
    case Kind::Copy: {
      SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
      SDL_GetTextureBlendMode(call.texture, &mode);
      // A texture that is copied without blending would ignore its alpha. Blending is switched on
      // for this one call and off again, so that later copies keep the cheaper mode.
      const bool fade = mode == SDL_BLENDMODE_NONE && call.color.a < 255;
      if (fade) SDL_SetTextureBlendMode(call.texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureColorMod(call.texture, call.color.r, call.color.g, call.color.b);
      SDL_SetTextureAlphaMod(call.texture, call.color.a);
      SDL_RenderCopy(renderer, call.texture, nullptr, &call.bounds);
      if (fade) SDL_SetTextureBlendMode(call.texture, SDL_BLENDMODE_NONE);
      return;
    }
    case Kind::Triangles:
      clearTint(call.texture);
      SDL_RenderGeometry(renderer, call.texture, vertices_.data() + call.firstVertex, call.vertexCount,
                         indices_.data() + call.firstIndex, call.indexCount);
      return;
  }
}

// What the renderer still holds is drawn first, so that the order stays.
bool DrawList::writeDirectly(Playback& playback, const Call& call) const {
  const bool solid = call.kind == Kind::Fill && call.mode == SDL_BLENDMODE_NONE;
  const bool picture = call.kind == Kind::Copy && call.pixels && sameColor(call.color, {255, 255, 255, 255});
  if (!solid && !picture) return false;
  SDL_Rect part;
  // Nothing of the call is visible. It counts as handled, which spares both the flush and the
  // renderer call.
  if (!SDL_IntersectRect(&call.bounds, &playback.clip, &part)) return true;
  if (playback.queued) SDL_RenderFlush(playback.renderer);
  playback.queued = false;
  if (solid) {
    fillPixels(*playback.target, part, call.color);
  } else {
    // The offset says where in the picture the visible part starts: bounds at x 100 with a part
    // starting at x 130 begin at picture column 30.
    call.pixels->drawOver(*playback.target, part, {part.x - call.bounds.x, part.y - call.bounds.y});
  }
  return true;
}

// Triangles are compared by content, each call through its own list's arrays: equal calls may sit
// at different offsets when earlier calls differ.
bool DrawList::same(const Call& mine, const DrawList& other, const Call& theirs) const {
  if (mine.kind != theirs.kind || mine.texture != theirs.texture || mine.mode != theirs.mode ||
      !sameRect(mine.bounds, theirs.bounds) || !sameColor(mine.color, theirs.color)) {
    return false;
  }
  if (mine.kind != Kind::Triangles) return true;
  if (mine.vertexCount != theirs.vertexCount || mine.indexCount != theirs.indexCount) return false;
  for (int k = 0; k < mine.vertexCount; ++k) {
    if (!sameVertex(vertices_[mine.firstVertex + k], other.vertices_[theirs.firstVertex + k])) return false;
  }
  return std::equal(indices_.begin() + mine.firstIndex, indices_.begin() + mine.firstIndex + mine.indexCount,
                    other.indices_.begin() + theirs.firstIndex);
}

// Triangles are never cut by an area (the software renderer reads past its
// texture when it clips them): an area that meets some grows to hold them whole.
std::vector<SDL_Rect> DrawList::holdingTriangles(std::vector<SDL_Rect> areas) const {
  // A grown area may touch another area or reach further triangles, so joining and growing repeat
  // until a pass changes nothing. Areas never grow past the union of themselves and the calls'
  // bounds, so this ends.
  for (bool grew = true; grew;) {
    grew = false;
    areas = joined(std::move(areas));
    for (SDL_Rect& area : areas) {
      for (const Call& call : calls_) {
        if (call.kind != Kind::Triangles || !SDL_HasIntersection(&call.bounds, &area)) continue;
        const SDL_Rect whole = unite(area, call.bounds);
        if (sameRect(whole, area)) continue;
        area = whole;
        grew = true;
      }
    }
  }
  return areas;
}

// Calls are paired by their place in the list. When calls came or went, the
// lists are paired from both ends and everything between differs.
std::vector<SDL_Rect> DrawList::differences(const DrawList& before) const {
  // A moved canvas or clip boundary can change pixels of calls that are themselves equal, so
  // everything either list touches is redrawn. That union already holds all triangles whole.
  if (!sameRect(canvas_, before.canvas_) || firstClipped_ != before.firstClipped_) {
    SDL_Rect everything{};
    for (const Call& call : calls_) everything = unite(everything, call.bounds);
    for (const Call& call : before.calls_) everything = unite(everything, call.bounds);
    return {everything};
  }
  const std::size_t mine = calls_.size();
  const std::size_t theirs = before.calls_.size();
  std::vector<SDL_Rect> areas;
  // Both places count: the old one must show again what lies beneath, the new one receives the new
  // drawing.
  auto differ = [&](std::size_t i, std::size_t j) {
    areas.push_back(calls_[i].bounds);
    areas.push_back(before.calls_[j].bounds);
  };
  if (mine == theirs) {
    for (std::size_t i = 0; i < mine; ++i) {
      if (!same(calls_[i], before, before.calls_[i])) differ(i, i);
    }
    return holdingTriangles(std::move(areas));
  }
  std::size_t head = 0;
  while (head < mine && head < theirs && same(calls_[head], before, before.calls_[head])) ++head;
  std::size_t tail = 0;
  // The tail stops where the head ended, so no call is paired twice. From A B C to A X B C, head
  // is 1 and tail is 2, which leaves just X as the difference.
  while (tail < mine - head && tail < theirs - head &&
         same(calls_[mine - 1 - tail], before, before.calls_[theirs - 1 - tail])) {
    ++tail;
  }
  for (std::size_t i = head; i < mine - tail; ++i) areas.push_back(calls_[i].bounds);
  for (std::size_t j = head; j < theirs - tail; ++j) areas.push_back(before.calls_[j].bounds);
  return holdingTriangles(std::move(areas));
}

}  // namespace app
