// The game in a real window, played from a scenario's lines as window input: taps and drags as
// mouse events, the back key as Escape, each at the frame the scenario runner would give it. It
// times every frame from one frame's end to the next (input, the frame, drawing, presenting and
// the wait for the next step: what the player sees) and writes the figures to OUT. With
// TAVIMO_BENCH_SPAN="SHOT_FROM SHOT_TO" it also writes to OUT.span the frames a second between
// those two shots' lines: the average and the worst whole second.
//   tavimo_bench_window SCENARIO OUT [game arguments...]
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/context/engine.h"
#include "engine/host/host.h"
#include "engine/host/scenario.h"

namespace {

using Op = eng::ScenarioCommand::Op;
using Clock = std::chrono::steady_clock;

struct Play {
  std::vector<eng::ScenarioCommand> commands;
  size_t next = 0;
  int64_t wait_until_us = -1;
  std::vector<double> frame_ms;
  std::vector<int64_t> frame_numbers;
  Clock::time_point last{};
  bool quit_sent = false;
  std::vector<Clock::time_point> frame_ends;
  std::string span_from, span_to;
  int64_t span_start = -1, span_end = -1;  // indexes into frame_ends
};

void push_mouse(const eng::Engine& e, Uint32 type, double x, double y) {
  const eng::Point p = e.letterbox.content_to_window(static_cast<float>(x), static_cast<float>(y));
  SDL_Event ev{};
  ev.type = type;
  if (type == SDL_MOUSEMOTION) {
    ev.motion.x = static_cast<Sint32>(p.x);
    ev.motion.y = static_cast<Sint32>(p.y);
    ev.motion.state = SDL_BUTTON_LMASK;
  } else {
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.button.clicks = 1;
    ev.button.x = static_cast<Sint32>(p.x);
    ev.button.y = static_cast<Sint32>(p.y);
  }
  SDL_PushEvent(&ev);
}

void push_escape() {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.sym = SDLK_ESCAPE;
    ev.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    SDL_PushEvent(&ev);
  }
}

// After each frame: the lines due before the next one, as the runner plays them.
void advance(Play& play, eng::Engine& e) {
  while (play.next < play.commands.size()) {
    const eng::ScenarioCommand& c = play.commands[play.next];
    if (c.op == Op::Wait) {
      if (play.wait_until_us < 0) play.wait_until_us = e.clock.now_us() + std::llround(c.a * 1000.0);
      if (e.clock.now_us() < play.wait_until_us) return;
      play.wait_until_us = -1;
    } else if (c.op == Op::Tap && !e.alerts.is_open()) {
      push_mouse(e, SDL_MOUSEBUTTONDOWN, c.a, c.b);
      push_mouse(e, SDL_MOUSEBUTTONUP, c.a, c.b);
    } else if (c.op == Op::Down) {
      push_mouse(e, SDL_MOUSEBUTTONDOWN, c.a, c.b);
    } else if (c.op == Op::Move) {
      push_mouse(e, SDL_MOUSEMOTION, c.a, c.b);
    } else if (c.op == Op::Up) {
      push_mouse(e, SDL_MOUSEBUTTONUP, c.a, c.b);
    } else if (c.op == Op::Key && c.text == "back") {
      push_escape();
    } else if (c.op == Op::Alert && e.alerts.is_open()) {
      // As a click on the panel's button does.
      e.alerts.answer(c.id);
    } else if (c.op == Op::AlertDismiss && e.alerts.is_open()) {
      e.alerts.dismiss();
    } else if (c.op == Op::WallclockJump) {
      e.clock.pass_wall_time(static_cast<int64_t>(c.a) * 1000000);
    } else if (c.op == Op::Shot) {
      const auto here = static_cast<int64_t>(play.frame_ends.size()) - 1;
      if (c.text == play.span_from && play.span_start < 0) play.span_start = here;
      if (c.text == play.span_to && play.span_start >= 0 && play.span_end < 0) play.span_end = here;
    }
    ++play.next;
  }
  if (!play.quit_sent) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    play.quit_sent = true;
  }
}

