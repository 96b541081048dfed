#pragma once
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/scene/node.h"

namespace eng {

// What draws the leaves of a display tree onto one kind of target (GPU batches, CPU surfaces).
// The walk over the tree, its visibility, alpha and transforms, is paint_tree's alone.
class NodePainter {
 public:
  virtual ~NodePainter() = default;
  virtual void paint_image(Image& image, const Affine& m, float alpha) = 0;
  virtual void paint_text(Text& text, const Affine& m, float alpha) = 0;
  virtual void paint_rect(Rect& rect, const Affine& m, float alpha) = 0;
  virtual void paint_circle(Circle& circle, const Affine& m, float alpha) = 0;
  virtual void paint_canvas(Canvas& canvas, const Affine& m, float alpha) = 0;
};

// Draws `node` and its subtree in drawing order under the transform `parent` and the alpha
// `parent_alpha`; hidden and fully transparent subtrees draw nothing.
void paint_tree(Node& node, const Affine& parent, float parent_alpha, NodePainter& painter);

inline Uint8 to_byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// A box grown by d on every side (shrunk for d < 0, never past its centre).
Bounds grow(const Bounds& b, float d);

}  // namespace eng
