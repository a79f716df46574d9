// Reading a web page's query as the command line, and the page's help.
#include "app/page_query.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "app/command_line.hpp"
#include "files/message_text.hpp"

namespace divesim {
namespace {

// The options a page cannot apply, and what it offers instead; an option not listed here and
// not one the page takes gets the last line's words.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> in_page_instead{{
    {"record", "use Save, which keeps the dive's keys as a file"},
    {"screenshot", "the desktop program writes a replayed dive's picture"},
    {"at-tick", "the desktop program stops a replayed dive there for its picture, data or chart"},
    {"scale", "the page fits the picture to the window: use the browser's zoom"},
    {"fullscreen", "use the Full screen button or F11"},
    {"data", "use Data, or the desktop program, which writes a dive's data"},
    {"plot", "use Plot, or the desktop program, which draws a dive's chart"},
    {"lessons", "the Lessons button lists them"},
    {"report", "use Report, which shows the dive's key moments"},
    {"units", "use Metric, which gives Data, Plot and Report in metres and bar"},
    {"compare", "the desktop program draws two dives in one chart"},
    {"", "the desktop program has it"},
}};

constexpr std::string_view see_help = "?help lists the page's options";

// The scan stops at the first row that matches, and the row with the empty name matches whatever
// is asked. That row therefore has to stay last: a row placed after it would never be reached.
std::string_view instead_of(std::string_view name) {
  for (const auto& [option, instead] : in_page_instead) {
    if (option == name || option.empty()) {
      return instead;
    }
  }
  // Not reached while the table keeps its row with the empty name.
  return {};
}

// "?a", "?a and ?b", "?a, ?b and ?c".
std::string listed(const std::vector<std::string>& names, std::string_view last_joint) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      // The joint goes in front of a name, so the first name gets none: for three names, i = 1
      // puts ", " and i = 2 puts last_joint.
      text.append(i + 1 == names.size() ? last_joint : ", ");
    }
    text.append("?").append(names[i]);
  }
  return text;
}

// The command line's fault about the option `name` as the page says it: the query's ?NAME for
// --NAME, without the program's name or its pointer to --help.
std::string page_fault(std::string text, std::string_view name) {
  // These two must match the command line's wording to the letter, the tail's newline included; a
  // text that lacks one of them keeps its words as they are.
  constexpr std::string_view head = "divesim: ";
  constexpr std::string_view tail = "; try 'divesim --help'\n";
  if (text.starts_with(head)) {
    text.erase(0, head.size());
  }
  if (text.ends_with(tail)) {
    text.erase(text.size() - tail.size());
  }
  const std::string option = "--" + std::string(name);
  // Each hit shrinks by one character, "--speed" becoming "?speed", so `at` then stands on the "?"
  // and the search goes on from the name's first letter.
  for (std::size_t at = text.find(option); at != std::string::npos;
       at = text.find(option, at + 1)) {
    text.replace(at, 2, "?");
  }
  return text + ": the page leaves it out; " + std::string(see_help) + ".";
}

}  // namespace

