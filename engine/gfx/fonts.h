#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/scene/node.h"

#include "engine/gfx/sdl_handles.h"

namespace eng {

// The data folder's fonts/, which holds DejaVuSans.ttf and DejaVuSans-Bold.ttf.
std::string default_font_dir();

// The two faces of the game at any pixel size. Text comes out white on transparent, so one
// rendering serves every colour (the colour is applied when it is drawn).
class Fonts {
 public:
  explicit Fonts(std::string font_dir);
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  const std::string& dir() const { return dir_; }
  // nullptr when the face cannot be opened (logged once).
  TTF_Font* font(int pixel_size, bool bold);
  // Straight-alpha ARGB8888 surface; nullptr for empty text or no font.
  // wrap_px 0 breaks lines only at newlines.
  SurfacePtr render(const std::string& text, int pixel_size, int wrap_px, bool bold, Text::Align align);
  // Size in points of text set at `size` points, wrapped at `wrap` points (0: newlines only).
  Point measure(const std::string& text, float size, float wrap, bool bold);

 private:
  std::string dir_;
  std::map<std::pair<bool, int>, FontPtr> fonts_;
  bool warned_ = false;
};

// Measures with the real faces, which it opens and keeps until the last copy goes. Needs no
// window or renderer.
Text::Measurer text_measurer(const std::string& font_dir = default_font_dir());
// Makes eng::Text measure with the real faces from now on.
void install_text_measurer(const std::string& font_dir = default_font_dir());

}  // namespace eng
