/*
 * Paints nodes into a surface in software, pixel by pixel. Each paint method chooses a region in
 * local points and a shade function; raster() maps pixel centres back into that region, asks the
 * shade for premultiplied colour and blends it in. Pictures are shaded through sample(), rects and
 * circles through inside_rounded(). Colour stays premultiplied in the target, and
 * upload_premultiplied() converts such a surface to straight colour for a texture.
 */
#include "engine/gfx/cpu_compositor.h"

#include <cstring>

namespace eng {

namespace {

// Tests a point by its distance to the nearest point of the box shrunk by r. With a 100 x 40 box
// at the origin and r 10, (3,3) is 7 away from (10,10) on both axes: 98 <= 100, inside. (2,2)
// gives 128, outside. A box turned inside out fails the first test for every point.
bool inside_rounded(Point q, const Bounds& b, float r) {
  if (q.x < b.x_min || q.x > b.x_max || q.y < b.y_min || q.y > b.y_max) return false;
  // Capping r at half the shorter side keeps the lower limits of the clamps below from passing the
  // upper ones.
  r = std::clamp(r, 0.0f, std::min(b.width(), b.height()) / 2);
  if (r <= 0) return true;
  const float cx = std::clamp(q.x, b.x_min + r, b.x_max - r);
  const float cy = std::clamp(q.y, b.y_min + r, b.y_max - r);
  const float dx = q.x - cx, dy = q.y - cy;
  return dx * dx + dy * dy <= r * r;
}

// The default is fully clear, which raster() skips, so a shade returns it for "nothing here".
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;  // premultiplied
};

// byte / 255.0f for every byte: the same floats as the division, without one per channel.
struct UnitTable {
  float v[256];
  UnitTable() {
    for (int i = 0; i < 256; ++i) v[i] = static_cast<float>(i) / 255.0f;
  }
};
const UnitTable kUnit;
inline float unit(Uint8 b) { return kUnit.v[b]; }

// Composes premultiplied colour from `shade(local point)` into an RGBA32 surface holding
// premultiplied colour, for every pixel whose centre maps into `region`.
template <typename Shade>
void raster(SDL_Surface* dst, const Affine& m, const Bounds& region, Blend blend, Shade shade) {
  // A matrix with no inverse cannot map pixels back to local points, so nothing is drawn.
  const auto inv = m.inverse();
  if (!inv || region.width() <= 0 || region.height() <= 0) return;
  const Point c[4] = {m.apply({region.x_min, region.y_min}), m.apply({region.x_max, region.y_min}),
                      m.apply({region.x_max, region.y_max}), m.apply({region.x_min, region.y_max})};
  // The transformed corners give an upright box around the region, which may be rotated. It is
  // then rounded outwards and clipped to the surface: x from 2.3 to 5.1 visits columns 2 to 5.
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const Point& p : c) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
  const int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
  const int ix1 = std::min(dst->w, static_cast<int>(std::ceil(x1)));
  const int iy1 = std::min(dst->h, static_cast<int>(std::ceil(y1)));
  for (int y = iy0; y < iy1; ++y) {
    Uint8* row = static_cast<Uint8*>(dst->pixels) + static_cast<ptrdiff_t>(y) * dst->pitch;
    for (int x = ix0; x < ix1; ++x) {
      const Point q = inv->apply({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
      // The upright box also covers pixels beside a rotated region, so each centre is tested in
      // local points.
      if (!region.contains(q.x, q.y)) continue;
      const Rgba s = shade(q);
      if (s.a <= 0) continue;
      Uint8* d = row + x * 4;
      const float keep = 1 - s.a;
      // Erase ignores the shade's colour and scales all four channels by what its alpha leaves, so
      // the pixel stays premultiplied.
      if (blend == Blend::Erase) {
        for (int k = 0; k < 4; ++k) d[k] = to_byte(unit(d[k]) * keep);
      } else {
        d[0] = to_byte(s.r + unit(d[0]) * keep);
        d[1] = to_byte(s.g + unit(d[1]) * keep);
        d[2] = to_byte(s.b + unit(d[2]) * keep);
        d[3] = to_byte(s.a + unit(d[3]) * keep);
      }
    }
  }
}

// Nearest texel of an RGBA32 surface at local point q of `box`, which shows surface pixels
// [u0,u1) x [v0,v1); tinted by `tint` (straight colour). A premultiplied surface is scaled by
// the tint's alpha only.
Rgba sample(const SDL_Surface* s, const Bounds& box, const float uv[4], Point q, const Color& tint,
            bool premultiplied) {
  // Maps the box linearly onto the uv range: in a box from 0 to 50 showing pixels 0 to 100, q.x
  // 25.25 gives 50.5, so texel 50.
  const float fu = uv[0] + (q.x - box.x_min) / box.width() * (uv[2] - uv[0]);
  const float fv = uv[1] + (q.y - box.y_min) / box.height() * (uv[3] - uv[1]);
  // A point on the far edge can land one past the last texel; the clamp keeps the read inside the
  // surface.
  const int tx = std::clamp(static_cast<int>(std::floor(fu)), 0, s->w - 1);
  const int ty = std::clamp(static_cast<int>(std::floor(fv)), 0, s->h - 1);
  const Uint8* p = static_cast<const Uint8*>(s->pixels) + static_cast<ptrdiff_t>(ty) * s->pitch + tx * 4;
  if (premultiplied) {
    const float k = tint.a / 255.0f;
    return {p[0] * k, p[1] * k, p[2] * k, p[3] * k};
  }
  // Straight colour is multiplied by the combined alpha here, because raster() expects
  // premultiplied input.
  const float a = unit(p[3]) * tint.a;
  return {unit(p[0]) * tint.r * a, unit(p[1]) * tint.g * a, unit(p[2]) * tint.b * a, a};
}

Rgba premultiply(const Color& c, float alpha) {
  const float a = std::clamp(c.a * alpha, 0.0f, 1.0f);
  return {c.r * a, c.g * a, c.b * a, a};
}

Rgba over(const Rgba& top, const Rgba& below) {
  const float k = 1 - top.a;
  return {top.r + below.r * k, top.g + below.g * k, top.b + below.b * k, top.a + below.a * k};
}

}  // namespace

SurfacePtr rgba_surface(int w, int h) {
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
  if (s) std::memset(s->pixels, 0, static_cast<size_t>(s->pitch) * static_cast<size_t>(h));
  return s;
}

// 4 x 4 cells of magenta and white.
SurfacePtr checker_surface() {
  SurfacePtr s = rgba_surface(4, 4);
  if (!s) return nullptr;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
      const bool magenta = (x + y) % 2 == 0;
      p[0] = 255, p[1] = magenta ? 0 : 255, p[2] = 255, p[3] = 255;
    }
  return s;
}

