/*
 * Turns a walk of the node tree into batched SDL triangles. paint_tree calls back into the paint
 * methods, which append vertices through quad or draw_shape; use() flushes when the texture or
 * blend changes, and draw_tree flushes at the end. Texts and canvases are cached by owner id and
 * dropped when the run reports the owner gone. A canvas is brought up to date just before it is
 * painted, on a render target or, without custom blends, by the CPU compositor reading the same
 * caches. Captures redraw, read the pixels back and encode them.
 */
#include "engine/gfx/renderer.h"

#include "engine/gfx/cpu_compositor.h"

#include <SDL_image.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "engine/core/identity.h"
#include "engine/core/run_context.h"
#include "engine/platform/files.h"

namespace eng {

namespace {

// The node's accumulated alpha scales just the alpha channel, so colours stay straight: a colour
// alpha of 0.5 under a node alpha of 0.5 gives 0.25.
SDL_Color to_sdl(const Color& c, float alpha) {
  return {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a * alpha)};
}

// Content points to window pixels.
Affine window_map(const Letterbox& lb) {
  // The screen origin lands on pixel 0: with a scale of 2 and an origin of -10, content x = 0 maps
  // to pixel 20.
  const float s = lb.scale();
  return {s, 0, 0, s, -lb.screen_origin_x() * s, -lb.screen_origin_y() * s};
}

// The square root of the area factor, one number even for uneven scaling: 2 across and 8 down give
// 4. The absolute value keeps a mirrored map from producing a NaN.
float linear_scale(const Affine& m) { return std::sqrt(std::fabs(m.a * m.d - m.b * m.c)); }

// The outline of a box with rounded corners, clockwise on screen from the top edge's right end.
void rounded_path(const Bounds& b, float r, int segments, std::vector<Point>& out) {
  out.clear();
  // A radius above half the shorter side would make the arcs overlap: a 100 x 40 box asked for 50
  // gets 20.
  r = std::clamp(r, 0.0f, std::min(b.width(), b.height()) / 2);
  // In the order the arcs are emitted: top right, bottom right, bottom left, top left.
  const Point centres[4] = {
      {b.x_max - r, b.y_min + r}, {b.x_max - r, b.y_max - r}, {b.x_min + r, b.y_max - r}, {b.x_min + r, b.y_min + r}};
  constexpr float quarter = std::numbers::pi_v<float> / 2;
  for (int k = 0; k < 4; ++k) {
    // Four points in the same corner order as the arcs, so callers can treat both outlines alike.
    if (segments == 0) {  // square corners
      const Point corners[4] = {{b.x_max, b.y_min}, {b.x_max, b.y_max}, {b.x_min, b.y_max}, {b.x_min, b.y_min}};
      out.push_back(corners[k]);
      continue;
    }
    // With y growing downwards, -90 degrees points up: the first arc runs from (x_max - r, y_min)
    // to (x_max, y_min + r).
    const float start = -quarter + static_cast<float>(k) * quarter;
    // Both ends of the arc are included, so a rounded outline has 4 * (segments + 1) points
    // whatever the radius. draw_shape relies on that count to pair two outlines.
    for (int i = 0; i <= segments; ++i) {
      const float t = start + quarter * static_cast<float>(i) / static_cast<float>(segments);
      out.push_back({centres[k].x + r * std::cos(t), centres[k].y + r * std::sin(t)});
    }
  }
}

// The whole texture as left, top, right, bottom in SDL's 0 to 1 texture coordinates.
constexpr float kFullUv[4] = {0, 0, 1, 1};

}  // namespace

// A rendered text with the inputs it was made from, which text_texture compares to decide whether
// it can be reused. The colour is not among them, as it is applied when the text is drawn.
struct Renderer::TextTexture {
  std::string text;
  // Both in physical pixels; a wrap_px of 0 stands for no wrap width.
  int pixel_size = 0, wrap_px = 0;
  bool bold = false;
  Text::Align align = Text::Align::Left;
  TexturePtr texture;
  SurfacePtr surface;  // RGBA32, CPU composition only
  // Pixel size of the rendering; divided by the density it gives the size in points.
  int w = 0, h = 0;
};

// The retained picture of one canvas. With custom blends it is a render target; without them the
// surface holds the pixels and the texture is a streaming copy of it.
struct Renderer::CanvasTexture {
  TexturePtr texture;
  SurfacePtr surface;  // premultiplied RGBA32, CPU composition only
  int w = 0, h = 0;
};

