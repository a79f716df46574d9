#include "app/standard_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "files/output_file.hpp"

namespace divesim {

void open_closed_standard_descriptors() {
  for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): F_GETFD takes no third argument
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    if (descriptor == STDOUT_FILENO) {
      note_standard_output_was_closed();
    }
    // The lowest free number: this one, since those below it are open by now.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open takes a mode only when it creates
    const int opened = ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != descriptor) {
      ::dup2(opened, descriptor);
      ::close(opened);
    }
  }
}

}  // namespace divesim
