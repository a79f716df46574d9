// Presenting the picture in the desktop window, without a window: the scaling of the changed
// region into window pixel memory at 960 x 720, 1920 x 1080 and 3840 x 2160, against copying the
// same bytes, and painting everything (what an expose or a resize costs).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "console/graphics_screen.hpp"
#include "console/key_codes.hpp"
#include "console/text_console.hpp"
#include "dive/dive_loop.hpp"
#include "dive/dive_state.hpp"
#include "platform/desktop/picture_scaler.hpp"
#include "platform/shared/window_geometry.hpp"

namespace divesim {
namespace {

// The dive display as a running dive leaves it, and the region one tick changed: the program
// started and on its way down 50 ft, the first tick at that depth that changed a bucket's level,
// the profile and the status rows together. Most ticks change less.
struct TickPicture {
  GraphicsScreen screen;
  TextConsole console{screen};
  DiveState state;
  ChangedRegion tick_region;

  TickPicture() {
    screen.attach_console(console);
    console.set_wait_hook([this] { console.keyboard().report_key_down(); });
    state = start_dive(screen, console);
    const std::array<char, 2> down{'\0', static_cast<char>(scan_code::down_arrow)};
    constexpr int bucket_floor_px = 64;
    constexpr int status_rows_top_px = 168;
    for (int tick = 0; tick < 3600; ++tick) {
      if (tick < 25) {
        console.keyboard().push_key({down.data(), down.size()});
      }
      static_cast<void>(screen.take_changes());
      static_cast<void>(run_tick(state, screen, console));
      tick_region = screen.changes().pixels;
      const PixelRect bounds = tick_region.bounds();
      if (tick >= 25 && bounds.top < bucket_floor_px && bounds.bottom > status_rows_top_px) {
        found = true;
        return;
      }
    }
  }
  bool found = false;
};

const TickPicture& tick_picture() {
  static const std::unique_ptr<TickPicture> picture = std::make_unique<TickPicture>();
  return *picture;
}

// Window pixel memory of one client area, 32 bits a pixel, as the window surface is.
struct WindowMemory {
  int width;
  int height;
  std::vector<unsigned char> bytes;
  PictureScaler scaler;

  WindowMemory(int client_width, int client_height)
      : width(client_width),
        height(client_height),
        bytes(static_cast<std::size_t>(client_width) * static_cast<std::size_t>(client_height) * 4),
        scaler(picture_rect(client_width, client_height)) {}

  [[nodiscard]] PixelTarget target() {
    return {bytes, static_cast<std::size_t>(width) * 4, width, height};
  }
};

// The shown colours of the run in 32-bit XRGB.
constexpr std::array<std::uint32_t, 4> shown = {0x000000AAU, 0x0055FFFFU, 0x00FF55FFU, 0x00FFFFFFU};

// The window rectangles that show a changed region.
std::vector<ClientRect> window_rects(const WindowMemory& memory, const ChangedRegion& region) {
  std::vector<ClientRect> rects;
  region.for_each_rect(
      [&](const PixelRect& rect) { rects.push_back(memory.scaler.window_rect_of(rect)); });
  return rects;
}

void set_labels(benchmark::State& bench, const WindowMemory& memory,
                const std::vector<ClientRect>& painted) {
  double pixels = 0.0;
  for (const ClientRect& rect : painted) {
    pixels += static_cast<double>(rect.width) * static_cast<double>(rect.height);
  }
  bench.counters["window_px"] =
      static_cast<double>(memory.width) * static_cast<double>(memory.height);
  bench.counters["painted_px"] = pixels;
  bench.counters["rects"] = static_cast<double>(painted.size());
}

// The region one tick of a running dive changed, scaled into the window: what the window does
// for each new frame.
void BM_PresentTick(benchmark::State& bench) {
  const TickPicture& picture = tick_picture();
  if (!picture.found) {
    bench.SkipWithError("no tick changed a bucket and the status rows together");
    return;
  }
  WindowMemory memory(static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1)));
  for ([[maybe_unused]] auto _ : bench) {
    picture.tick_region.for_each_rect([&](const PixelRect& rect) {
      memory.scaler.paint(picture.screen.pixels(), shown, rect, memory.target());
    });
    benchmark::DoNotOptimize(memory.bytes.data());
    benchmark::ClobberMemory();
  }
  set_labels(bench, memory, window_rects(memory, picture.tick_region));
}
BENCHMARK(BM_PresentTick)->Args({960, 720})->Args({1920, 1080})->Args({3840, 2160});

// Its yardstick: copying the bytes of the same window rectangles from a finished image, row by
// row.
void BM_PresentTickCopy(benchmark::State& bench) {
  const TickPicture& picture = tick_picture();
  WindowMemory memory(static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1)));
  const std::vector<unsigned char> finished(memory.bytes.size(), 0x55);
  const std::vector<ClientRect> rects = window_rects(memory, picture.tick_region);
  const std::size_t pitch = static_cast<std::size_t>(memory.width) * 4;
  for ([[maybe_unused]] auto _ : bench) {
    for (const ClientRect& rect : rects) {
      const std::size_t row_bytes = static_cast<std::size_t>(rect.width) * 4;
      for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const std::size_t start =
            static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(rect.x) * 4;
        std::memcpy(&memory.bytes[start], &finished[start], row_bytes);
      }
    }
    benchmark::DoNotOptimize(memory.bytes.data());
    benchmark::ClobberMemory();
  }
  set_labels(bench, memory, rects);
}
BENCHMARK(BM_PresentTickCopy)->Args({960, 720})->Args({1920, 1080})->Args({3840, 2160});

// The whole client area: border and picture, after an expose or a resize.
void BM_PresentWhole(benchmark::State& bench) {
  const TickPicture& picture = tick_picture();
  WindowMemory memory(static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1)));
  const PixelRect whole{0, 0, GraphicsScreen::width_px, GraphicsScreen::height_px};
  for ([[maybe_unused]] auto _ : bench) {
    memory.scaler.paint_border(shown[0], memory.target());
    memory.scaler.paint(picture.screen.pixels(), shown, whole, memory.target());
    benchmark::DoNotOptimize(memory.bytes.data());
    benchmark::ClobberMemory();
  }
  set_labels(bench, memory, {{0, 0, memory.width, memory.height}});
}
BENCHMARK(BM_PresentWhole)->Args({960, 720})->Args({1920, 1080})->Args({3840, 2160});

// Its yardstick: one memcpy of the whole client area.
void BM_PresentWholeCopy(benchmark::State& bench) {
  WindowMemory memory(static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1)));
  const std::vector<unsigned char> finished(memory.bytes.size(), 0x55);
  for ([[maybe_unused]] auto _ : bench) {
    std::memcpy(memory.bytes.data(), finished.data(), finished.size());
    benchmark::DoNotOptimize(memory.bytes.data());
    benchmark::ClobberMemory();
  }
  set_labels(bench, memory, {{0, 0, memory.width, memory.height}});
}
BENCHMARK(BM_PresentWholeCopy)->Args({960, 720})->Args({1920, 1080})->Args({3840, 2160});

}  // namespace
}  // namespace divesim
