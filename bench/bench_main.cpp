// Runs the benchmarks and ends with the ratios that matter: each measurement over its yardstick.
#include <benchmark/benchmark.h>

#include <array>
#include <iomanip>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

// Which measurement is read against which yardstick. The names are the registered benchmark
// names of tick_bench.cpp and frame_bench.cpp.
struct RatioRule {
  const char* label;
  const char* measured;
  const char* yardstick;
  double aim;  // the ratio should stay at or below this; 0 when there is no aim
};

constexpr std::array<RatioRule, 5> ratio_rules = {{
    {"tick, deep in the dive / yardstick", "BM_TickDeepInDive", "BM_TickYardstick", 1.5},
    {"tick with a key taken / yardstick", "BM_TickDeepInDiveWithKey", "BM_TickYardstick", 1.5},
    {"state restore alone / yardstick", "BM_StateRestore", "BM_TickYardstick", 0.0},
    {"frame conversion / copy of its output", "BM_FrameToArgb", "BM_FrameCopyArgb", 0.0},
    {"frame conversion / tick, deep in the dive", "BM_FrameToArgb", "BM_TickDeepInDive", 0.0},
}};

// The console output as usual, and each benchmark's real time per iteration in seconds: the
// median when repetitions were asked for, otherwise the single run.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      if (run.error_occurred) {
        continue;
      }
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) {
        continue;
      }
      const std::string& name = run.run_name.function_name;
      if (median || !medians_.contains(name)) {
        seconds_[name] =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
      if (median) {
        medians_[name] = true;
      }
    }
  }

  void print_ratios() const {
    std::ostream& out = std::cout;
    out << "\nRatios (real time per iteration):\n";
    for (const RatioRule& rule : ratio_rules) {
      const auto measured = seconds_.find(rule.measured);
      const auto yardstick = seconds_.find(rule.yardstick);
      if (measured == seconds_.end() || yardstick == seconds_.end() || yardstick->second <= 0.0) {
        continue;
      }
      const double ratio = measured->second / yardstick->second;
      out << "  " << std::left << std::setw(44) << rule.label << ' ' << std::right << std::fixed
          << std::setprecision(2) << std::setw(6) << ratio;
      if (rule.aim > 0.0) {
        out << "  (aim: at most " << std::setprecision(1) << rule.aim << ", "
            << (ratio <= rule.aim ? "met" : "NOT met") << ")";
      }
      out << '\n';
    }
  }

 private:
  std::map<std::string, double> seconds_;
  std::map<std::string, bool> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
