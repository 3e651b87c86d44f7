#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/desktop/canvas_view.h"
#include "app/desktop/draw_list.h"
#include "engine/canvas.h"

namespace engine {
class Device;
class GameObject;
class Image;
class InputField;
class Text;
}  // namespace engine

namespace app {

class PictureCache;
class TextCache;

// Draws what a device shows: the drawn roots (engine::drawnRoots) depth
// first, parents under their children and earlier siblings under later ones;
// pictures with their tint, fill and the look of their animator's state;
// labels and input fields. Reads the tree only.
//
// A software renderer keeps its pixels from one frame to the next, and there
// every pixel is the processor's work: a frame then redraws only where it
// differs from the one before. Other renderers draw every frame whole.
class TreeRenderer {
 public:
  TreeRenderer(SDL_Renderer* renderer, PictureCache& pictures, TextCache& texts);

  // Draws the canvas area and the bars around it as the device shows them
  // now. `target`, the software renderer's own surface, lets the frame write
  // its solid fills and opaque pictures there directly.
  void draw(engine::Device& device, const CanvasView& view, SDL_Surface* target = nullptr);
  // The next frame is drawn whole (the window's pixels were lost or replaced).
  void invalidate() { onScreen_ = false; }
  // What the last frame drew: pictures and labels in the tree, and the
  // pixels actually drawn again.
  int imagesDrawn() const { return images_; }
  int labelsDrawn() const { return labels_; }
  long pixelsRedrawn() const { return redrawn_; }

 private:
  struct NodeLook {
    engine::Affine toCanvas;
    double alpha;
    int flipFrame;
    const engine::Image* image;  // null when the node shows no picture
  };
  // Where and how a node is drawn: its transform with its animation's look.
  NodeLook lookOf(const engine::GameObject& node, const engine::Affine& parentToCanvas, double alpha);
  void findCover(const engine::GameObject& node, const engine::Affine& parentToCanvas, double alpha,
                 std::optional<SDL_Rect>& cover);
  void fillBackground(const CanvasView& view, const std::optional<SDL_Rect>& cover);
  void present();
  void drawNode(const engine::GameObject& node, const engine::Affine& parentToCanvas, double alpha);
  void drawImage(const engine::Image& image, const engine::Placement& place, double alpha, int flipFrame);
  void drawLabel(const std::string& text, engine::Color color, double fontSize, const engine::Placement& place,
                 double alpha);
  void drawField(const engine::InputField& field, const engine::Placement& place, double alpha);
  // Pictures "<id>_1".."<id>_n" that make the id's flip-book, counted once.
  int flipFrames(const std::string& id);
  std::string pictureShown(const engine::Image& image, int flipFrame);
  void fillQuad(SDL_Texture* texture, const engine::Placement& place, SDL_Color color, double u0, double u1,
                double v0, double v1);
  void fillRing(SDL_Texture* texture, const engine::Placement& place, SDL_Color color, double fill);

  SDL_Renderer* renderer_;
  PictureCache& pictures_;
  TextCache& texts_;
  const CanvasView* view_ = nullptr;
  SDL_Surface* target_ = nullptr;
  double clock_ = 0;  // the device's real time: blinking carets, ambient looks
  std::map<std::string, int> flipFrames_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  DrawList frame_;
  DrawList shown_;  // what the renderer's pixels show, when onScreen_
  bool keepsPixels_ = false;
  bool onScreen_ = false;
  int outputWidth_ = 0;
  int outputHeight_ = 0;
  int images_ = 0;
  int labels_ = 0;
  long redrawn_ = 0;
};

}  // namespace app
