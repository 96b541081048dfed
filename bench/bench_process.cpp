// Whole processes, each timed and measured by the kernel's own accounting (wait4, through the
// small measuring program), against the bare SDL window program, in turn A B A B.
//   launch: the game's window on a display ($DISPLAY, or an Xvfb of its own), with the audio
//           device SDL's own choice of driver opens, from exec to its first presented menu
//           frame (it says so on stdout, with its CPU time, and closes); the bare program shows
//           that same picture in a shown window with an audio device open and presents it once.
//           Wall and CPU to that frame (the teardown after it left out), each row the median of
//           the pairs' ratios;
//   memory: the game headless on its scenario runner: peak resident memory of a full
//           play-through (the demo), and of 30 play-throughs in one run, against the bare window.
#include <benchmark/benchmark.h>
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "side_by_side.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Usage {
  double wall = 0, cpu = 0;  // seconds
  double peak_mib = 0;
  int status = -1;
  double first_wall = -1, first_cpu = -1;  // at the first presented frame, when it said so
};

// Through the small measuring program: the figures are the kernel's for that run alone. ENV
// replaces the environment when given.
Usage run(const std::vector<std::string>& args, const std::vector<std::string>* env = nullptr) {
  static const std::string measure = std::string(TAVIMO_BINARY_DIR) + "/tavimo_bare_measure";
  static const std::string out = (fs::path(TAVIMO_BINARY_DIR) / "bench_process" / "usage.txt").string();
  std::vector<std::string> full = {measure, out};
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (const auto& a : full) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Usage u;
  pid_t pid = 0;
  int status = 0;
  fs::remove(out);
  std::vector<char*> envp;
  if (env) {
    for (const auto& e : *env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
  }
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env ? envp.data() : environ) != 0 ||
      waitpid(pid, &status, 0) != pid)
    return u;
  std::ifstream in(out);
  long peak_kib = 0;
  if (in >> u.wall >> u.cpu >> peak_kib >> u.status >> u.first_wall >> u.first_cpu)
    u.peak_mib = static_cast<double>(peak_kib) / 1024.0;
  return u;
}

struct Programs {
  std::string game = std::string(TAVIMO_BINARY_DIR) + "/tavimo";
  std::string bare = std::string(TAVIMO_BINARY_DIR) + "/tavimo_bare_window";
  fs::path dir = fs::path(TAVIMO_BINARY_DIR) / "bench_process";
  std::string launch, once, thirty;

  Programs() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    fs::create_directories(dir);
    launch = write("launch.scn", "seed 7\nwallclock 1767225600\nstart\nwait 16\nshot first\n");
    // The demo plays the whole game once; thirty times is its game part again and again in one
    // run, each time from the menu back to the menu.
    std::ifstream in(std::string(TAVIMO_SOURCE_DIR) + "/scenarios/demo.scn");
    std::stringstream all;
    all << in.rdbuf();
    const std::string demo = all.str();
    once = write("once.scn", demo);
    const std::string mark = "# Into the game once more.";
    const size_t at = demo.find(mark);
    std::string head = demo.substr(0, at), body = at == std::string::npos ? "" : demo.substr(at);
    std::string many = head;
    for (int i = 0; i < 30; ++i) {
      std::istringstream lines(body);
      for (std::string line; std::getline(lines, line);) {
        // One dump at the very end: the sound log's whole run is in play.
        if (line.rfind("dump ", 0) == 0) continue;
        many += line + "\n";
      }
    }
    many += "dump end\n";
    thirty = write("thirty.scn", many);
  }
  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = (dir / name).string();
    std::ofstream(path) << text;
    return path;
  }
  Usage game_run(const std::string& scenario) const {
    const fs::path out = dir / "out";
    fs::remove_all(out);
    return run({game, "--scenario", scenario, "--out", out.string()});
  }
  // The hidden bare window of the memory rows.
  Usage bare_run() const { return run({bare, (dir / "bare.png").string()}); }
};

Programs& programs() {
  static Programs p;
  return p;
}

// A display for the launch row's windows: $DISPLAY, or an Xvfb started for the row and stopped
// after it. `name` stays empty when there is neither.
class ShownDisplay {
 public:
  ShownDisplay() {
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
      name = d;
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    const char* args[] = {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "800x1000x24", nullptr};
    const bool started = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(args), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (!started) {
      pid_ = 0;
      close(fds[0]);
      return;
    }
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name = ":" + number;
  }
  ~ShownDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  ShownDisplay(const ShownDisplay&) = delete;
  ShownDisplay& operator=(const ShownDisplay&) = delete;

  std::string name;

 private:
  pid_t pid_ = 0;
};

