// The whole of step 2 (oil, corn, heater, cover and all 100 pops, until cooking ends), each
// frame a whole frame of the game (input, timers, tweens, physics, particles, sound, then
// drawing on the headless accelerated renderer at 320 x 480), against a bare program doing the
// same work with Box2D and raw SDL: the same bodies (pot walls, kernels, popped pieces, push
// circles) made and destroyed on the same frames and stepped alike, and the same sprites drawn
// each frame with SDL_RenderCopyEx. Reports the ratio of process CPU (all threads) per frame and
// that figure for both, and from the same runs the main thread's CPU alone.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <box2d/box2d.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "app/app.h"
#include "engine/context/engine.h"
#include "engine/core/errors.h"
#include "engine/gfx/fonts.h"
#include "engine/gfx/image_cache.h"
#include "engine/gfx/paint.h"
#include "engine/gfx/renderer.h"
#include "scenes/game.h"
#include "side_by_side.h"
#include "sprites.h"

namespace {

struct Game {
  SDL_Window* window = nullptr;
  std::unique_ptr<eng::Renderer> renderer;
  std::unique_ptr<eng::Engine> engine;
  std::unique_ptr<tavimo::App> app;
  std::string dir;
  bool ok = false;

  Game() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("bench", 0, 0, 320, 480, SDL_WINDOW_HIDDEN);
    renderer = eng::Renderer::create(window, eng::Renderer::Kind::Accelerated);
    if (!renderer) return;
    renderer->set_resource_dir(TAVIMO_RESOURCE_DIR);
    renderer->set_font_dir(eng::default_font_dir());
    dir = (std::filesystem::temp_directory_path() / "tavimo_bench_cooking").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    eng::EngineOptions eo;
    eo.wallclock = 1767225600;
    eo.documents_dir = eo.temp_dir = eo.photos_dir = dir;
    engine = std::make_unique<eng::Engine>(eo);
    eng::install_text_measurer();
    renderer->set_letterbox(engine->letterbox);
    app = std::make_unique<tavimo::App>();
    app->apply_setting("showAds", "false");
    eng::guarded("start", [&] { app->start(); });
    engine->scenes.go_to("game");
    ok = tavimo::game_scene() != nullptr;
  }
  ~Game() {
    app.reset();
    engine.reset();
    renderer.reset();
    if (window) SDL_DestroyWindow(window);
  }

  tavimo::GameState& g() { return tavimo::game_scene()->state(); }
  // The object the screen shows under this name; there must be one.
  eng::NodePtr obj(const std::string& name) {
    eng::NodePtr found;
    eng::visit(*g().view, [&](eng::Node& n) {
      if (!found && n.name == name) found = n.ptr();
    });
    if (!found) throw std::out_of_range("no object named " + name);
    return found;
  }