std::unique_ptr<Renderer> Renderer::create(SDL_Window* window, Kind kind) {
  if (!window) return nullptr;
#if defined(__GLIBC__)
  // Pixel blocks (a picture's texture in a software GL, a read-back screen) come and go with the
  // scenes. glibc raises its mapping threshold to the size of each such block freed, so the next
  // ones come from the heap, which cannot give back a freed block below a live one: the window's
  // peak grew by the blocks of a scene already gone. Its starting threshold, fixed, keeps each
  // one a mapping of its own, returned whole when it is freed.
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
#endif
  // SDL batches by default only when no driver is named; we name one, so ask for it.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  RendererPtr r;
  if (kind == Kind::Accelerated) {
    // SDL can fall back to another driver when the hinted one fails, so the name of the one it
    // opened is checked. A renderer that does not match is destroyed before the next attempt,
    // since a window takes one renderer at a time.
    for (const char* name : {"opengles2", "opengl"}) {
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, name);
      r.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE));
      SDL_RendererInfo info;
      if (r && SDL_GetRendererInfo(r.get(), &info) == 0 && std::strcmp(info.name, name) == 0) break;
      r.reset();
    }
  } else {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    r.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE));
  }
  // The hint is global to SDL, so it is put back before anything else creates a renderer.
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  if (!r) return nullptr;

  // Keeps the destination scaled by one minus the source alpha and adds no source colour: an
  // opaque source clears the pixel, a half transparent one halves it.
  const SDL_BlendMode erase =
      SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                 SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  // The source is added unscaled because its colour already carries its alpha; scaling it again
  // would darken the soft edges of a canvas.
  const SDL_BlendMode premultiplied =
      SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                 SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  bool custom = false;
  // Drivers report an unsupported custom blend when it is set, so a 1 x 1 target tries both.
  // Failing either one, or failing to make the texture, selects CPU composition.
  if (const TexturePtr probe{SDL_CreateTexture(r.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1, 1)})
    custom =
        SDL_SetTextureBlendMode(probe.get(), erase) == 0 && SDL_SetTextureBlendMode(probe.get(), premultiplied) == 0;
  std::unique_ptr<Renderer> out(new Renderer(std::move(r), custom));
  out->split_turned_quads_ = kind == Kind::Software;
  out->erase_blend_ = erase;
  out->premultiplied_blend_ = premultiplied;
  return out;
}

// The renderer_ member must be initialised first: images_ is built from its raw pointer, and the
// parameter is already moved from by then.
Renderer::Renderer(RendererPtr renderer, bool custom_blend)
    : renderer_(std::move(renderer)),
      custom_blend_(custom_blend),
      erase_blend_(SDL_BLENDMODE_BLEND),
      premultiplied_blend_(SDL_BLENDMODE_BLEND),
      images_(std::make_unique<ImageCache>(renderer_.get(), !custom_blend)),
      fonts_(std::make_unique<Fonts>(default_font_dir())) {
  images_->set_resource_dir(files::resource_dir());
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
  SDL_RendererInfo info;
  driver_ = SDL_GetRendererInfo(renderer_.get(), &info) == 0 ? info.name : "?";
  // A usable mapping from the current output size, until the owner calls set_letterbox.
  Letterbox lb;
  lb.window_width = w;
  lb.window_height = h;
  set_letterbox(lb);
  checker_ = checker_surface();
  if (checker_) {
    placeholder_.reset(SDL_CreateTextureFromSurface(renderer_.get(), checker_.get()));
    // Nearest sampling keeps the edges of the checks sharp when the placeholder is stretched over
    // a large box.
    if (placeholder_) SDL_SetTextureScaleMode(placeholder_.get(), SDL_ScaleModeNearest);
  }
  // Room for 1024 plain quads, at four vertices and six indices each, before a batch has to
  // reallocate.
  vertices_.reserve(4096);
  indices_.reserve(6144);
}

Renderer::~Renderer() {
  // What was made with the SDL renderer goes before it (the members after it, in reverse).
  if (RunContext* run = RunContext::find(run_serial_)) run->lifetimes.unsubscribe(lifetime_token_);
}

// Moves the lifetime subscription to the current run. It is called at the start of each draw_tree
// and returns at once while the run is unchanged or there is none.
void Renderer::follow_run() {
  RunContext* current = RunContext::find();
  if (!current || current->serial() == run_serial_) return;
  RunContext& run = *current;
  // The callback captures this renderer, so the old subscription is ended; the lookup by serial
  // may find no such run any more.
  if (RunContext* old = RunContext::find(run_serial_)) old->lifetimes.unsubscribe(lifetime_token_);
  // Whatever was kept for the owners of another run is no owner's of this one.
  std::vector<OwnerId> kept;
  // The ids are copied first because forget erases from the maps being walked here.
  for (const auto& [id, text] : texts_) kept.push_back(id);
  for (const auto& [id, canvas] : canvases_) kept.push_back(id);
  for (OwnerId id : kept) forget(id);
  gone_.clear();
  run_serial_ = run.serial();
  lifetime_token_ = run.lifetimes.subscribe([this](OwnerId id) { forget(id); });
}

