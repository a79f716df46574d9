// The page's services to its front (page_front.hpp), through the page's JavaScript.
#include <cstddef>
#include <string>
#include <string_view>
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
