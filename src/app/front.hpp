// The program's front: what main's dive adds to the backend it runs on. The desktop's
// (desktop_front.cpp) adds nothing; the web page's (web/page_features.hpp) adds the page's
// features: each run kept in memory, saved, loaded, shared, replayed from the page's address,
// and its numbers and chart downloaded. Each program links one.
#pragma once

#include "app/page_requests.hpp"
#include "platform/platform.hpp"
#include "replay/record_replay.hpp"

namespace divesim {

// Runs `program` on the backend with `options` as run_platform does, the run's keys kept by
// `kept` (opened by main); `page` is what a web page's query asked of the page (nothing for a
// window). Returns and throws as run_platform does.
void run_front(const Program& program, PlatformOptions options, RecordReplay& kept,
               const PageRequests& page);

}  // namespace divesim
