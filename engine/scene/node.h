#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/lifetime.h"

namespace eng {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
};

struct Point {
  float x = 0, y = 0;
};

// Axis-aligned rectangle in content points.
struct Bounds {
  float x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  bool contains(float x, float y) const { return x >= x_min && x <= x_max && y >= y_min && y <= y_max; }
  float width() const { return x_max - x_min; }
  float height() const { return y_max - y_min; }
};

// 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine operator*(const Affine& o) const;  // this after o
  std::optional<Affine> inverse() const;
};

enum class NodeType { Group, Image, Text, Rect, Circle, Canvas };
enum class RefPoint { Center, TopLeft, TopCenter, BottomLeft, BottomRight, BottomCenter };
// Erase: source colour factor zero, destination factor one minus source alpha.
enum class Blend { Normal, Erase };

enum class TouchPhase { Began, Moved, Ended, Cancelled };
const char* to_string(TouchPhase phase);

class Node;
class Group;

struct TouchEvent {
  int finger = 0;
  TouchPhase phase = TouchPhase::Began;
  float x = 0, y = 0;              // content points
  float x_start = 0, y_start = 0;  // where this finger began
  Node* target = nullptr;          // the object whose handler is called
};

// Returns true when the touch is consumed; an unconsumed touch goes on beneath.
using TouchHandler = std::function<bool(const TouchEvent&)>;

class Node : public std::enable_shared_from_this<Node> {
 public:
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  NodeType type() const { return type_; }
  OwnerId id() const { return id_; }
  Group* parent() const { return parent_; }
  bool removed() const { return removed_; }

  std::string name;  // the game's name for the object, shown in dumps
  std::string tag;   // free field for the game (e.g. "bite")
  float x = 0, y = 0;
  float x_scale = 1, y_scale = 1;  // negative mirrors
  float rotation = 0;              // degrees, clockwise on screen
  float alpha = 1;
  bool visible = true;
  Blend blend = Blend::Normal;
  TouchHandler on_touch;

  // Size in content points of the drawn shape (groups: 0 x 0, bounds come from children).
  float width = 0, height = 0;
  // Reference point as fractions of the size: (0.5, 0.5) is the centre.
  float anchor_x = 0.5f, anchor_y = 0.5f;
  void set_reference_point(RefPoint ref);

  // Local transform (position, rotation, scale) and the map into content points.
  Affine local_transform() const;
  Affine world_transform() const;
  Point to_content(Point local) const { return world_transform().apply(local); }
  std::optional<Point> to_local(Point content) const;
  // The rectangle of the drawn shape in local coordinates (before the transform).
  Bounds local_box() const;
  // Axis-aligned bounds on screen (content points); groups: union of visible children.
  virtual Bounds content_bounds() const;
  // Hit test against the drawn shape (rotation and scale honoured).
  virtual bool hit(float content_x, float content_y) const;
  // Visible itself and in every ancestor.
  bool visible_on_screen() const;

  // The band this node draws in among its siblings: every node of a higher band draws above
  // every node of a lower one, whatever inserts and to_front calls do later; 0 is the default.
  // Changing it moves the node to the front of its new band.
  int layer() const { return layer_; }
  void set_layer(int layer);

  // Detaches from the parent and cancels everything keyed by this object and its
  // descendants. Safe to call twice or on an unparented node.
  void remove_self();
  std::shared_ptr<Node> ptr() { return shared_from_this(); }

 protected:
  explicit Node(NodeType type);
  virtual void mark_removed();
  friend class Group;

 private:
  NodeType type_;
  OwnerId id_;
  Group* parent_ = nullptr;
  bool removed_ = false;
  int layer_ = 0;
};

using NodePtr = std::shared_ptr<Node>;

class Group : public Node {
 public:
  static std::shared_ptr<Group> create();
  ~Group() override;

  // Inserts at a drawing position (0 is the back) within the child's band; absent or out of
  // range: the front of the band. A node that has a parent is moved.
  void insert(const NodePtr& child, std::optional<size_t> index = std::nullopt);
  void to_front(Node& child);
  void to_back(Node& child);
  // Detaches without cancelling (a move); remove_self() is the removal that cancels.
  NodePtr detach(Node& child);
  void clear();  // removes every child (cancels)
  // Removes (as remove_self would) every child that `pick` chooses, in one pass, so taking
  // many children out of a large group costs one walk, not one walk each. The others keep
  // their order. Returns how many went.
  size_t remove_if(const std::function<bool(const Node&)>& pick);