// Drops what is cached for one owner; an unknown id does nothing. A text is freed outright, while
// a canvas texture is offered as the spare.
void Renderer::forget(OwnerId id) {
  texts_.erase(id);
  if (auto it = canvases_.find(id); it != canvases_.end()) {
    auto texture = std::move(it->second);
    canvases_.erase(it);
    release_canvas(std::move(texture));
  }
}

void Renderer::release_canvas(std::unique_ptr<CanvasTexture> texture) {
  // One spare is enough: the game shows one canvas at a time, always the window's size.
  if (texture && texture->texture) spare_canvas_ = std::move(texture);
}

void Renderer::forget_images() {
  images_->clear();
  spare_canvas_.reset();
}

void Renderer::note_if_gone(OwnerId id) {
  // Called when a cache entry is first made for an id, so one entry is noted once however often it
  // is drawn.
  if (!Lifetimes::instance().alive(id)) gone_.push_back(id);
}

// Must follow the flush, because the pending batch may still point at one of these textures.
void Renderer::drop_gone() {
  auto ids = std::move(gone_);
  gone_.clear();
  for (OwnerId id : ids) forget(id);
}

void Renderer::set_resource_dir(std::string dir) { images_->set_resource_dir(std::move(dir)); }

void Renderer::set_font_dir(std::string dir) {
  // The cached renderings came from the old fonts and their keys do not mention the directory, so
  // they would otherwise be reused.
  texts_.clear();
  fonts_ = std::make_unique<Fonts>(std::move(dir));
}

void Renderer::set_letterbox(const Letterbox& letterbox) {
  letterbox_ = letterbox;
  // A non-empty suffix at this scale selects the high density pictures; resolve_image makes the
  // same test for a scale it is given.
  hd_ = *image_suffix_for(letterbox_.scale_factor()) != '\0';
}

std::string Renderer::resolve_image(const std::string& resource_dir, const std::string& file, double scale_factor) {
  return ImageCache::resolve(resource_dir, file, *image_suffix_for(scale_factor) != '\0');
}

// A 100 x 60 picture in 4 columns and 2 rows gives frames of 25 x 30, and index 5 is the second of
// the lower row: (25, 30) to (50, 60). A count of zero or less gives an empty list, which also
// avoids the division by zero.
std::vector<Bounds> Renderer::grid_frames(float w, float h, int cols, int rows) {
  std::vector<Bounds> out;
  if (cols <= 0 || rows <= 0) return out;
  const float fw = w / static_cast<float>(cols), fh = h / static_cast<float>(rows);
  out.reserve(static_cast<size_t>(cols) * static_cast<size_t>(rows));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const float x = fw * static_cast<float>(c), y = fh * static_cast<float>(r);
      out.push_back({x, y, x + fw, y + fh});
    }
  return out;
}

std::optional<std::pair<int, int>> Renderer::image_size(const std::string& path) {
  const SurfacePtr s(IMG_Load(path.c_str()));
  if (!s) return std::nullopt;
  return std::pair<int, int>{s->w, s->h};
}

// ---------------------------------------------------------------------------------------
// Drawing on the GPU side (any SDL renderer): batched triangles.

void Renderer::use(SDL_Texture* tex, SDL_BlendMode blend) {
  if (!indices_.empty() && (tex != batch_texture_ || blend != batch_blend_)) flush();
  batch_texture_ = tex;
  batch_blend_ = blend;
}

// Draws the gathered triangles to the current render target, so it has to run before the target
// changes or a batched texture is freed.
void Renderer::flush() {
  if (indices_.empty()) return;
  // Geometry without a texture takes its blend from the renderer's draw blend mode, not from a
  // texture.
  if (batch_texture_)
    SDL_SetTextureBlendMode(batch_texture_, batch_blend_);
  else
    SDL_SetRenderDrawBlendMode(renderer_.get(), batch_blend_);
  SDL_RenderGeometry(renderer_.get(), batch_texture_, vertices_.data(), static_cast<int>(vertices_.size()),
                     indices_.data(), static_cast<int>(indices_.size()));
  // Indices count from the start of the batch, so both vectors must be emptied together.
  vertices_.clear();
  indices_.clear();
}

