#pragma once
#include <SDL.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/gfx/cpu_compositor.h"
#include "engine/gfx/fonts.h"
#include "engine/gfx/image_cache.h"
#include "engine/gfx/paint.h"
#include "engine/gfx/sdl_handles.h"
#include "engine/scene/letterbox.h"
#include "engine/scene/node.h"

namespace eng {

// Draws the display tree with an SDL_Renderer: every node as textured or coloured triangles
// mapped through the letterbox, batched while the texture and blend stay the same. Where SDL
// refuses the erase blend, canvases compose on the CPU from the same walk of the tree.
class Renderer : private NodePainter, private CpuSources {
 public:
  // Accelerated: opengles2, else opengl (nullptr when neither opens). Software: SDL's own.
  enum class Kind { Accelerated, Software };
  static std::unique_ptr<Renderer> create(SDL_Window* window, Kind kind);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  SDL_Renderer* sdl() const { return renderer_.get(); }
  const std::string& driver_name() const { return driver_; }
  // Whether SDL takes the erase blend; without it canvases compose on the CPU.
  bool supports_custom_blend() const { return custom_blend_; }

  void set_resource_dir(std::string dir);
  // Forgets loaded pictures: one name, or all of them (a new run).
  void forget_image(const std::string& file) { images_->forget(file); }
  void forget_images();
  // The pictures held between drawings are bounded (see ImageCache).
  void set_image_budget(size_t bytes) { images_->set_budget(bytes); }
  size_t images_held() const { return images_->pictures_held(); }
  size_t image_bytes_held() const { return images_->bytes_held(); }
  const std::string& resource_dir() const { return images_->resource_dir(); }
  void set_font_dir(std::string dir);
  void set_letterbox(const Letterbox& letterbox);
  const Letterbox& letterbox() const { return letterbox_; }

  // Clears to black and draws the tree in drawing order. A canvas shows what its inner group
  // last drew, brought up to date first when it asked for a redraw.
  void draw(Node& root);
  void present();
  // Draws the last drawn tree again as it is now and saves the whole window.
  bool save_screenshot_png(const std::string& path);
  // The same picture read back now; what it returns encodes those pixels as a PNG file's bytes,
  // on any thread (the encoding is the slow part, kept off the frame). Empty when nothing
  // could be read back.
  std::function<std::optional<std::string>()> screenshot_png();
  // Only this subtree, where it stands, over black, at the screen's pixel density, cut to
  // the visible screen.
  bool save_group_jpeg(Node& group, const std::string& path, int quality = 90);
  // The window's pixels as they are now (RGBA32), for captures and tests.
  SurfacePtr read_pixels();

  // Off-screen surfaces held for canvases: those in use, and the one a gone canvas left spare
  // for the next canvas of its size. Freeing and re-making a window-sized surface on every
  // visit to eating left the heap a little more scattered each time (once such a block has
  // been freed, the allocator serves the next from its heap instead of a mapping of its own).
  size_t canvas_surfaces_in_use() const { return canvases_.size(); }
  bool has_spare_canvas_surface() const { return spare_canvas_ != nullptr; }
  size_t text_textures() const { return texts_.size(); }

  // Equal frames of a w x h picture, row by row from the top-left.
  static std::vector<Bounds> grid_frames(float w, float h, int cols, int rows);
  // Pixel size of an image file; nullopt when it cannot be read.
  static std::optional<std::pair<int, int>> image_size(const std::string& path);
  // The file an image name resolves to at a scale factor (the "-hd" rule).
  static std::string resolve_image(const std::string& resource_dir, const std::string& file, double scale_factor);

 private:
  struct TextTexture;
  struct CanvasTexture;
  Renderer(RendererPtr renderer, bool custom_blend);

  float density() const { return letterbox_.scale(); }
  void begin_frame();
  void draw_tree(Node& root, SDL_Texture* target);
  void paint_image(Image& image, const Affine& m, float alpha) override;
  void paint_text(Text& text, const Affine& m, float alpha) override;
  void paint_rect(Rect& rect, const Affine& m, float alpha) override;
  void paint_circle(Circle& circle, const Affine& m, float alpha) override;
  void paint_canvas(Canvas& canvas, const Affine& m, float alpha) override;
  void draw_shape(Node& node, const Affine& m, float alpha, float radius, const Color& fill, float stroke_width,
                  const Color& stroke);
  void draw_placeholder(const Bounds& box, const Affine& m, float alpha);
  void quad(SDL_Texture* tex, SDL_BlendMode blend, const Bounds& box, const Affine& m, const float uv[4],
            SDL_Color color);
  void use(SDL_Texture* tex, SDL_BlendMode blend);
  void flush();

  TextTexture* text_texture(Text& text, float scale);
  void update_canvas(Canvas& canvas);
  CanvasTexture& canvas_texture(Canvas& canvas, bool& fresh);
  const SDL_Surface* image_surface(const Image& image, float uv[4]) override;
  const SDL_Surface* text_surface(Text& text, Bounds& box, float uv[4]) override;
  const SDL_Surface* canvas_surface(Canvas& canvas) override;
  const SDL_Surface* placeholder_surface() override;
  void forget(OwnerId id);
  void release_canvas(std::unique_ptr<CanvasTexture> texture);
  // A node already gone can still be drawn (a removed subtree someone holds); what is made
  // for it lasts only until the drawing ends, as nothing would ever release it later.
  void note_if_gone(OwnerId id);
  void drop_gone();

  RendererPtr renderer_;
  bool custom_blend_;
  std::string driver_;
  bool split_turned_quads_ = false;
  SDL_BlendMode erase_blend_;
  SDL_BlendMode premultiplied_blend_;
  Letterbox letterbox_;
  bool hd_ = false;  // "-hd" pictures at this letterbox
  std::unique_ptr<ImageCache> images_;
  std::unique_ptr<Fonts> fonts_;
  TexturePtr placeholder_;
  SurfacePtr checker_;  // the placeholder for CPU composition
  std::unordered_map<OwnerId, std::unique_ptr<TextTexture>> texts_;
  std::unordered_map<OwnerId, std::unique_ptr<CanvasTexture>> canvases_;
  std::unique_ptr<CanvasTexture> spare_canvas_;
  std::vector<OwnerId> gone_;
  // The renderer outlives runs: it listens to the owners of the run it draws in.
  void follow_run();
  uint64_t run_serial_ = 0;
  SubscriptionId lifetime_token_;
  std::weak_ptr<Node> last_root_;

  // The batch being gathered.
  SDL_Texture* batch_texture_ = nullptr;
  SDL_BlendMode batch_blend_ = SDL_BLENDMODE_BLEND;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<Point> path_;
};

}  // namespace eng
