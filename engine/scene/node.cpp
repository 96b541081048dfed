/*
 * Keeps the scene tree: groups hold their children through shared pointers, children point back
 * with a plain parent_, and insert, detach and the bulk removals keep the two sides in step. A
 * group's list stays sorted by layer, and the front of a layer is the end of its band. Positions
 * and hits are worked out on demand by multiplying local transforms up to the root. Removing a
 * node for good also retires its id in Lifetimes; detach alone leaves it free to be inserted
 * again.
 */
#include "engine/scene/node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/run_context.h"

namespace eng {

const char* to_string(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began:
      return "began";
    case TouchPhase::Moved:
      return "moved";
    case TouchPhase::Ended:
      return "ended";
    case TouchPhase::Cancelled:
      return "cancelled";
  }
  return "?";
}

// The product applies o first and this one after it, so a parent's transform stands on the left of
// its child's.
Affine Affine::operator*(const Affine& o) const {
  return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
          b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

std::optional<Affine> Affine::inverse() const {
  const float det = a * d - b * c;
  // A node scaled to zero on an axis cannot be mapped back: to_local then gives nothing and hit is
  // false.
  if (std::fabs(det) < 1e-12f) return std::nullopt;
  const float id = 1.0f / det;
  Affine r{d * id, -b * id, -c * id, a * id, 0, 0};
  // The move is undone in the inverse's own scale: for scale 2 and tx 10, r.a is 0.5 and r.tx is
  // -5, so 20 goes back to 5.
  r.tx = -(r.a * tx + r.c * ty);
  r.ty = -(r.b * tx + r.d * ty);
  return r;
}

Node::Node(NodeType type) : type_(type), id_(Lifetimes::instance().next_id()) {}

Node::~Node() {
  if (!removed_) Lifetimes::retire_in_run(id_);
}

void Node::set_reference_point(RefPoint ref) {
  switch (ref) {
    case RefPoint::Center:
      anchor_x = 0.5f;
      anchor_y = 0.5f;
      break;
    case RefPoint::TopLeft:
      anchor_x = 0;
      anchor_y = 0;
      break;
    case RefPoint::TopCenter:
      anchor_x = 0.5f;
      anchor_y = 0;
      break;
    case RefPoint::BottomLeft:
      anchor_x = 0;
      anchor_y = 1;
      break;
    case RefPoint::BottomRight:
      anchor_x = 1;
      anchor_y = 1;
      break;
    case RefPoint::BottomCenter:
      anchor_x = 0.5f;
      anchor_y = 1;
      break;
  }
}

Affine Node::local_transform() const {
  const float rad = rotation * std::numbers::pi_v<float> / 180.0f;
  const float cs = std::cos(rad), sn = std::sin(rad);
  // Scales first, then rotates, then moves. Unscaled and at 90 degrees, the offset (1, 0) turns to
  // (0, 1), from the x axis towards the y axis.
  return {cs * x_scale, sn * x_scale, -sn * y_scale, cs * y_scale, x, y};
}

Affine Node::world_transform() const {
  Affine t = local_transform();
  for (const Node* p = parent_; p; p = p->parent_) t = p->local_transform() * t;
  return t;
}

std::optional<Point> Node::to_local(Point content) const {
  auto inv = world_transform().inverse();
  if (!inv) return std::nullopt;
  return inv->apply(content);
}

Bounds Node::local_box() const {
  // The anchor is the node's local origin: width 100 gives -50 to 50 at anchor 0.5 and 0 to 100 at
  // anchor 0.
  return {-anchor_x * width, -anchor_y * height, (1 - anchor_x) * width, (1 - anchor_y) * height};
}

Bounds Node::content_bounds() const {
  const Bounds box = local_box();
  const Affine t = world_transform();
  // Rotation can make any corner the outermost, so all four are mapped: a 100 by 100 box turned by
  // 45 degrees spans about 141.
  const Point corners[4] = {t.apply({box.x_min, box.y_min}), t.apply({box.x_max, box.y_min}),
                            t.apply({box.x_min, box.y_max}), t.apply({box.x_max, box.y_max})};
  Bounds b{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
  for (const Point& p : corners) {
    b.x_min = std::min(b.x_min, p.x);
    b.y_min = std::min(b.y_min, p.y);
    b.x_max = std::max(b.x_max, p.x);
    b.y_max = std::max(b.y_max, p.y);
  }
  return b;
}

bool Node::hit(float cx, float cy) const {
  auto local = to_local({cx, cy});
  return local && local_box().contains(local->x, local->y);
}

bool Node::visible_on_screen() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->visible) return false;
  return true;
}