// Appends one mapped rectangle to the batch. The corners go through the map one by one, so
// rotation and shear work; uv is left, top, right, bottom in 0 to 1.
void Renderer::quad(SDL_Texture* tex, SDL_BlendMode blend, const Bounds& box, const Affine& m, const float uv[4],
                    SDL_Color color) {
  use(tex, blend);
  const int base = static_cast<int>(vertices_.size());
  const Point p0 = m.apply({box.x_min, box.y_min}), p1 = m.apply({box.x_max, box.y_min});
  const Point p2 = m.apply({box.x_max, box.y_max}), p3 = m.apply({box.x_min, box.y_max});
  vertices_.push_back({{p0.x, p0.y}, color, {uv[0], uv[1]}});
  vertices_.push_back({{p1.x, p1.y}, color, {uv[2], uv[1]}});
  vertices_.push_back({{p2.x, p2.y}, color, {uv[2], uv[3]}});
  vertices_.push_back({{p3.x, p3.y}, color, {uv[0], uv[3]}});
  if (split_turned_quads_ && (m.b != 0 || m.c != 0)) {
    // SDL's software renderer redraws a two-triangle rectangle as a plain copy, which
    // loses a quarter turn; four triangles around the centre keep the mapping.
    const Point c = m.apply({(box.x_min + box.x_max) / 2, (box.y_min + box.y_max) / 2});
    vertices_.push_back({{c.x, c.y}, color, {(uv[0] + uv[2]) / 2, (uv[1] + uv[3]) / 2}});
    // Vertex 4 is the centre, and each triangle joins it to one side of the box.
    for (int i : {4, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0}) indices_.push_back(base + i);
    return;
  }
  for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
}

void Renderer::draw(Node& root) {
  // A weak reference: screenshots can draw this tree again, yet the renderer does not keep it
  // alive.
  last_root_ = root.weak_from_this();
  SDL_SetRenderTarget(renderer_.get(), nullptr);
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  draw_tree(root, nullptr);
}

// Paints one subtree into target, or the window when it is null, without clearing it. The order
// matters: the run is followed before any cache is used, and the batch is flushed before pictures
// and entries of gone owners are released.
void Renderer::draw_tree(Node& root, SDL_Texture* target) {
  follow_run();
  SDL_SetRenderTarget(renderer_.get(), target);
  // The parent's world transform puts a subtree where it stands on screen. The parent's alpha is
  // not passed on; the walk starts at 1.
  const Affine parent = root.parent() ? root.parent()->world_transform() : Affine{};
  images_->begin_drawing();
  paint_tree(root, window_map(letterbox_) * parent, 1, *this);
  flush();
  // The batches are drawn: pictures this drawing did not use may go.
  images_->end_drawing();
  drop_gone();
}

void Renderer::present() {
  flush();
  SDL_RenderPresent(renderer_.get());
}

void Renderer::paint_rect(Rect& r, const Affine& m, float alpha) {
  draw_shape(r, m, alpha, r.corner_radius, r.fill, r.stroke_width, r.stroke);
}

void Renderer::paint_circle(Circle& c, const Affine& m, float alpha) {
  // The oversized radius is clamped in draw_shape to half the shorter side, which turns a square
  // box into a circle.
  draw_shape(c, m, alpha, std::max(c.width, c.height), c.fill, c.stroke_width, c.stroke);
}

void Renderer::paint_image(Image& image, const Affine& m, float alpha) {
  const Bounds box = image.local_box();
  if (box.width() == 0 || box.height() == 0) return;
  // Drawn with an ordinary blend, an erasing picture would show itself instead of removing what is
  // below, so it is skipped here.
  if (image.blend == Blend::Erase && !custom_blend_) return;
  Picture& p = images_->get(image.file, hd_);
  if (!p.texture) {
    draw_placeholder(box, m, alpha);
    return;
  }
  float uv[4] = {0, 0, 1, 1};
  if (image.source) {
    // The factor k brings the source rectangle to the loaded picture's pixels, and dividing by its
    // size gives texture coordinates: with k = 2 and a width of 200, x from 10 to 60 becomes 0.1
    // to 0.6.
    const float k = images_->source_scale(p);
    const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
    uv[0] = image.source->x_min * k / w, uv[1] = image.source->y_min * k / h;
    uv[2] = image.source->x_max * k / w, uv[3] = image.source->y_max * k / h;
  }
  quad(p.texture.get(), image.blend == Blend::Erase ? erase_blend_ : SDL_BLENDMODE_BLEND, box, m, uv,
       {255, 255, 255, to_byte(alpha)});
}

