// The rules every file the program writes follows. An output is never what the user did not ask
// to have written over: a path that exists must be a regular file (not a device, a FIFO, a
// socket or a folder), and never one of the run's inputs, by device and inode whatever the path
// or links that lead to it. A symbolic link is written through: the link stays, and the file it
// leads to gets the content. "-" stands for standard output where an output may go there.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace divesim {

inline constexpr const char* standard_output_name = "-";
// "-" as the log to replay: standard input. A file of that name is "./-".
inline constexpr const char* standard_input_name = "-";

// Which file a path names: the same device and inode, the same file.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The file an open descriptor reads or writes. Throws Fault (failed) if the system cannot say.
FileIdentity identity_of(int descriptor, const std::string& path);

// The path that a write to `path` reaches: `path` itself, or the file its chain of symbolic
// links ends at (which need not exist yet). Throws Fault (failed) for a loop of links.
std::string followed_links(const std::string& path);

// Throws Fault (failed) when `path` exists and is not a regular file (after following links),
// and Fault (bad_input) when it is `input`, the file the run reads, whose name is `input_path`.
// For "-", standard output may be anything but `input` (`>> dive.keys`). `what` names the
// output in the message: "the picture", "the key log".
void check_output(const std::string& path, const std::optional<FileIdentity>& input,
                  const std::string& input_path, const std::string& what);

// An output that the run writes, and the option that names it ("--data").
struct NamedOutput {
  std::string path;  // empty: not asked for
  std::string option;
};

// Throws Fault (bad_input) when two of `outputs` would write one file, so that one would be
// lost: the same device and inode where the file exists, else the same folder and name once
// the links are followed. Empty paths and "-" are left out (standard output, which only one may
// take, is the command line's to refuse).
void check_distinct_outputs(std::span<const NamedOutput> outputs);

// Writes `bytes` to the file `path` whole or not at all: into a file of its own beside the file
// the path leads to, then renamed over it, so that the old file stays as it was until the new
// one is complete. A file replaced keeps its permission bits (and its owner, where the system
// allows); a new one gets 0666 less the umask. Throws Fault (failed) with what went wrong (for
// a folder where no file can be made, the folder and why). Check the path with check_output
// first.
void replace_file(const std::string& path, std::span<const std::uint8_t> bytes);

// From here on, SIGINT, SIGTERM and SIGHUP first remove the file of its own that replace_file
// is writing, if there is one, and then end the program as the signal does by default: an
// output cut short leaves nothing behind, and the run ends with the status of that signal. For
// the runs with no window (the window's run ends on these signals by itself).
void remove_temporary_files_on_signals();

// Says that the program was started with standard output closed (app/standard_descriptors.hpp
// opened it on /dev/null): write_standard_output then fails instead of writing nowhere. Called
// once, first thing, before any output is written.
void note_standard_output_was_closed();

// Writes `bytes`, which are `what` ("the picture"), to standard output; throws Fault (failed),
// naming `what`, if they cannot all be written, or if the program was started with standard
// output closed.
void write_standard_output(std::string_view what, std::span<const std::uint8_t> bytes);

}  // namespace divesim
