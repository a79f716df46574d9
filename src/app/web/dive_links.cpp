/*
 * Carries a dive in the fragment of the page's address: sharing parses a key log's text and
 * encodes it there, and reading decodes the fragment into a checked log.
 */
#include "app/web/dive_links.hpp"

#include "keylog/key_log.hpp"
#include "keylog/link_encoding.hpp"
#include "platform/page_front.hpp"

namespace divesim {

std::optional<CheckedKeyLog> dive_in_address() {
  const std::string fragment = page_address_fragment();
  if (fragment.empty()) {
    return std::nullopt;
  }
  return decode_key_log_from_link(fragment);
}

void share_in_address(const std::string& recorded_text,
                      const std::vector<std::string>& replay_names) {
  // The page's own record of the run in progress, which reads back by construction.
  const std::string fragment = encode_key_log_for_link(parse_key_log(recorded_text));
  // Two messages go along, one for the address alone and one for the clipboard too.
  share_page_address(fragment, replay_names,
                     "The page's address now holds this dive: copy it to share the dive.",
                     "The page's address now holds this dive, and so does the clipboard.");
}

}  // namespace divesim
