/*
 * Reads the recorded key log back, turns it into CSV or SVG text up to a given tick, and hands
 * that text to the page as a download. A log that does not read back throws before anything is
 * offered.
 */
#include "platform/web/dive_downloads.hpp"

#include <optional>

#include "console/fault.hpp"
#include "platform/web/page_calls.hpp"
#include "record/dive_data.hpp"
#include "record/dive_plot.hpp"
#include "record/key_timeline.hpp"

namespace divesim {

void offer_dive_download(DiveDownload what, const std::string& recorded_text,
                         std::uint64_t ticks_begun) {
  constexpr const char* log_name = "dive.keys";
  const CheckedKeyLogReading reading = read_key_log(recorded_text);
  if (reading.fault) {
    throw Fault(Fault::Kind::failed, std::string(log_name) + ":" +
                                         std::to_string(reading.fault->line) + ": " +
                                         reading.fault->what);
  }
  // A count of 0 becomes no limit at all rather than a limit of tick 0; 300 is passed on as 300.
  const std::optional<std::uint64_t> up_to =
      ticks_begun == 0 ? std::nullopt : std::optional<std::uint64_t>(ticks_begun);
  if (what == DiveDownload::data) {
    const std::string csv = dive_data_csv(log_name, reading.checked, up_to);
    divesim_download_text(csv.data(), static_cast<int>(csv.size()), "dive.csv", "text/csv");
  } else {
    const std::string svg = dive_plot_svg(log_name, reading.checked, up_to);
    divesim_download_text(svg.data(), static_cast<int>(svg.size()), "dive.svg", "image/svg+xml");
  }
}

}  // namespace divesim
