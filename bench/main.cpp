// Runs the benchmarks and prints the one page: a row per comparison with its ratio against the
// bare baseline (ours / bare, medians of side-by-side pairs) and both absolute figures, then any
// further figures a row reported. Runs without a row (or --benchmark_format=...) print as Google
// Benchmark prints them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/run_context.h"

namespace {

struct Row {
  std::string what, unit, notes;
  double ratio = 0, ours = 0, bare = 0;
};

// Collects rows as runs finish and prints them together in Finalize; progress and skips go to
// stderr, so the table has stdout to itself.
class TableReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& context) override {
    std::fprintf(stderr, "%d CPUs at %.0f MHz; each row: ours and the bare baseline in turn, A B A B\n",
                 context.cpu_info.num_cpus, context.cpu_info.cycles_per_second / 1e6);
    // Returning false here would stop Google Benchmark from running anything.
    return true;
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) {
        std::fprintf(stderr, "%s: skipped (%s)\n", r.benchmark_name().c_str(), r.error_message.c_str());
        continue;
      }
      // bench::report joins the row text and unit with a bar, and the first bar splits them again,
      // so the row text must not hold one. A run with no bar or no ratio adds no row.
      const size_t bar = r.report_label.find('|');
      if (bar == std::string::npos || !r.counters.count("ratio")) continue;
      Row row;
      row.what = r.report_label.substr(0, bar);
      row.unit = r.report_label.substr(bar + 1);
      for (const auto& [name, counter] : r.counters) {
        const double v = counter.value;
        if (name == "ratio") {
          // The median of the pairs' own ratios, which need not equal ours / bare: pairs 1/1, 4/2
          // and 6/4 give 1.5, while the medians 4 and 2 give 2.
          row.ratio = v;
        } else if (name == "ours") {
          row.ours = v;
        } else if (name == "bare") {
          row.bare = v;
        } else {
          char buf[64];
          // Counters come in name order, so notes read like "failed_runs 0, pairs 15". Four
          // significant digits turn 16000 into 1.6e+04, and a note past 63 characters is cut.
          std::snprintf(buf, sizeof buf, "%s%s %.4g", row.notes.empty() ? "" : ", ", name.c_str(), v);
          row.notes += buf;
        }
      }
      std::fprintf(stderr, "  %s: %.2f\n", row.what.c_str(), row.ratio);
      rows_.push_back(row);
    }
  }
  void Finalize() override {
    std::printf("%-58s %7s %11s %11s  %s\n", "row (ours against the bare baseline)", "ratio", "ours", "bare", "unit");
    for (const Row& r : rows_) {
      std::printf("%-58s %7.2f %11.3f %11.3f  %s\n", r.what.c_str(), r.ratio, r.ours, r.bare, r.unit.c_str());
      if (!r.notes.empty()) std::printf("%-58s   (%s)\n", "", r.notes.c_str());
    }
    std::fflush(stdout);
  }

 private:
  std::vector<Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  bool own_format = false;
  for (int i = 1; i < argc; ++i) own_format |= std::string(argv[i]).rfind("--benchmark_format", 0) == 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // As each test is, the benchmarks are one run: what they make outside an engine has a place,
  // and an engine a benchmark makes is a run inside it.
  eng::RunContext run;
  if (own_format) {
    benchmark::RunSpecifiedBenchmarks();
  } else {
    TableReporter table;
    benchmark::RunSpecifiedBenchmarks(&table);
  }
  benchmark::Shutdown();
  return 0;
}
