// Frames in a real window: the game plays the demo (the photo and the puzzle in it) in a shown
// window on the display ($DISPLAY, or an Xvfb of its own when there is none), with its saved
// files and photos on the build folder's disk, timed frame by frame from one frame's end to the
// next; against a bare SDL window drawing and presenting as many frames at the same 60 Hz. The
// first frame of each is left out (it loads and draws everything for the first time).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "side_by_side.h"

namespace {

namespace fs = std::filesystem;

struct Frames {
  double longest_ms = 0, p99_ms = 0;
  int frames = 0, over_33ms = 0, longest_at = 0, finished = 0, rc = -1;
};

struct WindowRuns {
  std::string error;
  Frames ours, bare;
};

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Runs COMMAND on the display (an Xvfb started for it when none is set) with HOME and
// XDG_DATA_HOME in a fresh folder of the build tree; false when it could not run.
bool on_display(const fs::path& dir, const std::string& command) {
  std::error_code ec;
  fs::remove_all(dir / "home", ec);
  fs::create_directories(dir / "home", ec);
  const fs::path dn = dir / "display";
  fs::remove(dn, ec);
  const std::string env = "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy HOME=" +
                          quoted((dir / "home").string()) + " XDG_DATA_HOME=" + quoted((dir / "home" / "xdg").string());
  const std::string script =
      "if [ -n \"${DISPLAY:-}\" ]; then " + env + " " + command +
      "; else command -v Xvfb > /dev/null || exit 3; "
      "Xvfb -displayfd 3 -nolisten tcp -screen 0 800x1000x24 3> " + quoted(dn.string()) + " > /dev/null 2>&1 & x=$!; "
      "for i in $(seq 100); do [ -s " + quoted(dn.string()) + " ] && break; sleep 0.1; done; " +
      env + " DISPLAY=:$(cat " + quoted(dn.string()) + ") " + command + "; kill $x; wait $x; fi; true";
  std::ofstream(dir / "run.sh") << script << "\n";
  return std::system(("bash " + quoted((dir / "run.sh").string())).c_str()) == 0;
}

Frames read_frames(const fs::path& file) {
  Frames f;
  std::ifstream in(file);
  in >> f.longest_ms >> f.p99_ms >> f.frames >> f.over_33ms >> f.longest_at >> f.finished >> f.rc;
  return f;
}

const WindowRuns& window_runs() {
  static const WindowRuns runs = [] {
    WindowRuns r;
    const fs::path dir = fs::path(TAVIMO_BINARY_DIR) / "bench_window";
    std::error_code ec;
    fs::create_directories(dir, ec);
    const std::string game = std::string(TAVIMO_BINARY_DIR) + "/tavimo_bench_window";
    const std::string bare = std::string(TAVIMO_BINARY_DIR) + "/tavimo_bare_frames";
    const std::string demo = std::string(TAVIMO_SOURCE_DIR) + "/scenarios/demo.scn";
    fs::remove(dir / "ours.txt", ec);
    // The demo's seed; an address that refuses at once, so no request waits on a network.
    if (!on_display(dir, quoted(game) + " " + quoted(demo) + " " + quoted((dir / "ours.txt").string()) +
                             " --seed 7 --server http://127.0.0.1:9 > " + quoted((dir / "ours.log").string()) + " 2>&1")) {
      r.error = "the window run did not start";
      return r;
    }
    r.ours = read_frames(dir / "ours.txt");
    if (r.ours.frames == 0) {
      r.error = "no window (no display and no Xvfb?); see " + (dir / "ours.log").string();
      return r;
    }
    on_display(dir, quoted(bare) + " " + std::to_string(r.ours.frames + 1) + " " + quoted((dir / "bare.txt").string()));
    r.bare = read_frames(dir / "bare.txt");
    return r;
  }();
  return runs;
}

void report_frames(benchmark::State& state, const std::string& row, double ours, double bare) {
  bench::Pairs p;
  p.add(ours, bare);
  bench::report(state, row, p, 1, "ms");
}

void BM_WindowLongestFrame(benchmark::State& state) {
  for (auto _ : state) {
    const WindowRuns& r = window_runs();
    if (!r.error.empty()) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    report_frames(state, "window, demo with photo + puzzle: longest frame vs bare", r.ours.longest_ms,
                  r.bare.longest_ms);
    state.counters["frames"] = r.ours.frames;
    state.counters["over_33ms"] = r.ours.over_33ms;
    state.counters["bare_over_33ms"] = r.bare.over_33ms;
    state.counters["longest_at_frame"] = r.ours.longest_at;
    state.counters["played_whole"] = r.ours.finished;
  }
}

void BM_WindowFrame99thPercentile(benchmark::State& state) {
  for (auto _ : state) {
    const WindowRuns& r = window_runs();
    if (!r.error.empty()) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    report_frames(state, "window, demo with photo + puzzle: 99th percentile frame", r.ours.p99_ms, r.bare.p99_ms);
  }
}

BENCHMARK(BM_WindowLongestFrame)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WindowFrame99thPercentile)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