void upload_premultiplied(const SDL_Surface* surface, SDL_Texture* texture) {
  void* pixels = nullptr;
  int pitch = 0;
  // When the lock fails the texture keeps its old content and no error is reported.
  if (!texture || SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
  for (int y = 0; y < surface->h; ++y) {
    const Uint8* src = static_cast<const Uint8*>(surface->pixels) + static_cast<ptrdiff_t>(y) * surface->pitch;
    Uint8* dst = static_cast<Uint8*>(pixels) + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = 0; x < surface->w; ++x, src += 4, dst += 4) {
      const int a = src[3];
      // Clear pixels are written too, since locked texture memory need not hold the old picture;
      // this also avoids dividing by zero below.
      if (a == 0) {
        std::memset(dst, 0, 4);
        continue;
      }
      // Divides the alpha back out, rounding to nearest: 64 at alpha 128 becomes (16320 + 64) /
      // 128 = 128. A channel larger than its alpha would exceed 255, hence the cap.
      for (int k = 0; k < 3; ++k) dst[k] = static_cast<Uint8>(std::min(255, (src[k] * 255 + a / 2) / a));
      dst[3] = static_cast<Uint8>(a);
    }
  }
  SDL_UnlockTexture(texture);
}

void CpuCompositor::paint_image(Image& image, const Affine& m, float alpha) {
  const Bounds box = image.local_box();
  if (box.width() == 0 || box.height() == 0) return;
  const Color tint{1, 1, 1, alpha};
  float uv[4] = {0, 0, 0, 0};
  const SDL_Surface* s = sources_.image_surface(image, uv);
  if (!s) {
    // The placeholder fills the whole box whatever part of the picture the image shows, and still
    // takes the node's alpha and blend.
    if (const SDL_Surface* checker = sources_.placeholder_surface())
      raster(dst_, m, box, image.blend, [&](Point q) {
        const float cuv[4] = {0, 0, 4, 4};
        return sample(checker, box, cuv, q, tint, false);
      });
    return;
  }
  raster(dst_, m, box, image.blend, [&](Point q) { return sample(s, box, uv, q, tint, false); });
}