void Node::remove_self() {
  // Keep ourselves alive while the parent lets go.
  auto keep = weak_from_this().lock();
  if (parent_) parent_->detach(*this);
  mark_removed();
}

void Node::set_layer(int layer) {
  if (layer == layer_) return;
  Group* group = parent_;
  // The node leaves before its layer changes, because the bands are found in a list sorted by
  // layer; insert then puts it last in its new band. Detaching clears parent_, hence the local
  // group, and keep holds the node meanwhile.
  auto keep = group ? group->detach(*this) : nullptr;
  layer_ = layer;
  if (group) group->insert(keep);
}

void Node::mark_removed() {
  if (removed_) return;
  removed_ = true;
  on_touch = nullptr;
  Lifetimes::retire_in_run(id_);
}

std::shared_ptr<Group> Group::create() { return std::shared_ptr<Group>(new Group()); }

Group::~Group() {
  // Children that someone else still holds must not point at a dead parent.
  for (auto& c : children_) c->parent_ = nullptr;
}

void Group::insert(const NodePtr& child, std::optional<size_t> index) {
  if (!child || child.get() == this) return;
  // A copy: `child` may be a reference into a children list (ours or the old parent's), which
  // detaching shifts.
  NodePtr node = child;
  if (node->parent_) node->parent_->detach(*node);
  // Bands are found after the detach, so an index counts the list without the node. With layers 0,
  // 0, 1, 1 and a layer 0 node, index 3 is clamped to 2.
  const size_t lo = band_begin(node->layer_), hi = band_end(node->layer_);
  const size_t at = index ? std::clamp(*index, lo, hi) : hi;
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(at), node);
  node->parent_ = this;
}

std::optional<size_t> Group::index_of(const Node& child) const {
  for (size_t i = 0; i < children_.size(); ++i)
    if (children_[i].get() == &child) return i;
  return std::nullopt;
}

// Where a layer's children start, or would start when it has none: for layer 1 among layers 0, 2
// both band functions give 1.
size_t Group::band_begin(int layer) const {
  size_t i = 0;
  while (i < children_.size() && children_[i]->layer_ < layer) ++i;
  return i;
}

size_t Group::band_end(int layer) const {
  size_t i = children_.size();
  while (i > 0 && children_[i - 1]->layer_ > layer) --i;
  return i;
}

void Group::to_front(Node& child) {
  if (auto i = index_of(child)) {
    auto p = children_[*i];
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(*i));
    // The band is measured on the shortened list: moving A of A, B, C in one layer gives B, C and
    // then B, C, A.
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(band_end(p->layer_)), p);
  }
}

void Group::to_back(Node& child) {
  if (auto i = index_of(child)) {
    auto p = children_[*i];
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(*i));
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(band_begin(p->layer_)), p);
  }
}

NodePtr Group::detach(Node& child) {
  auto i = index_of(child);
  if (!i) return nullptr;
  NodePtr p = children_[*i];
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(*i));
  p->parent_ = nullptr;
  return p;
}

void Group::clear() {
  // The children move to a local list first, so whatever marking them calls finds this group
  // empty, and they stay alive until the loop ends.
  auto old = std::move(children_);
  children_.clear();
  for (auto& c : old) {
    c->parent_ = nullptr;
    c->mark_removed();
  }
}

size_t Group::remove_if(const std::function<bool(const Node&)>& pick) {
  std::vector<NodePtr> gone;
  size_t keep = 0;
  // Kept children slide down over the gaps in order: dropping B from A, B, C, D moves C to 1 and D
  // to 2. Slots moved from are null meanwhile, so pick must not walk or change this group.
  for (size_t i = 0; i < children_.size(); ++i) {
    if (pick(*children_[i])) {
      children_[i]->parent_ = nullptr;
      gone.push_back(std::move(children_[i]));
    } else {
      if (keep != i) children_[keep] = std::move(children_[i]);
      ++keep;
    }
  }
  children_.resize(keep);
  // Cancelling calls out; the tree is whole again by then.
  for (auto& c : gone) c->mark_removed();
  return gone.size();
}

void Group::mark_removed() {
  if (removed()) return;
  Node::mark_removed();
  // Children stay attached (the subtree may still be read) but are dead too.
  auto copy = children_;
  for (auto& c : copy) c->mark_removed();
}