void Renderer::draw_placeholder(const Bounds& box, const Affine& m, float alpha) {
  if (placeholder_) quad(placeholder_.get(), SDL_BLENDMODE_BLEND, box, m, kFullUv, {255, 255, 255, to_byte(alpha)});
}

// Returns the cached rendering of a text, or makes a new one when an input changed. Rendering at
// the final pixel size keeps glyphs sharp: a font size of 18.3 at scale 2 is rendered at 37
// pixels.
Renderer::TextTexture* Renderer::text_texture(Text& text, float scale) {
  const int px = std::max(1, static_cast<int>(std::lround(text.font_size() * scale)));
  const int wrap = text.wrap_width() > 0 ? std::max(1, static_cast<int>(std::lround(text.wrap_width() * scale))) : 0;
  auto& slot = texts_[text.id()];
  // A failed rendering leaves its key behind with neither texture nor surface, so the same text
  // returns null here without being rendered again on each frame.
  if (slot && slot->pixel_size == px && slot->wrap_px == wrap && slot->bold == text.bold() &&
      slot->align == text.align && slot->text == text.text())
    return slot->texture || slot->surface ? slot.get() : nullptr;
  // An existing slot being replaced was already noted when it was first made.
  if (!slot) note_if_gone(text.id());
  slot = std::make_unique<TextTexture>();
  slot->text = text.text();
  slot->pixel_size = px;
  slot->wrap_px = wrap;
  slot->bold = text.bold();
  slot->align = text.align;
  const SurfacePtr s = fonts_->render(text.text(), px, wrap, text.bold(), text.align);
  if (!s) return nullptr;
  slot->w = s->w;
  slot->h = s->h;
  slot->texture.reset(SDL_CreateTextureFromSurface(renderer_.get(), s.get()));
  if (slot->texture) {
    SDL_SetTextureBlendMode(slot->texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(slot->texture.get(), SDL_ScaleModeLinear);
  }
  // Without custom blends the text may also be composed into a canvas on the CPU.
  if (!custom_blend_) slot->surface.reset(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_RGBA32, 0));
  return slot.get();
}

namespace {
// Where a rendered text of w x h points sits inside the node's box.
Bounds text_box(const Text& text, float w, float h) {
  // The rendering keeps its own size and may reach outside the box. For a box from 0 to 100 and a
  // width of 60, x is 0 aligned left, 20 centred and 40 aligned right.
  const Bounds b = text.local_box();
  float x = b.x_min;
  if (text.align == Text::Align::Center) x = (b.x_min + b.x_max - w) / 2;
  if (text.align == Text::Align::Right) x = b.x_max - w;
  const float y = (b.y_min + b.y_max - h) / 2;
  return {x, y, x + w, y + h};
}
}  // namespace

void Renderer::paint_text(Text& text, const Affine& m, float alpha) {
  if (text.blend == Blend::Erase && !custom_blend_) return;
  const float s = density();
  TextTexture* t = text_texture(text, s);
  if (!t || !t->texture) return;
  // Dividing by the density undoes the scale of the window map: 120 pixels at density 2 fill 60
  // points, which map back to 120 pixels when the node itself is not scaled.
  const Bounds box = text_box(text, static_cast<float>(t->w) / s, static_cast<float>(t->h) / s);
  quad(t->texture.get(), text.blend == Blend::Erase ? erase_blend_ : SDL_BLENDMODE_BLEND, box, m, kFullUv,
       to_sdl(text.color, alpha));
}

