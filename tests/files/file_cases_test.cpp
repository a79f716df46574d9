// The built program against the files a user may hand it: each case a fixture in a folder of
// its own, run as a user runs it, and checked for its status, its one-line message and every
// file as it must be afterwards. The cases that need a window run on an Xvfb server.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "keylog/key_log.hpp"
#include "keylog/key_timeline.hpp"
#include "support/decoded_png.hpp"
#include "support/temp_folder.hpp"
#include "support/time_limits.hpp"
#include "x11_session.hpp"

namespace divesim {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// How long a run that should end at once may take, on a loaded machine and under a sanitizer.
constexpr std::chrono::milliseconds run_limit = testing::scaled(20s);

// A log that replays to the first tick's picture.
constexpr const char* good_log = "divesim-key-log 1\npage 1 space\npage 2 space\ntick 1 down\n";

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Where the program's standard output goes.
// `appended`: appended to the fixture's key log, as `>> dive.keys` does.
enum class Output : std::uint8_t { file, closed, full, appended };

struct Launch {
  std::vector<std::string> arguments;  // after the program's name
  std::string display;                 // empty: none at all
  Output standard_output = Output::file;
  std::optional<rlim_t> file_size_limit;  // RLIMIT_FSIZE, with SIGXFSZ ignored
  std::string appended_to;                // Output::appended: the file
  bool standard_error_closed = false;
  std::string standard_input = "/dev/null";     // the file standard input reads
  bool as_nobody = false;                       // run by the user nobody when the test runs as root
  std::vector<std::string> environment{};       // more variables ("NAME=value")
  std::optional<rlim_t> address_space_limit{};  // RLIMIT_AS
  // A symbolic link to `planted_target` put, before the program starts, where its first file of
  // its own for the output `planted_beside` would go (".NAME.PID-0.tmp"): the PID is known only
  // once the process is there.
  std::string planted_beside{};
  std::string planted_target{};
};

// The name of the first file of its own that the process `pid` makes beside the output whose
// folder and name are `folder_and_dot_name` ("FOLDER/.NAME"), written with async-signal-safe
// calls only (for the child between fork and exec).
void temporary_name(const char* folder_and_dot_name, pid_t pid, std::array<char, 4096>& name) {
  std::size_t length = 0;
  // A walk along the C string, which calls nothing.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic)
  for (const char* c = folder_and_dot_name; *c != '\0' && length < name.size() - 32; ++c) {
    name.at(length++) = *c;
  }
  name.at(length++) = '.';
  std::array<char, 16> digits{};
  std::size_t count = 0;
  for (auto rest = static_cast<unsigned long>(pid); rest > 0 || count == 0; rest /= 10) {
    digits.at(count++) = static_cast<char>('0' + rest % 10);
  }
  while (count > 0) {
    name.at(length++) = digits.at(--count);
  }
  for (const char c : std::string_view("-0.tmp")) {
    name.at(length++) = c;
  }
  name.at(length) = '\0';
}

// The program started as a user starts it: standard input on /dev/null, standard output and
// error into pipes the test reads (a file would be held to the run's file size limit too), or
// standard output closed, or on /dev/full.
class Program {
 public:
  explicit Program(const Launch& launch) {
    std::vector<std::string> arguments = {DIVESIM_PROGRAM};
    arguments.insert(arguments.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<std::string> extra = launch.environment;
    if (!launch.display.empty()) {
      extra.push_back("DISPLAY=" + launch.display);
    }
    std::vector<std::string> environment = e2e::environment_without_display(extra);
    if (std::ranges::any_of(extra,
                            [](const std::string& v) { return v.starts_with("LD_PRELOAD="); })) {
      // A preloaded library comes before AddressSanitizer's runtime, which then need not be first.
      const auto options = std::ranges::find_if(
          environment, [](const std::string& v) { return v.starts_with("ASAN_OPTIONS="); });
      if (options != environment.end()) {
        *options += ":verify_asan_link_order=0";
      } else {
        environment.emplace_back("ASAN_OPTIONS=verify_asan_link_order=0");
      }
    }
    // Where the planted link goes: the output's folder, and "." and its name.
    std::string planted_stem;
    if (!launch.planted_beside.empty()) {
      const fs::path beside(launch.planted_beside);
      planted_stem = (beside.parent_path() / ("." + beside.filename().string())).string();
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (std::string& variable : environment) {
      envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::array<int, 2> out{};
    std::array<int, 2> err{};
    if (pipe2(out.data(), O_CLOEXEC) != 0 || pipe2(err.data(), O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipe: " << std::strerror(errno);
      return;
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open takes a mode only when it creates
    const int in = open(launch.standard_input.c_str(), O_RDONLY | O_CLOEXEC);
    // The standard output that is not a pipe: /dev/full, or the file it is appended to.
    const std::string other_output =
        launch.standard_output == Output::appended ? launch.appended_to : "/dev/full";
    const int other_flags = launch.standard_output == Output::appended ? O_APPEND : 0;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): as above
    const int full = open(other_output.c_str(), O_WRONLY | O_CLOEXEC | other_flags);
    pid_ = fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls from here to exec.
      dup2(in, STDIN_FILENO);
      if (launch.standard_error_closed) {
        close(STDERR_FILENO);
      } else {
        dup2(err[1], STDERR_FILENO);
      }
      if (launch.standard_output == Output::closed) {
        close(STDOUT_FILENO);
      } else {
        dup2(launch.standard_output == Output::file ? out[1] : full, STDOUT_FILENO);
      }
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      ::signal(SIGTERM, SIG_DFL);
      ::signal(SIGINT, SIG_DFL);
      ::signal(SIGHUP, SIG_DFL);
      if (!planted_stem.empty()) {
        std::array<char, 4096> name{};
        temporary_name(planted_stem.c_str(), getpid(), name);
        if (symlink(launch.planted_target.c_str(), name.data()) != 0) {
          _exit(125);
        }
      }
      if (launch.address_space_limit) {
        const rlimit limit{*launch.address_space_limit, *launch.address_space_limit};
        setrlimit(RLIMIT_AS, &limit);
      }
      if (launch.as_nobody && geteuid() == 0) {
        constexpr uid_t nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) {
          _exit(126);
        }
      }
      if (launch.file_size_limit) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*launch.file_size_limit, *launch.file_size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    for (const int descriptor : {in, full, out[1], err[1]}) {
      close(descriptor);
    }
    out_ = out[0];
    err_ = err[0];
    // NOLINTBEGIN(cppcoreguidelines-pro-type-vararg): F_SETFL's flags are its third argument
    fcntl(out_, F_SETFL, O_NONBLOCK);
    fcntl(err_, F_SETFL, O_NONBLOCK);
    // NOLINTEND(cppcoreguidelines-pro-type-vararg)
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  Program(Program&&) = delete;
  Program& operator=(Program&&) = delete;
  ~Program() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    close(out_);
    close(err_);
  }

  // The exit status once the program has ended by itself, or -1 after `limit` (it is killed
  // then) or if it ended by a signal.
  int wait(std::chrono::milliseconds limit = run_limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ended() && std::chrono::steady_clock::now() < deadline) {
      drain();
      std::this_thread::sleep_for(10ms);
    }
    if (!ended()) {
      ADD_FAILURE() << "the program did not end within " << limit.count() << " ms";
      return -1;
    }
    return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
  }
  // The signal that ended the program, once it has ended by one.
  std::optional<int> ending_signal() {
    if (!ended() || !WIFSIGNALED(*status_)) {
      return std::nullopt;
    }
    return WTERMSIG(*status_);
  }
  bool ended() {
    int status = 0;
    if (!status_ && pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
    }
    return status_.has_value();
  }
  void send_signal(int number) const { kill(pid_, number); }
  // All the program has written so far.
  const std::string& standard_output() {
    drain();
    return out_text_;
  }
  const std::string& standard_error() {
    drain();
    return err_text_;
  }

 private:
  void drain() {
    std::array<char, 4096> block{};
    for (const auto& [descriptor, text] : {std::pair{out_, &out_text_}, {err_, &err_text_}}) {
      ssize_t got = 0;
      while ((got = read(descriptor, block.data(), block.size())) > 0) {
        text->append(block.data(), static_cast<std::size_t>(got));
      }
    }
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string out_text_;
  std::string err_text_;
  std::optional<int> status_;
};

// Polls until `condition` holds or the limit has passed.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + run_limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// What a name in the folder must be afterwards.
struct Expected {
  enum class Kind : std::uint8_t { absent, text, png, fifo, character_device, folder, socket };
  Kind kind = Kind::absent;
  std::string text;                 // Kind::text: the whole content
  std::optional<mode_t> mode;       // the permission bits, when they matter
  std::optional<std::string> link;  // the name is a symbolic link with this target
};

Expected text(std::string content, std::optional<mode_t> mode = std::nullopt) {
  return {Expected::Kind::text, std::move(content), mode, std::nullopt};
}
Expected png(std::optional<mode_t> mode = std::nullopt) {
  return {Expected::Kind::png, {}, mode, std::nullopt};
}
Expected of_kind(Expected::Kind kind) {
  return {kind, {}, std::nullopt, std::nullopt};
}
Expected link_to(std::string target) {
  return {Expected::Kind::absent, {}, std::nullopt, std::move(target)};
}

// Every name in the folder must be as expected, and no other name (no temporary file left).
::testing::AssertionResult folder_holds(const std::string& folder,
                                        const std::map<std::string, Expected>& expected) {
  std::map<std::string, bool> seen;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (expected.find(name) == expected.end()) {
      return ::testing::AssertionFailure() << "unexpected " << name << " in the folder";
    }
  }
  for (const auto& entry : expected) {
    const std::string& name = entry.first;
    const Expected& want = entry.second;
    const std::string path = (fs::path(folder) / name).string();
    struct stat status {};
    if (want.link) {
      std::array<char, 4096> target{};
      const ssize_t length = readlink(path.c_str(), target.data(), target.size());
      if (length < 0 ||
          std::string(target.data(), static_cast<std::size_t>(length)) != *want.link) {
        return ::testing::AssertionFailure() << name << " is no longer a link to " << *want.link;
      }
      continue;
    }
    const bool exists = lstat(path.c_str(), &status) == 0;
    if (want.kind == Expected::Kind::absent) {
      if (exists) {
        return ::testing::AssertionFailure() << name << " exists";
      }
      continue;
    }
    if (!exists) {
      return ::testing::AssertionFailure() << name << " is missing";
    }
    const auto kind_holds = [&] {
      switch (want.kind) {
        case Expected::Kind::text:
          return S_ISREG(status.st_mode) && file_text(path) == want.text;
        case Expected::Kind::png:
          return S_ISREG(status.st_mode) && testing::decode_png(path).ok;
        case Expected::Kind::fifo:
          return S_ISFIFO(status.st_mode);
        case Expected::Kind::character_device:
          return S_ISCHR(status.st_mode);
        case Expected::Kind::folder:
          return S_ISDIR(status.st_mode);
        case Expected::Kind::socket:
          return S_ISSOCK(status.st_mode);
        case Expected::Kind::absent:
          break;
      }
      return false;
    };
    if (!kind_holds()) {
      return ::testing::AssertionFailure()
             << name << " is not as it should be; it holds: " << file_text(path).substr(0, 200);
    }
    if (want.mode && (status.st_mode & 07777) != *want.mode) {
      return ::testing::AssertionFailure() << name << " has mode " << std::oct
                                           << (status.st_mode & 07777) << ", not " << *want.mode;
    }
  }
  return ::testing::AssertionSuccess();
}

// One case of the table: the files made first, the run, and what it must leave.
struct FileCase {
  std::string name;
  // Makes the fixture in the folder; false when it cannot be made here (the test is skipped).
  std::function<bool(const std::string& folder)> prepare;
  std::vector<std::string> arguments;  // "{}" stands for the folder
  Output standard_output = Output::file;
  std::optional<rlim_t> file_size_limit{};
  int status = 0;
  std::string message{};  // the one line on standard error ("{}" for the folder); empty: none
  std::map<std::string, Expected> files{};
  bool png_on_standard_output = false;
  bool standard_error_closed = false;
  std::string standard_input = "/dev/null";  // "{}" for the folder
  bool as_nobody = false;
  std::vector<std::string> environment{};  // "{}" for the folder
  std::optional<rlim_t> address_space_limit{};
};

void PrintTo(const FileCase& file_case, std::ostream* out) {
  *out << file_case.name;
}

// A message that is the program's, one line, whatever it says.
constexpr const char* any_one_line = "*";

std::string with_folder(std::string text, const std::string& folder) {
  for (std::size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at)) {
    text.replace(at, 2, folder);
    at += folder.size();
  }
  return text;
}

// A log whose second line, a comment, is 4096 bytes long before `ending`.
std::string line_of_4096_bytes_log(const std::string& ending) {
  return "divesim-key-log 1\n# " + std::string(4094, 'x') + ending + "page 1 space\n";
}

bool make_log(const std::string& folder) {
  write_file(folder + "/dive.keys", good_log);
  return true;
}

bool make_fifo(const std::string& path) {
  return mkfifo(path.c_str(), 0600) == 0;
}

// Whether the user nobody may run the program where it was built (a build in a private home
// folder it cannot).
bool nobody_can_run_the_program() {
  const pid_t child = fork();
  if (child == 0) {
    constexpr uid_t nobody = 65534;
    const bool can = setgroups(0, nullptr) == 0 && setgid(nobody) == 0 && setuid(nobody) == 0 &&
                     access(DIVESIM_PROGRAM, X_OK) == 0;
    _exit(can ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

class FileCases : public ::testing::TestWithParam<FileCase> {
 protected:
  testing::TempFolder temp_folder{"divesim-files"};
  std::string folder = temp_folder.path();
};

TEST_P(FileCases, EndWithTheirStatusOneLineAndTheFilesAsTheyShouldBe) {
  const FileCase& file_case = GetParam();
  ASSERT_FALSE(folder.empty());
  if (file_case.as_nobody && geteuid() == 0 && !nobody_can_run_the_program()) {
    GTEST_SKIP() << "the user nobody cannot run " << DIVESIM_PROGRAM;
  }
  if (!file_case.prepare(folder)) {
    GTEST_SKIP() << "the fixture cannot be made here: " << std::strerror(errno)
                 << (geteuid() != 0 ? " (a device needs root)" : "");
  }
  Launch launch;
  for (const std::string& argument : file_case.arguments) {
    launch.arguments.push_back(with_folder(argument, folder));
  }
  launch.standard_output = file_case.standard_output;
  launch.appended_to = folder + "/dive.keys";
  launch.standard_error_closed = file_case.standard_error_closed;
  launch.file_size_limit = file_case.file_size_limit;
  launch.standard_input = with_folder(file_case.standard_input, folder);
  launch.as_nobody = file_case.as_nobody;
  for (const std::string& variable : file_case.environment) {
    launch.environment.push_back(with_folder(variable, folder));
  }
  launch.address_space_limit = file_case.address_space_limit;
  Program program(launch);
  EXPECT_EQ(program.wait(), file_case.status) << program.standard_error();
  if (file_case.message == any_one_line) {
    // The backend's own words for the display it cannot open, on one line of the program's.
    const std::string error = program.standard_error();
    EXPECT_EQ(error.rfind("divesim: ", 0), 0U) << error;
    EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
  } else {
    const std::string expected_error =
        file_case.message.empty() ? "" : with_folder(file_case.message, folder) + "\n";
    EXPECT_EQ(program.standard_error(), expected_error);
  }
  if (file_case.png_on_standard_output) {
    const testing::TempFolder elsewhere("divesim-stdout");
    write_file(elsewhere.path() + "/out.png", program.standard_output());
    EXPECT_TRUE(testing::decode_png(elsewhere.path() + "/out.png").ok);
  } else if (file_case.standard_output == Output::file) {
    EXPECT_EQ(program.standard_output(), "");
  }
  EXPECT_TRUE(folder_holds(folder, file_case.files));
}

const std::string not_regular = ": an output must be a regular file or a new name";

INSTANTIATE_TEST_SUITE_P(
    Outputs, FileCases,
    ::testing::Values(
        // Outputs that are not regular files are refused, and stay as they were.
        FileCase{
            "CharacterDevice",
            [](const std::string& folder) {
              make_log(folder);
              return geteuid() == 0 &&
                     mknod((folder + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
            },
            {"--replay", "{}/dive.keys", "--screenshot", "{}/null"},
            Output::file,
            std::nullopt,
            1,
            "divesim: will not write the picture to '{}/null', which is a device" + not_regular,
            {{"dive.keys", text(good_log)}, {"null", of_kind(Expected::Kind::character_device)}}},
        FileCase{
            "DevFullAsTheLogToRecord",
            make_log,
            {"--record", "/dev/full"},
            Output::file,
            std::nullopt,
            1,
            "divesim: will not write the key log to '/dev/full', which is a device" + not_regular,
            {{"dive.keys", text(good_log)}}},
        FileCase{"Fifo",
                 [](const std::string& folder) {
                   return make_log(folder) && make_fifo(folder + "/pipe");
                 },
                 {"--replay", "{}/dive.keys", "--screenshot", "{}/pipe"},
                 Output::file,
                 std::nullopt,
                 1,
                 "divesim: will not write the picture to '{}/pipe', which is a FIFO" + not_regular,
                 {{"dive.keys", text(good_log)}, {"pipe", of_kind(Expected::Kind::fifo)}}},
        // Refused before it is opened: opening a FIFO with no reader would wait for ever.
        FileCase{"FifoAsTheLogToRecord",
                 [](const std::string& folder) { return make_fifo(folder + "/pipe"); },
                 {"--record", "{}/pipe"},
                 Output::file,
                 std::nullopt,
                 1,
                 "divesim: will not write the key log to '{}/pipe', which is a FIFO" + not_regular,
                 {{"pipe", of_kind(Expected::Kind::fifo)}}},
        FileCase{
            "Socket",
            [](const std::string& folder) {
              make_log(folder);
              sockaddr_un address{};
              address.sun_family = AF_UNIX;
              const std::string path = folder + "/socket";
              path.copy(std::data(address.sun_path), sizeof(address.sun_path) - 1);
              const int socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
              // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API
              const bool bound =
                  bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
              close(socket_fd);
              return bound;
            },
            {"--replay", "{}/dive.keys", "--screenshot", "{}/socket"},
            Output::file,
            std::nullopt,
            1,
            "divesim: will not write the picture to '{}/socket', which is a socket" + not_regular,
            {{"dive.keys", text(good_log)}, {"socket", of_kind(Expected::Kind::socket)}}},
        FileCase{
            "Folder",
            [](const std::string& folder) {
              return make_log(folder) && fs::create_directory(folder + "/pictures");
            },
            {"--replay", "{}/dive.keys", "--screenshot", "{}/pictures"},
            Output::file,
            std::nullopt,
            1,
            "divesim: will not write the picture to '{}/pictures', which is a folder" + not_regular,
            {{"dive.keys", text(good_log)}, {"pictures", of_kind(Expected::Kind::folder)}}},
        FileCase{
            "FolderAsTheLogToRecord",
            [](const std::string& folder) { return fs::create_directory(folder + "/logs"); },
            {"--record", "{}/logs"},
            Output::file,
            std::nullopt,
            1,
            "divesim: will not write the key log to '{}/logs', which is a folder" + not_regular,
            {{"logs", of_kind(Expected::Kind::folder)}}},
        // A link is written through: it stays, and the file it leads to gets the picture and
        // keeps its permission bits.
        FileCase{"SymbolicLink",
                 [](const std::string& folder) {
                   make_log(folder);
                   write_file(folder + "/target.png", "an older picture");
                   chmod((folder + "/target.png").c_str(), 0640);
                   return symlink("target.png", (folder + "/link.png").c_str()) == 0;
                 },
                 {"--replay", "{}/dive.keys", "--screenshot", "{}/link.png"},
                 Output::file,
                 std::nullopt,
                 0,
                 "",
                 {{"dive.keys", text(good_log)},
                  {"link.png", link_to("target.png")},
                  {"target.png", png(0640)}}},
        FileCase{
            "LinkToANewName",
            [](const std::string& folder) {
              make_log(folder);
              return symlink("new.png", (folder + "/link.png").c_str()) == 0;
            },
            {"--replay", "{}/dive.keys", "--screenshot", "{}/link.png"},
            Output::file,
            std::nullopt,
            0,
            "",
            {{"dive.keys", text(good_log)}, {"link.png", link_to("new.png")}, {"new.png", png()}}},
        FileCase{"ReplacedPictureKeepsItsMode",
                 [](const std::string& folder) {
                   make_log(folder);
                   write_file(folder + "/old.png", "an older picture");
                   return chmod((folder + "/old.png").c_str(), 0600) == 0;
                 },
                 {"--replay", "{}/dive.keys", "--screenshot", "{}/old.png"},
                 Output::file,
                 std::nullopt,
                 0,
                 "",
                 {{"dive.keys", text(good_log)}, {"old.png", png(0600)}}},
        // The picture goes to a file of its own first: a write cut short by a full disk (here
        // a file size limit) leaves the old picture whole and nothing else behind.
        FileCase{"PictureCutShortLeavesTheOldOne",
                 [](const std::string& folder) {
                   make_log(folder);
                   write_file(folder + "/old.png", "an older picture");
                   return true;
                 },
                 {"--replay", "{}/dive.keys", "--screenshot", "{}/old.png"},
                 Output::file,
                 100,
                 1,
                 "divesim: cannot write '{}/old.png': File too large",
                 {{"dive.keys", text(good_log)}, {"old.png", text("an older picture")}}},
        // The output is never the input, by whatever name.
        FileCase{"TheLogAsThePictureThroughALink",
                 [](const std::string& folder) {
                   make_log(folder);
                   return symlink("dive.keys", (folder + "/alias").c_str()) == 0;
                 },
                 {"--replay", "{}/dive.keys", "--screenshot", "{}/alias"},
                 Output::file,
                 std::nullopt,
                 2,
                 "divesim: will not write the picture to '{}/alias': it is the key log "
                 "'{}/dive.keys' that the run replays",
                 {{"dive.keys", text(good_log)}, {"alias", link_to("dive.keys")}}},
        FileCase{"TheLogAsStandardOutput",
                 make_log,
                 {"--replay", "{}/dive.keys", "--screenshot", "-"},
                 Output::appended,
                 std::nullopt,
                 2,
                 "divesim: will not write the picture to standard output: it is the key log "
                 "'{}/dive.keys' that the run replays",
                 {{"dive.keys", text(good_log)}}},
        FileCase{"TheLogAsTheLogToRecordThroughAHardLink",
                 [](const std::string& folder) {
                   make_log(folder);
                   return link((folder + "/dive.keys").c_str(), (folder + "/same.keys").c_str()) ==
                          0;
                 },
                 {"--replay", "{}/dive.keys", "--record", "{}/same.keys"},
                 Output::file,
                 std::nullopt,
                 2,
                 "divesim: will not write the key log to '{}/same.keys': it is the key log "
                 "'{}/dive.keys' that the run replays",
                 {{"dive.keys", text(good_log)}, {"same.keys", text(good_log)}}},
        // Two outputs into one file, by one name or through a link, would lose one of them:
        // refused before anything is written.
        FileCase{"TheDataAndTheChartWithOneName",
                 make_log,
                 {"--replay", "{}/dive.keys", "--data", "{}/out", "--plot", "{}/out"},
                 Output::file,
                 std::nullopt,
                 2,
                 "divesim: --data '{}/out' and --plot '{}/out' name the same file; each output "
                 "needs one of its own",
                 {{"dive.keys", text(good_log)}}},
        FileCase{"ThePictureAndTheDataWithOneNameWrittenTwoWays",
                 make_log,
                 {"--replay", "{}/dive.keys", "--screenshot", "{}/o2", "--data", "{}/./o2"},
                 Output::file,
                 std::nullopt,
                 2,
                 "divesim: --screenshot '{}/o2' and --data '{}/./o2' name the same file; each "
                 "output needs one of its own",
                 {{"dive.keys", text(good_log)}}},
        FileCase{"ThePictureThroughALinkToTheData",
                 [](const std::string& folder) {
                   make_log(folder);
                   write_file(folder + "/real.csv", "older data\n");
                   return symlink("real.csv", (folder + "/l.png").c_str()) == 0;
                 },
                 {"--replay", "{}/dive.keys", "--screenshot", "{}/l.png", "--data", "{}/real.csv"},
                 Output::file,
                 std::nullopt,
                 2,
                 "divesim: --screenshot '{}/l.png' and --data '{}/real.csv' name the same file; "
                 "each output needs one of its own",
                 {{"dive.keys", text(good_log)},
                  {"l.png", link_to("real.csv")},
                  {"real.csv", text("older data\n")}}},
        FileCase{"ThePictureThroughALinkToTheNewChart",
                 [](const std::string& folder) {
                   make_log(folder);
                   return symlink("new.svg", (folder + "/l.png").c_str()) == 0;
                 },
                 {"--replay", "{}/dive.keys", "--screenshot", "{}/l.png", "--plot", "{}/new.svg"},
                 Output::file,
                 std::nullopt,
                 2,
                 "divesim: --screenshot '{}/l.png' and --plot '{}/new.svg' name the same file; "
                 "each output needs one of its own",
                 {{"dive.keys", text(good_log)}, {"l.png", link_to("new.svg")}}},
        // A folder where no file can be made says which and why.
        FileCase{"AReadOnlyFolder",
                 [](const std::string& folder) {
                   make_log(folder);
                   return chmod((folder + "/dive.keys").c_str(), 0644) == 0 &&
                          chmod(folder.c_str(), 0755) == 0 &&
                          fs::create_directory(folder + "/ro") &&
                          chmod((folder + "/ro").c_str(), 0555) == 0;
                 },
                 {"--replay", "{}/dive.keys", "--screenshot", "{}/ro/handout.png"},
                 Output::file,
                 std::nullopt,
                 1,
                 "divesim: cannot write beside 'handout.png' in '{}/ro/': the folder is read-only",
                 {{"dive.keys", text(good_log)}, {"ro", of_kind(Expected::Kind::folder)}},
                 false,
                 false,
                 "/dev/null",
                 true},
        // "-" is standard input for the log to replay, as it is standard output for an output.
        FileCase{"TheLogFromStandardInput",
                 make_log,
                 {"--replay", "-", "--screenshot", "{}/out.png"},
                 Output::file,
                 std::nullopt,
                 0,
                 "",
                 {{"dive.keys", text(good_log)}, {"out.png", png()}},
                 false,
                 false,
                 "{}/dive.keys"},
        FileCase{"ABadLogFromStandardInput",
                 [](const std::string& folder) {
                   write_file(folder + "/bad.keys", "divesim-key-log 1\npage 3 space\n");
                   return true;
                 },
                 {"--replay", "-", "--data", "{}/out.csv"},
                 Output::file,
                 std::nullopt,
                 2,
                 "divesim: standard input:2: there are two pages, 1 and 2; no page '3'",
                 {{"bad.keys", text("divesim-key-log 1\npage 3 space\n")}},
                 false,
                 false,
                 "{}/bad.keys"},
        FileCase{"TheLogFromStandardInputAsThePicture",
                 make_log,
                 {"--replay", "-", "--screenshot", "{}/dive.keys"},
                 Output::file,
                 std::nullopt,
                 2,
                 "divesim: will not write the picture to '{}/dive.keys': it is the key log "
                 "'standard input' that the run replays",
                 {{"dive.keys", text(good_log)}},
                 false,
                 false,
                 "{}/dive.keys"},
        // With no display, an existing log to record stays as it was, and a new one is not
        // left behind.
        FileCase{"AnExistingLogWithNoDisplay",
                 [](const std::string& folder) {
                   write_file(folder + "/old.keys", "an older log\n");
                   return true;
                 },
                 {"--record", "{}/old.keys", "--speed", "5"},
                 Output::file,
                 std::nullopt,
                 1,
                 "*",
                 {{"old.keys", text("an older log\n")}}},
        // With standard error closed, the log would take its number if the program opened it
        // first, and the message about the display would land in the log.
        FileCase{"AnExistingLogWithNoDisplayAndStandardErrorClosed",
                 [](const std::string& folder) {
                   write_file(folder + "/old.keys", "an older log\n");
                   return true;
                 },
                 {"--record", "{}/old.keys"},
                 Output::file,
                 std::nullopt,
                 1,
                 "",
                 {{"old.keys", text("an older log\n")}},
                 false,
                 true},
        // Empty, it is still the user's: only a log this run made is taken away again.
        FileCase{"AnExistingEmptyLogWithNoDisplay",
                 [](const std::string& folder) {
                   write_file(folder + "/old.keys", "");
                   return true;
                 },
                 {"--record", "{}/old.keys"},
                 Output::file,
                 std::nullopt,
                 1,
                 "*",
                 {{"old.keys", text("")}}},
        FileCase{"ANewLogWithNoDisplay",
                 [](const std::string& /*folder*/) { return true; },
                 {"--record", "{}/new.keys"},
                 Output::file,
                 std::nullopt,
                 1,
                 "*",
                 {}},
        // Inputs stay bounded.
        FileCase{"DevZero",
                 [](const std::string& /*folder*/) { return true; },
                 {"--replay", "/dev/zero", "--screenshot", "{}/out.png"},
                 Output::file,
                 std::nullopt,
                 2,
                 "divesim: /dev/zero:1: a line longer than 4096 bytes; no key log has one",
                 {}},
        FileCase{
            "ALongLine",
            [](const std::string& folder) {
              write_file(folder + "/long.keys",
                         "divesim-key-log 1\npage 1 " + std::string(5000, 'x') + "\n");
              return true;
            },
            {"--replay", "{}/long.keys", "--screenshot", "{}/out.png"},
            Output::file,
            std::nullopt,
            2,
            "divesim: {}/long.keys:2: a line longer than 4096 bytes; no key log has one",
            {{"long.keys", text("divesim-key-log 1\npage 1 " + std::string(5000, 'x') + "\n")}}},
        // The bound on a line is 4096 bytes, its line end aside (LF, or CR LF): exactly 4096
        // are read, one more is refused.
        FileCase{"ALineOfExactly4096Bytes",
                 [](const std::string& folder) {
                   write_file(folder + "/dive.keys", line_of_4096_bytes_log("\n"));
                   return true;
                 },
                 {"--replay", "{}/dive.keys", "--screenshot", "{}/out.png"},
                 Output::file,
                 std::nullopt,
                 0,
                 "",
                 {{"dive.keys", text(line_of_4096_bytes_log("\n"))}, {"out.png", png()}}},
        FileCase{"ALineOfExactly4096BytesEndingInCrLf",
                 [](const std::string& folder) {
                   write_file(folder + "/dive.keys", line_of_4096_bytes_log("\r\n"));
                   return true;
                 },
                 {"--replay", "{}/dive.keys", "--screenshot", "{}/out.png"},
                 Output::file,
                 std::nullopt,
                 0,
                 "",
                 {{"dive.keys", text(line_of_4096_bytes_log("\r\n"))}, {"out.png", png()}}},
        FileCase{"ALineOf4097Bytes",
                 [](const std::string& folder) {
                   write_file(folder + "/dive.keys", line_of_4096_bytes_log("#\n"));
                   return true;
                 },
                 {"--replay", "{}/dive.keys", "--screenshot", "{}/out.png"},
                 Output::file,
                 std::nullopt,
                 2,
                 "divesim: {}/dive.keys:2: a line longer than 4096 bytes; no key log has one",
                 {{"dive.keys", text(line_of_4096_bytes_log("#\n"))}}},
        // What an editor may put first and no editor shows.
        FileCase{"ALogThatBeginsWithAByteOrderMark",
                 [](const std::string& folder) {
                   write_file(folder + "/dive.keys", std::string("\xEF\xBB\xBF") + good_log);
                   return true;
                 },
                 {"--replay", "{}/dive.keys", "--screenshot", "{}/out.png"},
                 Output::file,
                 std::nullopt,
                 0,
                 "",
                 {{"dive.keys", text(std::string("\xEF\xBB\xBF") + good_log)},
                  {"out.png", png()}}},
        FileCase{"ANewlineInAName",
                 [](const std::string& folder) {
                   write_file(folder + "/bad\nname.keys", "divesim-key-log 1\npage 7 space\n");
                   return true;
                 },
                 {"--replay", "{}/bad\nname.keys", "--screenshot", "{}/out\n.png"},
                 Output::file,
                 std::nullopt,
                 2,
                 "divesim: {}/bad\\x0Aname.keys:2: there are two pages, 1 and 2; no page '7'",
                 {{"bad\nname.keys", text("divesim-key-log 1\npage 7 space\n")}}},
        // DEL and a quote of the name's own are escaped as every control character is.
        FileCase{"ADeleteAndAQuoteInAName",
                 [](const std::string& folder) {
                   write_file(folder + "/it's\x7F.keys", "divesim-key-log 1\npage 7 space\n");
                   return true;
                 },
                 {"--replay", "{}/it's\x7F.keys", "--screenshot", "{}/out.png"},
                 Output::file,
                 std::nullopt,
                 2,
                 "divesim: {}/it\\x27s\\x7F.keys:2: there are two pages, 1 and 2; no page '7'",
                 {{"it's\x7F.keys", text("divesim-key-log 1\npage 7 space\n")}}},
        // A loop of symbolic links ends with a message, however the chain is followed.
        FileCase{"ALoopOfLinks",
                 [](const std::string& folder) {
                   make_log(folder);
                   return symlink("b.csv", (folder + "/a.csv").c_str()) == 0 &&
                          symlink("a.csv", (folder + "/b.csv").c_str()) == 0;
                 },
                 {"--replay", "{}/dive.keys", "--data", "{}/a.csv"},
                 Output::file,
                 std::nullopt,
                 1,
                 "divesim: cannot write '{}/a.csv': Too many levels of symbolic links",
                 {{"dive.keys", text(good_log)},
                  {"a.csv", link_to("b.csv")},
                  {"b.csv", link_to("a.csv")}}},
        // The log to record is checked again once it is open, and opened without waiting:
        // something else put in its place between the check and the open is refused at once.
        FileCase{.name = "ALogToRecordThatBecomesAFifoBetweenTheCheckAndTheOpen",
                 .prepare = [](const std::string& /*folder*/) { return true; },
                 .arguments = {"--record", "{}/dive.keys"},
                 .status = 1,
                 .message = "divesim: will not write the key log to '{}/dive.keys', which is a "
                            "FIFO" +
                            not_regular,
                 .files = {{"dive.keys", of_kind(Expected::Kind::fifo)}},
                 .environment = {"LD_PRELOAD=" DIVESIM_FILE_CALLS_SHIM,
                                 "DIVESIM_SHIM_SWAP={}/dive.keys:fifo"}},
        FileCase{.name = "ALogToRecordThatBecomesALinkToADeviceBetweenTheCheckAndTheOpen",
                 .prepare = [](const std::string& /*folder*/) { return true; },
                 .arguments = {"--record", "{}/dive.keys"},
                 .status = 1,
                 .message = "divesim: will not write the key log to '{}/dive.keys', which is a "
                            "device" +
                            not_regular,
                 .files = {{"dive.keys", link_to("/dev/null")}},
                 .environment = {"LD_PRELOAD=" DIVESIM_FILE_CALLS_SHIM,
                                 "DIVESIM_SHIM_SWAP={}/dive.keys:device"}},
        // Whatever goes wrong, a failure is never a success: running out of memory (no Fault
        // of the program's own) ends with status 1 and leaves nothing behind.
        FileCase{.name = "OutOfMemory",
                 .prepare =
                     [](const std::string& folder) {
                       errno = ENOTSUP;  // a sanitizer's runtime needs more address space
                       return testing::sanitizer_slowdown == 1 && make_log(folder);
                     },
                 .arguments = {"--replay", "{}/dive.keys", "--data", "{}/out.csv", "--at-tick",
                               "604800"},
                 .status = 1,
                 .message = "divesim: out of memory",
                 .files = {{"dive.keys", text(good_log)}},
                 .address_space_limit = 40 * 1024 * 1024},
        // "-" is standard output, which must take the whole picture.
        FileCase{"PictureToStandardOutput",
                 make_log,
                 {"--replay", "{}/dive.keys", "--screenshot", "-"},
                 Output::file,
                 std::nullopt,
                 0,
                 "",
                 {{"dive.keys", text(good_log)}},
                 true},
        FileCase{"PictureToAClosedStandardOutput",
                 make_log,
                 {"--replay", "{}/dive.keys", "--screenshot", "-"},
                 Output::closed,
                 std::nullopt,
                 1,
                 "divesim: cannot write the picture to standard output: Bad file descriptor",
                 {{"dive.keys", text(good_log)}}},
        FileCase{"PictureToAFullStandardOutput",
                 make_log,
                 {"--replay", "{}/dive.keys", "--screenshot", "-"},
                 Output::full,
                 std::nullopt,
                 1,
                 "divesim: cannot write the picture to standard output: No space left on device",
                 {{"dive.keys", text(good_log)}}}),
    [](const ::testing::TestParamInfo<FileCase>& param) { return param.param.name; });

// What the program asks of the system, seen and steered from inside it by a preloaded library
// (file_calls_shim.cpp), which writes its log into a folder of its own.
class FileCalls : public ::testing::Test {
 protected:
  [[nodiscard]] Launch launch(std::vector<std::string> arguments,
                              std::vector<std::string> environment = {}) const {
    Launch launch;
    launch.arguments = std::move(arguments);
    launch.environment = std::move(environment);
    launch.environment.emplace_back("LD_PRELOAD=" DIVESIM_FILE_CALLS_SHIM);
    launch.environment.push_back("DIVESIM_SHIM_LOG=" + calls);
    return launch;
  }
  // The log's lines so far.
  [[nodiscard]] std::vector<std::string> calls_made() const {
    std::vector<std::string> lines;
    std::istringstream text(file_text(calls));
    for (std::string line; std::getline(text, line);) {
      lines.push_back(line);
    }
    return lines;
  }

  testing::TempFolder temp_folder{"divesim-files"};
  std::string folder = temp_folder.path();
  testing::TempFolder log_folder{"divesim-calls"};
  std::string calls = log_folder.path() + "/calls.log";
};

// Each output is on the disk (fsync) before it takes its name, so that a crash of the system
// cannot leave an empty file where the old one was.
TEST_F(FileCalls, EachOutputIsOnTheDiskBeforeItTakesItsName) {
  ASSERT_FALSE(folder.empty());
  make_log(folder);
  Program program(launch({"--replay", folder + "/dive.keys", "--data", folder + "/out.csv",
                          "--plot", folder + "/out.svg"}));
  ASSERT_EQ(program.wait(), 0) << program.standard_error();
  const std::vector<std::string> lines = calls_made();
  for (const std::string& output : {folder + "/out.csv", folder + "/out.svg"}) {
    SCOPED_TRACE(output);
    const auto renamed = std::ranges::find_if(lines, [&](const std::string& line) {
      return line.starts_with("rename ") && line.ends_with(" " + output);
    });
    ASSERT_NE(renamed, lines.end()) << "no file of its own took the name " << output;
    const std::string own = renamed->substr(7, renamed->size() - 7 - output.size() - 1);
    EXPECT_NE(std::find(lines.begin(), renamed, "fsync " + own), renamed)
        << own << " was renamed before it was on the disk";
  }
}

// The file of its own is made new (O_EXCL), never opened where something is already: a link
// planted at its name does not lead the picture into another file.
TEST_F(FileCalls, ALinkPlantedWhereTheFileOfItsOwnGoesLeadsNothingAstray) {
  ASSERT_FALSE(folder.empty());
  make_log(folder);
  write_file(folder + "/notes.txt", "the user's notes\n");
  Launch planted = launch({"--replay", folder + "/dive.keys", "--screenshot", folder + "/out.png"});
  planted.planted_beside = folder + "/out.png";
  planted.planted_target = "notes.txt";
  Program program(planted);
  EXPECT_EQ(program.wait(), 0) << program.standard_error();
  EXPECT_EQ(file_text(folder + "/notes.txt"), "the user's notes\n");
  struct stat status {};
  ASSERT_EQ(lstat((folder + "/out.png").c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode)) << "out.png is not the program's own file";
  EXPECT_TRUE(testing::decode_png(folder + "/out.png").ok);
  int planted_links = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".out.png.") && entry.is_symlink()) {
      EXPECT_EQ(fs::read_symlink(entry.path()), "notes.txt");
      ++planted_links;
    }
  }
  EXPECT_EQ(planted_links, 1) << "the planted link is not as it was";
}

// A signal that stops a headless output at one moment or another: the files of its own are
// removed, the old output stays as it was, and the run ends by that signal.
struct SignalMoment {
  int signal = 0;
  std::string moment;  // what the preloaded library stalls, "{}" for the folder
};

void PrintTo(const SignalMoment& moment, std::ostream* out) {
  *out << strsignal(moment.signal) << " at " << moment.moment;
}

class SignalsDuringOutputs : public FileCalls,
                             public ::testing::WithParamInterface<SignalMoment> {};

TEST_P(SignalsDuringOutputs, LeaveNoFileOfTheirOwnAndEndByTheSignal) {
  ASSERT_FALSE(folder.empty());
  make_log(folder);
  write_file(folder + "/out.csv", "older data\n");
  const std::string moment = with_folder(GetParam().moment, folder);
  Program program(launch({"--replay", folder + "/dive.keys", "--data", folder + "/out.csv",
                          "--plot", folder + "/out.svg"},
                         {"DIVESIM_SHIM_STALL=" + moment}));
  ASSERT_TRUE(eventually([&] {
    const std::vector<std::string> lines = calls_made();
    return std::ranges::find(lines, "stalled " + moment) != lines.end() || program.ended();
  })) << "the program never came to "
      << moment;
  ASSERT_FALSE(program.ended()) << program.standard_error();
  program.send_signal(GetParam().signal);
  program.wait();
  EXPECT_EQ(program.ending_signal(), GetParam().signal) << program.standard_error();
  EXPECT_TRUE(
      folder_holds(folder, {{"dive.keys", text(good_log)}, {"out.csv", text("older data\n")}}));
}

std::vector<SignalMoment> signal_moments() {
  std::vector<SignalMoment> moments;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // Reading the log, before any file of its own; the data written but not yet on the disk;
    // on the disk, just before it takes its name.
    for (const char* moment : {"open {}/dive.keys", "fsync", "rename"}) {
      moments.push_back({signal, moment});
    }
  }
  return moments;
}

INSTANTIATE_TEST_SUITE_P(Moments, SignalsDuringOutputs, ::testing::ValuesIn(signal_moments()),
                         [](const ::testing::TestParamInfo<SignalMoment>& param) {
                           const std::string moment =
                               param.param.moment.substr(0, param.param.moment.find(' '));
                           return std::string(sigabbrev_np(param.param.signal)) + "At" +
                                  static_cast<char>(std::toupper(moment[0])) + moment.substr(1);
                         });

// The cases with a window: the program records on an Xvfb server of the test's own.
class RecordingFiles : public ::testing::Test {
 protected:
  [[nodiscard]] Launch recording(const std::string& log) const {
    return {{"--record", log, "--speed", "5"}, xvfb.display_name(), Output::file, std::nullopt, {}};
  }

  testing::TempFolder temp_folder{"divesim-files"};
  std::string folder = temp_folder.path();
  e2e::XvfbServer xvfb;
  // Connected throughout: the server resets whenever its last client leaves.
  e2e::XClient client{xvfb.display_name()};
};

// An existing log is emptied only once the window is open, and no line of what it held is
// left; while it is recorded it is locked, and a second recorder is refused at once.
TEST_F(RecordingFiles, AnExistingLogIsEmptiedWhenTheRunBeginsAndLockedWhileItIsRecorded) {
  ASSERT_FALSE(folder.empty());
  const std::string log = folder + "/old.keys";
  std::string older = "divesim-key-log 1\n";
  for (int tick = 1; tick <= 50; ++tick) {
    older += "# an older line, kept until the new run begins\n";
  }
  write_file(log, older);
  Program first(recording(log));
  ASSERT_TRUE(eventually([&] { return file_text(log) == key_log_preamble() || first.ended(); }))
      << "the log holds: " << file_text(log).substr(0, 300);
  ASSERT_FALSE(first.ended()) << first.standard_error();

  Launch second = recording(log);
  second.display.clear();  // refused before it would look for one
  Program refused(second);
  EXPECT_EQ(refused.wait(), 1);
  EXPECT_EQ(refused.standard_error(),
            "divesim: the key log '" + log + "' is being recorded by another run; one at a time\n");
  EXPECT_EQ(file_text(log), key_log_preamble());

  first.send_signal(SIGTERM);
  EXPECT_EQ(first.wait(), 0) << first.standard_error();
  EXPECT_EQ(first.standard_error(), "");
  EXPECT_EQ(file_text(log), key_log_preamble());
  EXPECT_NO_THROW(read_key_log(file_text(log)));
}

// A log whose lines cannot be written (a file size limit stands for a full disk) is said at
// once, while the window is still open; the run then ends with status 1, however it ends, and
// the log holds whole lines up to there. The runs follow one another on one server: each waits
// until the window of the run before it is gone (the server takes it down only once it notices
// that run's connection closed), so that every window looked at is this run's own.
TEST_F(RecordingFiles, ARecordingThatCannotBeWrittenIsSaidAtOnceAndEndsWithStatusOne) {
  ASSERT_FALSE(folder.empty());
  const std::string log = folder + "/dive.keys";
  const std::array<std::string, 4> titles = {"Dive computer", "Dive computer (paused)",
                                             "Dive computer (recording stopped)",
                                             "Dive computer (paused, recording stopped)"};
  const auto shown_with = [&](const std::string& title, e2e::XClient::WindowId window) {
    return client.find_window(title) == window;
  };
  enum class Ending : std::uint8_t { right_arrow, window_closed, sigterm, sigint };
  for (const Ending ending :
       {Ending::right_arrow, Ending::window_closed, Ending::sigterm, Ending::sigint}) {
    SCOPED_TRACE(static_cast<int>(ending));
    ASSERT_TRUE(eventually([&] {
      return std::ranges::none_of(
          titles, [&](const std::string& title) { return client.find_window(title).has_value(); });
    })) << "the window of the run before is still shown";
    Launch launch = recording(log);
    launch.file_size_limit = key_log_preamble().size() + 10;  // no room for a key's line
    Program program(launch);
    std::optional<e2e::XClient::WindowId> window;
    ASSERT_TRUE(eventually([&] {
      window = client.find_window(titles[0]);
      return window.has_value() || program.ended();
    })) << "no window '"
        << titles[0] << "' was shown";
    ASSERT_FALSE(program.ended()) << program.standard_error();
    const std::string said = "divesim: cannot write the key log '" + log + "': File too large\n";
    ASSERT_TRUE(eventually([&] {
      client.tap("space");
      return program.standard_error().find(said) != std::string::npos || program.ended();
    })) << "the spaces' lines were not said to fail; standard error: "
        << program.standard_error();
    EXPECT_FALSE(program.ended()) << "the run must go on after the message";
    // The window title says so too, from the next batch of keys on.
    EXPECT_TRUE(eventually([&] {
      client.tap("space");
      return shown_with(titles[2], *window) || shown_with(titles[3], *window) || program.ended();
    })) << "the window's title never said the recording stopped";
    EXPECT_FALSE(program.ended()) << program.standard_error();
    switch (ending) {
      case Ending::right_arrow:
        // Past both pages (the spaces above may not have ended them yet), then to the end.
        EXPECT_TRUE(eventually([&] {
          client.tap("Right");
          return program.ended();
        })) << "the right arrow did not end the run";
        break;
      case Ending::window_closed:
        client.send_delete_window(*window);
        break;
      case Ending::sigterm:
        program.send_signal(SIGTERM);
        break;
      case Ending::sigint:
        program.send_signal(SIGINT);
        break;
    }
    EXPECT_EQ(program.wait(), 1);
    EXPECT_EQ(program.standard_error(), said);
    EXPECT_EQ(file_text(log), key_log_preamble());
  }
}

// A log to record through a symbolic link to a new name is made where the link leads, as an
// output's file is; the link stays.
TEST_F(RecordingFiles, ALogThroughALinkToANewNameIsMadeWhereTheLinkLeads) {
  ASSERT_FALSE(folder.empty());
  const std::string link = folder + "/link.keys";
  ASSERT_EQ(symlink("new.keys", link.c_str()), 0);
  Program program(recording(link));
  ASSERT_TRUE(eventually([&] {
    return file_text(folder + "/new.keys") == key_log_preamble() || program.ended();
  })) << "the log holds: "
      << file_text(folder + "/new.keys").substr(0, 300);
  ASSERT_FALSE(program.ended()) << program.standard_error();
  program.send_signal(SIGTERM);
  EXPECT_EQ(program.wait(), 0) << program.standard_error();
  EXPECT_EQ(program.standard_error(), "");
  EXPECT_TRUE(folder_holds(
      folder, {{"link.keys", link_to("new.keys")}, {"new.keys", text(key_log_preamble())}}));
}

// A header that cannot be written ends the run there.
TEST_F(RecordingFiles, AHeaderThatCannotBeWrittenEndsTheRunWithStatusOne) {
  ASSERT_FALSE(folder.empty());
  const std::string log = folder + "/dive.keys";
  Launch launch = recording(log);
  launch.file_size_limit = 10;
  Program program(launch);
  EXPECT_EQ(program.wait(), 1);
  EXPECT_EQ(program.standard_error(),
            "divesim: cannot write the key log '" + log + "': File too large\n");
}

}  // namespace
}  // namespace divesim
