/*
 * Turns image names into textures and keeps them until a memory budget pushes them out. A name is
 * looked up per density; on a miss it is resolved to a path, and load finds or makes the picture
 * for that path. by_path_ owns the pictures and names_ holds plain pointers to them, so whatever
 * removes a picture must remove its names too. Each lookup stamps the picture with the current
 * drawing's number, which end_drawing uses to choose what to drop.
 */
#include "engine/gfx/image_cache.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/core/identity.h"

namespace eng {

namespace {
bool file_exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}
}  // namespace

ImageCache::ImageCache(SDL_Renderer* renderer, bool keep_surfaces)
    : renderer_(renderer), keep_surfaces_(keep_surfaces) {}

ImageCache::~ImageCache() { clear(); }

void ImageCache::set_resource_dir(std::string dir) {
  if (dir == resource_dir_) return;
  resource_dir_ = std::move(dir);
  // Held names were resolved against the old folder.
  clear();
}

void ImageCache::clear() {
  names_[0].clear();
  names_[1].clear();
  by_path_.clear();
}

void ImageCache::forget(const std::string& file) {
  std::vector<Picture*> dropped;
  for (auto& names : names_) {
    if (auto it = names.find(file); it != names.end()) {
      dropped.push_back(it->second);
      names.erase(it);
    }
  }
  // Both densities may have led to one picture, which is then listed twice: the second drop just
  // compares addresses and finds nothing.
  for (Picture* p : dropped) drop(p);
}

void ImageCache::drop(Picture* p) {
  // Other names may lead to the same picture; none may keep pointing at it.
  for (auto& names : names_) std::erase_if(names, [p](const auto& entry) { return entry.second == p; });
  auto it = std::find_if(by_path_.begin(), by_path_.end(), [p](const auto& entry) { return entry.second.get() == p; });
  if (it != by_path_.end()) by_path_.erase(it);
}

size_t ImageCache::bytes_of(const Picture& p) {
  size_t n = p.texture ? static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4 : 0;
  if (p.surface) n += static_cast<size_t>(p.surface->pitch) * static_cast<size_t>(p.surface->h);
  return n;
}

size_t ImageCache::bytes_held() const {
  size_t n = 0;
  for (const auto& [path, p] : by_path_) n += bytes_of(*p);
  return n;
}

void ImageCache::end_drawing() {
  size_t held = bytes_held();
  if (held <= budget_) return;
  // Missing files stay: they are reported once.
  std::vector<Picture*> idle;
  // What this drawing used stays, even when that alone exceeds the budget.
  for (const auto& [path, p] : by_path_)
    if (p->used < drawing_ && p->texture) idle.push_back(p.get());
  std::sort(idle.begin(), idle.end(), [](const Picture* a, const Picture* b) {
    // The path breaks ties, since the map's own order is not fixed.
    return a->used != b->used ? a->used < b->used : a->path < b->path;
  });
  for (Picture* p : idle) {
    if (held <= budget_) break;
    // Counted before the drop, which destroys the picture.
    held -= bytes_of(*p);
    drop(p);
  }
}

const SDL_Surface* ImageCache::surface(Picture& picture) {
  // A read that fails leaves the surface null, so the next call tries the file again.
  if (!picture.surface && keep_surfaces_ && picture.texture) {
    if (const SurfacePtr s{IMG_Load(picture.path.c_str())})
      picture.surface.reset(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_RGBA32, 0));
  }
  return picture.surface.get();
}

std::string ImageCache::hd_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "a.b/c" becomes "a.b/c-hd".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "-hd";
  return path.substr(0, dot) + "-hd" + path.substr(dot);
}

std::string ImageCache::resolve(const std::string& resource_dir, const std::string& file, bool hd) {
  if (file.empty()) return {};
  const std::filesystem::path given(file);
  std::string base;
  if (given.is_absolute()) {
    base = file;
  } else {
    for (const auto& part : given)
      if (part == "..") return {};
    base = resource_dir.empty() ? file : resource_dir + "/" + file;
  }
  // A page holds one density only: whichever of the two files is there serves both.
  const bool plain_there = !hd && file_exists(base);
  if (!plain_there) {
    std::string hd_path = hd_name(base);
    if (file_exists(hd_path)) return hd_path;
  }
  // Also reached when neither file exists: load then reports the plain path as missing.
  return base;
}

Picture& ImageCache::get(const std::string& file, bool hd) {
  auto& names = names_[hd ? 1 : 0];
  if (auto it = names.find(file); it != names.end()) {
    it->second->used = drawing_;
    return *it->second;
  }
  const std::string path = resolve(resource_dir_, file, hd);
  // A path that is neither spelling of the plain name must be the "-hd" one.
  const bool is_hd = !path.empty() && path != file && path != resource_dir_ + "/" + file;
  Picture* p = load(path.empty() ? file : path, is_hd);
  p->used = drawing_;
  names.emplace(file, p);
  return *p;
}

Picture* ImageCache::load(const std::string& path, bool hd) {
  // Both densities, or two names, can resolve to one file and then share its picture.
  if (auto it = by_path_.find(path); it != by_path_.end()) return it->second.get();
  auto p = std::make_unique<Picture>();
  p->path = path;
  p->hd = hd;
  if (const SurfacePtr s{file_exists(path) ? IMG_Load(path.c_str()) : nullptr}) {
    p->width = s->w;
    p->height = s->h;
    p->texture.reset(SDL_CreateTextureFromSurface(renderer_, s.get()));
    if (p->texture) {
      SDL_SetTextureBlendMode(p->texture.get(), SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(p->texture.get(), SDL_ScaleModeLinear);
    }
  }
  if (!p->texture) std::fprintf(stderr, "%smissing image %s\n", log_prefix().c_str(), path.c_str());
  Picture* raw = p.get();
  // The map holds pointers, not the pictures themselves, so raw stays valid as it grows.
  by_path_.emplace(path, std::move(p));
  return raw;
}

float ImageCache::source_scale(Picture& picture) {
  if (picture.to_1x > 0) return picture.to_1x;
  picture.to_1x = 1;
  if (picture.hd && picture.width > 0) {
    // The plain file gives the 1x size; without one, "-hd" means twice the size.
    picture.to_1x = 2;
    const std::string& hd = picture.path;
    // The last "-hd" is the suffix; an earlier one may be part of a folder's name.
    const size_t at = hd.rfind("-hd");
    if (at != std::string::npos) {
      const std::string plain = hd.substr(0, at) + hd.substr(at + 3);
      if (const SurfacePtr s{file_exists(plain) ? IMG_Load(plain.c_str()) : nullptr}) {
        // A 300 pixel wide "-hd" file beside a 200 pixel plain one gives 1.5.
        if (s->w > 0) picture.to_1x = static_cast<float>(picture.width) / static_cast<float>(s->w);
      }
    }
  }
  return picture.to_1x;
}

}  // namespace eng
