// The live region's text: a page's text at once, the status rows at once when the dive begins
// or the depth changes, when due as the minutes go by, and nothing while the text stands still.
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

using Said = std::pair<std::string, Urgency>;

class SpokenScreenTest : public PrintedScreenTest {
 protected:
  // What the spoken screen said when presented the screen as it is now.
  std::vector<Said> present(bool paused = false) {
    said_.clear();
    spoken_.present(screen_, paused);
    return said_;
  }
  void status_rows(const std::string& depth, const std::string& minutes) {
    print_at(22, 1, depth);
    print_at(22, 10, "depth in ft");
    print_at(23, 1, minutes);
    print_at(23, 10, "minutes since start of dive");
    print_at(24, 1, " 22 ");
    print_at(24, 10, "minutes remaining at depth");
  }

  CountingDisplay shown_;
  std::vector<Said> said_;
  SpokenScreen spoken_{shown_, console_, [this](const std::string& text, Urgency urgency) {
                         said_.emplace_back(text, urgency);
                       }};
};

TEST_F(SpokenScreenTest, APageIsSaidAtOnceAndOnce) {
  print_at(2, 1, "This is a dive computer");
  print_at(20, 5, "hit the spacebar to continue");
  EXPECT_EQ(present(), (std::vector<Said>{{"This is a dive computer. hit the spacebar to continue.",
                                           Urgency::at_once}}));
  EXPECT_EQ(present(), std::vector<Said>{});
  EXPECT_EQ(shown_.presented, 2) << "every picture goes on to the display";
  // The next page.
  screen_.clear();
  print_at(3, 1, "Keys:");
  EXPECT_EQ(present(), (std::vector<Said>{{"Keys:", Urgency::at_once}}));
}

TEST_F(SpokenScreenTest, TheStatusRowsAtOnceForADepthWhenDueForTheMinutes) {
  print_at(2, 1, "a page");
  present();
  screen_.clear();
  print_at(1, 1, "tissue");  // the dive display's captions are not said
  console_.set_text_viewport(22, 25);
  status_rows(" 0 ", " 0 ");
  EXPECT_EQ(present(), (std::vector<Said>{{"0 depth in ft. 0 minutes since start of dive. 22 "
                                           "minutes remaining at depth.",
                                           Urgency::at_once}}));
  // A bucket's level moves: the status rows stand still, nothing is said.
  screen_.draw_line(520, -40, 780, -40, 1);
  EXPECT_EQ(present(), std::vector<Said>{});
  // A minute goes by.
  status_rows(" 0 ", " 1 ");
  EXPECT_EQ(present(), (std::vector<Said>{{"0 depth in ft. 1 minutes since start of dive. 22 "
                                           "minutes remaining at depth.",
                                           Urgency::when_due}}));
  // A key took the dive down.
  status_rows(" 2 ", " 1 ");
  EXPECT_EQ(present(), (std::vector<Said>{{"2 depth in ft. 1 minutes since start of dive. 22 "
                                           "minutes remaining at depth.",
                                           Urgency::at_once}}));
}

// The pause is said when it begins and when it ends, at once, with the status rows as they are
// then; a pause that goes on says nothing more.
TEST_F(SpokenScreenTest, ThePauseIsSaidWhenItBeginsAndEnds) {
  console_.set_text_viewport(22, 25);
  status_rows(" 4 ", " 1 ");
  present();
  const std::string rows =
      "4 depth in ft. 2 minutes since start of dive. 22 minutes remaining at "
      "depth.";
  status_rows(" 4 ", " 2 ");
  EXPECT_EQ(present(true), (std::vector<Said>{{rows + " Paused.", Urgency::at_once}}));
  EXPECT_EQ(present(true), std::vector<Said>{});
  EXPECT_EQ(present(false), (std::vector<Said>{{"Going on. " + rows, Urgency::at_once}}));
  EXPECT_EQ(present(false), std::vector<Said>{});
  // The minutes go by after it as before.
  status_rows(" 4 ", " 3 ");
  EXPECT_EQ(present(), (std::vector<Said>{{"4 depth in ft. 3 minutes since start of dive. 22 "
                                           "minutes remaining at depth.",
                                           Urgency::when_due}}));
}

}  // namespace
}  // namespace divesim