Bounds Group::content_bounds() const {
  bool any = false;
  Bounds b;
  for (const auto& c : children_) {
    if (!c->visible) continue;
    Bounds cb = c->content_bounds();
    // An empty group is only a point and would stretch the bounds to its origin. A group holding
    // just empty groups still counts as a point.
    if (c->type() == NodeType::Group && cb.width() <= 0 && cb.height() <= 0 &&
        static_cast<const Group&>(*c).size() == 0)
      continue;
    if (!any) {
      b = cb;
      any = true;
    } else {
      b.x_min = std::min(b.x_min, cb.x_min);
      b.y_min = std::min(b.y_min, cb.y_min);
      b.x_max = std::max(b.x_max, cb.x_max);
      b.y_max = std::max(b.y_max, cb.y_max);
    }
  }
  if (!any) {
    const Point o = to_content({0, 0});
    return {o.x, o.y, o.x, o.y};
  }
  return b;
}

bool Group::hit(float cx, float cy) const {
  for (const auto& c : children_)
    if (c->visible && c->hit(cx, cy)) return true;
  return false;
}

std::shared_ptr<Image> Image::create(const std::string& file, float w, float h) {
  auto img = std::shared_ptr<Image>(new Image());
  img->file = file;
  img->width = w;
  img->height = h;
  return img;
}

namespace {
// A run's measurer lives in its bag, so the faces it opened go with the run.
struct RunMeasurer {
  Text::Measurer measure;
};

const Text::Measurer& measurer() {
  for (const RunContext* run = RunContext::find(); run; run = run->outer())
    if (const auto* m = run->locals.find<RunMeasurer>(); m && m->measure) return m->measure;
  // No font module in any run: a rough estimate, enough for logic without a renderer.
  static const Text::Measurer estimate = [](const std::string& text, float size, float wrap, bool) {
    // Bytes are counted, not letters. Ten of them at size 20 make 110; with wrap 50 that is 3
    // lines, so 50 by 72.
    float w = 0.55f * size * static_cast<float>(text.size());
    float lines = 1;
    if (wrap > 0 && w > wrap) {
      lines = std::ceil(w / wrap);
      w = wrap;
    }
    return Point{w, lines * size * 1.2f};
  };
  return estimate;
}
}  // namespace

void Text::set_measurer(Measurer m) { RunContext::get().locals.get<RunMeasurer>().measure = std::move(m); }

std::shared_ptr<Text> Text::create(const std::string& text, float font_size, Color color, float wrap_width, bool bold) {
  auto t = std::shared_ptr<Text>(new Text());
  t->text_ = text;
  t->font_size_ = font_size;
  t->color = color;
  t->wrap_width_ = wrap_width;
  t->bold_ = bold;
  t->measure();
  return t;
}

void Text::set_text(const std::string& text) {
  text_ = text;
  measure();
}

void Text::measure() {
  const Point size = measurer()(text_, font_size_, wrap_width_, bold_);
  width = size.x;
  height = size.y;
}

std::shared_ptr<Rect> Rect::create(float w, float h, Color fill) {
  auto r = std::shared_ptr<Rect>(new Rect());
  r->width = w;
  r->height = h;
  r->fill = fill;
  return r;
}

std::shared_ptr<Circle> Circle::create(float radius, Color fill) {
  auto c = std::shared_ptr<Circle>(new Circle());
  c->width = c->height = radius * 2;
  c->fill = fill;
  return c;
}

bool Circle::hit(float cx, float cy) const {
  auto local = to_local({cx, cy});
  if (!local) return false;
  const Bounds box = local_box();
  // The centre comes from the box, since the anchor can move it off the origin. Testing in local
  // space means a circle stretched on one axis is hit as an ellipse.
  const float mx = (box.x_min + box.x_max) / 2, my = (box.y_min + box.y_max) / 2;
  const float dx = local->x - mx, dy = local->y - my;
  const float r = radius() + stroke_width / 2;
  return dx * dx + dy * dy <= r * r;
}

Canvas::Canvas() : Group(NodeType::Canvas), inner_(Group::create()) {}

std::shared_ptr<Canvas> Canvas::create(float w, float h) {
  auto c = std::shared_ptr<Canvas>(new Canvas());
  c->width = w;
  c->height = h;
  c->insert(c->inner_);
  return c;
}

// A canvas counts as its own width and height, whatever its children cover, unlike a plain group.
Bounds Canvas::content_bounds() const { return Node::content_bounds(); }
bool Canvas::hit(float cx, float cy) const { return Node::hit(cx, cy); }

void visit(Node& node, const std::function<void(Node&)>& fn) {
  fn(node);
  if (node.type() == NodeType::Group || node.type() == NodeType::Canvas) {
    auto& g = static_cast<Group&>(node);
    // The size is read again each turn, so children that fn appends here are visited too, while
    // removing one shifts the next into its index and passes it over.
    for (size_t i = 0; i < g.size(); ++i) visit(*g.at(i), fn);
  }
}

}  // namespace eng