  void step() {
    engine->clock.advance_frame();
    engine->run_frame(1.0 / 60.0);
  }
  // One whole frame, drawn and waited for.
  void frame() {
    step();
    renderer->draw(*engine->stage);
    Uint32 pixel = 0;
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer->sdl(), &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
    benchmark::DoNotOptimize(pixel);
    SDL_RenderPresent(renderer->sdl());
  }
  void wait(double ms) {
    for (int n = static_cast<int>(std::ceil(ms / (1000.0 / 60))); n > 0; --n) step();
  }
  void touch(eng::TouchPhase phase, float x, float y) {
    engine->touch.queue({0, phase, x, y});
    step();
  }
  void tap(float x, float y) {
    touch(eng::TouchPhase::Began, x, y);
    touch(eng::TouchPhase::Ended, x, y);
  }
  void tap(const char* name) { tap(obj(name)->x, obj(name)->y); }
  void drag(const char* name, float x, float y) {
    auto n = obj(name);
    const float x0 = n->x, y0 = n->y;
    touch(eng::TouchPhase::Began, x0, y0);
    for (int i = 1; i <= 4; ++i) touch(eng::TouchPhase::Moved, x0 + (x - x0) * i / 4, y0 + (y - y0) * i / 4);
    touch(eng::TouchPhase::Ended, x, y);
  }
  // Step 1 with its cob, after the hints (from step 2, back first).
  void to_corn_at_rest() {
    while (g().current_step > 1) {
      tap("button_back");
      wait(500);
    }
    wait(1000);
  }
  // From step 1: every kernel off the cob, then on to the stove.
  void to_stove() {
    auto& back = *g().layers.back_group;
    for (bool any = true; any;) {
      any = false;
      for (auto it = back.children().rbegin(); it != back.children().rend(); ++it) {
        auto image = std::dynamic_pointer_cast<eng::Image>(*it);
        if (image && image->on_touch) {
          tap(image->x, image->y);
          any = true;
          break;
        }
      }
    }
    wait(4000);
    tap("button_next");
    wait(500);
  }
  // The whole of step 2 as a player does it, each frame passed to `each` after it ran.
  template <typename Each>
  int play_step2(Each&& each) {
    int frames = 0;
    const auto run = [&] {
      step();
      each();
      ++frames;
    };
    const auto touch_run = [&](eng::TouchPhase phase, float x, float y) {
      engine->touch.queue({0, phase, x, y});
      run();
    };
    const auto drag_run = [&](const char* name, float x, float y) {
      auto n = obj(name);
      const float x0 = n->x, y0 = n->y;
      touch_run(eng::TouchPhase::Began, x0, y0);
      for (int i = 1; i <= 5; ++i) {
        touch_run(eng::TouchPhase::Moved, x0 + (x - x0) * i / 5, y0 + (y - y0) * i / 5);
        run();
      }
      touch_run(eng::TouchPhase::Ended, x, y);
    };
    const auto wait_run = [&](double ms) {
      for (int n = static_cast<int>(std::ceil(ms / (1000.0 / 60))); n > 0; --n) run();
    };
    drag_run("oil_bowl", 160, 299);
    wait_run(600);
    drag_run("corn_bowl", 160, 299);
    wait_run(400);
    auto knob = obj("cook_button");
    touch_run(eng::TouchPhase::Began, knob->x, knob->y);
    touch_run(eng::TouchPhase::Ended, knob->x, knob->y);
    wait_run(4000);
    drag_run("pot_cover", 160, 299);
    for (int guard = 0; g().cook_progress < 100 && guard < 60 * 60; ++guard) run();
    wait_run(1000);  // cooking's end: the flame and the sounds fade
    return frames;
  }
};

// ---------------------------------------------------------------------------------------
// What the game did, frame by frame, for the bare program to do again.

struct FixtureCopy {
  // Tells which of the three shapes was filled in; the others keep their defaults. They are held
  // by value, so the copy outlives the game's fixture.
  b2Shape::Type type = b2Shape::e_circle;
  b2CircleShape circle;
  b2PolygonShape polygon;
  b2EdgeShape edge;
  float density = 0, friction = 0, restitution = 0;
  b2Filter filter;
  bool sensor = false;
};

// What it takes to make the body again in another world. The id is the game body's user data, the
// key by which its later removal finds the remade body.
struct BodyCopy {
  uintptr_t id = 0;
  b2BodyDef def;
  std::vector<FixtureCopy> fixtures;
};

// What one frame changed and drew. born and gone are differences from the frame before, so the
// frames must be replayed in order, starting from Recording::at_start.
struct FrameCopy {
  std::vector<BodyCopy> born;
  std::vector<uintptr_t> gone;
  std::vector<bench::Sprite> sprites;
};

// Reads the body as it stands now, velocities included, so one that appeared during a frame is
// copied in its state at the end of that frame.
BodyCopy copy_body(const b2Body& b) {
  BodyCopy c;
  c.id = const_cast<b2Body&>(b).GetUserData().pointer;  // Box2D has no const getter
  c.def.type = b.GetType();
  c.def.position = b.GetPosition();
  c.def.angle = b.GetAngle();
  c.def.linearVelocity = b.GetLinearVelocity();
  c.def.angularVelocity = b.GetAngularVelocity();
  c.def.linearDamping = b.GetLinearDamping();
  c.def.angularDamping = b.GetAngularDamping();
  c.def.fixedRotation = b.IsFixedRotation();
  c.def.bullet = b.IsBullet();
  c.def.gravityScale = b.GetGravityScale();
  for (const b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext()) {
    FixtureCopy fc;
    fc.type = f->GetType();
    if (fc.type == b2Shape::e_circle) fc.circle = *static_cast<const b2CircleShape*>(f->GetShape());
    if (fc.type == b2Shape::e_polygon) fc.polygon = *static_cast<const b2PolygonShape*>(f->GetShape());
    if (fc.type == b2Shape::e_edge) fc.edge = *static_cast<const b2EdgeShape*>(f->GetShape());
    fc.density = f->GetDensity();
    fc.friction = f->GetFriction();
    fc.restitution = f->GetRestitution();
    fc.filter = f->GetFilterData();
    fc.sensor = f->IsSensor();
    c.fixtures.push_back(fc);
  }
  return c;
}

