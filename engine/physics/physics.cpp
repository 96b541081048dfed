/*
 * Runs a Box2D world, which works in metres, behind an interface in points and degrees that ties
 * each body to one scene node. Bodies sit in reusable slots, and callers hold ids that stop
 * matching once the body is gone. update() copies nodes the game moved into their bodies, steps
 * the world at a fixed rate, copies the non-static bodies back, and then hands out the contacts
 * queued while stepping. start() must come before add_body(), which gives an empty id without a
 * world. A node's release, reported by Lifetimes, removes its body.
 */
#include "engine/physics/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <unordered_map>

namespace eng {

namespace {

constexpr float kPpm = Physics::kPointsPerMeter;
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
// Frame times jitter around 1/60 s (whole microseconds, or a real clock): a frame that
// is a hair short still takes its step, and the shortfall is borrowed from the next.
constexpr double kStepTolerance = Physics::kStep * 0.05;
// After a stall, catch up a little and drop the rest rather than freeze the frame.
constexpr int kMaxStepsPerUpdate = 4;

b2Vec2 to_meters(float x, float y) { return {x / kPpm, y / kPpm}; }

// An id holds the generation in its high 32 bits and the slot index plus one in the low 32, so a
// made id is never zero. Slot 0 at generation 1 is 0x100000001.
uint32_t slot_index(BodyId id) { return static_cast<uint32_t>(id.value & 0xFFFFFFFFu) - 1; }
uint32_t generation_of(BodyId id) { return static_cast<uint32_t>(id.value >> 32); }
BodyId make_id(uint32_t index, uint32_t generation) {
  return BodyId{(static_cast<uint64_t>(generation) << 32) | (static_cast<uint64_t>(index) + 1)};
}

// Twice the signed area of triangle o, a, b: positive when the turn at a goes from +x towards +y,
// zero when the three are in line.
double cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) {
  return static_cast<double>(a.x - o.x) * (b.y - o.y) - static_cast<double>(a.y - o.y) * (b.x - o.x);
}

// Convex hull in metres with near points welded, so Box2D is only ever handed a polygon
// it accepts. Empty when the points do not span an area.
std::vector<b2Vec2> convex_hull(const std::vector<Point>& points) {
  const float weld = 0.5f * b2_linearSlop;
  std::vector<b2Vec2> pts;
  for (const Point& p : points) {
    b2Vec2 v = to_meters(p.x, p.y);
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return {};
    bool near =
        std::any_of(pts.begin(), pts.end(), [&](const b2Vec2& q) { return b2DistanceSquared(q, v) < weld * weld; });
    if (!near) pts.push_back(v);
  }
  if (pts.size() < 3) return {};
  std::sort(pts.begin(), pts.end(),
            [](const b2Vec2& a, const b2Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  // Monotone chain over the sorted points: one pass builds the lower side, the next comes back
  // along the upper. Popping on <= 0 also drops points in the middle of a straight edge. For the
  // corners of a unit square, (0,1) is popped from the lower side and added again by the upper.
  std::vector<b2Vec2> hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // The bound t stops this pass from popping the lower side's points, its last one included.
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  // The second pass ends on the starting point again, so the last entry is a duplicate.
  hull.resize(k - 1);
  if (hull.size() < 3) return {};
  double area2 = 0;
  // A fan of triangles from hull[0] sums to twice the area, so the limit below refuses slivers
  // smaller than one slop squared.
  for (size_t i = 0; i < hull.size(); ++i) area2 += cross(hull[0], hull[i], hull[(i + 1) % hull.size()]);
  if (area2 < 2.0 * b2_linearSlop * b2_linearSlop) return {};
  return hull;
}

b2BodyType to_b2(BodyType t) {
  switch (t) {
    case BodyType::Static:
      return b2_staticBody;
    case BodyType::Kinematic:
      return b2_kinematicBody;
    case BodyType::Dynamic:
      break;
  }
  return b2_dynamicBody;
}

void hash_bytes(uint64_t& h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ULL;
  }
}

void hash_float(uint64_t& h, float f) {
  if (f == 0) f = 0;  // -0 and +0 are one place
  uint32_t bits;
  // The exact bits are hashed, so even a difference in the last place changes the result.
  std::memcpy(&bits, &f, sizeof bits);
  hash_bytes(h, &bits, sizeof bits);
}

}  // namespace

struct Physics::Impl : public b2ContactListener {
  // A null body marks a free slot. The generation outlives the body, which is how an old id is
  // told from the slot's next user.
  struct Slot {
    b2Body* body = nullptr;
    Node* node = nullptr;  // valid while the body lives: the node's release removes the body
    OwnerId owner;
    uint32_t generation = 1;
    BodyType type = BodyType::Static;
    float x = 0, y = 0, rotation = 0;  // the node's values at the last sync
  };

