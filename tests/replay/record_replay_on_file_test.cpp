// What main wires up for --record and --replay: the files, the faults before any window, and a
// replay recorded again, whose new log holds the replayed keys and the user's after them.

#include <gtest/gtest.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include "dive/dive_loop.hpp"
#include "replay/record_replay.hpp"
#include "support/run_capture.hpp"
#include "support/screen_and_console.hpp"
#include "support/scripted_keyboard.hpp"
#include "support/temp_folder.hpp"
#include "support/time_limits.hpp"

namespace divesim {
namespace {

class RecordReplayTest : public ::testing::Test, protected testing::ScreenAndConsole {
 protected:
  [[nodiscard]] std::string write(const std::string& name, const std::string& text) const {
    std::string path = folder + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testing::TempFolder temp_folder{"divesim-kept"};
  std::string folder = temp_folder.path();
};

// Before each tick, the user's keys for that tick, struck into the platform's side of the chain.
class UserAtTicks final : public Pacer {
 public:
  explicit UserAtTicks(KeyboardSink* keyboard) : keyboard_(keyboard) {}
  void at(std::uint64_t tick, std::string key_text) {
    keys_.emplace_back(tick, std::move(key_text));
  }
  void before_tick(std::uint64_t tick) override {
    if (tick > 10'000) {
      throw testing::RunFault("the run did not end");
    }
    for (const auto& [when, key_text] : keys_) {
      if (when == tick) {
        keyboard_->push_key(key_text);
      }
    }
  }