// The game, with the player and the stopwatch on its frames.
class Played : public eng::Game {
 public:
  Played(std::unique_ptr<eng::Game> game, Play& play) : game_(std::move(game)), play_(play) {}
  ~Played() override {
    if (listener_ && eng::Engine::exists()) eng::engine().frame_listeners.remove(listener_);
  }
  Played(const Played&) = delete;
  Played& operator=(const Played&) = delete;
  void apply_setting(const std::string& key, const std::string& value) override { game_->apply_setting(key, value); }
  void set_server(const std::string& url) override { game_->set_server(url); }
  void start() override {
    game_->start();
    eng::Engine& e = eng::engine();
    listener_ = e.frame_listeners.add([this, &e](double) {
      const Clock::time_point now = Clock::now();
      if (play_.last != Clock::time_point{}) {
        play_.frame_ms.push_back(std::chrono::duration<double, std::milli>(now - play_.last).count());
        play_.frame_numbers.push_back(e.clock.frame());
      }
      play_.last = now;
      play_.frame_ends.push_back(now);
      advance(play_, e);
      return false;
    });
  }
  nlohmann::json state() const override { return game_->state(); }
  bool scenario_command(const std::vector<std::string>& words) override { return game_->scenario_command(words); }

 private:
  std::unique_ptr<eng::Game> game_;
  Play& play_;
  eng::ListenerId listener_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tavimo_bench_window SCENARIO OUT [game arguments...]\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  eng::ScenarioError error;
  const auto scenario = eng::parse_scenario(argv[1], text.str(), error, {"plugin", "ad_report"});
  if (!scenario) {
    std::fprintf(stderr, "%s\n", error.message.c_str());
    return 2;
  }
  Play play;
  bool started = false;
  for (const auto& c : scenario->commands) {
    if (c.op == Op::Start) started = true;
    if (started && c.op != Op::Start) play.commands.push_back(c);
  }
  if (const char* span = std::getenv("TAVIMO_BENCH_SPAN")) {
    std::istringstream words(span);
    words >> play.span_from >> play.span_to;
  }
  std::vector<char*> args = {argv[0]};
  for (int i = 3; i < argc; ++i) args.push_back(argv[i]);
  const eng::HostInfo info = tavimo::host_info();
  const int rc = eng::run_host(static_cast<int>(args.size()), args.data(), info, [&play] {
    return std::make_unique<Played>(tavimo::create_app(), play);
  });
  // The first frame loads and draws everything for the first time; the figures are the rest.
  std::vector<double> rest(play.frame_ms.size() > 1 ? play.frame_ms.begin() + 1 : play.frame_ms.end(),
                           play.frame_ms.end());
  std::vector<double> sorted = rest;
  std::sort(sorted.begin(), sorted.end());
  const double longest = sorted.empty() ? 0 : sorted.back();
  const double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  const auto over = std::count_if(rest.begin(), rest.end(), [](double ms) { return ms > 33.4; });
  int64_t longest_frame = 0;
  for (size_t i = 0; i < rest.size(); ++i)
    if (rest[i] == longest) longest_frame = play.frame_numbers[i + 1];
  if (play.span_start >= 0 && play.span_end > play.span_start) {
    const auto& ends = play.frame_ends;
    const auto from = static_cast<size_t>(play.span_start), to = static_cast<size_t>(play.span_end);
    const double seconds = std::chrono::duration<double>(ends[to] - ends[from]).count();
    // Whole seconds from the span's start: the frames that ended in each.
    int worst = -1, in_second = 0;
    Clock::time_point second_ends = ends[from] + std::chrono::seconds(1);
    for (size_t i = from + 1; i <= to; ++i) {
      while (ends[i] >= second_ends) {
        worst = worst < 0 ? in_second : std::min(worst, in_second);
        in_second = 0;
        second_ends += std::chrono::seconds(1);
      }
      ++in_second;
    }
    std::ofstream span(std::string(argv[2]) + ".span");
    span << (seconds > 0 ? static_cast<double>(to - from) / seconds : 0) << " " << worst << " " << seconds << "\n";
  }
  std::ofstream out(argv[2]);
  out << longest << " " << p99 << " " << rest.size() << " " << over << " " << longest_frame << " "
      << (play.next == play.commands.size() ? 1 : 0) << " " << rc << "\n";
  // The slowest frames with their numbers, for a person reading the file.
  std::vector<size_t> order(rest.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rest[a] > rest[b]; });
  for (size_t i = 0; i < std::min<size_t>(order.size(), 10); ++i)
    out << "frame " << play.frame_numbers[order[i] + 1] << " " << rest[order[i]] << " ms\n";
  return rc;
}
