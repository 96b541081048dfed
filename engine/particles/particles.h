#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/scene/node.h"

namespace eng {

// Settings of one kind of particle. A "variation" is a random amount from [0, variation)
// added to its base value at birth, except direction_variation, which spreads the travel
// direction evenly around the emitter's direction (360: any direction).
// Angles are degrees, clockwise on screen; direction 0 points right (+x), 90 down.
struct ParticleType {
  std::vector<std::string> images;        // one picked at random per particle; none: nothing is emitted
  float width = 10, height = 10;          // drawn size in points before scaling
  float speed = 50, speed_variation = 0;  // points per second
  float direction_variation = 0;
  // Start alpha; while fading in, alpha rises by fade_in_speed per second up to 1.
  float alpha = 1, alpha_variation = 0, fade_in_speed = 0;
  // From fade_out_delay_ms after birth, alpha falls by |fade_out_speed| per second (fading in
  // stops); a particle that has faded out to 0 dies.
  float fade_out_speed = 0;
  int fade_out_delay_ms = 0;
  float scale = 1, scale_variation = 0, growth = 0;  // growth: scale per second; never below 0
  // Downward acceleration of weight x kWeightAcceleration points per second squared.
  float weight = 0;
  // Start rotation: the emitter's (when followed) plus, if random, [0, rotation_variation).
  bool random_start_rotation = false;
  float rotation_variation = 0;
  float rotation_speed = 0;  // degrees per second
  int life_ms = 1000;
  bool kill_outside_screen = true;  // dies once its box leaves the screen bounds
  // Travel direction and start rotation are taken relative to the emitter's rotation;
  // otherwise relative to 0.
  bool follow_emitter_rotation = true;

  static constexpr float kWeightAcceleration = 500;
};

// Point: particles are born at the emitter's position. Area: at a point of the disc of
// `radius` around it, at a random distance (even over the area); the angle advances by
// `step` degrees per particle when step > 0 (an even spread), and is random otherwise.
enum class EmitShape { Point, Area };

struct EmitterDef {
  float x = 0, y = 0;  // in the parent group's coordinates
  float rotation = 0;  // the emission direction, degrees (0 = right)
  EmitShape shape = EmitShape::Point;
  float radius = 0;
  float step = 0;
  bool loop = false;         // restarts when its longest attachment is done
  bool auto_remove = false;  // removed once it has emitted, stopped, and its last particle died
};

// Particle types and named emitters. Each emitter keeps an empty, nameable marker group in
// the parent it is given, and its particles (Image nodes named "") are drawn just beneath
// that marker, so they keep the layer the emitter had when it was created. Removing the
// parent (or the marker) removes the emitter and its particles. Unknown names are ignored.
// All randomness comes from the Random given; time moves only through update().
class Particles {
 public:
  explicit Particles(Random& random);
  ~Particles();
  Particles(const Particles&) = delete;
  Particles& operator=(const Particles&) = delete;

  // Replaces a type of the same name; live particles keep the settings they were born with.
  void create_type(const std::string& name, ParticleType type);
  // Replaces (and removes) an emitter of the same name. The marker is put on top of
  // `parent` now; a null parent creates nothing.
  void create_emitter(const std::string& name, EmitterDef def, const GroupPtr& parent);
  // Emits `type` at rate_per_second for duration_ms, starting delay_ms after each start:
  // the k-th particle of a run is due at delay + k / rate, round(rate x duration) in all.
  void attach(const std::string& emitter, const std::string& type, float rate_per_second, int duration_ms,
              int delay_ms = 0);
  // Starts emitting from the beginning (a running emitter restarts); the first particles
  // appear on the next update. Stopping halts emission; live particles play out.
  void start(const std::string& emitter);
  void stop(const std::string& emitter);
  bool emitting(const std::string& emitter) const;
  bool has_emitter(const std::string& emitter) const;
  void set_emitter_position(const std::string& emitter, float x, float y);
  // Moves the emitter to (x, y) with its live particles, which keep their places around it (a
  // burst placed against a screen edge follows the edge).
  void move_emitter_with_particles(const std::string& emitter, float x, float y);
  void remove_all();  // every type, emitter and live particle

  // The frame loop calls frame() every frame; it updates only while auto update is on.
  void set_auto_update(bool on) { auto_update_ = on; }
  bool auto_update() const { return auto_update_; }
  void frame(double dt_seconds) {
    if (auto_update_) update(dt_seconds);
  }
  // Moves, fades, scales and turns live particles, removes dead ones, then emits what has
  // come due (newborns are advanced by the part of dt since they were due).
  void update(double dt_seconds);

  size_t live_count() const;
  size_t live_count(const std::string& emitter) const;
  // Until set, no particle dies for leaving the screen.
  void set_screen_bounds(Bounds visible) { screen_ = visible; }

 private:
  struct Particle {
    std::weak_ptr<Image> node;
    std::shared_ptr<const ParticleType> type;
    double age = 0;  // seconds
    float x = 0, y = 0, vx = 0, vy = 0;
    float alpha = 1, scale = 1, rotation = 0;
  };
  struct Attachment {
    std::string type;
    float rate = 0;
    int duration_ms = 0, delay_ms = 0;
    int emitted = 0;  // in the current run
    int total() const;
    double due(int k) const;  // seconds after the run's start
  };
  struct Emitter {
    EmitterDef def;
    std::weak_ptr<Group> parent;
    std::weak_ptr<Group> marker;
    OwnerId parent_id, marker_id;
    std::vector<Attachment> attachments;
    std::vector<Particle> particles;
    double elapsed = 0;  // seconds into the current run
    bool running = false;
    bool started = false;
    int born = 0;  // particles ever emitted: drives the area's angle steps
    bool dead = false;
    double run_seconds() const;
  };
  using EmitterPtr = std::shared_ptr<Emitter>;

  Emitter* find(const std::string& name) const;
  void released(OwnerId id);
  void discard(Emitter& e);
  void emit(Emitter& e, double dt);
  void spawn(Emitter& e, const Attachment& a, double age);
  // Advances one particle; false when it has died.
  bool step(Particle& p, double dt) const;
  static size_t alive(const Emitter& e);

  Random& random_;
  std::map<std::string, std::shared_ptr<const ParticleType>> types_;
  std::map<std::string, EmitterPtr> emitters_;
  std::optional<Bounds> screen_;
  bool auto_update_ = true;
  SubscriptionId lifetime_token_;
};

}  // namespace eng