PageQuery read_page_query(std::span<char* const> arguments) {
  PageQuery query;
  // The first element exists from here on, even for an empty span; the judging of ?speed below
  // takes its buffer for the program's name.
  query.arguments.emplace_back(arguments.empty() ? "divesim" : arguments.front());
  // Full names of the options a page cannot apply, gathered through the loop and turned into one
  // note after it.
  std::vector<std::string> not_here;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    std::string_view word = arguments[i];
    if (word.starts_with("--")) {
      word.remove_prefix(2);
    }
    // Only the first "=" splits the word, so "--replay=a=b" gives the name "replay" and the value
    // "a=b". Without one, `equals` is npos and substr takes the whole word as the name.
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    const bool has_value = equals != std::string_view::npos;
    const std::string_view value = has_value ? word.substr(equals + 1) : std::string_view{};
    // "--=5" lands here and is quoted as "=5"; a bare "--" has nothing to quote, so its note goes
    // without the brackets.
    if (name.empty()) {
      query.page.notes.push_back("A part of the query names no option" +
                                 (has_value ? " (" + quoted_for_message(word) + ")" : "") + "; " +
                                 std::string(see_help) + ".");
      continue;
    }
    const OptionLookup option = look_up_long_option(name);
    // An empty full name means that the lookup settled on no option: with candidates the
    // abbreviation is ambiguous, without them it is unknown.
    if (option.name.empty()) {
      std::vector<std::string> candidates(option.candidates.begin(), option.candidates.end());
      query.page.notes.push_back(quoted_for_message("?" + std::string(name)) +
                                 (candidates.empty() ? " is no option of the page"
                                                     : " could be " + listed(candidates, " or ") +
                                                           ", and the page "
                                                           "cannot tell which") +
                                 "; " + std::string(see_help) + ".");
      continue;
    }
    // Help and version end the reading at once: later words go unread, and the names in `not_here`
    // get no note, since the text is shown in place of the dive.
    if (option.name == "help") {
      query.shown = page_help_text();
      return query;
    }
    if (option.name == "version") {
      query.shown = version_text();
      return query;
    }
    if (option.name == "replay") {
      // The last path wins, but every spelling is kept, as typed and not as the full name, because
      // the address holds the typed one: ?rep=a&replay=b leaves the path "b" and the names "rep"
      // and "replay".
      query.page.replay = std::string(value);
      query.page.replay_names.emplace_back(name);
      continue;
    }
    if (option.name == "speed") {
      // The command line's own judgement of the value, the option written out in full.
      std::string full = "--" + std::string(option.name);
      // "--speed" and "--speed=" stay different words, so that the command line judges a missing
      // value and an empty one for itself.
      if (has_value) {
        full.append("=").append(value);
      }
      // The two pointers borrow the strings' own buffers, so neither string may change before the
      // parse is done. The push_back below comes after it, as it may move the program's name
      // elsewhere.
      std::array<char*, 2> words{query.arguments.front().data(), full.data()};
      const CommandLine judged = parse_command_line(words);
      // Each ?speed is judged alone with the program's name, so a bad one costs only itself a note
      // and the words that go on have all passed.
      if (judged.run) {
        query.arguments.push_back(full);
      } else {
        query.page.notes.push_back(page_fault(judged.err, option.name));
      }
      continue;
    }
    // Compared by full name, so an option given twice, once shortened, is listed once; the names
    // keep the query's order.
    if (std::find(not_here.begin(), not_here.end(), option.name) == not_here.end()) {
      not_here.emplace_back(option.name);
    }
  }
  // This note goes in front of those the loop has already added. A lone ?record reads "?record
  // does not apply in a page: use Save, which keeps the dive's keys as a file."
  if (not_here.size() == 1) {
    query.page.notes.insert(query.page.notes.begin(),
                            "?" + not_here.front() + " does not apply in a page: " +
                                std::string(instead_of(not_here.front())) + ".");
  } else if (not_here.size() > 1) {
    // One message for them all, so that none pushes another off the page.
    query.page.notes.insert(query.page.notes.begin(),
                            listed(not_here, " and ") +
                                " do not apply in a page: ?help says what the page offers "
                                "instead.");
  }
  return query;
}

std::string page_help_text() {
  std::string text = R"(The dive computer in a web page
Steer a simulated dive with the arrow keys and watch
six tissue compartments take up and give off gas.
A teaching model, not a dive planner.

The page's address may end in a query, its options:
  ?speed=N      simulated seconds per real second,
                1 to 1000 (default )";
  // The number comes from the constant, so the help follows a change of the default speed; the raw
  // text is cut in two to let it in.
  text += std::to_string(default_ticks_per_second);
  // The first character of this literal is the ")" that closes "(default N". A raw string ends
  // only at a parenthesis followed directly by a quote, so neither this one nor those in the text
  // below end it.
  text += R"()
  ?replay=PATH  replay a key log of this site, such
                as lessons/stop-at-100.keys
  ?help         this help
  ?version      the version
Names may be shortened while unambiguous (?sp=100).
Options of the desktop program do nothing here:
?record is Save, ?fullscreen the Full screen
button, ?scale the browser's zoom, ?lessons the
Lessons button, ?data, ?plot and ?report the Data,
Plot and Report buttons, ?units the Metric button;
?screenshot, ?at-tick and ?compare are the desktop
program's alone.

Keys:
  Down arrow     2 ft deeper (down to 160 ft)
  Up arrow       2 ft shallower
  Left arrow     pause; any key continues
  Right arrow    turn the computer off; any key
                 or Turn on starts it afresh
  F11, Alt+Enter full screen on and off
  Tab            move to the controls; Escape, or
                 a click on the picture, gives the
                 keys back to the dive

Controls:
  Lessons        the site's prepared dives
  Save           the dive's keys, as a file
  Load           replay a saved dive (or drop
                 its file on the page)
  Share          the dive as a link, in the
                 page's address
  Data, Plot     the dive's numbers (CSV) and
                 its chart (SVG)
  Report         the dive's key moments, a table
  Metric         Data, Plot and Report in metres
                 and bar
  Full screen    the picture on the whole screen
On a touch screen: Shallower, Deeper, Pause,
Continue and Turn off; a tap on the picture is
the space bar.
)";
  return text;
}

}  // namespace divesim
