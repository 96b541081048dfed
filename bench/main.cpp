// Runs the benchmarks as Google Benchmark does, then prints the one page: a row per comparison
// with its ratio against the bare baseline and the absolute figures beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Row {
  std::string what, unit;
  double ratio = 0, ours = 0, bare = 0;
};

class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.report_label.empty() || !r.counters.count("ratio")) continue;
      const size_t bar = r.report_label.find('|');
      Row row;
      row.what = r.report_label.substr(0, bar);
      row.unit = bar == std::string::npos ? "" : r.report_label.substr(bar + 1);
      row.ratio = r.counters.at("ratio");
      row.ours = r.counters.count("ours") ? static_cast<double>(r.counters.at("ours")) : 0;
      row.bare = r.counters.count("bare") ? static_cast<double>(r.counters.at("bare")) : 0;
      rows_.push_back(row);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-58s %7s %12s %12s  %s\n", "row (ours against the bare baseline)", "ratio", "ours", "bare", "unit");
    for (const Row& r : rows_)
      std::printf("%-58s %7.2f %12.3f %12.3f  %s\n", r.what.c_str(), r.ratio, r.ours, r.bare, r.unit.c_str());
    std::fflush(stdout);
  }

 private:
  std::vector<Row> rows_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter table;
  benchmark::RunSpecifiedBenchmarks(&table);
  benchmark::Shutdown();
  return 0;
}
