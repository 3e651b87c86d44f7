#pragma once

#include "engine/vec.h"

namespace app {

// A point in window pixels: x to the right, y down.
struct PixelPoint {
  double x = 0;
  double y = 0;
};

// The canvas fitted whole into a window of any shape: scaled as large as it
// fits, centred, with bars where the shapes differ.
class CanvasView {
 public:
  CanvasView(int windowWidth, int windowHeight);

  // Pixels per canvas unit.
  double scale() const { return scale_; }
  // The canvas's area in the window.
  double left() const { return left_; }
  double top() const { return top_; }
  double width() const;
  double height() const;

  PixelPoint toWindow(engine::Vec2 canvas) const;
  engine::Vec2 toCanvas(PixelPoint pixel) const;
  // Whether a window pixel lies on the canvas (not on a bar).
  bool onCanvas(PixelPoint pixel) const;

 private:
  double scale_;
  double left_;
  double top_;
};

}  // namespace app
