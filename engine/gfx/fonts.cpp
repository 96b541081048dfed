/*
 * Opens the two faces at whole pixel sizes, renders text with SDL_ttf and measures it for layout.
 * Rendering and measuring share one cache of faces per size and weight; measuring rounds the asked
 * size to whole pixels and scales the result back. With no face, rendering gives nothing and
 * measuring falls back to an estimate.
 */
#include "engine/gfx/fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/core/identity.h"
#include "engine/platform/files.h"

namespace eng {

std::string default_font_dir() { return files::font_dir(); }

Fonts::Fonts(std::string font_dir) : dir_(std::move(font_dir)) {
  if (!TTF_WasInit() && TTF_Init() != 0)
    std::fprintf(stderr, "%sTTF_Init failed: %s\n", log_prefix().c_str(), TTF_GetError());
}

TTF_Font* Fonts::font(int pixel_size, bool bold) {
  pixel_size = std::max(pixel_size, 1);
  const auto key = std::make_pair(bold, pixel_size);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second.get();
  const std::string path = dir_ + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
  TTF_Font* f = TTF_WasInit() ? TTF_OpenFont(path.c_str(), pixel_size) : nullptr;
  if (!f && !warned_) {
    warned_ = true;
    std::fprintf(stderr, "%scannot open font %s: %s\n", log_prefix().c_str(), path.c_str(), TTF_GetError());
  }
  // A failed open is stored as null too, so the same size and weight is not tried again.
  fonts_[key].reset(f);
  return f;
}

SurfacePtr Fonts::render(const std::string& text, int pixel_size, int wrap_px, bool bold, Text::Align align) {
  if (text.empty()) return nullptr;
  TTF_Font* f = font(pixel_size, bold);
  if (!f) return nullptr;
  TTF_SetFontWrappedAlign(f, align == Text::Align::Center  ? TTF_WRAPPED_ALIGN_CENTER
                             : align == Text::Align::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                           : TTF_WRAPPED_ALIGN_LEFT);
  const SDL_Color white{255, 255, 255, 255};
  // A negative width would turn into a huge unsigned one, so it counts as 0.
  SurfacePtr s(TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), white, static_cast<Uint32>(std::max(wrap_px, 0))));
  if (s && s->format->format != SDL_PIXELFORMAT_ARGB8888)
    s.reset(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  return s;
}

Point Fonts::measure(const std::string& text, float size, float wrap, bool bold) {
  const int px = std::max(1, static_cast<int>(std::lround(size)));
  TTF_Font* f = font(px, bold);
  if (!f) {
    // No face: the rough estimate keeps layout going.
    const float w = 0.55f * size * static_cast<float>(text.size());
    // Ten bytes at size 20 give w = 110; wrapped at 50 that is 50 wide and ceil(2.2) = 3 lines, 72
    // high.
    return {wrap > 0 ? std::min(w, wrap) : w, size * 1.2f * (wrap > 0 && w > wrap ? std::ceil(w / wrap) : 1.0f)};
  }
  // Faces come in whole pixels: size 12.5 opens 13, and k = 0.96 brings a width of 100 back to
  // about 96.
  const float k = size / static_cast<float>(px);
  if (text.empty()) return {0, static_cast<float>(TTF_FontHeight(f)) * k};
  if (wrap <= 0 && text.find('\n') == std::string::npos) {
    int w = 0, h = 0;
    TTF_SizeUTF8(f, text.c_str(), &w, &h);
    return {static_cast<float>(w) * k, static_cast<float>(h) * k};
  }
  // The wrap goes into the face's pixels, at least 1, since 0 would mean breaking at newlines
  // only.
  const int wrap_px = wrap > 0 ? std::max(1, static_cast<int>(std::lround(wrap / k))) : 0;
  const SurfacePtr s = render(text, px, wrap_px, bold, Text::Align::Left);
  if (!s) return {0, static_cast<float>(TTF_FontHeight(f)) * k};
  return {static_cast<float>(s->w) * k, static_cast<float>(s->h) * k};
}

Text::Measurer text_measurer(const std::string& font_dir) {
  auto fonts = std::make_shared<Fonts>(font_dir);
  // Copies of the lambda share one Fonts through the pointer, and with it the opened faces.
  return [fonts](const std::string& text, float size, float wrap, bool bold) {
    return fonts->measure(text, size, wrap, bold);
  };
}

void install_text_measurer(const std::string& font_dir) { Text::set_measurer(text_measurer(font_dir)); }

}  // namespace eng
