// The headless numbers and chart: check the outputs, read the log, trace it once, write the files.
#include "record/dive_files.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "record/dive_data.hpp"
#include "record/dive_plot.hpp"
#include "record/dive_report.hpp"
#include "record/key_log_file.hpp"
#include "record/lesson_folder.hpp"
#include "record/output_file.hpp"
#include "record/progress_line.hpp"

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

}  // namespace

void write_dive_files(const DiveFilesRequest& request) {
  const auto input = identity_of_path(request.log_path);
  if (!request.data_path.empty()) {
    check_output(request.data_path, input, request.log_path, "the data");
  }
  if (!request.plot_path.empty()) {
    check_output(request.plot_path, input, request.log_path, "the chart");
  }
  if (!request.report_path.empty()) {
    check_output(request.report_path, input, request.log_path, "the report");
  }
  const CheckedKeyLog log = read_key_log_file(request.log_path);
  const std::uint64_t last_tick = traced_dive_end(request.log_path, log, request.at_tick);
  DiveTrace trace;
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
  }
  if (!request.data_path.empty()) {
    write_output("the dive's data", request.data_path, dive_data_csv(trace, request.units));
  }
  // A lesson's chart and report are headed by its title; any other log's by its file name.
  const auto title = [&request] {
    const auto heading = heading_of_file(request.log_path);
    return heading ? heading->title : std::filesystem::path(request.log_path).filename().string();
  };
  if (!request.plot_path.empty()) {
    write_output("the chart", request.plot_path, dive_plot_svg(trace, title()));
  }
  if (!request.report_path.empty()) {
    write_output("the report", request.report_path,
                 dive_report_markdown(trace, title(), log.log.captions, request.units));
  }
}

}  // namespace divesim
