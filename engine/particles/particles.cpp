#include "engine/particles/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_set>
#include <utility>

#include "engine/core/lifetime.h"

namespace eng {

namespace {

// Absorbs the rounding of summed frame times, so a particle due at 0.2 s is emitted on
// the frame that reaches 0.2 s and a life of 500 ms ends on the frame that reaches it.
constexpr double kEps = 1e-9;
// Alpha summed in floats frame by frame lands a hair above 0 when it should be 0.
constexpr float kFadedOut = 1e-5f;

float radians(double degrees) { return static_cast<float>(degrees * std::numbers::pi / 180.0); }

bool overlaps(const Bounds& a, const Bounds& b) {
  return a.x_max >= b.x_min && a.x_min <= b.x_max && a.y_max >= b.y_min && a.y_min <= b.y_max;
}

// Particles lie just beneath the marker, so the marker is found from the top, past the few
// nodes above it rather than through the whole crowd.
std::optional<size_t> index_from_top(const Group& parent, const Node& child) {
  const auto& children = parent.children();
  for (size_t i = children.size(); i-- > 0;)
    if (children[i].get() == &child) return i;
  return std::nullopt;
}

// Removes these nodes as remove_self would, in one walk over the parent for those still in it.
void remove_nodes(Group* parent, std::vector<std::shared_ptr<Image>>& nodes) {
  if (nodes.empty()) return;
  if (nodes.size() == 1 || !parent) {
    for (auto& n : nodes) n->remove_self();
    return;
  }
  std::unordered_set<const Node*> picked;
  picked.reserve(nodes.size());
  for (const auto& n : nodes)
    if (n->parent() == parent) picked.insert(n.get());
  if (!picked.empty()) parent->remove_if([&picked](const Node& n) { return picked.contains(&n); });
  // Any that someone moved elsewhere meanwhile.
  for (auto& n : nodes)
    if (!n->removed()) n->remove_self();
}

}  // namespace

int Particles::Attachment::total() const {
  if (rate <= 0 || duration_ms <= 0) return 0;
  return static_cast<int>(std::lround(static_cast<double>(rate) * duration_ms / 1000.0));
}

double Particles::Attachment::due(int k) const { return delay_ms / 1000.0 + k / static_cast<double>(rate); }

double Particles::Emitter::run_seconds() const {
  double run = 0;
  for (const auto& a : attachments) run = std::max(run, (std::max(a.delay_ms, 0) + a.duration_ms) / 1000.0);
  return run;
}

Particles::Particles(Random& random) : random_(random) {
  lifetime_token_ = Lifetimes::instance().subscribe([this](OwnerId id) { released(id); });
}

Particles::~Particles() {
  Lifetimes::instance().unsubscribe(lifetime_token_);
  remove_all();
}

void Particles::create_type(const std::string& name, ParticleType type) {
  types_[name] = std::make_shared<const ParticleType>(std::move(type));
}

void Particles::create_emitter(const std::string& name, EmitterDef def, const GroupPtr& parent) {
  if (auto old = emitters_.find(name); old != emitters_.end()) {
    EmitterPtr e = old->second;
    emitters_.erase(old);
    discard(*e);
  }
  // A removed parent's id is already released: nothing would ever take the emitter away.
  if (!parent || parent->removed()) return;
  auto e = std::make_shared<Emitter>();
  e->def = def;
  e->parent = parent;
  e->parent_id = parent->id();
  auto marker = Group::create();
  marker->name = name;
  marker->x = def.x;
  marker->y = def.y;
  marker->rotation = def.rotation;
  parent->insert(marker);
  e->marker = marker;
  e->marker_id = marker->id();
  emitters_[name] = std::move(e);
}

void Particles::attach(const std::string& emitter, const std::string& type, float rate_per_second, int duration_ms,
                       int delay_ms) {
  if (Emitter* e = find(emitter)) {
    Attachment a;
    a.type = type;
    a.rate = rate_per_second;
    a.duration_ms = duration_ms;
    a.delay_ms = std::max(delay_ms, 0);
    e->attachments.push_back(std::move(a));
  }
}

void Particles::start(const std::string& emitter) {
  if (Emitter* e = find(emitter)) {
    e->running = true;
    e->started = true;
    e->elapsed = 0;
    for (auto& a : e->attachments) a.emitted = 0;
  }
}

void Particles::stop(const std::string& emitter) {
  if (Emitter* e = find(emitter)) e->running = false;
}

bool Particles::emitting(const std::string& emitter) const {
  const Emitter* e = find(emitter);
  return e && e->running;
}

bool Particles::has_emitter(const std::string& emitter) const { return find(emitter) != nullptr; }

void Particles::move_emitter_with_particles(const std::string& emitter, float x, float y) {
  Emitter* e = find(emitter);
  if (!e) return;
  const float dx = x - e->def.x, dy = y - e->def.y;
  for (Particle& p : e->particles) {
    p.x += dx;
    p.y += dy;
    if (auto node = p.node.lock()) {
      node->x = p.x;
      node->y = p.y;
    }
  }
  set_emitter_position(emitter, x, y);
}

void Particles::set_emitter_position(const std::string& emitter, float x, float y) {
  if (Emitter* e = find(emitter)) {
    e->def.x = x;
    e->def.y = y;
    if (auto m = e->marker.lock()) {
      m->x = x;
      m->y = y;
    }
  }
}

void Particles::remove_all() {
  types_.clear();
  auto all = std::move(emitters_);
  emitters_.clear();
  for (auto& [name, e] : all) discard(*e);
}

void Particles::update(double dt) {
  dt = std::max(dt, 0.0);
  // Snapshot: removing a node notifies Lifetimes, which may take emitters away meanwhile.
  std::vector<EmitterPtr> list;
  list.reserve(emitters_.size());
  for (auto& [name, e] : emitters_) list.push_back(e);

  std::vector<std::shared_ptr<Image>> gone;
  for (auto& e : list) {
    if (e->dead) continue;
    gone.clear();
    size_t keep = 0;
    for (size_t i = 0; i < e->particles.size(); ++i) {
      Particle& p = e->particles[i];
      if (step(p, dt)) {
        if (keep != i) e->particles[keep] = std::move(p);
        ++keep;
      } else if (auto n = p.node.lock(); n && !n->removed()) {
        gone.push_back(std::move(n));
      }
    }
    e->particles.resize(keep);
    emit(*e, dt);
    // Removal last: it calls out, and nothing of this emitter is being walked by then.
    auto parent = e->parent.lock();
    remove_nodes(parent.get(), gone);

    if (!e->dead && e->def.auto_remove && e->started && !e->running && e->particles.empty()) {
      for (auto it = emitters_.begin(); it != emitters_.end(); ++it) {
        if (it->second == e) {
          emitters_.erase(it);
          break;
        }
      }
      discard(*e);
    }
  }
}

size_t Particles::live_count() const {
  size_t n = 0;
  for (const auto& [name, e] : emitters_) n += alive(*e);
  return n;
}

size_t Particles::live_count(const std::string& emitter) const {
  const Emitter* e = find(emitter);
  return e ? alive(*e) : 0;
}

Particles::Emitter* Particles::find(const std::string& name) const {
  auto it = emitters_.find(name);
  return it == emitters_.end() ? nullptr : it->second.get();
}

void Particles::released(OwnerId id) {
  std::vector<EmitterPtr> hit;
  for (auto it = emitters_.begin(); it != emitters_.end();) {
    if (it->second->parent_id == id || it->second->marker_id == id) {
      hit.push_back(it->second);
      it = emitters_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& e : hit) discard(*e);
}

void Particles::discard(Emitter& e) {
  e.dead = true;
  e.running = false;
  auto particles = std::move(e.particles);
  e.particles.clear();
  // A parent that has expired is being destroyed; its children go with it, and touching
  // them now would reach into a half-destroyed group.
  auto parent = e.parent.lock();
  if (!parent) return;
  std::vector<std::shared_ptr<Image>> nodes;
  nodes.reserve(particles.size());
  for (auto& p : particles)
    if (auto n = p.node.lock(); n && !n->removed()) nodes.push_back(std::move(n));
  remove_nodes(parent.get(), nodes);
  if (auto m = e.marker.lock()) m->remove_self();
}

void Particles::emit(Emitter& e, double dt) {
  if (!e.running) return;
  double t = e.elapsed + dt;
  // Bounded: a huge dt on a looping emitter plays out its runs, but never forever.
  for (int run = 0; run < 100000; ++run) {
    for (auto& a : e.attachments) {
      const int n = a.total();
      while (a.emitted < n && a.due(a.emitted) <= t + kEps) {
        spawn(e, a, std::max(t - a.due(a.emitted), 0.0));
        ++a.emitted;
      }
    }
    const double length = e.run_seconds();
    if (t + kEps < length) break;
    if (!e.def.loop || length <= 0) {
      e.running = false;
      break;
    }
    t -= length;
    for (auto& a : e.attachments) a.emitted = 0;
  }
  e.elapsed = t;
}

void Particles::spawn(Emitter& e, const Attachment& a, double age) {
  auto it = types_.find(a.type);
  if (it == types_.end() || it->second->images.empty()) return;
  auto parent = e.parent.lock();
  if (!parent || parent->removed()) return;
  const ParticleType& t = *it->second;
  const int index = e.born++;
  auto vary = [this](float v) { return v != 0 ? static_cast<float>(random_.unit()) * v : 0.0f; };

  // Draws always in this order, so one seed gives one sequence.
  const size_t pick =
      t.images.size() == 1 ? 0 : static_cast<size_t>(random_.range(0, static_cast<int>(t.images.size()) - 1));
  Particle p;
  p.type = it->second;
  p.x = e.def.x;
  p.y = e.def.y;
  if (e.def.shape == EmitShape::Area && e.def.radius > 0) {
    const double angle = e.def.step > 0 ? std::fmod(e.def.rotation + static_cast<double>(index) * e.def.step, 360.0)
                                        : random_.unit() * 360.0;
    const double dist = e.def.radius * std::sqrt(random_.unit());
    p.x += static_cast<float>(dist * std::cos(radians(angle)));
    p.y += static_cast<float>(dist * std::sin(radians(angle)));
  }
  const float base = t.follow_emitter_rotation ? e.def.rotation : 0.0f;
  const float direction =
      base + (t.direction_variation != 0 ? static_cast<float>(random_.unit() - 0.5) * t.direction_variation : 0.0f);
  const float speed = t.speed + vary(t.speed_variation);
  p.vx = speed * std::cos(radians(direction));
  p.vy = speed * std::sin(radians(direction));
  p.alpha = std::clamp(t.alpha + vary(t.alpha_variation), 0.0f, 1.0f);
  p.scale = std::max(t.scale + vary(t.scale_variation), 0.0f);
  p.rotation = base + (t.random_start_rotation ? vary(t.rotation_variation) : 0.0f);

  auto node = Image::create(t.images[pick], t.width, t.height);
  node->x = p.x;
  node->y = p.y;
  node->alpha = p.alpha;
  node->x_scale = node->y_scale = p.scale;
  node->rotation = p.rotation;
  // Beneath the marker: the emitter's layer, newest on top of the older particles.
  auto marker = e.marker.lock();
  std::optional<size_t> at = marker ? index_from_top(*parent, *marker) : std::nullopt;
  parent->insert(node, at);
  p.node = node;
  if (step(p, age))
    e.particles.push_back(std::move(p));
  else
    node->remove_self();
}

bool Particles::step(Particle& p, double dt) const {
  auto node = p.node.lock();
  if (!node || node->removed()) return false;
  const ParticleType& t = *p.type;
  const double before = p.age;
  p.age += dt;

  // Split dt at the fade-out delay so the fade does not depend on where frames fall.
  double fade_in = dt, fade_out = 0;
  if (t.fade_out_speed != 0) {
    fade_in = std::clamp(t.fade_out_delay_ms / 1000.0 - before, 0.0, dt);
    fade_out = dt - fade_in;
  }
  if (t.fade_in_speed != 0) p.alpha = std::clamp(p.alpha + static_cast<float>(t.fade_in_speed * fade_in), 0.0f, 1.0f);
  if (fade_out > 0) p.alpha = std::max(p.alpha - static_cast<float>(std::fabs(t.fade_out_speed) * fade_out), 0.0f);

  // Exact under constant acceleration, so the path does not depend on the frame rate.
  const double g = static_cast<double>(t.weight) * ParticleType::kWeightAcceleration;
  p.x += static_cast<float>(p.vx * dt);
  p.y += static_cast<float>(p.vy * dt + 0.5 * g * dt * dt);
  p.vy += static_cast<float>(g * dt);
  p.scale = std::max(p.scale + static_cast<float>(t.growth * dt), 0.0f);
  p.rotation += static_cast<float>(t.rotation_speed * dt);

  node->x = p.x;
  node->y = p.y;
  node->alpha = p.alpha;
  node->x_scale = node->y_scale = p.scale;
  node->rotation = p.rotation;

  if (p.age * 1000.0 + kEps * 1000.0 >= t.life_ms) return false;
  if (fade_out > 0 && p.alpha <= kFadedOut) return false;
  if (t.kill_outside_screen && screen_ && !overlaps(node->content_bounds(), *screen_)) return false;
  return true;
}

size_t Particles::alive(const Emitter& e) {
  size_t n = 0;
  for (const auto& p : e.particles) {
    auto node = p.node.lock();
    if (node && !node->removed()) ++n;
  }
  return n;
}

}  // namespace eng
