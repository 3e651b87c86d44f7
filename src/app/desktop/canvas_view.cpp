/*
 * Converts between window pixels and canvas units, which have their origin at the canvas centre
 * and y upwards. The smaller of the two side ratios becomes the scale, so the whole canvas fits
 * and the spare room is split into equal bars.
 */
#include "app/desktop/canvas_view.h"

#include <algorithm>

#include "engine/canvas.h"

namespace app {

// The floor of 1e-6 keeps the scale above zero for an empty window, since toCanvas divides by it.
CanvasView::CanvasView(int windowWidth, int windowHeight)
    : scale_(std::max(1e-6, std::min(windowWidth / engine::kCanvasWidth, windowHeight / engine::kCanvasHeight))),
      left_((windowWidth - engine::kCanvasWidth * scale_) / 2),
      top_((windowHeight - engine::kCanvasHeight * scale_) / 2) {}

double CanvasView::width() const { return engine::kCanvasWidth * scale_; }
double CanvasView::height() const { return engine::kCanvasHeight * scale_; }

PixelPoint CanvasView::toWindow(engine::Vec2 canvas) const {
  return {left_ + (canvas.x + engine::kCanvasWidth / 2) * scale_,
          top_ + (engine::kCanvasHeight / 2 - canvas.y) * scale_};
}

engine::Vec2 CanvasView::toCanvas(PixelPoint pixel) const {
  return {(pixel.x - left_) / scale_ - engine::kCanvasWidth / 2,
          engine::kCanvasHeight / 2 - (pixel.y - top_) / scale_};
}

bool CanvasView::onCanvas(PixelPoint pixel) const {
  return pixel.x >= left_ && pixel.x < left_ + width() && pixel.y >= top_ && pixel.y < top_ + height();
}

}  // namespace app
