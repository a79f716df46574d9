// A web page's query read as its command line: `index.html?speed=100&rep=lessons/deco.keys` is
// `--speed=100 --rep=lessons/deco.keys`, each name read by the command line's own rules
// (abbreviations included). What the program does in a page goes on to it; what the page does
// itself (?replay) goes to the page; what a page cannot do, and every fault, is said in a note
// and left out, so that every query ends in a started page.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/page_requests.hpp"

namespace divesim {

struct PageQuery {
  // The program's command line: its name, then the options it takes in a page (?speed).
  std::vector<std::string> arguments;
  // What the page does itself, and the notes it says once it runs.
  PageRequests page;
  // ?help or ?version: the text the page shows in place of the dive.
  std::optional<std::string> shown;
};

// Reads the page's query, handed over as the program's arguments: argv[0], then one word for
// each name and value of the query, "--NAME=VALUE", or "--NAME" for a name with no "=".
PageQuery read_page_query(std::span<char* const> arguments);

// What ?help shows: the query's options, the keys and the controls, in lines short enough for a
// phone's screen.
std::string page_help_text();

}  // namespace divesim