// Appends a filled box and its outline as untextured triangles. Rects and circles differ just in
// the radius they pass.
void Renderer::draw_shape(Node& node, const Affine& m, float alpha, float radius, const Color& fill, float stroke_width,
                          const Color& stroke) {
  if (node.blend == Blend::Erase && !custom_blend_) return;
  const SDL_BlendMode blend = node.blend == Blend::Erase ? erase_blend_ : SDL_BLENDMODE_BLEND;
  const Bounds box = node.local_box();
  const float half = std::max(stroke_width, 0.0f) / 2;
  const float r = std::clamp(radius, 0.0f, std::min(box.width(), box.height()) / 2);
  const float r_px = (r + half) * linear_scale(m);
  // Corners get finer with their size on screen: a radius of 10 with a stroke of 4 at scale 2
  // gives 24 pixels and 12 segments per corner. The limits keep tiny corners round and huge ones
  // cheap; a radius of 0 gives square corners.
  const int segments = r > 0 ? std::clamp(static_cast<int>(std::ceil(r_px / 2)), 2, 32) : 0;
  const auto tri = [&](int a, int b, int c) {
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
  };
  if (fill.a * alpha > 0 && box.width() > 0 && box.height() > 0) {
    use(nullptr, blend);
    rounded_path(box, r, segments, path_);
    const SDL_Color col = to_sdl(fill, alpha);
    // Read after use(), which may have emptied the vertices.
    const int centre = static_cast<int>(vertices_.size());
    const Point c = m.apply({(box.x_min + box.x_max) / 2, (box.y_min + box.y_max) / 2});
    vertices_.push_back({{c.x, c.y}, col, {0, 0}});
    for (const Point& p : path_) {
      const Point w = m.apply(p);
      vertices_.push_back({{w.x, w.y}, col, {0, 0}});
    }
    const int n = static_cast<int>(path_.size());
    // A fan around the centre, which covers the box because the outline is convex. The modulo
    // joins the last point to the first.
    for (int i = 0; i < n; ++i) tri(centre, centre + 1 + i, centre + 1 + (i + 1) % n);
  }
  if (half > 0 && stroke.a * alpha > 0) {
    use(nullptr, blend);
    const SDL_Color col = to_sdl(stroke, alpha);
    const int base = static_cast<int>(vertices_.size());
    // The stroke is a band between two outlines, half its width outside the box edge and half
    // inside.
    rounded_path(grow(box, half), r + half, segments, path_);
    const int n = static_cast<int>(path_.size());
    for (const Point& p : path_) {
      const Point w = m.apply(p);
      vertices_.push_back({{w.x, w.y}, col, {0, 0}});
    }
    // The same segment count gives the inner outline the same n points, even where its radius
    // falls to 0 and the points of a corner coincide. Outer point i therefore pairs with inner
    // point n + i.
    rounded_path(grow(box, -half), std::max(r - half, 0.0f), segments, path_);
    for (const Point& p : path_) {
      const Point w = m.apply(p);
      vertices_.push_back({{w.x, w.y}, col, {0, 0}});
    }
    for (int i = 0; i < n; ++i) {
      // Each step closes one piece of the band with two triangles, and the last piece joins back
      // to the start.
      const int j = (i + 1) % n;
      tri(base + i, base + j, base + n + j);
      tri(base + i, base + n + j, base + n + i);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Canvases.

Renderer::CanvasTexture& Renderer::canvas_texture(Canvas& canvas, bool& fresh) {
  const float s = density();
  const int w = std::max(1, static_cast<int>(std::lround(canvas.width * s)));
  const int h = std::max(1, static_cast<int>(std::lround(canvas.height * s)));
  auto& slot = canvases_[canvas.id()];
  fresh = !slot || slot->w != w || slot->h != h;
  if (!fresh) return *slot;
  if (!slot) note_if_gone(canvas.id());
  // The parameter is taken by value, so slot is null afterwards. For a canvas seen for the first
  // time it is null already and this does nothing.
  release_canvas(std::move(slot));
  if (spare_canvas_ && spare_canvas_->w == w && spare_canvas_->h == h) {
    slot = std::move(spare_canvas_);  // cleared by the full drawing that follows
  } else {
    slot = std::make_unique<CanvasTexture>();
    slot->w = w;
    slot->h = h;
    if (custom_blend_) {
      slot->texture.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h));
      if (slot->texture) SDL_SetTextureBlendMode(slot->texture.get(), premultiplied_blend_);
    } else {
      // The compositor writes to the surface in memory, and the streaming texture is made to be
      // refilled from it.
      slot->surface = rgba_surface(w, h);
      slot->texture.reset(
          SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h));
      if (slot->texture) SDL_SetTextureBlendMode(slot->texture.get(), SDL_BLENDMODE_BLEND);
    }
    if (slot->texture) SDL_SetTextureScaleMode(slot->texture.get(), SDL_ScaleModeLinear);
  }
  return *slot;
}

