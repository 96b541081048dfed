// Frames in a real window: the game plays the demo (the photo and the puzzle in it) in a shown
// window on the display ($DISPLAY, or an Xvfb of its own when there is none), with its saved
// files and photos on the build folder's disk, timed frame by frame from one frame's end to the
// next; against a bare SDL window drawing and presenting as many frames at the same 60 Hz. The
// first frame of each is left out (it loads and draws everything for the first time). Each run
// goes through the measuring program, so the same runs give the peak memory of a real-window play.
// And step 2's popping with the software renderer, the whole process pinned to one core: frames
// a second (average and worst whole second) against the bare window pinned alike.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "side_by_side.h"

namespace {

namespace fs = std::filesystem;

struct Frames {
  double longest_ms = 0, p99_ms = 0;
  int frames = 0, over_33ms = 0, longest_at = 0, finished = 0, rc = -1;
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

struct Usage {
  double peak_mib = 0;
  int status = -1;
};

// What the measuring program wrote: wall, CPU, peak KiB, status.
Usage read_usage(const fs::path& file) {
  Usage u;
  std::ifstream in(file);
  double wall = 0, cpu = 0;
  long peak_kib = 0;
  if (in >> wall >> cpu >> peak_kib >> u.status) u.peak_mib = static_cast<double>(peak_kib) / 1024.0;
  return u;
}

struct Span {
  double average = 0, worst = 0;
};

Span read_span(const fs::path& file) {
  Span s;
  std::ifstream in(file);
  in >> s.average >> s.worst;
  return s;
}

std::string binary(const char* name) { return std::string(TAVIMO_BINARY_DIR) + "/" + name; }

// The game's window play of SCENARIO and the bare window presenting as many frames, each through
// the measuring program (peak memory as the kernel accounts it), `pairs` times in turn, the first
// of each pair alternating. PREFIX (taskset...) goes before both; EXTRA after the game's arguments;
// SPAN names the two shots the game's frames a second are counted between.
struct PairedRuns {
  std::string error;
  std::vector<Frames> ours, bare;
  bench::Pairs peak, fps_average, fps_worst;
};

PairedRuns paired_runs(const std::string& tag, const std::string& scenario, int pairs, const std::string& prefix,
                       const std::string& extra, const std::string& span) {
  PairedRuns r;
  const fs::path dir = fs::path(TAVIMO_BINARY_DIR) / "bench_window";
  std::error_code ec;
  fs::create_directories(dir, ec);
  const std::string measure = quoted(binary("tavimo_bare_measure"));
  const auto out = [&](const std::string& side) { return dir / (tag + "_" + side + ".txt"); };
  const auto usage = [&](const std::string& side) { return dir / (tag + "_" + side + ".usage"); };
  const auto play_ours = [&] {
    fs::remove(out("ours"), ec);
    // The demo's seed; an address that refuses at once, so no request waits on a network.
    const std::string env = span.empty() ? "" : "TAVIMO_BENCH_SPAN=" + quoted(span) + " ";
    on_display(dir, env + prefix + measure + " " + quoted(usage("ours").string()) + " " +
                        quoted(binary("tavimo_bench_window")) + " " + quoted(scenario) + " " +
                        quoted(out("ours").string()) + " --seed 7 --server http://127.0.0.1:9" + extra);
    const Frames f = read_frames(out("ours"));
    r.ours.push_back(f);
    return f;
  };
  // The bare side presents as many frames as the game's first play did.
  int frames = 0;
  const auto play_bare = [&] {
    on_display(dir, prefix + measure + " " + quoted(usage("bare").string()) + " " + quoted(binary("tavimo_bare_frames")) +
                        " " + std::to_string(frames + 1) + " " + quoted(out("bare").string()));
    r.bare.push_back(read_frames(out("bare")));
  };
  const auto collect = [&] {
    const Usage uo = read_usage(usage("ours")), ub = read_usage(usage("bare"));
    r.peak.add(uo.peak_mib, ub.peak_mib);
    const fs::path so = out("ours").string() + ".span", sb = out("bare").string() + ".span";
    if (!span.empty()) {
      const Span a = read_span(so), b = read_span(sb);
      r.fps_average.add(a.average, b.average);
      r.fps_worst.add(a.worst, b.worst);
    }
  };
  for (int i = 0; i < pairs; ++i) {
    if (i % 2 == 0 || frames == 0) {
      if (play_ours().frames == 0) {
        r.error = "no window (no display and no Xvfb?)";
        return r;
      }
      frames = r.ours.front().frames;
      play_bare();
    } else {
      play_bare();
      play_ours();
    }
    collect();
  }
  return r;
}

// The demo in a window, three pairs: the frame rows (the first pair) and the memory row.
const PairedRuns& demo_runs() {
  static const PairedRuns runs =
      paired_runs("demo", std::string(TAVIMO_SOURCE_DIR) + "/scenarios/demo.scn", 3, "", "", "");
  return runs;
}

// Step 2 of the demo (the menu, step 1, and step 2 to its end) with the software renderer, the
// whole process on one core; frames a second from the heater's shot to the last pop's.
const PairedRuns& one_core_runs() {
  static const PairedRuns runs = [] {
    const fs::path dir = fs::path(TAVIMO_BINARY_DIR) / "bench_window";
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::ifstream in(std::string(TAVIMO_SOURCE_DIR) + "/scenarios/demo.scn");
    std::string text;
    for (std::string line; std::getline(in, line);) {
      text += line + "\n";
      if (line == "shot step_done") break;
    }
    const fs::path scenario = dir / "popping.scn";
    std::ofstream(scenario) << text;
    // The last core this process may run on (TAVIMO_BENCH_CORE chooses another).
    const char* core = std::getenv("TAVIMO_BENCH_CORE");
    const std::string prefix = "taskset -c " + std::string(core ? core : "$(($(nproc) - 1))") + " ";
    return paired_runs("one_core", scenario.string(), 3, prefix, " --software", "step_cooking step_done");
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
    const PairedRuns& r = demo_runs();
    if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
    const Frames& ours = r.ours.front();
    const Frames& bare = r.bare.front();
    report_frames(state, "window, demo with photo + puzzle: longest frame vs bare", ours.longest_ms, bare.longest_ms);
    state.counters["frames"] = ours.frames;
    state.counters["over_33ms"] = ours.over_33ms;
    state.counters["bare_over_33ms"] = bare.over_33ms;
    state.counters["longest_at_frame"] = ours.longest_at;
    state.counters["played_whole"] = ours.finished;
  }
}

void BM_WindowFrame99thPercentile(benchmark::State& state) {
  for (auto _ : state) {
    const PairedRuns& r = demo_runs();
    if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
    report_frames(state, "window, demo with photo + puzzle: 99th percentile frame", r.ours.front().p99_ms,
                  r.bare.front().p99_ms);
  }
}

void BM_WindowPeakMemory(benchmark::State& state) {
  for (auto _ : state) {
    const PairedRuns& r = demo_runs();
    if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
    bench::report(state, "peak memory, the demo in a real window vs bare window", r.peak, 1, "MiB peak");
    int failed = 0;
    for (const Frames& f : r.ours) failed += f.rc != 0 || !f.finished;
    state.counters["failed_runs"] = failed;
  }
}

void BM_OneCoreFps(benchmark::State& state) {
  for (auto _ : state) {
    const PairedRuns& r = one_core_runs();
    if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
    bench::report(state, "popping, software, one core: frames a second vs bare", r.fps_average, 1, "fps average");
    int failed = 0;
    for (const Frames& f : r.ours) failed += f.rc != 0 || !f.finished;
    state.counters["failed_runs"] = failed;
  }
}

void BM_OneCoreWorstSecond(benchmark::State& state) {
  for (auto _ : state) {
    const PairedRuns& r = one_core_runs();
    if (!r.error.empty()) return state.SkipWithError(r.error.c_str());
    bench::report(state, "popping, software, one core: worst second vs bare", r.fps_worst, 1, "frames");
  }
}

BENCHMARK(BM_WindowLongestFrame)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WindowFrame99thPercentile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WindowPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OneCoreFps)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OneCoreWorstSecond)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