// Step 2 recorded from the game: bodies as they appear and go, sprites as drawn.
struct Recording {
  std::vector<FrameCopy> frames;
  // One table for all frames, so a sprite's texture number means the same picture throughout.
  bench::TextureNames textures;
  b2Vec2 gravity{0, 9.8f};
  std::vector<BodyCopy> at_start;

  // Plays step 2 once and compares the bodies after each frame with those of the frame before.
  // With 1 and 2 alive and then 2 and 3 found, body 3 is copied into born and id 1 goes into gone.
  // Bodies there before the first frame go into at_start instead.
  void take(Game& game) {
    std::set<uintptr_t> alive;
    // The pointers lead into the live world and may dangle after the next step, so whatever is
    // kept gets copied at once. Without a world the map is empty.
    const auto bodies = [&] {
      std::map<uintptr_t, const b2Body*> now;
      if (const b2World* w = game.engine->physics.world())
        for (const b2Body* b = w->GetBodyList(); b; b = b->GetNext())
          now[const_cast<b2Body*>(b)->GetUserData().pointer] = b;
      return now;
    };
    for (const auto& [id, b] : bodies()) {
      at_start.push_back(copy_body(*b));
      alive.insert(id);
    }
    if (const b2World* w = game.engine->physics.world()) gravity = w->GetGravity();
    game.play_step2([&] {
      FrameCopy f;
      const auto now = bodies();
      for (const auto& [id, b] : now)
        if (!alive.contains(id)) f.born.push_back(copy_body(*b));
      for (uintptr_t id : alive)
        if (!now.contains(id)) f.gone.push_back(id);
      alive.clear();
      for (const auto& [id, b] : now) alive.insert(id);
      // The recorder stands in for the screen: painting the stage through it fills f.sprites, so f
      // may move into frames only afterwards.
      bench::SpriteRecorder rec(f.sprites, textures);
      eng::paint_tree(*game.engine->stage, eng::Affine{}, 1, rec);
      frames.push_back(std::move(f));
    });
  }
};

// The bare program: Box2D and SDL only.
struct Bare {
  SDL_Renderer* renderer;
  // Held by reference, so the recording must outlive this object. It must also be complete
  // beforehand, since textures is built from its table of names.
  const Recording& rec;
  bench::Textures textures;

  Bare(SDL_Renderer* r, const Recording& recording, const std::string& resources)
      : renderer(r), rec(recording), textures(r, recording.textures, resources) {}

  static void make(b2World& world, std::map<uintptr_t, b2Body*>& bodies, const BodyCopy& c) {
    b2Body* b = world.CreateBody(&c.def);
    for (const FixtureCopy& f : c.fixtures) {
      b2FixtureDef fd;
      // The shape pointer leads into the recording. CreateFixture clones the shape, so the
      // recording stays as it was and can be played again.
      fd.shape = f.type == b2Shape::e_circle    ? static_cast<const b2Shape*>(&f.circle)
                 : f.type == b2Shape::e_polygon ? static_cast<const b2Shape*>(&f.polygon)
                                                : static_cast<const b2Shape*>(&f.edge);
      fd.density = f.density;
      fd.friction = f.friction;
      fd.restitution = f.restitution;
      fd.filter = f.filter;
      fd.isSensor = f.sensor;
      b->CreateFixture(&fd);
    }
    bodies[c.id] = b;
  }