// The audio driver SDL settles on by itself (no SDL_AUDIODRIVER), "none" when no device opens.
std::string real_audio_driver() {
  std::string driver = "none";
  const char* set = std::getenv("SDL_AUDIODRIVER");
  const std::string was = set ? set : "";
  unsetenv("SDL_AUDIODRIVER");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    if (const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0)) {
      driver = SDL_GetCurrentAudioDriver();
      SDL_CloseAudioDevice(dev);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (set) setenv("SDL_AUDIODRIVER", was.c_str(), 1);
  return driver;
}

struct LaunchRuns {
  std::string error, audio;
  bench::Pairs wall, cpu;
  int failed = 0;
};

const LaunchRuns& launch_runs() {
  static const LaunchRuns runs = [] {
    LaunchRuns r;
    Programs& p = programs();
    // The menu's picture for the bare side, from the game's own first frame.
    p.game_run(p.launch);
    std::error_code ec;
    fs::copy_file(p.dir / "out" / "first.png", p.dir / "menu.png", fs::copy_options::overwrite_existing, ec);
    r.audio = real_audio_driver();
    const ShownDisplay display;
    if (display.name.empty()) {
      r.error = "no display: neither $DISPLAY nor Xvfb";
      return r;
    }
    // The window's environment: the display, SDL's own drivers, and its saved files in a fresh
    // folder (kept across the runs, as a player's are).
    const fs::path home = p.dir / "home";
    fs::remove_all(home, ec);
    fs::create_directories(home, ec);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string var(*e);
      const std::string key = var.substr(0, var.find('='));
      if (key != "DISPLAY" && key != "WAYLAND_DISPLAY" && key != "SDL_VIDEODRIVER" && key != "SDL_AUDIODRIVER" &&
          key != "HOME" && key != "XDG_DATA_HOME")
        env.push_back(var);
    }
    env.push_back("DISPLAY=" + display.name);
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_DATA_HOME=" + (home / "xdg").string());
    env.push_back("TAVIMO_EXIT_AFTER_FIRST_FRAME=1");
    const std::string shown = (p.dir / "menu.png").string();
    // An address that refuses at once: no request waits on a network.
    auto game = [&] { return run({p.game, "--server", "http://127.0.0.1:9"}, &env); };
    auto bare = [&] { return run({p.bare, "--shown", shown}, &env); };
    // Warm-up: the files in the page cache for both, the saved files there for the game.
    game();
    bare();
    // Each side's figures at its first presented frame (a run that never said so counts as failed).
    auto launched = [&](const Usage& u, std::vector<double>& cpu) {
      r.failed += u.status != 0 || u.first_wall < 0;
      cpu.push_back(u.first_cpu);
      return u.first_wall;
    };
    r.wall = bench::side_by_side(
        11, [&] { return launched(game(), r.cpu.a); }, [&] { return launched(bare(), r.cpu.b); });
    return r;
  }();
  return runs;
}

void launch_row(benchmark::State& state, bool wall) {
  for (auto _ : state) {
    const LaunchRuns& r = launch_runs();
    if (!r.error.empty()) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    const std::string what = std::string("launch to 1st menu frame, window, ") + (wall ? "wall" : "CPU") +
                             " (audio " + r.audio + ")";
    bench::report(state, what, wall ? r.wall : r.cpu, 1e3, wall ? "ms wall" : "ms CPU");
    state.counters["failed_runs"] = r.failed;
  }
}

void BM_LaunchVsBareWindowWall(benchmark::State& state) { launch_row(state, true); }
void BM_LaunchVsBareWindowCpu(benchmark::State& state) { launch_row(state, false); }

void memory_row(benchmark::State& state, const std::string& scenario, int pairs, const std::string& row) {
  Programs& p = programs();
  for (auto _ : state) {
    int failed = 0;
    const bench::Pairs peak = bench::side_by_side(
        pairs,
        [&] {
          const Usage u = p.game_run(scenario);
          failed += u.status != 0;
          return u.peak_mib;
        },
        [&] {
          const Usage u = p.bare_run();
          failed += u.status != 0;
          return u.peak_mib;
        });
    bench::report(state, row, peak, 1, "MiB peak");
    state.counters["failed_runs"] = failed;
  }
}

void BM_PeakMemoryPlayThrough(benchmark::State& state) {
  memory_row(state, programs().once, 5, "peak memory, one full play-through vs bare window");
}

void BM_PeakMemoryThirtyPlayThroughs(benchmark::State& state) {
  memory_row(state, programs().thirty, 1, "peak memory, 30 play-throughs in one run vs bare window");
}

BENCHMARK(BM_LaunchVsBareWindowWall)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LaunchVsBareWindowCpu)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakMemoryPlayThrough)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakMemoryThirtyPlayThroughs)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
