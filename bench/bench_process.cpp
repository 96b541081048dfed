// Whole processes, each timed and measured by the kernel's own accounting (wait4, through the
// small measuring program): the game
// headless on its scenario runner against the bare SDL window program, in turn A B A B.
//   launch: from exec to exit, with the first menu frame drawn and saved as a shot (the bare
//           program shows that same picture, presents it and saves it);
//   memory: peak resident memory of a full play-through (the demo), and of 30 play-throughs in
//           one run, against the bare window.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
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
};

// Through the small measuring program: the figures are the kernel's for that run alone.
Usage run(const std::vector<std::string>& args) {
  static const std::string measure = std::string(TAVIMO_BINARY_DIR) + "/tavimo_bare_measure";
  static const std::string out = (fs::temp_directory_path() / "tavimo_bench_process" / "usage.txt").string();
  std::vector<std::string> full = {measure, out};
  full.insert(full.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (const auto& a : full) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Usage u;
  pid_t pid = 0;
  int status = 0;
  fs::remove(out);
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) != pid)
    return u;
  std::ifstream in(out);
  long peak_kib = 0;
  if (in >> u.wall >> u.cpu >> peak_kib >> u.status) u.peak_mib = static_cast<double>(peak_kib) / 1024.0;
  return u;
}

struct Programs {
  std::string game = std::string(TAVIMO_BINARY_DIR) + "/tavimo";
  std::string bare = std::string(TAVIMO_BINARY_DIR) + "/tavimo_bare_window";
  fs::path dir = fs::temp_directory_path() / "tavimo_bench_process";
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
  // `show`: the game's menu picture, for the launch (the same picture drawn and saved).
  Usage bare_run(bool show) const {
    const fs::path shown = dir / "menu.png";
    if (show && fs::exists(shown)) return run({bare, (dir / "bare.png").string(), shown.string()});
    return run({bare, (dir / "bare.png").string()});
  }
};

Programs& programs() {
  static Programs p;
  return p;
}

void BM_LaunchVsBareWindow(benchmark::State& state) {
  Programs& p = programs();
  for (auto _ : state) {
    // Warm-up: the files in the page cache for both, and the menu's picture for the bare side.
    p.game_run(p.launch);
    std::error_code ec;
    fs::copy_file(p.dir / "out" / "first.png", p.dir / "menu.png", fs::copy_options::overwrite_existing, ec);
    p.bare_run(true);
    bench::Pairs cpu;
    int failed = 0;
    const bench::Pairs wall = bench::side_by_side(
        15,
        [&] {
          const Usage u = p.game_run(p.launch);
          failed += u.status != 0;
          cpu.a.push_back(u.cpu);
          return u.wall;
        },
        [&] {
          const Usage u = p.bare_run(true);
          failed += u.status != 0;
          cpu.b.push_back(u.cpu);
          return u.wall;
        });
    bench::report(state, "launch to the first menu frame vs bare SDL window", wall, 1e3, "ms wall");
    state.counters["ours_cpu_ms"] = cpu.ours() * 1e3;
    state.counters["bare_cpu_ms"] = cpu.bare() * 1e3;
    state.counters["failed_runs"] = failed;
  }
}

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
          const Usage u = p.bare_run(false);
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

BENCHMARK(BM_LaunchVsBareWindow)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakMemoryPlayThrough)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakMemoryThirtyPlayThroughs)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
