// What a web page's query asks of the page itself, which the page's front (web/) does: on its own
// so that the command line's reader of a page's query (page_query.hpp) needs no front.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace divesim {

// What a web page's query asks of the page itself, beside the program's own options.
struct PageRequests {
  // Said on the page once it runs, each as a message of its own.
  std::vector<std::string> notes;
  // ?replay=PATH: a key log of the page's own site to replay, unless the page's address holds a
  // dive, which wins.
  std::optional<std::string> replay;
  // The names in the query that asked for the replay ("replay", "rep"): a link the page makes
  // to the dive it shows leaves them out.
  std::vector<std::string> replay_names;
};

}  // namespace divesim