void CpuCompositor::paint_text(Text& text, const Affine& m, float alpha) {
  Bounds box;
  float uv[4] = {0, 0, 0, 0};
  const SDL_Surface* s = sources_.text_surface(text, box, uv);
  if (!s) return;
  // Unlike images, text takes its colour from the tint.
  const Color tint{text.color.r, text.color.g, text.color.b, text.color.a * alpha};
  raster(dst_, m, box, text.blend, [&](Point q) { return sample(s, box, uv, q, tint, false); });
}

void CpuCompositor::paint_rect(Rect& rect, const Affine& m, float alpha) {
  paint_shape(rect, m, alpha, rect.corner_radius, rect.fill, rect.stroke_width, rect.stroke);
}

void CpuCompositor::paint_circle(Circle& circle, const Affine& m, float alpha) {
  const Bounds box = circle.local_box();
  // Half the shorter side as radius makes a square box a circle; a longer one would become a
  // capsule.
  paint_shape(circle, m, alpha, std::min(box.width(), box.height()) / 2, circle.fill, circle.stroke_width,
              circle.stroke);
}

// Draws fill and stroke in one pass, with the stroke centred on the box's edge. A stroke of 4 on
// radius 10 covers the ring between an outer shape of radius 12 and an inner one of radius 8, and
// is laid over the fill where they overlap.
void CpuCompositor::paint_shape(Node& node, const Affine& m, float alpha, float r, const Color& fill,
                                float stroke_width, const Color& stroke) {
  const float sw = std::max(stroke_width, 0.0f);
  const Bounds box = node.local_box();
  const float half = sw / 2;
  const Bounds outer = grow(box, half), inner = grow(box, -half);
  const Rgba f = premultiply(fill, alpha), st = half > 0 ? premultiply(stroke, alpha) : Rgba{};
  raster(dst_, m, outer, node.blend, [&](Point q) {
    Rgba out;
    if (inside_rounded(q, box, r)) out = f;
    if (st.a > 0 && inside_rounded(q, outer, r + half) && !inside_rounded(q, inner, std::max(r - half, 0.0f)))
      out = over(st, out);
    return out;
  });
}

void CpuCompositor::paint_canvas(Canvas& canvas, const Affine& m, float alpha) {
  const SDL_Surface* s = sources_.canvas_surface(canvas);
  if (!s) return;
  const Bounds box = canvas.local_box();
  // The whole surface is stretched over the box, so its pixel density may differ from the canvas's
  // size in points.
  const float uv[4] = {0, 0, static_cast<float>(s->w), static_cast<float>(s->h)};
  const Color tint{1, 1, 1, alpha};
  raster(dst_, m, box, canvas.blend, [&](Point q) { return sample(s, box, uv, q, tint, true); });
}

}  // namespace eng