// Redraws the inner group if needed; otherwise the kept pixels stand. paint_canvas and
// canvas_surface both come through here, so a canvas nested in another is updated while its parent
// is being drawn.
void Renderer::update_canvas(Canvas& canvas) {
  if (canvas.width <= 0 || canvas.height <= 0) return;
  bool fresh = false;
  CanvasTexture& ct = canvas_texture(canvas, fresh);
  Group& inner = canvas.inner();
  // An added-only request draws on top of the old pixels, which cannot remove anything. With 5
  // children drawn and 8 now, children 5 to 7 are added; with 3 now, the whole canvas is redrawn.
  const bool full = fresh || canvas.wants_full() || (canvas.wants_added() && canvas.drawn_children > inner.size());
  if (!full && !canvas.wants_added()) return;
  const size_t from = full ? 0 : canvas.drawn_children;
  // Inner coordinates have their origin at the canvas centre.
  const float sx = static_cast<float>(ct.w) / canvas.width, sy = static_cast<float>(ct.h) / canvas.height;
  const Affine m =
      Affine{sx, 0, 0, sy, static_cast<float>(ct.w) / 2, static_cast<float>(ct.h) / 2} * inner.local_transform();
  const float alpha = std::clamp(inner.alpha, 0.0f, 1.0f);

  if (custom_blend_) {
    if (ct.texture) {
      // Triangles gathered so far belong to the outer target and must reach it before the switch.
      flush();
      SDL_Texture* previous = SDL_GetRenderTarget(renderer_.get());
      SDL_SetRenderTarget(renderer_.get(), ct.texture.get());
      if (full) {
        // Cleared to full transparency, so what lies behind the canvas shows wherever nothing is
        // drawn.
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 0);
        SDL_RenderClear(renderer_.get());
      }
      if (inner.visible)
        for (size_t i = from; i < inner.size(); ++i) paint_tree(*inner.at(i), m, alpha, *this);
      // The contents must be drawn while the canvas is still the target. The earlier target is
      // then restored, which may itself be another canvas.
      flush();
      SDL_SetRenderTarget(renderer_.get(), previous);
    }
  } else if (ct.surface) {
    if (full) std::memset(ct.surface->pixels, 0, static_cast<size_t>(ct.surface->pitch) * static_cast<size_t>(ct.h));
    CpuCompositor target(ct.surface.get(), *this);
    if (inner.visible && alpha > 0)
      for (size_t i = from; i < inner.size(); ++i) paint_tree(*inner.at(i), m, alpha, target);
    // The surface holds premultiplied colour; the streaming texture takes it straight.
    upload_premultiplied(ct.surface.get(), ct.texture.get());
  }
  // The next added-only request starts from this count, so it is recorded once the drawing is
  // done.
  canvas.drawn_children = inner.size();
  canvas.clear_requests();
}

void Renderer::paint_canvas(Canvas& canvas, const Affine& m, float alpha) {
  // This can flush and switch targets, so it has to come before the canvas's own quad is queued.
  update_canvas(canvas);
  auto it = canvases_.find(canvas.id());
  if (it == canvases_.end() || !it->second->texture) return;
  const Uint8 a = to_byte(alpha);
  if (custom_blend_)
    quad(it->second->texture.get(), premultiplied_blend_, canvas.local_box(), m, kFullUv, {a, a, a, a});
  else
    quad(it->second->texture.get(), SDL_BLENDMODE_BLEND, canvas.local_box(), m, kFullUv, {255, 255, 255, a});
}

// What CPU composition draws from.

const SDL_Surface* Renderer::image_surface(const Image& image, float uv[4]) {
  Picture& p = images_->get(image.file, hd_);
  const SDL_Surface* s = images_->surface(p);
  if (!s) return nullptr;
  // The compositor is given source bounds in surface pixels, not in the 0 to 1 range that quad
  // takes.
  uv[0] = 0, uv[1] = 0, uv[2] = static_cast<float>(s->w), uv[3] = static_cast<float>(s->h);
  if (image.source) {
    const float k = images_->source_scale(p);
    uv[0] = image.source->x_min * k, uv[1] = image.source->y_min * k;
    uv[2] = image.source->x_max * k, uv[3] = image.source->y_max * k;
  }
  return s;
}

const SDL_Surface* Renderer::text_surface(Text& text, Bounds& box, float uv[4]) {
  const float s = density();
  TextTexture* t = text_texture(text, s);
  if (!t || !t->surface) return nullptr;
  box = text_box(text, static_cast<float>(t->w) / s, static_cast<float>(t->h) / s);
  uv[0] = 0, uv[1] = 0, uv[2] = static_cast<float>(t->w), uv[3] = static_cast<float>(t->h);
  return t->surface.get();
}

// Null for a canvas without an entry, and also with custom blends, where the contents live in a
// texture alone.
const SDL_Surface* Renderer::canvas_surface(Canvas& canvas) {
  update_canvas(canvas);
  auto it = canvases_.find(canvas.id());
  return it == canvases_.end() ? nullptr : it->second->surface.get();
}

const SDL_Surface* Renderer::placeholder_surface() { return checker_.get(); }

// ---------------------------------------------------------------------------------------
// Captures.

