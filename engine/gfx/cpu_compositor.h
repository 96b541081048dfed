#pragma once
#include <SDL.h>

#include "engine/gfx/paint.h"
#include "engine/gfx/sdl_handles.h"

namespace eng {

// The pictures CPU composition draws from, as RGBA32 surfaces.
class CpuSources {
 public:
  virtual ~CpuSources() = default;
  // An image node's picture and the surface pixels [u0,v0,u1,v1] it shows; nullptr when the
  // picture cannot be read.
  virtual const SDL_Surface* image_surface(const Image& image, float uv[4]) = 0;
  // A text rendered at the screen's density, the box it fills in local points and the pixels
  // it shows; nullptr when it renders nothing.
  virtual const SDL_Surface* text_surface(Text& text, Bounds& box, float uv[4]) = 0;
  // A canvas's premultiplied picture, brought up to date first; nullptr when it has none.
  virtual const SDL_Surface* canvas_surface(Canvas& canvas) = 0;
  // What stands for a picture that cannot be read (4 x 4 pixels), or nullptr.
  virtual const SDL_Surface* placeholder_surface() = 0;
};

// Composition on the CPU into an RGBA32 surface holding premultiplied colour, like a canvas
// texture on the GPU path; for renderers that refuse the erase blend.
class CpuCompositor final : public NodePainter {
 public:
  CpuCompositor(SDL_Surface* target, CpuSources& sources) : dst_(target), sources_(sources) {}

  void paint_image(Image& image, const Affine& m, float alpha) override;
  void paint_text(Text& text, const Affine& m, float alpha) override;
  void paint_rect(Rect& rect, const Affine& m, float alpha) override;
  void paint_circle(Circle& circle, const Affine& m, float alpha) override;
  void paint_canvas(Canvas& canvas, const Affine& m, float alpha) override;

 private:
  void paint_shape(Node& node, const Affine& m, float alpha, float radius, const Color& fill, float stroke_width,
                   const Color& stroke);

  SDL_Surface* dst_;
  CpuSources& sources_;
};

// A w x h RGBA32 surface, all clear; nullptr when it cannot be made.
SurfacePtr rgba_surface(int w, int h);
// 4 x 4 cells of magenta and white, the picture of a missing file.
SurfacePtr checker_surface();
// Copies a premultiplied RGBA32 surface into a streaming RGBA32 texture of its size as
// straight colour.
void upload_premultiplied(const SDL_Surface* surface, SDL_Texture* texture);

}  // namespace eng