 private:
  KeyboardSink* keyboard_;
  std::vector<std::pair<std::uint64_t, std::string>> keys_;
};

// A lesson replayed and recorded again: the new log is headed as the lesson is, its title, what
// to watch and its partner right after the format line; a log with no heading gives none.
TEST_F(RecordReplayTest, ALessonRecordedAgainKeepsItsHeading) {
  const std::string heading =
      "# title: Two ticks\n# A dive of two ticks.\n#\n# compare: other-lesson\n";
  struct Case {
    const char* name;
    std::string replayed;
    std::string starts;
  };
  const std::string keys = "page 1 space\npage 2 space\ntick 2 right\n";
  for (const Case& c :
       {Case{"a lesson", std::string("divesim-key-log 1\n").append(heading).append(keys),
             key_log_preamble().substr(0, key_log_preamble().find('\n') + 1) + heading},
        Case{"no lesson", "divesim-key-log 1\n" + keys, key_log_preamble()}}) {
    SCOPED_TRACE(c.name);
    const std::string new_log = folder + "/again.keys";
    std::filesystem::remove(new_log);
    {
      RecordReplay kept;
      kept.open(new_log, write("lesson.keys", c.replayed));
      kept.begin_recording();
    }
    EXPECT_EQ(read(new_log).substr(0, c.starts.size()), c.starts);
    EXPECT_EQ(read(new_log).find("# title:") != std::string::npos,
              c.name == std::string("a lesson"));
  }
}

TEST_F(RecordReplayTest, AReplayRecordedAgainKeepsTheReplayedKeysAndTheUsersAfterThem) {
  ASSERT_FALSE(folder.empty());
  const std::string old_log =
      write("old.keys",
            "divesim-key-log 1\npage 1 space\npage 2 modifier\ntick 3 down\n"
            "# caption tick 4: kept\ntick 8 left\npause 8 space\n# caption tick 9: kept too\n");
  const std::string new_log = folder + "/new.keys";
  RecordReplay kept;
  kept.open(new_log, old_log);
  ASSERT_NE(kept.keyboard_tap(), nullptr);
  UserAtTicks user(kept.keyboard_tap());
  user.at(5, "x");  // while the log plays: no key of the replay's, so nothing
  user.at(20, testing::key::right);
  // Held at the caption and where the log comes to rest (before tick 10): the user's space goes
  // on, and a down arrow at the rest flies on, taken by tick 10.
  std::vector<std::string> holds;
  {
    kept.run(screen, console, user, [&](const ReplayStatus& status) {
      if (status.title_note.rfind("paused", 0) == 0 || status.title_note == lesson_over_text) {
        holds.push_back(status.title_note);
        kept.keyboard_tap()->push_key(status.title_note == lesson_over_text ? testing::key::down
                                                                            : " ");
      }
    });
  }
  // The caption of tick 9 shows with the end, in its band.
  EXPECT_EQ(holds, (std::vector<std::string>{"paused at tick 4 of 9; caption 1 of 2",
                                             std::string(lesson_over_text)}));
  EXPECT_FALSE(kept.recording_stopped());
  const KeyLog logged = parse_key_log(read(new_log));
  const KeyLog expected{{
                            {KeyPlace::page(1), " ", 0},
                            {KeyPlace::page(2), "", 0},
                            {KeyPlace::tick(3), testing::key::down, 0},
                            {KeyPlace::tick(8), testing::key::left, 0},
                            {KeyPlace::pause(8), " ", 0},
                            {KeyPlace::tick(10), testing::key::down, 0},
                            {KeyPlace::tick(20), testing::key::right, 0},
                        },
                        {{4, "kept", 0}, {9, "kept too", 0}}};
  EXPECT_EQ(logged, expected) << read(new_log);
}

TEST_F(RecordReplayTest, ABadLogToReplayStopsBeforeTheLogToRecordIsMade) {
  ASSERT_FALSE(folder.empty());
  const std::string bad = write("bad.keys", "divesim-key-log 1\n\ntick 4 up\ntick 3 down\n");
  const std::string new_log = folder + "/new.keys";
  RecordReplay kept;
  const Fault fault = testing::thrown_fault([&] { kept.open(new_log, bad); });
  EXPECT_EQ(fault.kind(), Fault::Kind::bad_input);
  EXPECT_EQ(fault.message(), bad + ":4: tick 3 comes after tick 4: the log goes back in time");
  EXPECT_FALSE(std::filesystem::exists(new_log));

  const Fault missing =
      testing::thrown_fault([&] { RecordReplay().open("", folder + "/missing.keys"); });
  EXPECT_EQ(missing.kind(), Fault::Kind::bad_input);
  EXPECT_EQ(missing.message(),
            "cannot read '" + folder + "/missing.keys': No such file or directory");

  const Fault unwritable =
      testing::thrown_fault([&] { RecordReplay().open(folder + "/no/such/folder.keys", ""); });
  EXPECT_EQ(unwritable.kind(), Fault::Kind::failed);
  EXPECT_EQ(unwritable.message(), "cannot write the key log '" + folder +
                                      "/no/such/folder.keys': No such file or directory");
}

TEST_F(RecordReplayTest, WithNeitherTheKeysGoStraightToTheConsole) {
  RecordReplay kept;
  kept.open("", "");
  EXPECT_EQ(kept.keyboard_tap(), nullptr);
  Unpaced unpaced;
  const RecordReplay::Attached attached = kept.attach(console, unpaced);
  EXPECT_EQ(&attached.pacer(), &unpaced);
}

#if !defined(__EMSCRIPTEN__)  // the page has one thread, and its keys come on it
// Once the run is over, however it ended, the recorder lets every key through at once: a key
// the keyboard thread delivers as the last tick closes must not wait at the recorder's door for
// a place that never comes (the event thread would hang there).
TEST_F(RecordReplayTest, AKeyAfterTheRunIsOverDoesNotWaitAtTheDoor) {
  ASSERT_FALSE(folder.empty());
  // Left alive if the key hangs, so that the thread waiting in it never finds it gone.
  auto* kept = new RecordReplay;  // NOLINT(cppcoreguidelines-owning-memory): see above
  kept->open(folder + "/run.keys", "");
  // Each page is ended by a space from the program thread, which passes the door at once.
  console.set_wait_hook([tap = kept->keyboard_tap()] { tap->push_key(" "); });
  UserAtTicks user(kept->keyboard_tap());
  user.at(3, testing::key::right);
  {
    const RecordReplay::Attached attached = kept->attach(console, user);
    run_dive(screen, console, attached.pacer());
  }
  auto delivered = std::make_shared<std::promise<void>>();
  std::future<void> done = delivered->get_future();
  std::thread([tap = kept->keyboard_tap(), delivered] {
    tap->push_key("x");
    tap->report_key_down();
    delivered->set_value();
  }).detach();
  const bool returned =
      done.wait_for(testing::scaled(std::chrono::seconds(10))) == std::future_status::ready;
  ASSERT_TRUE(returned) << "a key after the run waited at the recorder's door";
  EXPECT_EQ(read(folder + "/run.keys"),
            key_log_preamble() + "page 1 space\n" + "page 2 space\n" + "tick 3 right\n");
  delete kept;  // NOLINT(cppcoreguidelines-owning-memory): the key has come back
}
#endif

}  // namespace
}  // namespace divesim
