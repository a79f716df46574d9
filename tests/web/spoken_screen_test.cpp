// The live region's text and its pace: a page's text and the dive's pause as soon as they come,
// a new depth once it has settled, the minutes now and then, never two texts within the spacing,
// always the screen as it was last presented, and nothing while the text stands still; a
// replay's captions before the screen's text, none of them dropped.
#include "platform/web/spoken_screen.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "printed_screen.hpp"

namespace divesim {
namespace {

class CountingDisplay final : public PictureDisplay {
 public:
  void present(GraphicsScreen& /*screen*/, bool /*paused*/) override { ++presented; }
  int presented = 0;
};

// The page's side with a clock the test moves, the texts said and the wake-up asked last.
class TestRegion final : public LiveRegion {
 public:
  double now_ms() override { return now; }
  void say(const std::string& text) override { said.emplace_back(now, text); }
  void wake_at(double time_ms) override { wake = time_ms; }

  double now = 0.0;
  double wake = -1.0;
  std::vector<std::pair<double, std::string>> said;
};

using Said = std::vector<std::pair<double, std::string>>;

std::string rows(int depth, int minutes) {
  return std::to_string(depth) + " depth in ft. " + std::to_string(minutes) +
         " minutes since start of dive. 22 minutes remaining at depth.";
}

class SpokenScreenTest : public PrintedScreenTest {
 protected:
  // Presents the screen as it is now at `time` on the page's clock.
  void present_at(double time, bool paused = false) {
    region_.now = time;
    spoken_.present(screen_, paused);
  }
  // The page's timer fires at the wake-up asked last (when there is one).
  void wake() {
    ASSERT_GE(region_.wake, region_.now) << "a wake-up is asked for what is due";
    region_.now = region_.wake;
    region_.wake = -1.0;
    spoken_.speak_when_due();
  }
  void status_rows(int depth, int minutes) {
    print_at(22, 1, " " + std::to_string(depth) + " ");
    print_at(22, 10, "depth in ft");
    print_at(23, 1, " " + std::to_string(minutes) + " ");
    print_at(23, 10, "minutes since start of dive");
    print_at(24, 1, " 22 ");
    print_at(24, 10, "minutes remaining at depth");
  }
  // The dive display begins at `time` with the depth and minutes given; its first rows are said
  // then and taken off the record.
  void begin_dive(double time, int depth, int minutes) {
    console_.set_text_viewport(22, 25);
    status_rows(depth, minutes);
    present_at(time);
    ASSERT_EQ(region_.said, (Said{{time, rows(depth, minutes)}}));
    region_.said.clear();
  }

