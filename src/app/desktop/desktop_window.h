#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <SDL.h>

#include "app/desktop/canvas_view.h"
#include "app/desktop/picture_cache.h"
#include "app/desktop/text_cache.h"
#include "app/desktop/tree_renderer.h"
#include "app/desktop/window_input.h"

namespace engine {
class Device;
}

namespace app {

// The desktop front of one device: a resizable portrait window showing the
// device's canvas, fed by the mouse, touches and keyboard, with frames on
// the wall clock. The device's screenshots are taken from it.
class DesktopWindow {
 public:
  struct Options {
    std::filesystem::path pictures;  // folder of <id>.svg / <id>.png
    std::filesystem::path font;
    std::string title = "Ludo Online";
    // Window size in points; 0 fits a 9:16 window to the display.
    int width = 0;
    int height = 0;
    // SDL's software renderer, also where no accelerated one exists.
    bool software = false;
    // A window that is never shown (benchmarks).
    bool hidden = false;
  };

  // Opens the window; null with `error` set when there is no display or SDL fails.
  static std::unique_ptr<DesktopWindow> open(engine::Device& device, const Options& options, std::string& error);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // One frame: window events, the device's frame of `dt` seconds, drawing.
  void frame(double dt);
  // Draws the device as it is now, without presenting.
  void draw();
  // Draws the device and saves the canvas area as a PNG.
  bool screenshot(const std::filesystem::path& file, std::string& error);

  // Input as the window system would deliver it, queued for the next frame.
  void queueClick(engine::Vec2 canvasPoint);
  void queueKey(SDL_Keycode key, Uint16 mod = KMOD_NONE);
  void queueText(const std::string& text);
  void resize(int width, int height);

  CanvasView view() const;
  PictureCache& pictures() { return *pictures_; }
  const TreeRenderer& renderer() const { return *tree_; }

 private:
  DesktopWindow(engine::Device& device, SDL_Window* window, SDL_Renderer* renderer, const Options& options);
  double pixelsPerPoint() const;

  engine::Device& device_;
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  bool software_ = false;  // the renderer draws into the window's surface
  std::unique_ptr<PictureCache> pictures_;
  std::unique_ptr<TextCache> texts_;
  std::unique_ptr<TreeRenderer> tree_;
  WindowInput input_;
};

}  // namespace app