  std::unique_ptr<b2World> world;
  b2Vec2 gravity{kDefaultGravityX, kDefaultGravityY};
  // Growing this vector moves the slots, so a Slot pointer or reference must not be kept across
  // add_body().
  std::vector<Slot> slots;
  std::vector<uint32_t> free_slots;
  std::unordered_map<OwnerId, uint32_t> by_owner;
  std::vector<b2Body*> doomed;  // removed while the world was locked
  std::vector<Contact> contacts;
  ContactHandler on_contact;
  // Time not yet simulated. It can go slightly below zero when a short frame borrows from the
  // next.
  double accumulator = 0;
  size_t live = 0;
  SubscriptionId lifetime_token;

  // Null for an empty id, an index out of range, a free slot or an outdated generation. The public
  // calls rely on this to ignore ids of removed bodies.
  Slot* find(BodyId id) {
    if (!id) return nullptr;
    const uint32_t index = slot_index(id);
    if (index >= slots.size()) return nullptr;
    Slot& s = slots[index];
    return s.body && s.generation == generation_of(id) ? &s : nullptr;
  }

  // A node the game moved since the last sync carries its body along.
  void pull(Slot& s) {
    const Node& n = *s.node;
    // Exact comparison works because push() stores the same floats in the node and the slot, so a
    // difference means something else wrote to the node.
    if (n.x == s.x && n.y == s.y && n.rotation == s.rotation) return;
    s.x = n.x;
    s.y = n.y;
    s.rotation = n.rotation;
    // This places the body without changing its velocity. It does not wake a sleeping body either,
    // hence the next line.
    s.body->SetTransform(to_meters(n.x, n.y), n.rotation * kDegToRad);
    if (s.type != BodyType::Static) s.body->SetAwake(true);
  }

  void push(Slot& s) {
    const b2Vec2 p = s.body->GetPosition();
    Node& n = *s.node;
    n.x = s.x = p.x * kPpm;
    n.y = s.y = p.y * kPpm;
    n.rotation = s.rotation = s.body->GetAngle() * kRadToDeg;
  }

  // Frees the slot only: the caller deals with by_owner and the b2Body. Raising the generation is
  // what invalidates the ids already handed out.
  void release_slot(uint32_t index) {
    Slot& s = slots[index];
    s.body = nullptr;
    s.node = nullptr;
    s.owner = {};
    if (++s.generation == 0) s.generation = 1;
    free_slots.push_back(index);
    --live;
  }

  // The owner and body must be read before release_slot() clears them. Box2D forbids destroying a
  // body while the world is locked in a step, so then it waits in doomed until the step returns.
  void remove(uint32_t index) {
    Slot& s = slots[index];
    by_owner.erase(s.owner);
    b2Body* body = s.body;
    release_slot(index);
    if (world->IsLocked())
      doomed.push_back(body);
    else
      world->DestroyBody(body);
  }

  void destroy_doomed() {
    for (b2Body* b : doomed) world->DestroyBody(b);
    doomed.clear();
  }

  // Box2D calls this in the middle of a step, so the event is only recorded here, and update()
  // calls the handler once the world may be changed again.
  void queue_contact(b2Contact* c, bool began) {
    if (!on_contact) return;
    b2Fixture* fa = c->GetFixtureA();
    b2Fixture* fb = c->GetFixtureB();
    contacts.push_back({BodyId{fa->GetBody()->GetUserData().pointer}, BodyId{fb->GetBody()->GetUserData().pointer},
                        static_cast<int>(fa->GetUserData().pointer), static_cast<int>(fb->GetUserData().pointer),
                        began});
  }
  void BeginContact(b2Contact* c) override { queue_contact(c, true); }
  void EndContact(b2Contact* c) override { queue_contact(c, false); }

