/*
 * Builds a toggle as a group of two faces and swaps which one is visible when a finger comes down.
 * new_ makes and inserts both faces, hangs the touch handler on the group or on a transparent area
 * for text, and applies the starting state last. Later changes, by touch or by a caller, go
 * through setState, which updates the flag and both faces together.
 */
#include "ui/toggle.h"

#include <stdexcept>

#include "engine/context/engine.h"
#include "engine/gfx/image_cache.h"
#include "engine/gfx/renderer.h"

namespace tavimo::toggle {
namespace {

eng::Color color_of(const Rgb& rgb) {
  return {static_cast<float>(rgb[0]) / 255.0f, static_cast<float>(rgb[1]) / 255.0f, static_cast<float>(rgb[2]) / 255.0f,
          1.0f};
}

// The 1x picture's pixel size is its size in points; 0 x 0 when it cannot be read.
eng::ImagePtr natural_image(const std::string& file) {
  float w = 0, h = 0;
  const std::string path = eng::ImageCache::resolve(eng::engine().system.resource_dir, file, false);
  if (!path.empty()) {
    if (auto size = eng::Renderer::image_size(path)) {
      w = static_cast<float>(size->first);
      h = static_cast<float>(size->second);
    }
  }
  return eng::Image::create(file, w, h);
}

// Mostly references into the caller's ToggleOptions, so a spec must not outlive them; new_ uses it
// only during its own call.
struct FaceSpec {
  const std::string& file;
  const std::optional<float>& width;
  const std::optional<float>& height;
  const std::optional<std::string>& text;
  Rgb color;
};

// A width or height alone does not count: the face then falls back to its text or the picture's
// own size.
bool is_sized(const FaceSpec& f) { return f.width && f.height; }

eng::NodePtr make_face(const FaceSpec& f, const ToggleOptions& options) {
  eng::NodePtr face;
  if (is_sized(f)) {
    face = eng::Image::create(f.file, *f.width, *f.height);
  } else if (f.text) {
    face = eng::Text::create(*f.text, options.textSize.value_or(kDefaultTextSize), color_of(f.color));
  } else {
    face = natural_image(f.file);
  }
  face->set_reference_point(options.referencePoint);
  return face;
}

}  // namespace

void Toggle::setState(StateValue value, bool fire) {
  state = value.on();
  on_face->visible = state;
  off_face->visible = !state;
  if (fire && callback_) {
    auto callback = callback_;  // the callback may replace or drop the toggle
    callback(*this);
  }
}

bool Toggle::handle(const eng::TouchEvent& event) {
  if (event.phase == eng::TouchPhase::Began) setState(!state, true);
  return false;  // the touch also reaches what lies beneath
}

TogglePtr new_(const ToggleOptions& options) {
  std::shared_ptr<Toggle> toggle(new Toggle());
  toggle->callback_ = options.callback;

  const FaceSpec on{options.on, options.onWidth, options.onHeight, options.onText, options.textColorOn};
  const FaceSpec off{options.off, options.offWidth, options.offHeight, options.offText,
                     options.textColorOff.value_or(options.textColorOn)};
  toggle->on_face = make_face(on, options);
  toggle->off_face = make_face(off, options);
  toggle->insert(toggle->on_face);
  toggle->insert(toggle->off_face);

  // A raw pointer, because a shared one captured here would make the toggle own itself and never
  // be freed.
  Toggle* self = toggle.get();  // the handler lives on the toggle or its child
  auto handler = [self](const eng::TouchEvent& event) { return self->handle(event); };

  // The on face alone decides this, whatever the off face is made of.
  if (!is_sized(on) && on.text) {
    // Text is hard to hit: a wider, flatter area per face, a little below the glyphs' box.
    auto area = eng::Group::create();
    for (const auto& face : {toggle->on_face, toggle->off_face}) {
      // Text measuring 40 x 20 gets a rectangle of 50 x 12; two such rectangles at the same spot
      // then shift the area by 0.2 * 12 = 2.4.
      auto rect = eng::Rect::create(1.25f * face->width, 0.6f * face->height, eng::Color{0, 0, 0, 0});
      rect->set_reference_point(options.referencePoint);
      rect->x = face->x;
      rect->y = face->y;
      area->insert(rect);
    }
    area->y += 0.2f * area->content_bounds().height();
    area->on_touch = handler;
    toggle->insert(area);
    toggle->touch_area = area;
  } else {
    toggle->on_touch = handler;
  }

  // Needs both faces in place, since setState dereferences them; passing false keeps construction
  // from calling the callback.
  toggle->setState(options.state, false);
  return toggle;
}

TogglePtr new_(const std::optional<ToggleOptions>& options) {
  if (!options) throw std::invalid_argument("You must supply parameters to make a new Toggle");
  return new_(*options);
}

}  // namespace tavimo::toggle
