// The headless numbers and chart: check the outputs, read the log, trace it once, write the files.
#include "outputs/dive_files.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/output_file.hpp"
#include "keylog/key_log_file.hpp"
#include "lessons/lessons.hpp"
#include "outputs/dive_data.hpp"
#include "outputs/dive_plot.hpp"
#include "outputs/dive_report.hpp"
#include "outputs/progress_line.hpp"

namespace divesim {
namespace {

// `what` names it in a message about standard output.
void write_output(std::string_view what, const std::string& path, const std::string& text) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                            text.size());
  if (path == standard_output_name) {
    write_standard_output(what, bytes);
  } else {
    replace_file(path, bytes);
  }
}

// The second dive's ticks told on as the first dive's continued, so that the progress line
// counts both on one scale.
class AfterFirstDive final : public ReplayProgress {
 public:
  AfterFirstDive(ReplayProgress& next, std::uint64_t first_dive_ticks)
      : next_(next), first_dive_ticks_(first_dive_ticks) {}
  void at_tick(std::uint64_t tick) override { next_.at_tick(first_dive_ticks_ + tick); }

 private:
  ReplayProgress& next_;
  std::uint64_t first_dive_ticks_;
};

// A lesson's chart and report are headed by its title, found in the start of the log as it was
// read; any other log's by its file name ("standard input" for "-").
std::string chart_name(const std::string& log_path, const std::string& start_of_log) {
  if (const auto heading = find_lesson_heading(start_of_log)) {
    return heading->title;
  }
  return log_path == standard_input_name ? log_name_of(log_path)
                                         : std::filesystem::path(log_path).filename().string();
}

std::vector<ChartCaption> chart_captions(const KeyLog& log) {
  std::vector<ChartCaption> captions;
  for (const Caption& caption : log.captions) {
    captions.push_back({caption.tick, caption.text});
  }
  return captions;
}

}  // namespace

void write_dive_files(const DiveFilesRequest& request) {
  const auto input = identity_of_path(request.log_path);
  const std::string log_name = log_name_of(request.log_path);
  const std::string compared_name = log_name_of(request.compare_path);
  if (!request.data_path.empty()) {
    check_output(request.data_path, input, log_name, "the data");
  }
  if (!request.plot_path.empty()) {
    check_output(request.plot_path, input, log_name, "the chart");
    if (!request.compare_path.empty()) {
      check_output(request.plot_path, identity_of_path(request.compare_path), compared_name,
                   "the chart");
    }
  }
  if (!request.report_path.empty()) {
    check_output(request.report_path, input, log_name, "the report");
  }
  std::string start_of_log;
  const CheckedKeyLog log = read_key_log_file(request.log_path, &start_of_log);
  const std::uint64_t first_ticks = traced_dive_end(log_name, log, request.at_tick);
  std::uint64_t last_tick = first_ticks;
  std::optional<CheckedKeyLog> compared;
  std::string start_of_compared;
  if (!request.compare_path.empty()) {
    compared = read_key_log_file(request.compare_path, &start_of_compared);
    last_tick += traced_dive_end(compared_name, *compared, request.at_tick);
  }
  DiveTrace trace;
  DiveTrace compared_trace;
  {
    // How far it has come, on standard error when that is a terminal, as for the picture.
    std::optional<ProgressLine> progress;
    if (isatty(STDERR_FILENO) != 0) {
      progress.emplace(
          last_tick, [] { return ProgressLine::Clock::now(); },
          [](std::string_view text) {
            std::fwrite(text.data(), 1, text.size(), stderr);
            std::fflush(stderr);
          });
    }
    trace = trace_dive(log, request.at_tick, progress ? &*progress : nullptr);
    if (compared) {
      std::optional<AfterFirstDive> after;
      if (progress) {
        after.emplace(*progress, first_ticks);
      }
      compared_trace = trace_dive(*compared, request.at_tick, after ? &*after : nullptr);
    }
  }
  if (!request.data_path.empty()) {
    write_output("the dive's data", request.data_path, dive_data_csv(trace, request.units));
  }
  if (!request.plot_path.empty()) {
    const ChartDive dive{trace, chart_name(request.log_path, start_of_log),
                         chart_captions(log.log)};
    write_output("the chart", request.plot_path,
                 compared
                     ? comparison_plot_svg(dive,
                                           {std::move(compared_trace),
                                            chart_name(request.compare_path, start_of_compared),
                                            chart_captions(compared->log)},
                                           request.units)
                     : dive_plot_svg(dive, request.units));
  }
  if (!request.report_path.empty()) {
    write_output("the report", request.report_path,
                 dive_report_markdown(trace, chart_name(request.log_path, start_of_log),
                                      log.log.captions, request.units));
  }
}

}  // namespace divesim
