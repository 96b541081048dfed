#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/gfx/sdl_handles.h"

namespace eng {

// A loaded picture. A missing file is an entry too (texture null), so it is looked for and
// reported once.
struct Picture {
  std::string path;           // the file used, or the name that was not found
  TexturePtr texture;         // null: missing
  SurfacePtr surface;         // RGBA32 copy for CPU composition, read when first composed
  int width = 0, height = 0;  // pixels
  bool hd = false;
  float to_1x = 0;  // texture pixels per pixel of the 1x picture; 0 until asked
  uint64_t used = 0;  // the drawing that last used it
};

// Pictures per resolved path, loaded on first use. Looking a name up again costs one hash
// of the name: no file system access and no allocation. The pictures held are bounded: after a
// drawing, those it did not use go, least recently used first, until what is held fits the
// budget (a scene left behind lets its pictures go; one shown again loads them anew).
class ImageCache {
 public:
  // Room for the small pictures the scenes share, not for a backdrop of a scene gone beside the
  // one shown (3 MiB each at 1x): those stayed on top of what was being drawn.
  static constexpr size_t kDefaultBudgetBytes = 4u << 20;

  ImageCache(SDL_Renderer* renderer, bool keep_surfaces);
  ~ImageCache();
  ImageCache(const ImageCache&) = delete;
  ImageCache& operator=(const ImageCache&) = delete;

  void set_resource_dir(std::string dir);
  const std::string& resource_dir() const { return resource_dir_; }

  // `file` as an Image holds it; `hd` when the scale factor asks for "-hd" pictures.
  Picture& get(const std::string& file, bool hd);
  // The picture's RGBA32 pixels for CPU composition (read from its file on first use); null
  // when it has none or the cache keeps no CPU copies.
  const SDL_Surface* surface(Picture& picture);
  // Texture pixels per point of the 1x picture, for source rectangles of "-hd" sheets.
  float source_scale(Picture& picture);
  void clear();
  // Drops a picture loaded for this name (both densities), so a file written again under the
  // same name is read anew and a picture no longer shown frees its memory.
  void forget(const std::string& file);

  // Around each drawing: pictures used from begin_drawing on are kept by end_drawing.
  void begin_drawing() { ++drawing_; }
  void end_drawing();
  void set_budget(size_t bytes) { budget_ = bytes; }
  // Texture and CPU-copy bytes of the pictures held.
  size_t bytes_held() const;
  size_t pictures_held() const { return by_path_.size(); }

  // "a/b.png" -> "a/b-hd.png" (the suffix goes before the extension).
  static std::string hd_name(const std::string& path);
  // The file to load: absolute paths as given, names under the resource folder; the "-hd"
  // file when asked for and present, or when only it is present. Empty for a name that would leave the resource folder.
  static std::string resolve(const std::string& resource_dir, const std::string& file, bool hd);

 private:
  Picture* load(const std::string& path, bool hd);
  void drop(Picture* p);
  static size_t bytes_of(const Picture& p);

  SDL_Renderer* renderer_;
  bool keep_surfaces_;
  std::string resource_dir_;
  std::unordered_map<std::string, Picture*> names_[2];  // [hd] name -> picture
  std::unordered_map<std::string, std::unique_ptr<Picture>> by_path_;
  uint64_t drawing_ = 1;
  size_t budget_ = kDefaultBudgetBytes;
};

}  // namespace eng
