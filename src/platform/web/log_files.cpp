/*
 * Carries key logs between the page's JavaScript and the program, both ways. Taking a loaded log
 * needs two calls in order: its size, to make the buffer, then its bytes and name.
 */
#include "platform/web/log_files.hpp"

#include <array>
#include <cstddef>
#include <utility>

#include "platform/web/page_calls.hpp"

namespace divesim {
namespace {

constexpr const char* log_file_name = "dive.keys";

}  // namespace

void install_log_loading() {
  divesim_install_log_loading(largest_log_size);
}

void fetch_key_log_to_replay(const std::string& path) {
  divesim_fetch_key_log(path.c_str(), largest_log_size);
}

std::optional<LoadedLog> take_loaded_log_file() {
  const int size = divesim_waiting_log_size();
  if (size == -1) {
    return std::nullopt;
  }
  // A negative size other than -1 still takes the waiting log, for its name alone; size 0 gives an
  // empty text, not a missing one.
  std::string text(static_cast<std::size_t>(size < 0 ? 0 : size), '\0');
  std::array<char, 256> name{};
  divesim_take_waiting_log(text.data(), name.data(), static_cast<int>(name.size()));
  LoadedLog log{name.data(), std::nullopt};
  if (size >= 0) {
    log.text = std::move(text);
  }
  return log;
}

void save_log_file(const std::string& text) {
  divesim_download_text(text.data(), static_cast<int>(text.size()), log_file_name, "text/plain");
}

}  // namespace divesim
