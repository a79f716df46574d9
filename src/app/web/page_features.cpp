#include "app/web/page_features.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/front.hpp"
#include "app/web/dive_downloads.hpp"
#include "app/web/dive_links.hpp"
#include "app/web/log_files.hpp"
#include "base/fault.hpp"
#include "files/message_text.hpp"
#include "lessons/lessons.hpp"
#include "replay/steered_replay.hpp"

namespace divesim {
namespace {

// Data, Plot or Report: the dive so far offered as a file or shown (the chart with the dive
// `compared`, when there is one); what stands in the way is said.
void download(const RunsInMemory& kept, DiveDownload what, const ComparedDive* compared = nullptr) {
  try {
    offer_dive_download(what, kept.recorded_text(), kept.ticks_begun(), compared);
  } catch (const Fault& fault) {
    show_page_message(fault.what());
  }
}

}  // namespace

void PageFeatures::plot() {
  download(kept_, DiveDownload::plot, compared_ ? &*compared_ : nullptr);
  if (compared_) {
    return;
  }
  // A lesson of a pair: its partner is a choice away.
  if (const std::optional<std::string> partner = lesson_partner(kept_.recorded_text())) {
    show_page_message("dive.svg draws this dive alone: Compare with… offers its partner, " +
                      escaped_for_message(*partner) + ", to draw both in one chart.");
  }
}

void PageFeatures::take_comparison(const HandedFile& file) {
  try {
    CheckedKeyLog log = read_handed_log(file);
    compared_ = compared_dive(file.name, std::move(log), *file.bytes);
    show_page_message("Plot now draws this dive with " + escaped_for_message(compared_->name) +
                      ", dashed, in one chart.");
  } catch (const Fault& fault) {
    // One sentence for the fault, one for what Plot draws now.
    std::string said = fault.message();
    if (!said.empty() && said.back() == '.') {
      said.pop_back();
    }
    said += compared_
                ? ". Plot still draws this dive with " + escaped_for_message(compared_->name) + "."
                : std::string(". Plot draws this dive alone.");
    show_page_message(said);
  }
}

std::vector<PageFront::Control> PageFeatures::controls() {
  return {
      // Save: the run's key log so far, as a file.
      {"#save", [this] { save_log_file(kept_.recorded_text()); }},
      // Share: the run's keys so far, in the page's address.
      {"#share", [this] { share_in_address(kept_.recorded_text(), requests_.replay_names); }},
      // Data and Plot: the dive so far as its numbers and as its chart, to download.
      {"#data", [this] { download(kept_, DiveDownload::data); }},
      {"#plot", [this] { plot(); }},
      // Compare with…: the dive that Plot draws beside this one, a lesson (this lesson's partner
      // first) or a saved log; No comparison: Plot draws this dive alone again.
      {"#compare",
       [this] { show_compare_choice(lesson_partner(kept_.recorded_text()).value_or("")); }},
      {"#compare-none",
       [this] {
         compared_.reset();
         show_page_message("Plot now draws this dive alone.");
       }},
      // Report: the dive so far as its key moments, shown in the page.
      {"#report", [this] { download(kept_, DiveDownload::report); }},
      // Caption: while the dive is paused, a caption at its tick, which Save and Share keep.
      {"#caption", [this] { ask_caption(); }},
      {"#caption-keep", [this] { keep_caption(); }},
  };
}

int PageFeatures::largest_file_size() const {
  return largest_log_size;
}

void PageFeatures::before_first_run() {
  list_site_lessons();
  offer_units_and_report();
  offer_comparisons(largest_log_size);
  for (const std::string& text : requests_.notes) {
    show_page_message(text);
  }
  // A dive in the address wins over the query's ?replay: it is what a link the page made shows.
  if (!take_address(false) && requests_.replay) {
    fetch_site_file(*requests_.replay, largest_log_size);
  }
}

void PageFeatures::before_sleep() {
  // The dive in progress goes to the tab's session storage whenever a key has been added: a
  // reload, a phone's rotation or Back then offers to go on with it.
  if (const std::string& text = kept_.recorded_text(); text.size() != kept_in_session_) {
    kept_in_session_ = text.size();
    keep_dive_in_session(text);
  }
  if (replay_noted_ && !kept_.replaying()) {
    replay_noted_ = false;
    // The message that said a replay plays says so no longer.
    drop_page_message(replay_note_);
    // A lesson ends in the pause where the class looks at its last picture: say so.
    show_page_message(replaying_lesson_ ? std::string(lesson_over_text)
                                        : "The replay is over; the keys are yours again.");
  }
}

bool PageFeatures::address_changed() {
  return take_address(true);
}

bool PageFeatures::file_handed(HandedFile file) {
  if (file.to_compare) {
    take_comparison(file);
    return false;
  }
  try {
    CheckedKeyLog log = read_handed_log(file);
    // A lesson's heading goes with the run that replays it: Save keeps it, and Plot and Report
    // are headed by the lesson's title.
    std::string heading = file.bytes ? lesson_heading_text(*file.bytes) : std::string();
    const bool lesson = !heading.empty();
    kept_.head_next_run(std::move(heading));
    replay(std::move(log), "Replaying " + escaped_file_name(file.name));
    replaying_lesson_ = lesson;
  } catch (const Fault& fault) {
    show_page_message(fault.message());
    return false;
  }
  return true;
}

bool PageFeatures::take_address(bool started) {
  try {
    std::optional<CheckedKeyLog> dive = dive_in_address();
    if (!dive) {
      return false;
    }
    replay(std::move(*dive), "Replaying the dive in this page's address");
  } catch (const Fault& fault) {
    show_page_message("The dive in this page's address cannot be shown: " + fault.message() +
                      (started ? "." : ". The dive computer starts afresh."));
    return false;
  }
  return true;
}

void PageFeatures::ask_caption() {
  const std::optional<std::uint64_t> tick = kept_.paused_at();
  if (!tick) {
    show_page_message(
        "A caption is written while the dive is paused: pause it (the left arrow or Pause), "
        "then Caption.");
    return;
  }
  if (*tick == 0) {
    show_page_message(
        "The replay stands before its first tick, where no caption goes: step on (the full stop "
        "or Tick on), then Caption.");
    return;
  }
  ask_page_caption("Caption at tick " + std::to_string(*tick));
}

void PageFeatures::keep_caption() {
  const std::optional<std::uint64_t> tick = kept_.paused_at();
  try {
    kept_.add_caption(page_caption_text());
  } catch (const Fault& fault) {
    answer_page_caption(fault.message());
    return;
  }
  answer_page_caption("");
  show_page_message("The caption is kept at tick " + std::to_string(*tick) +
                    ": Save writes it into the key log, and Share carries it.");
}

void PageFeatures::replay(CheckedKeyLog log, const std::string& what) {
  kept_.replay_in_next_run(std::move(log));
  replaying_lesson_ = false;
  replay_note_ = what +
                 "; the keys steer it: Left pauses, Page Down goes to the next caption, "
                 "Escape takes the dive over.";
  show_page_message(replay_note_);
  replay_noted_ = true;
}

// The page's front: every run kept in memory, the keyboard tap passing the keys to the run of
// the moment, and the page's features.
void run_front(const Program& program, PlatformOptions options, RecordReplay& kept,
               const PageRequests& page) {
  kept.record_runs_in_memory();
  options.keyboard_tap = kept.keyboard_tap();
  PageFeatures features(kept, page);
  run_platform_with_front(program, options, features);
}

}  // namespace divesim
