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

// round(clamp(v) x 255), halves away from zero, as std::lround gives it: in double the sum of
// a float and 0.5 is exact, so truncating it rounds exactly, without a call into libm (this
// runs four times a pixel in CPU composition). NaN gives 0.
inline Uint8 to_byte(float v) {
  const float x = std::clamp(v, 0.0f, 1.0f) * 255.0f;
  if (!(x >= 0.0f)) return 0;
  return static_cast<Uint8>(static_cast<int>(static_cast<double>(x) + 0.5));
}

// A box grown by d on every side (shrunk for d < 0, never past its centre).
Bounds grow(const Bounds& b, float d);

}  // namespace eng