  // The shape is the first given of radius, polygon and box, or else the node's own rectangle. On
  // false nothing was created, but add_body() keeps the body, and later fixtures still carry their
  // own list position as number.
  bool add_fixture(b2Body* body, const Node& node, const FixtureDef& def, int number) {
    b2FixtureDef fd;
    fd.density = def.density;
    fd.friction = def.friction;
    fd.restitution = def.bounce;
    fd.isSensor = def.sensor;
    fd.filter.categoryBits = def.filter.category;
    fd.filter.maskBits = def.filter.mask;
    fd.filter.groupIndex = def.filter.group;
    fd.userData.pointer = static_cast<uintptr_t>(number);

    b2CircleShape circle;
    b2PolygonShape polygon;
    if (def.radius) {
      if (!(*def.radius > 0) || !std::isfinite(*def.radius)) return false;
      circle.m_radius = *def.radius / kPpm;
      fd.shape = &circle;
    } else if (!def.polygon.empty()) {
      const std::vector<b2Vec2> hull = convex_hull(def.polygon);
      if (hull.empty() || hull.size() > b2_maxPolygonVertices) return false;
      polygon.Set(hull.data(), static_cast<int32>(hull.size()));
      fd.shape = &polygon;
    } else {
      float w, h;
      b2Vec2 centre(0, 0);
      if (def.box) {
        w = def.box->x;
        h = def.box->y;
      } else {
        // The drawn rectangle, wherever the node's reference point puts it.
        const Bounds b = node.local_box();
        w = b.width();
        h = b.height();
        centre = to_meters((b.x_min + b.x_max) / 2, (b.y_min + b.y_max) / 2);
      }
      // Written as !(a > b) so that NaN is refused too. The slop is in metres, so the sizes are
      // converted before comparing.
      if (!(w / kPpm > b2_linearSlop) || !(h / kPpm > b2_linearSlop) || !std::isfinite(w) || !std::isfinite(h))
        return false;
      polygon.SetAsBox(w / (2 * kPpm), h / (2 * kPpm), centre, 0);
      fd.shape = &polygon;
    }
    // Box2D clones the shape, so the local circle or polygon may go out of scope afterwards.
    body->CreateFixture(&fd);
    return true;
  }
};

Physics::Physics() : impl_(std::make_unique<Impl>()) {
  Impl* impl = impl_.get();
  // Removing the body as soon as its node's id is released keeps Slot::node from dangling.
  impl_->lifetime_token = Lifetimes::instance().subscribe([impl](OwnerId id) {
    auto it = impl->by_owner.find(id);
    if (it != impl->by_owner.end()) impl->remove(it->second);
  });
}

Physics::~Physics() {
  // The subscription holds a raw pointer to Impl, so it has to end before Impl is destroyed.
  Lifetimes::instance().unsubscribe(impl_->lifetime_token);
  stop();
}

void Physics::start() {
  if (impl_->world) return;
  impl_->world = std::make_unique<b2World>(impl_->gravity);
  impl_->world->SetContactListener(impl_.get());
  impl_->accumulator = 0;
}

void Physics::stop() {
  Impl& m = *impl_;
  if (!m.world) return;
  // The slots stay and only their generations move on, so an id from before stop() remains invalid
  // after a new start().
  for (uint32_t i = 0; i < m.slots.size(); ++i)
    if (m.slots[i].body) m.release_slot(i);
  m.by_owner.clear();
  m.doomed.clear();  // the world takes them all
  m.contacts.clear();
  m.world.reset();
  m.gravity = b2Vec2(kDefaultGravityX, kDefaultGravityY);
  m.accumulator = 0;
}

bool Physics::running() const { return impl_->world != nullptr; }

void Physics::set_gravity(float gx, float gy) {
  // Kept even without a world, so start() picks it up. Unlike positions and velocities, gravity is
  // passed to Box2D unscaled.
  impl_->gravity = b2Vec2(gx, gy);
  if (impl_->world) {
    impl_->world->SetGravity(impl_->gravity);
    // Sleeping bodies would not notice the change.
    for (b2Body* b = impl_->world->GetBodyList(); b; b = b->GetNext())
      if (b->GetType() == b2_dynamicBody) b->SetAwake(true);
  }
}

Point Physics::gravity() const { return {impl_->gravity.x, impl_->gravity.y}; }

BodyId Physics::add_body(const NodePtr& node, BodyType type, std::vector<FixtureDef> fixtures) {
  Impl& m = *impl_;
  // A removed node never releases its id again, so a body on it could not be reclaimed.
  if (!m.world || !node || node->removed() || m.world->IsLocked()) return {};
  // A node has at most one body. The freed slot is the next one taken, so replacing the body in
  // slot 0 at generation 1 gives slot 0 at generation 2, and the old id goes stale.
  if (auto it = m.by_owner.find(node->id()); it != m.by_owner.end()) m.remove(it->second);

  uint32_t index;
  if (!m.free_slots.empty()) {
    index = m.free_slots.back();
    m.free_slots.pop_back();
  } else {
    index = static_cast<uint32_t>(m.slots.size());
    m.slots.emplace_back();
  }
  Impl::Slot& s = m.slots[index];
  const BodyId id = make_id(index, s.generation);

  b2BodyDef bd;
  bd.type = to_b2(type);
  bd.position = to_meters(node->x, node->y);
  bd.angle = node->rotation * kDegToRad;
  bd.userData.pointer = static_cast<uintptr_t>(id.value);
  s.body = m.world->CreateBody(&bd);
  s.node = node.get();
  s.owner = node->id();
  s.type = type;
  s.x = node->x;
  s.y = node->y;
  s.rotation = node->rotation;
  ++m.live;
  m.by_owner[s.owner] = index;

  for (size_t i = 0; i < fixtures.size(); ++i) m.add_fixture(s.body, *node, fixtures[i], static_cast<int>(i));
  return id;
}

void Physics::remove_body(BodyId id) {
  if (impl_->find(id)) impl_->remove(slot_index(id));
}

bool Physics::valid(BodyId id) const { return impl_->find(id) != nullptr; }

BodyId Physics::body_of(const Node& node) const {
  auto it = impl_->by_owner.find(node.id());
  if (it == impl_->by_owner.end()) return {};
  return make_id(it->second, impl_->slots[it->second].generation);
}

void Physics::apply_linear_impulse(BodyId id, float ix, float iy, float px, float py) {
  if (Impl::Slot* s = impl_->find(id)) {
    // The point is where the node is now, so the body must be there too.
    impl_->pull(*s);
    // Only the point is converted from points to metres; the impulse goes to Box2D as given.
    s->body->ApplyLinearImpulse(b2Vec2(ix, iy), to_meters(px, py), true);
  }
}

void Physics::apply_angular_impulse(BodyId id, float impulse) {
  if (Impl::Slot* s = impl_->find(id)) s->body->ApplyAngularImpulse(impulse, true);
}

void Physics::set_linear_velocity(BodyId id, float vx, float vy) {
  if (Impl::Slot* s = impl_->find(id)) {
    s->body->SetLinearVelocity(to_meters(vx, vy));
    // Box2D wakes a body by itself only for a non-zero velocity; this covers zero as well.
    if (s->type != BodyType::Static) s->body->SetAwake(true);
  }
}

Point Physics::linear_velocity(BodyId id) const {
  if (Impl::Slot* s = impl_->find(id)) {
    const b2Vec2 v = s->body->GetLinearVelocity();
    return {v.x * kPpm, v.y * kPpm};
  }
  return {};
}

void Physics::set_awake(BodyId id, bool awake) {
  if (Impl::Slot* s = impl_->find(id)) s->body->SetAwake(awake);
}

void Physics::set_contact_handler(ContactHandler handler) {
  impl_->on_contact = std::move(handler);
  if (!impl_->on_contact) impl_->contacts.clear();
}

void Physics::update(double dt_seconds) {
  Impl& m = *impl_;
  if (!m.world) return;
  if (dt_seconds > 0) m.accumulator += dt_seconds;
  int steps = 0;
  // A frame of 0.96 steps passes the 0.95 threshold and leaves -0.04. After a stall of 10 steps, 4
  // are run and the other 6 dropped below.
  while (m.accumulator >= kStep - kStepTolerance && steps < kMaxStepsPerUpdate) {
    // Contacts are queued, so no handler can move a node between steps, and one pull before the
    // first is enough.
    if (steps == 0)
      for (Impl::Slot& s : m.slots)
        if (s.body) m.pull(s);
    m.world->Step(static_cast<float>(kStep), kVelocityIterations, kPositionIterations);
    m.destroy_doomed();
    m.accumulator -= kStep;
    ++steps;
  }
  if (m.accumulator >= kStep - kStepTolerance) m.accumulator = 0;  // behind: drop the rest
  if (steps == 0) return;

  for (Impl::Slot& s : m.slots)
    if (s.body && s.type != BodyType::Static) m.push(s);

  if (m.contacts.empty()) return;
  std::vector<Contact> batch;
  // The handler may remove bodies, which can queue further end events. Swapping keeps those out of
  // the list being walked and leaves them for a later update.
  batch.swap(m.contacts);
  for (const Contact& c : batch) {
    if (!m.on_contact || !m.world) break;  // the handler may stop the world
    // Checked just before each call, since the handler may have removed a body that a later event
    // in the batch names.
    if (valid(c.a) && valid(c.b)) m.on_contact(c);
  }
}

size_t Physics::body_count() const { return impl_->live; }

uint64_t Physics::world_hash() const {
  uint64_t h = 0xcbf29ce484222325ULL;
  // Going in slot order, with the index mixed in, makes the hash depend on which slot each body
  // occupies as well as on its motion.
  for (uint32_t i = 0; i < impl_->slots.size(); ++i) {
    const Impl::Slot& s = impl_->slots[i];
    if (!s.body) continue;
    hash_bytes(h, &i, sizeof i);
    const b2Vec2 p = s.body->GetPosition();
    const b2Vec2 v = s.body->GetLinearVelocity();
    for (float f : {p.x, p.y, s.body->GetAngle(), v.x, v.y, s.body->GetAngularVelocity()}) hash_float(h, f);
  }
  return h;
}

// Null while stopped; the pointer is good only until stop().
const b2World* Physics::world() const { return impl_->world.get(); }

}  // namespace eng
