/*
 * Builds a run's services, passes keys and app events to their listeners and steps the services
 * once per frame. One option, simulated, picks immediate writes, simulated sound and replayed
 * network over a writer thread, the mixer and asynchronous requests. Key, physics, app event and
 * frame callbacks run inside guarded, so an exception there goes to the run's Errors and the rest
 * of the frame still runs.
 */
#include "engine/context/engine.h"

#include <chrono>
#include <stdexcept>

#include "engine/core/errors.h"

namespace eng {

const char* to_string(AppEvent e) {
  switch (e) {
    case AppEvent::Start:
      return "applicationStart";
    case AppEvent::Suspend:
      return "applicationSuspend";
    case AppEvent::Resume:
      return "applicationResume";
    case AppEvent::Exit:
      return "applicationExit";
  }
  // Reached only by a value outside the four enumerators.
  return "?";
}

// Members are built in the header's order, not this list's: clock, random, stage and tweens must
// stay declared above the services that receive them here.
Engine::Engine(const EngineOptions& o)
    : RunContext(),
      random(o.seed),
      writer(o.simulated ? FileWriter::Mode::Immediate : FileWriter::Mode::Thread),
      letterbox(o.letterbox),
      stage(Group::create()),
      timers(clock),
      tweens(clock),
      scenes(*stage, tweens),
      audio(std::make_unique<Audio>(o.simulated ? Audio::Backend::Simulated : Audio::Backend::Mixer, clock)),
      http(std::make_unique<Http>(clock, o.simulated ? Http::Mode::Replay : Http::Mode::Async)),
      particles(random),
      simulated_(o.simulated) {
  // A throw here destroys the members already built, but ~Engine does not run.
  if (previous_ && previous_->engine_running_) throw std::logic_error("one engine at a time");
  engine_running_ = true;
  // Only a replay dumps the sounds it played; a live session keeps no log of them.
  audio->keep_log(o.simulated);
  stage->name = "stage";
  const int64_t wall =
      o.wallclock != 0
          ? o.wallclock
          : std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
  clock.set_wall_seconds(wall);
  system.resource_dir = o.resource_dir;
  system.documents_dir = o.documents_dir;
  system.temp_dir = o.temp_dir;
  system.photos_dir = o.photos_dir;
  system.writer = &writer;
  // Downloaded files are written off the frame too, and answered once on disk.
  http->write_downloads_with(&writer);
  particles.set_screen_bounds(letterbox.visible());
}

Engine::~Engine() {
  scenes.destroy_all();
  stage->clear();
  physics.stop();
  particles.remove_all();
  // Modules' run state goes while the engine still serves it, after the scenes that use it.
  locals.clear();
  // From here get() throws, although the members are destroyed only after this body, in reverse
  // order of declaration.
  engine_running_ = false;
}

Engine& Engine::get() {
  RunContext* run = RunContext::find();
  if (!run || !run->engine_running_) throw std::logic_error("no engine running");
  return static_cast<Engine&>(*run);
}

bool Engine::exists() {
  const RunContext* run = RunContext::find();
  return run && run->engine_running_;
}

void Engine::send_app_event(AppEvent e) {
  if (e == AppEvent::Suspend) {
    if (suspended_) return;
    suspended_ = true;
    audio->pause_all();
  } else if (e == AppEvent::Resume) {
    if (!suspended_) return;
    suspended_ = false;
    audio->resume_all();
  }
  // A repeated Suspend or Resume has returned above, so listeners hear each change once. An
  // exception from a listener stops at guarded and cannot skip the flush.
  guarded("system", [&] { app_listeners.dispatch(e); });
  // What the listeners saved on the way out is on disk before the game may be stopped.
  if (e == AppEvent::Suspend || e == AppEvent::Exit) writer.flush();
}

AlertId Engine::show_alert(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                           Alerts::Callback cb) {
  const AlertId id = alerts.show(now_ms(), title, message, std::move(buttons), std::move(cb));
  touch.cancel_all(*stage);
  return id;
}

void Engine::set_letterbox(const Letterbox& lb) {
  if (lb.window_width == letterbox.window_width && lb.window_height == letterbox.window_height &&
      lb.content_width == letterbox.content_width && lb.content_height == letterbox.content_height)
    return;
  // Stored before relayout runs, so placements that ask visible() get the new edges.
  letterbox = lb;
  particles.set_screen_bounds(letterbox.visible());
  relayout.run();
}

void Engine::run_frame(double dt_seconds) {
  // Input first: keys, then touches.
  auto keys = std::move(pending_keys_);
  // A moved-from vector has unspecified contents, hence the clear. Keys that a listener queues
  // during the loop land here and wait for the next frame.
  pending_keys_.clear();
  for (const auto& k : keys) guarded("key", [&] { key_listeners.dispatch_until_handled(k); });
  touch.dispatch(*stage);
  timers.update();
  tweens.update();
  if (physics.running()) guarded("physics", [&] { physics.update(dt_seconds); });
  if (particles.auto_update()) particles.update(dt_seconds);
  audio->update();
  http->poll();
  writer.poll();
  const double t = now_ms();
  guarded("frame", [&] { frame_listeners.dispatch(t); });
}

}  // namespace eng