SurfacePtr Renderer::read_pixels() {
  flush();
  int w = 0, h = 0;
  SDL_Texture* target = SDL_GetRenderTarget(renderer_.get());
  if (target) {
    SDL_QueryTexture(target, nullptr, nullptr, &w, &h);
  } else {
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
  }
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
  if (s && SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) != 0) s.reset();
  return s;
}

namespace {
// The screen is opaque whatever alpha the blends left behind.
void make_opaque(SDL_Surface* s) {
  for (int y = 0; y < s->h; ++y) {
    // Rows are stepped by the pitch, which may exceed the width times 4. RGBA32 stores its bytes
    // as R, G, B, A on any platform, so alpha is byte 3.
    Uint8* row = static_cast<Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    for (int x = 0; x < s->w; ++x) row[x * 4 + 3] = 255;
  }
}

// The surface encoded into memory: PNG, or JPEG at a quality of 1 to 100.
std::optional<std::string> encode(SDL_Surface* s, int jpeg_quality) {
  // A stream that appends to a string.
  std::string bytes;
  RWopsPtr out(SDL_AllocRW());
  if (!out) return std::nullopt;
  // The callbacks are plain function pointers and cannot capture, so the string travels inside the
  // stream.
  out->hidden.unknown.data1 = &bytes;
  out->size = [](SDL_RWops*) -> Sint64 { return -1; };
  out->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
  out->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  out->write = [](SDL_RWops* rw, const void* data, size_t size, size_t num) -> size_t {
    static_cast<std::string*>(rw->hidden.unknown.data1)->append(static_cast<const char*>(data), size * num);
    // SDL expects the number of objects written, not of bytes.
    return num;
  };
  out->close = [](SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
  };
  // The encoder closes the stream.
  int rc = -1;
  if (jpeg_quality > 0) {
    // The JPEG writer takes packed RGB.
    if (const SurfacePtr rgb{SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0)})
      rc = IMG_SaveJPG_RW(rgb.get(), out.release(), 1, jpeg_quality);
  } else {
    rc = IMG_SavePNG_RW(s, out.release(), 1);
  }
  if (rc != 0 || bytes.empty()) return std::nullopt;
  return bytes;
}

// Written as every saved file is, so that nothing at the name can redirect it and a full disk
// leaves no torn picture.
bool save_opaque(SurfacePtr s, const std::string& path, int jpeg_quality) {
  if (!s) return false;
  make_opaque(s.get());
  const auto bytes = encode(s.get(), jpeg_quality);
  if (!bytes) {
    std::fprintf(stderr, "%scannot save %s: %s\n", log_prefix().c_str(), path.c_str(), IMG_GetError());
    return false;
  }
  return files::write_file_atomic(path, *bytes);
}
}  // namespace

bool Renderer::save_screenshot_png(const std::string& path) {
  // The tree is drawn again because a window's back buffer is undefined after presenting. If the
  // tree is gone, what the window target holds is read as it is.
  if (auto root = last_root_.lock()) draw(*root);
  SDL_SetRenderTarget(renderer_.get(), nullptr);
  return save_opaque(read_pixels(), path, 0);
}

std::function<std::optional<std::string>()> Renderer::screenshot_png() {
  if (auto root = last_root_.lock()) draw(*root);
  SDL_SetRenderTarget(renderer_.get(), nullptr);
  // A std::function must be copyable, so the surface is shared rather than held by the move-only
  // handle. The last copy of the function frees it.
  std::shared_ptr<SDL_Surface> s(read_pixels().release(), SDL_FreeSurface);
  // Callers must test the returned function before calling it.
  if (!s) return nullptr;
  // The encoding touches nothing but the surface, so the writer's thread may run it.
  return [s] {
    make_opaque(s.get());
    return encode(s.get(), 0);
  };
}

bool Renderer::save_group_jpeg(Node& group, const std::string& path, int quality) {
  const int w = std::max(1, letterbox_.window_width), h = std::max(1, letterbox_.window_height);
  const TexturePtr target(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h));
  if (!target) return false;
  // Whatever is still batched belongs to the earlier target, which is restored once the pixels are
  // read.
  flush();
  SDL_Texture* previous = SDL_GetRenderTarget(renderer_.get());
  SDL_SetRenderTarget(renderer_.get(), target.get());
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  draw_tree(group, target.get());
  // Read before the target is restored, since read_pixels copies whichever target is current.
  SurfacePtr s = read_pixels();
  SDL_SetRenderTarget(renderer_.get(), previous);
  // The lower limit of 1 matters beyond quality: encode takes 0 or less as a request for PNG.
  return save_opaque(std::move(s), path, std::clamp(quality, 1, 100));
}

}  // namespace eng
