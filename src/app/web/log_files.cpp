/*
 * Turns a file handed to the page into a checked key log, and offers log text as a plain-text
 * download.
 */
#include "app/web/log_files.hpp"

#include "base/fault.hpp"
#include "files/message_text.hpp"
#include "keylog/key_timeline.hpp"

namespace divesim {
namespace {

constexpr const char* log_file_name = "dive.keys";

}  // namespace

CheckedKeyLog read_handed_log(const HandedFile& file) {
  // Has to come before the dereference: absent bytes mean too large a file.
  if (!file.bytes) {
    throw Fault(Fault::Kind::bad_input,
                escaped_file_name(file.name) + " is too large for a key log.");
  }
  return read_key_log(*file.bytes, LogOrigin::file(file.name));
}

void save_log_file(const std::string& text) {
  offer_page_download(text, log_file_name, "text/plain");
}

}  // namespace divesim