  // Replays the recording in a fresh world, which frees its bodies when it goes out of scope, so
  // each call starts from at_start and repeats the same work.
  int play() {
    b2World world(rec.gravity);
    std::map<uintptr_t, b2Body*> bodies;
    for (const BodyCopy& c : rec.at_start) make(world, bodies, c);
    for (const FrameCopy& f : rec.frames) {
      // Removals and births come before the step, so the world steps with the set of bodies the
      // game had at the end of this frame.
      for (uintptr_t id : f.gone)
        if (auto it = bodies.find(id); it != bodies.end()) {
          world.DestroyBody(it->second);
          bodies.erase(it);
        }
      for (const BodyCopy& c : f.born) make(world, bodies, c);
      world.Step(1.0f / 60.0f, 8, 3);
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderClear(renderer);
      textures.draw(f.sprites);
      Uint32 pixel = 0;
      const SDL_Rect one{0, 0, 1, 1};
      // Reading a pixel back makes SDL flush its queued drawing and wait for it, so that work
      // falls inside the measured time, as it does on the game's side.
      SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
      benchmark::DoNotOptimize(pixel);
      SDL_RenderPresent(renderer);
    }
    return static_cast<int>(rec.frames.size());
  }
};

// Both sides measured in the same runs: process CPU (every thread, the GL driver's included)
// and the main thread's own CPU, where the game's work is and the driver's threads are not.
struct Step2Runs {
  std::string error;
  bench::Pairs process, main_thread;
  double ours_wall = 0, bare_wall = 0;
  size_t frames = 0, textures = 0;
};

const Step2Runs& step2_runs() {
  static const Step2Runs runs = [] {
    Step2Runs r;
    Game game;
    if (!game.ok) {
      r.error = "no accelerated renderer";
      return r;
    }
    // The recording pass is not timed.
    game.to_stove();
    Recording rec;
    rec.take(game);
    Bare bare(game.renderer->sdl(), rec, TAVIMO_RESOURCE_DIR);
    // Process and main-thread CPU per frame of one play.
    const auto timed = [](double& wall, auto&& play) {
      const double c0 = bench::process_cpu_seconds(), t0 = bench::thread_cpu_seconds(), w0 = bench::wall_seconds();
      const int frames = play();
      wall += (bench::wall_seconds() - w0) / frames;
      return std::pair{(bench::process_cpu_seconds() - c0) / frames, (bench::thread_cpu_seconds() - t0) / frames};
    };
    std::vector<double> ours_thread, bare_thread;
    r.process = bench::side_by_side(
        9,
        [&] {
          game.to_corn_at_rest();
          game.to_stove();
          const auto [process, thread] = timed(r.ours_wall, [&] {
            return game.play_step2([&] {
              game.renderer->draw(*game.engine->stage);
              Uint32 pixel = 0;
              const SDL_Rect one{0, 0, 1, 1};
              SDL_RenderReadPixels(game.renderer->sdl(), &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
              benchmark::DoNotOptimize(pixel);
              SDL_RenderPresent(game.renderer->sdl());
            });
          });
          ours_thread.push_back(thread);
          return process;
        },
        [&] {
          const auto [process, thread] = timed(r.bare_wall, [&] { return bare.play(); });
          bare_thread.push_back(thread);
          return process;
        });
    for (size_t i = 0; i < ours_thread.size(); ++i) r.main_thread.add(ours_thread[i], bare_thread[i]);
    r.ours_wall /= static_cast<double>(r.process.a.size());
    r.bare_wall /= static_cast<double>(r.process.b.size());
    r.frames = rec.frames.size();
    r.textures = rec.textures.size();
    return r;
  }();
  return runs;
}

void BM_CookingStep2VsBare(benchmark::State& state) {
  for (auto _ : state) {
    const Step2Runs& r = step2_runs();
    if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
    bench::report(state, "step 2 whole (100 pops), game vs Box2D + raw SDL, CPU", r.process, 1e3, "ms CPU/frame");
    state.counters["ours_wall_ms"] = r.ours_wall * 1e3;
    state.counters["bare_wall_ms"] = r.bare_wall * 1e3;
    state.counters["frames"] = static_cast<double>(r.frames);
    state.counters["textures"] = static_cast<double>(r.textures);
  }
}

// The goal's row: the game's own cost, not the software GL's threads that both sides share.
void BM_CookingStep2MainThread(benchmark::State& state) {
  for (auto _ : state) {
    const Step2Runs& r = step2_runs();
    if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
    bench::report(state, "step 2 popping, main thread's CPU, game vs Box2D + SDL", r.main_thread, 1e3,
                  "ms CPU/frame");
  }
}

BENCHMARK(BM_CookingStep2VsBare)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CookingStep2MainThread)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
