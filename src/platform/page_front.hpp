// The web page's part of the contract (the web backend implements it; the desktop has none): a
// front that adds features of its own to the page (src/app/web: Save, Load, Share, Data, Plot,
// Compare, Report, Lessons) registers its controls with the page and is told of what the page was
// handed, a file or a new address; it calls the page's services below to answer. The page knows
// nothing of what the front makes of them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace divesim {

// A file the user handed the page (the Load control, or a file dropped on the page), or one its
// query named (?replay=PATH, fetched from the page's own site).
struct HandedFile {
  std::string name;
  // The file's bytes; none when it is larger than the front reads (largest_file_size()).
  std::optional<std::string> bytes;
  // Chosen under Compare with… (offer_comparisons): a dive for Plot to draw beside the dive so
  // far, not one to replay.
  bool to_compare = false;
};

// A front's features in the page. The page calls it on the program's one thread: from the
// handlers of its events (the program asleep), and just before and after the program sleeps.
class PageFront {
 public:
  virtual ~PageFront() = default;
  PageFront(const PageFront&) = delete;
  PageFront& operator=(const PageFront&) = delete;
  PageFront(PageFront&&) = delete;
  PageFront& operator=(PageFront&&) = delete;

  // One of the page's controls that the front handles: the CSS selector of its button, and what
  // a click on it does.
  struct Control {
    const char* selector;
    std::function<void()> on_click;
  };
  // The controls, asked once when the page starts; their clicks reach the front while it runs.
  [[nodiscard]] virtual std::vector<Control> controls() = 0;
  // The largest file the front reads; a larger one is handed to it without its bytes.
  [[nodiscard]] virtual int largest_file_size() const = 0;

  // Once the page has started, before the first run.
  virtual void before_first_run() = 0;
  // Before each sleep of the program.
  virtual void before_sleep() = 0;
  // After a wake, when the page's address has changed since the last one (by the user, not by
  // share_page_address); then when a file was handed to the page. True: a new run is to begin,
  // in place of the one in progress, or turning the computer on when it is off.
  virtual bool address_changed() = 0;
  virtual bool file_handed(HandedFile file) = 0;

 protected:
  PageFront() = default;
};

// Runs `program` in the page as run_platform does, with `front`'s features: its controls shown
// and working, and a new run whenever it asks for one.
void run_platform_with_front(const Program& program, const PlatformOptions& options,
                             PageFront& front);

// The page's services to its front, any time on the program's one thread.
// Shows `text` as a message over the page, as one line (page_message.hpp's rules).
void show_page_message(std::string_view text);
// Takes away the message that shows `text` (as show_page_message showed it), if one does.
void drop_page_message(std::string_view text);
// Keeps `text`, the key log of the dive in progress, in the tab's session storage, where the
// page finds it after a reload and asks whether to go on with it.
void keep_dive_in_session(const std::string& text);
// Offers `bytes` to download, as the file `file_name` of the MIME type `type`.
void offer_page_download(std::string_view bytes, const char* file_name, const char* type);
// Appends the next piece of a file to `bytes`; false once the piece appended was the last.
using NextPiece = std::function<bool(std::string& bytes)>;
// Offers a file written a piece at a time by `next_piece`, as offer_page_download offers one: the
// page takes one piece a task and answers its events between them, and keeps the pieces, not the
// program, until the file is whole. Returns at once; a later call ends the file in progress
// (which is then never offered).
void offer_page_download_in_pieces(NextPiece next_piece, const char* file_name, const char* type);
// The page's address after '#', empty when it has none.
std::string page_address_fragment();
// Makes the page's address end in '#' and `fragment`, without loading it again or counting as a
// change of address, its query without the names in `left_out`, and puts it onto the clipboard
// where the browser lets the page: shows the message `note`, and `copied_note` in its place once
// the clipboard has it.
void share_page_address(const std::string& fragment, const std::vector<std::string>& left_out,
                        const char* note, const char* copied_note);
// Fetches the file at `path` from the page's own site, which is then handed to the front as a
// file the user loaded is (PageFront::file_handed; without its bytes when it has more than
// `largest_size`); a path of another site is refused, and a file that cannot be fetched is said,
// with the server's answer.
void fetch_site_file(const std::string& path, int largest_size);
// Has the Lessons control list the site's lessons (lessons/index.json) when it is opened.
void list_site_lessons();
// Has the Units control keep its choice for the visit, and the Report dialog's buttons work.
void offer_units_and_report();
// Whether the page's Units control has chosen metric units (else feet).
bool page_units_metric();
// Has the page's Compare with… dialog hand the front the log of a lesson or a saved file that the
// user chooses (as a file with to_compare; without its bytes when it has more than
// `largest_size`).
void offer_comparisons(int largest_size);
// Opens the Compare with… dialog, with `partner` (a lesson's name, when not empty) offered first
// as the dive's partner.
void show_compare_choice(const std::string& partner);
// Shows `markdown` in the page's Report dialog.
void show_page_report(const std::string& markdown);
// Opens the page's Caption dialog, headed by `heading`, for the user to write a caption's text;
// its Keep button is a control of the front's ("#caption-keep"), which then takes the text and
// answers.
void ask_page_caption(std::string_view heading);
// The text written in the Caption dialog, its line breaks and runs of blanks one space each.
std::string page_caption_text();
// Answers Keep: an empty `fault` closes the dialog and wakes the program, which shows what was
// kept (a replay held shows the caption); any other is said in the dialog, which stays open.
void answer_page_caption(std::string_view fault);

}  // namespace divesim
