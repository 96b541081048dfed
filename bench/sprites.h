/*
 * Flattens a display tree into a list of sprites and draws that list with plain SDL calls.
 * SpriteRecorder appends a Sprite for each paint call and numbers the image files in a shared map;
 * Textures loads a picture for each number and draws the list in recorded order, so overlaps stay
 * as painted. Record first: Textures sizes its table once, from the names known when it is built.
 */
#pragma once
// What a display tree draws, taken down as plain sprites, and a bare SDL program drawing them
// again: the baselines' "same sprites".
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "engine/gfx/image_cache.h"
#include "engine/gfx/paint.h"
#include "engine/scene/node.h"

namespace bench {

struct Sprite {
  int texture = -1;  // -1: a filled box
  SDL_FRect dst{};
  double angle = 0;  // degrees, clockwise
  SDL_Color color{255, 255, 255, 255};
  bool erase = false;
};

using TextureNames = std::map<std::string, int>;  // image file -> texture index

// Images as turned sprites, shapes, texts and canvases as filled boxes of their size.
class SpriteRecorder final : public eng::NodePainter {
 public:
  SpriteRecorder(std::vector<Sprite>& out, TextureNames& textures) : out_(out), textures_(textures) {}
  void paint_image(eng::Image& image, const eng::Affine& m, float alpha) override {
    // The map's size before the insert becomes a new file's index, and a known file keeps its own:
    // files a, b, a give 0, 1, 0.
    auto it = textures_.emplace(image.file, static_cast<int>(textures_.size())).first;
    add(image.local_box(), m, alpha, it->second, {255, 255, 255, 255}, image.blend == eng::Blend::Erase);
  }
  void paint_text(eng::Text& text, const eng::Affine& m, float alpha) override {
    add(text.local_box(), m, alpha, -1, color(text.color), false);
  }
  void paint_rect(eng::Rect& rect, const eng::Affine& m, float alpha) override {
    add(rect.local_box(), m, alpha, -1, color(rect.fill), false);
  }
  void paint_circle(eng::Circle& circle, const eng::Affine& m, float alpha) override {
    add(circle.local_box(), m, alpha, -1, color(circle.fill), false);
  }
  void paint_canvas(eng::Canvas& canvas, const eng::Affine& m, float alpha) override {
    add(canvas.local_box(), m, alpha, -1, {255, 255, 255, 255}, false);
  }

 private:
  static SDL_Color color(const eng::Color& c) {
    return {eng::to_byte(c.r), eng::to_byte(c.g), eng::to_byte(c.b), eng::to_byte(c.a)};
  }
  // Takes size, angle and centre from the transformed corners, as SDL turns a rectangle about its
  // centre. A 10 x 20 box centred on the origin and turned 90 degrees has its top edge running
  // straight down, so w is 10, h is 20, the angle is 90 and dst is {-5, -10, 10, 20}.
  void add(const eng::Bounds& box, const eng::Affine& m, float alpha, int texture, SDL_Color c, bool erase) {
    const eng::Point p0 = m.apply({box.x_min, box.y_min}), p1 = m.apply({box.x_max, box.y_min});
    const eng::Point p3 = m.apply({box.x_min, box.y_max});
    const eng::Point mid = m.apply({(box.x_min + box.x_max) / 2, (box.y_min + box.y_max) / 2});
    const float w = std::hypot(p1.x - p0.x, p1.y - p0.y), h = std::hypot(p3.x - p0.x, p3.y - p0.y);
    Sprite s;
    s.texture = texture;
    s.dst = {mid.x - w / 2, mid.y - h / 2, w, h};
    s.angle = std::atan2(p1.y - p0.y, p1.x - p0.x) * 180.0 / std::numbers::pi;
    s.color = c;
    // Rounded to nearest: 255 at alpha 0.5 is 127.5 and becomes 128.
    s.color.a = static_cast<Uint8>(std::lround(c.a * std::clamp(alpha, 0.0f, 1.0f)));
    s.erase = erase;
    out_.push_back(s);
  }
  std::vector<Sprite>& out_;
  TextureNames& textures_;
};

// The recorded sprites' pictures as plain SDL textures, and the raw loop that draws them.
class Textures {
 public:
  Textures(SDL_Renderer* r, const TextureNames& names, const std::string& resources)
      : renderer_(r), textures_(names.size(), nullptr) {
    // Adds no source colour and scales what is there, colour and alpha alike, by one minus the
    // source alpha: 1 clears the pixel, 0.25 leaves three quarters.
    erase_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                        SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO,
                                        SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    for (const auto& [file, index] : names) {
      SDL_Texture* t = IMG_LoadTexture(r, eng::ImageCache::resolve(resources, file, false).c_str());
      if (t) {
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
      }
      textures_[static_cast<size_t>(index)] = t;
    }
  }
  // Must run while the renderer is alive, since SDL destroys a renderer's textures along with it.
  ~Textures() {
    for (SDL_Texture* t : textures_)
      if (t) SDL_DestroyTexture(t);
  }
  Textures(const Textures&) = delete;
  Textures& operator=(const Textures&) = delete;

  SDL_Texture* at(int i) const { return i >= 0 ? textures_[static_cast<size_t>(i)] : nullptr; }

  // A negative index means a filled box, drawn without its angle; a picture that failed to load
  // draws nothing.
  void draw(const Sprite& s) const {
    if (SDL_Texture* t = at(s.texture)) {
      // Blend mode and alpha stay set on a texture that several sprites may share, so each sprite
      // sets both again.
      SDL_SetTextureBlendMode(t, s.erase ? erase_ : SDL_BLENDMODE_BLEND);
      SDL_SetTextureAlphaMod(t, s.color.a);
      SDL_RenderCopyExF(renderer_, t, nullptr, &s.dst, s.angle, nullptr, SDL_FLIP_NONE);
    } else if (s.texture < 0) {
      SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(renderer_, s.color.r, s.color.g, s.color.b, s.color.a);
      SDL_RenderFillRectF(renderer_, &s.dst);
    }
  }
  void draw(const std::vector<Sprite>& sprites) const {
    for (const Sprite& s : sprites) draw(s);
  }

 private:
  SDL_Renderer* renderer_;
  std::vector<SDL_Texture*> textures_;
  SDL_BlendMode erase_;
};

// Waits until the GPU has drawn the frame, then shows it.
inline void finish_frame(SDL_Renderer* r) {
  // Reading a pixel back makes SDL flush its queued commands and wait for the result. It comes
  // before the present, after which the back buffer's content is undefined.
  Uint32 pixel = 0;
  const SDL_Rect one{0, 0, 1, 1};
  SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
  benchmark::DoNotOptimize(pixel);
  SDL_RenderPresent(r);
}

}  // namespace bench