  size_t size() const { return children_.size(); }
  const NodePtr& at(size_t i) const { return children_[i]; }
  const std::vector<NodePtr>& children() const { return children_; }
  std::optional<size_t> index_of(const Node& child) const;

  Bounds content_bounds() const override;
  bool hit(float content_x, float content_y) const override;

 protected:
  explicit Group(NodeType type = NodeType::Group) : Node(type) {}
  void mark_removed() override;

 private:
  // Children are kept sorted by band, so a band is one run; both scans stop at once while
  // every child is in band 0, the common case.
  size_t band_begin(int layer) const;
  size_t band_end(int layer) const;
  std::vector<NodePtr> children_;
};

using GroupPtr = std::shared_ptr<Group>;

class Image : public Node {
 public:
  // file: a resource name ("images/plate_1.png"; the "-hd" rule applies) or an absolute path.
  static std::shared_ptr<Image> create(const std::string& file, float w, float h);
  std::string file;
  // Optional source rectangle, in points of the 1x picture (a frame cut from a sheet).
  std::optional<Bounds> source;

 private:
  Image() : Node(NodeType::Image) {}
};

class Text : public Node {
 public:
  static std::shared_ptr<Text> create(const std::string& text, float font_size, Color color = {}, float wrap_width = 0,
                                      bool bold = false);
  const std::string& text() const { return text_; }
  float font_size() const { return font_size_; }
  float wrap_width() const { return wrap_width_; }
  bool bold() const { return bold_; }
  void set_text(const std::string& text);
  Color color;
  enum class Align { Left, Center, Right } align = Align::Left;

  // Measures text in content points; installed by the renderer's font module.
  using Measurer = std::function<Point(const std::string& text, float size, float wrap, bool bold)>;
  // The current run's measurer (throws outside a run): it goes with the run, and so do the
  // faces it opened. A run with none measures with the nearest outer run's, else a rough estimate.
  static void set_measurer(Measurer m);

 private:
  Text() : Node(NodeType::Text) {}
  void measure();
  std::string text_;
  float font_size_ = 12;
  float wrap_width_ = 0;
  bool bold_ = false;
};

class Rect : public Node {
 public:
  static std::shared_ptr<Rect> create(float w, float h, Color fill = {});
  Color fill;
  float stroke_width = 0;
  Color stroke{0, 0, 0, 1};
  float corner_radius = 0;

 private:
  Rect() : Node(NodeType::Rect) {}
};

class Circle : public Node {
 public:
  static std::shared_ptr<Circle> create(float radius, Color fill = {});
  float radius() const { return width / 2; }
  Color fill;
  float stroke_width = 0;
  Color stroke{0, 0, 0, 1};
  bool hit(float content_x, float content_y) const override;

 private:
  Circle() : Node(NodeType::Circle) {}
};

// An off-screen surface of its own size, drawn from its inner group (whose origin is the
// canvas centre) whenever it is told to redraw; between redraws it shows what it last drew.
class Canvas : public Group {
 public:
  static std::shared_ptr<Canvas> create(float w, float h);
  Group& inner() { return *inner_; }
  const Group& inner() const { return *inner_; }
  // Full redraw on the next frame.
  void redraw() { redraw_full_ = true; }
  // Draws only the children added on top since the last redraw (a bite mark): the cost
  // does not grow with what the canvas already holds.
  void redraw_added() { redraw_added_ = true; }

  // Renderer bookkeeping.
  bool wants_full() const { return redraw_full_; }
  bool wants_added() const { return redraw_added_; }
  size_t drawn_children = 0;
  void clear_requests() { redraw_full_ = redraw_added_ = false; }

  Bounds content_bounds() const override;
  bool hit(float content_x, float content_y) const override;

 private:
  Canvas();
  GroupPtr inner_;
  bool redraw_full_ = true;
  bool redraw_added_ = false;
};

using ImagePtr = std::shared_ptr<Image>;
using TextPtr = std::shared_ptr<Text>;
using RectPtr = std::shared_ptr<Rect>;
using CirclePtr = std::shared_ptr<Circle>;
using CanvasPtr = std::shared_ptr<Canvas>;

// Depth-first visit in drawing order (parents before children).
void visit(Node& node, const std::function<void(Node&)>& fn);

}  // namespace eng
