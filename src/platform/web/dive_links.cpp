#include "platform/web/dive_links.hpp"

#include <cstddef>

#include "keylog/link_encoding.hpp"
#include "platform/web/page_calls.hpp"

namespace divesim {

std::string address_fragment() {
  const int size = divesim_address_fragment_size();
  // One byte more than the fragment leaves room for a terminating zero, which the resize drops:
  // size 10 gives a buffer of 11, cut back to 10.
  std::string fragment(static_cast<std::size_t>(size) + 1, '\0');
  divesim_copy_address_fragment(fragment.data(), size + 1);
  fragment.resize(static_cast<std::size_t>(size));
  return fragment;
}

bool take_address_change() {
  return divesim_take_new_address() != 0;
}

void share_in_address(const std::string& recorded_text,
                      const std::vector<std::string>& replay_names) {
  // The page's own record of the run in progress, which reads back by construction.
  const std::string fragment = encode_key_log_for_link(parse_key_log(recorded_text));
  // One a line: each is a beginning of "replay", letters alone.
  std::string left_out;
  for (const std::string& name : replay_names) {
    left_out.append(left_out.empty() ? "" : "\n").append(name);
  }
  divesim_share_address(fragment.c_str(), left_out.c_str(),
                        "The page's address now holds this dive: copy it to share the dive.",
                        "The page's address now holds this dive, and so does the clipboard.");
}

}  // namespace divesim
