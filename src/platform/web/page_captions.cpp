// The page's Caption dialog, a service to its front (page_front.hpp), through the page's
// JavaScript.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/page_front.hpp"
#include "platform/web/page_calls.hpp"

namespace divesim {

void ask_page_caption(std::string_view heading) {
  divesim_ask_caption(std::string(heading).c_str());
}

std::string page_caption_text() {
  const int size = divesim_caption_text_size();
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  divesim_copy_caption_text(text.data(), size + 1);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

void answer_page_caption(std::string_view fault) {
  divesim_answer_caption(std::string(fault).c_str());
  if (fault.empty()) {
    divesim_wake_program();  // a replay held there shows the caption kept
  }
}

}  // namespace divesim
