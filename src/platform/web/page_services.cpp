// The page's services to its front (page_front.hpp), through the page's JavaScript.
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/page_front.hpp"
#include "platform/web/page_calls.hpp"
#include "platform/web/page_message.hpp"

namespace divesim {

// The message stands over the page: it takes no room from the picture.
void show_page_message(std::string_view text) {
  divesim_show_note(page_message(text).c_str());
}

void drop_page_message(std::string_view text) {
  divesim_drop_note(page_message(text).c_str());
}

void keep_dive_in_session(const std::string& text) {
  divesim_keep_dive_in_session(text.c_str());
}

void offer_page_download(std::string_view bytes, const char* file_name, const char* type) {
  divesim_download_text(bytes.data(), static_cast<int>(bytes.size()), file_name, type);
}

namespace {

// The file the page is taking in pieces, and the bytes of the piece in hand.
struct PiecesInProgress {
  NextPiece next_piece;
  std::string piece;
};

PiecesInProgress& pieces_in_progress() {
  static PiecesInProgress in_progress;
  return in_progress;
}

// Hands the next piece to the page (divesim_add_download_piece): 1 while more follow, 0 after
// the last, and -1 when the file cannot be written (the page then drops it).
int hand_over_next_piece() {
  PiecesInProgress& in_progress = pieces_in_progress();
  if (!in_progress.next_piece) {
    return -1;
  }
  in_progress.piece.clear();
  bool more = false;
  try {
    more = in_progress.next_piece(in_progress.piece);
  } catch (const std::exception& failure) {
    in_progress = {};
    show_page_message(failure.what());
    return -1;
  }
  divesim_add_download_piece(in_progress.piece.data(), static_cast<int>(in_progress.piece.size()));
  if (!more) {
    // What the pieces were written from goes now; the page keeps the bytes.
    in_progress = {};
  }
  return more ? 1 : 0;
}

}  // namespace

void offer_page_download_in_pieces(NextPiece next_piece, const char* file_name, const char* type) {
  pieces_in_progress() = {std::move(next_piece), {}};
  divesim_download_in_pieces(&hand_over_next_piece, file_name, type);
}

std::string page_address_fragment() {
  const int size = divesim_address_fragment_size();
  std::string fragment(static_cast<std::size_t>(size) + 1, '\0');
  divesim_copy_address_fragment(fragment.data(), size + 1);
  fragment.resize(static_cast<std::size_t>(size));
  return fragment;
}

void share_page_address(const std::string& fragment, const std::vector<std::string>& left_out,
                        const char* note, const char* copied_note) {
  // One a line.
  std::string names;
  for (const std::string& name : left_out) {
    names.append(names.empty() ? "" : "\n").append(name);
  }
  divesim_share_address(fragment.c_str(), names.c_str(), note, copied_note);
}

void fetch_site_file(const std::string& path, int largest_size) {
  divesim_fetch_key_log(path.c_str(), largest_size);
}

void list_site_lessons() {
  divesim_install_lessons();
}

void offer_units_and_report() {
  divesim_install_report();
}

bool page_units_metric() {
  return divesim_metric_units() != 0;
}

void offer_comparisons(int largest_size) {
  divesim_install_compare(largest_size);
}

void show_compare_choice(const std::string& partner) {
  divesim_show_compare(partner.c_str());
}

void show_page_report(const std::string& markdown) {
  divesim_show_report(markdown.c_str());
}

}  // namespace divesim