  CountingDisplay shown_;
  TestRegion region_;
  SpokenScreen spoken_{shown_, console_, region_};
};

TEST_F(SpokenScreenTest, APageIsSaidAtOnceAndOnce) {
  print_at(2, 1, "This is a dive computer");
  print_at(20, 5, "hit the spacebar to continue");
  present_at(100.0);
  EXPECT_EQ(region_.said,
            (Said{{100.0, "This is a dive computer. hit the spacebar to continue."}}));
  present_at(5000.0);
  EXPECT_EQ(region_.said.size(), 1U) << "a page that stands still is said once";
  EXPECT_EQ(shown_.presented, 2) << "every picture goes on to the display";
  // The next page, long after: at once.
  screen_.clear();
  print_at(3, 1, "Keys:");
  present_at(9000.0);
  EXPECT_EQ(region_.said.back(), (std::pair<double, std::string>{9000.0, "Keys:"}));
  // The dive display begins, as soon as the spacing allows; the captions above the status rows
  // are not said.
  screen_.clear();
  print_at(1, 1, "tissue");
  console_.set_text_viewport(22, 25);
  status_rows(0, 0);
  present_at(9500.0);
  EXPECT_EQ(region_.said.size(), 2U);
  EXPECT_EQ(region_.wake, 11000.0);
  wake();
  EXPECT_EQ(region_.said.back(), (std::pair<double, std::string>{11000.0, rows(0, 0)}));
}

// A burst of depth changes (a held key) is said once, a settling time after the last of them,
// with the rows as they stand then.
TEST_F(SpokenScreenTest, ABurstOfDepthsIsSaidOnceItHasSettled) {
  begin_dive(0.0, 0, 0);
  for (int step = 1; step <= 60; ++step) {  // three seconds of a held key, 20 depths a second
    status_rows(2 * step, step / 20);
    present_at(10000.0 + (50.0 * step));
  }
  EXPECT_EQ(region_.said, Said{}) << "nothing while the depth moves";
  EXPECT_EQ(region_.wake, 13000.0 + SpokenScreen::settle_ms);
  // The ticks go on with the depth standing still; one step before the settling time nothing.
  present_at(13999.0);
  EXPECT_EQ(region_.said, Said{});
  present_at(14000.0);
  EXPECT_EQ(region_.said, (Said{{14000.0, rows(120, 3)}}));
  present_at(15000.0);
  EXPECT_EQ(region_.said.size(), 1U);
}

// With no picture after the burst (the dive waits for a key), the page's timer says it.
TEST_F(SpokenScreenTest, ASettledDepthIsSaidByThePagesTimer) {
  begin_dive(0.0, 0, 0);
  status_rows(2, 0);
  present_at(10000.0);
  status_rows(4, 0);
  present_at(10400.0);
  EXPECT_EQ(region_.wake, 11400.0);
  wake();
  EXPECT_EQ(region_.said, (Said{{11400.0, rows(4, 0)}}));
  // A wake-up that comes early says nothing and asks again.
  status_rows(6, 0);
  present_at(20000.0);
  region_.now = 20500.0;
  spoken_.speak_when_due();
  EXPECT_EQ(region_.said.size(), 1U);
  EXPECT_EQ(region_.wake, 21000.0);
  wake();
  EXPECT_EQ(region_.said.back(), (std::pair<double, std::string>{21000.0, rows(6, 0)}));
}

// Never two texts within the spacing: exactly at it a text is said, one step under it not.
TEST_F(SpokenScreenTest, TwoTextsAreAtLeastTheSpacingApart) {
  struct Case {
    double next;
    bool said;
  };
  for (const Case& c : {Case{2000.0, true}, Case{1999.0, false}}) {
    SCOPED_TRACE(c.next);
    TestRegion region;
    SpokenScreen spoken{shown_, console_, region};
    screen_.clear();
    print_at(2, 1, "a page");
    region.now = 0.0;
    spoken.present(screen_, false);
    screen_.clear();
    print_at(2, 1, "the next page");
    region.now = c.next;
    spoken.present(screen_, false);
    EXPECT_EQ(region.said.size(), c.said ? 2U : 1U);
    if (!c.said) {
      EXPECT_EQ(region.wake, 2000.0) << "said when the spacing allows";
    }
  }
}

// The minutes going by are said now and then, with the rows as they are when said: a replay's
// fast minutes are not said as they were when they changed.
TEST_F(SpokenScreenTest, TheMinutesAreSaidNowAndThenAsTheScreenShowsThem) {
  begin_dive(0.0, 4, 0);
  status_rows(4, 1);
  present_at(1000.0);
  EXPECT_EQ(region_.said, Said{});
  EXPECT_EQ(region_.wake, SpokenScreen::minutes_every_ms);
  status_rows(4, 2);
  present_at(3000.0);
  status_rows(4, 7);
  present_at(4999.0);
  EXPECT_EQ(region_.said, Said{});
  status_rows(4, 9);
  present_at(4999.5);
  wake();
  EXPECT_EQ(region_.said, (Said{{5000.0, rows(4, 9)}})) << "the rows at the moment of saying";
  // A bucket's level moves: the status rows stand still, nothing is said.
  screen_.draw_line(520, -40, 780, -40, 1);
  present_at(20000.0);
  EXPECT_EQ(region_.said.size(), 1U);
}

// The pause is said when it begins and when it ends, with the status rows as they are then; a
// pause that goes on says nothing more, and the spacing holds for them too.
TEST_F(SpokenScreenTest, ThePauseIsSaidWhenItBeginsAndEnds) {
  begin_dive(0.0, 4, 1);
  status_rows(4, 2);
  present_at(10000.0, true);
  EXPECT_EQ(region_.said, (Said{{10000.0, rows(4, 2) + " Paused."}}));
  present_at(11000.0, true);
  EXPECT_EQ(region_.said.size(), 1U);
  // Going on a second later: said when the spacing allows.
  present_at(11000.5, false);
  EXPECT_EQ(region_.said.size(), 1U);
  status_rows(4, 3);
  present_at(11500.0, false);
  wake();
  EXPECT_EQ(region_.said.back(),
            (std::pair<double, std::string>{12000.0, "Going on. " + rows(4, 3)}));
  // The minutes go by after it as before.
  status_rows(4, 4);
  present_at(17000.0);
  EXPECT_EQ(region_.said.back(), (std::pair<double, std::string>{17000.0, rows(4, 4)}));
}

// A caption takes its turn before the screen's text: it waits only for the spacing after the
// last text said, and the depth that was waiting is said the spacing after the caption.
TEST_F(SpokenScreenTest, ACaptionIsSaidBeforeTheScreensText) {
  begin_dive(0.0, 0, 0);
  status_rows(2, 0);
  present_at(500.0);
  region_.now = 600.0;
  spoken_.say_caption(
      {"captions 1 and 2 of 3", "Going down: the buckets begin to fill.", "", "Why?"});
  EXPECT_EQ(region_.said, Said{});
  EXPECT_EQ(region_.wake, SpokenScreen::spacing_ms);
  wake();
  const std::string caption = "captions 1 and 2 of 3. Going down: the buckets begin to fill. Why?";
  EXPECT_EQ(region_.said, (Said{{2000.0, caption}}));
  EXPECT_EQ(region_.wake, 2000.0 + SpokenScreen::spacing_ms) << "the depth waits its turn";
  wake();
  EXPECT_EQ(region_.said, (Said{{2000.0, caption}, {4000.0, rows(2, 0)}}));
}

// A caption is said at once when the spacing since the last text has passed, exactly at it too;
// one step under it, it waits for it.
TEST_F(SpokenScreenTest, ACaptionWaitsOnlyForTheSpacing) {
  struct Case {
    double at;
    double said_at;
  };
  for (const Case& c : {Case{2000.0, 2000.0}, Case{1999.0, 2000.0}, Case{9000.0, 9000.0}}) {
    SCOPED_TRACE(c.at);
    TestRegion region;
    SpokenScreen spoken{shown_, console_, region};
    screen_.clear();
    print_at(2, 1, "a page");
    region.now = 0.0;
    spoken.present(screen_, false);
    region.now = c.at;
    spoken.say_caption({"On the way up."});
    if (c.said_at != c.at) {
      EXPECT_EQ(region.said.size(), 1U);
      EXPECT_EQ(region.wake, c.said_at);
      region.now = region.wake;
      spoken.speak_when_due();
    }
    EXPECT_EQ(region.said.back(), (std::pair<double, std::string>{c.said_at, "On the way up."}));
  }
}

// A caption that comes while another waits is said with it, after it: neither is dropped; and
// the pause that begins with them (said at once otherwise) waits its turn after them.
TEST_F(SpokenScreenTest, CaptionsAreNeverDropped) {
  begin_dive(0.0, 4, 1);
  region_.now = 500.0;
  spoken_.say_caption({"caption 1 of 3", "First."});
  region_.now = 800.0;
  spoken_.say_caption({"caption 3 of 3", "Third."});
  present_at(900.0, true);
  EXPECT_EQ(region_.said, Said{});
  wake();
  wake();
  EXPECT_EQ(region_.said, (Said{{2000.0, "caption 1 of 3. First. caption 3 of 3. Third."},
                                {4000.0, rows(4, 1) + " Paused."}}));
  // A caption without words says nothing and asks for nothing.
  region_.now = 10000.0;
  spoken_.say_caption({});
  spoken_.say_caption({""});
  EXPECT_EQ(region_.said.size(), 2U);
  EXPECT_EQ(region_.wake, -1.0);
}

}  // namespace
}  // namespace divesim
