#include "app/web/dive_downloads.hpp"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "keylog/key_log.hpp"
#include "keylog/key_timeline.hpp"
#include "lessons/lessons.hpp"
#include "outputs/dive_data.hpp"
#include "outputs/dive_plot.hpp"
#include "outputs/dive_report.hpp"
#include "platform/page_front.hpp"

namespace divesim {
namespace {

// The ticks of one piece of the page's CSV: some 30 ms of the page's time, a task far under
// the 100 ms past which a page feels stuck.
constexpr std::uint64_t data_ticks_a_piece = 200;

std::vector<ChartCaption> chart_captions(const KeyLog& log) {
  std::vector<ChartCaption> captions;
  for (const Caption& caption : log.captions) {
    captions.push_back({caption.tick, caption.text});
  }
  return captions;
}

}  // namespace

ComparedDive compared_dive(const std::string& file_name, CheckedKeyLog log,
                           const std::string& text) {
  traced_dive_end(file_name, log);
  const std::optional<LessonHeading> heading = find_lesson_heading(text);
  return {std::move(log), heading ? heading->title : file_name};
}

void offer_dive_download(DiveDownload what, const std::string& recorded_text,
                         std::uint64_t ticks_begun, const ComparedDive* compared) {
  constexpr const char* log_name = "dive.keys";
  const CheckedKeyLog log = read_key_log(recorded_text, LogOrigin::file(log_name));
  const std::optional<std::uint64_t> up_to =
      ticks_begun == 0 ? std::nullopt : std::optional<std::uint64_t>(ticks_begun);
  const Units units = page_units_metric() ? Units::metric : Units::feet;
  // A run that replayed a lesson keeps its heading: its chart and report are headed by its title.
  const std::optional<LessonHeading> heading = find_lesson_heading(recorded_text);
  const std::string title = heading ? heading->title : log_name;
  if (what == DiveDownload::data) {
    traced_dive_end(log_name, log, up_to);
    // A long dive's CSV is tens of megabytes: written a piece at a time, the page answering
    // between pieces, and kept by the page, never whole in the program.
    auto pieces = std::make_shared<DiveDataPieces>(log, up_to, units);
    offer_page_download_in_pieces(
        [pieces](std::string& bytes) { return pieces->next_piece(bytes, data_ticks_a_piece); },
        "dive.csv", "text/csv");
  } else if (what == DiveDownload::report) {
    traced_dive_end(log_name, log, up_to);
    const std::string report =
        dive_report_markdown(trace_dive(log, up_to), title, log.log.captions, units);
    show_page_report(report);
  } else {
    traced_dive_end(log_name, log, up_to);
    const ChartDive dive{trace_dive(log, up_to), title, chart_captions(log.log)};
    const std::string svg =
        compared == nullptr
            ? dive_plot_svg(dive, units)
            : comparison_plot_svg(dive,
                                  ChartDive{trace_dive(compared->log), compared->name,
                                            chart_captions(compared->log.log)},
                                  units);
    offer_page_download(svg, "dive.svg", "image/svg+xml");
  }
}

}  // namespace divesim
