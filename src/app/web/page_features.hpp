// The page's features, the web program's front: Save, Load, Share, Data, Plot, Compare, Report,
// Units and Lessons, and a dive replayed from the page's address or from a file handed to the page.
// It keeps every run's keys in memory (the runs in memory) and has the page show its controls and
// start a new run to replay a dive.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/page_requests.hpp"
#include "app/web/dive_downloads.hpp"
#include "keylog/key_timeline.hpp"
#include "platform/page_front.hpp"
#include "replay/runs_in_memory.hpp"

namespace divesim {

class PageFeatures final : public PageFront {
 public:
  // `kept` records every run in memory (record_runs_in_memory has been called); `requests` is
  // what the page's query asked of the page.
  PageFeatures(RunsInMemory& kept, PageRequests requests)
      : kept_(kept), requests_(std::move(requests)) {}

  [[nodiscard]] std::vector<Control> controls() override;
  [[nodiscard]] int largest_file_size() const override;
  void before_first_run() override;
  void before_sleep() override;
  bool address_changed() override;
  bool file_handed(HandedFile file) override;

 private:
  // A dive in the page's address is to be replayed by the next run (true); one that does not
  // decode is said so (false), and the run starts afresh, or the one in progress goes on.
  bool take_address(bool started);
  // Plot: the dive so far, with the dive compared when one was chosen; a lesson's chart alone
  // says that its partner is to be had under Compare with….
  void plot();
  // Compare with… handed `file`: Plot draws it from now on; one that does not read is said, and
  // the comparison stays as it was.
  void take_comparison(const HandedFile& file);
  // Caption: opens the Caption dialog while the run is paused (a flown pause, or a steered
  // replay held at a tick), or says to pause first.
  void ask_caption();
  // The dialog's Keep: the caption at the paused tick, or what is wrong with it, said in the
  // dialog.
  void keep_caption();
  // The next run replays `log`; the message says so, starting with `what`.
  void replay(CheckedKeyLog log, const std::string& what);

  RunsInMemory& kept_;
  PageRequests requests_;
  bool replay_noted_ = false;             // a message says that a replay plays
  std::string replay_note_;               // that message
  bool replaying_lesson_ = false;         // what replays is a lesson (its log has a heading)
  std::size_t kept_in_session_ = 0;       // the size of the dive's key log in session storage
  std::optional<ComparedDive> compared_;  // the dive that Plot draws beside this one, if any
};

}  // namespace divesim
