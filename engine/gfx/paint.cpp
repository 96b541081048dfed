/*
 * Walks a display tree depth first, handing each visible leaf to a NodePainter with its combined
 * transform and alpha, and holds the box arithmetic shared by shape drawing.
 */
#include "engine/gfx/paint.h"

namespace eng {

void paint_tree(Node& node, const Affine& parent, float parent_alpha, NodePainter& painter) {
  if (!node.visible) return;
  const float alpha = parent_alpha * std::clamp(node.alpha, 0.0f, 1.0f);
  if (alpha <= 0) return;
  // The local transform applies first, then the parent's.
  const Affine m = parent * node.local_transform();
  switch (node.type()) {
    case NodeType::Group: {
      auto& g = static_cast<Group&>(node);
      // Later children are painted over earlier ones.
      for (size_t i = 0; i < g.size(); ++i) paint_tree(*g.at(i), m, alpha, painter);
      break;
    }
    case NodeType::Image:
      painter.paint_image(static_cast<Image&>(node), m, alpha);
      break;
    case NodeType::Text:
      painter.paint_text(static_cast<Text&>(node), m, alpha);
      break;
    case NodeType::Rect:
      painter.paint_rect(static_cast<Rect&>(node), m, alpha);
      break;
    case NodeType::Circle:
      painter.paint_circle(static_cast<Circle&>(node), m, alpha);
      break;
    case NodeType::Canvas:
      painter.paint_canvas(static_cast<Canvas&>(node), m, alpha);
      break;
  }
}

Bounds grow(const Bounds& b, float d) {
  Bounds r{b.x_min - d, b.y_min - d, b.x_max + d, b.y_max + d};
  // Crossed edges meet at the centre: 0 to 10 shrunk by 8 gives 8 and 2, so both become 5.
  if (r.x_min > r.x_max) r.x_min = r.x_max = (b.x_min + b.x_max) / 2;
  if (r.y_min > r.y_max) r.y_min = r.y_max = (b.y_min + b.y_max) / 2;
  return r;
}

}  // namespace eng
