// Presenting a frame: the 320 x 200 colour numbers turned into 32-bit ARGB texture pixels.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"
#include "platform/desktop/frame_texels.hpp"

namespace divesim {
namespace {

using ArgbFrame = std::vector<std::uint32_t>;

std::uint32_t to_argb(Rgb colour) {
  return 0xFF000000U | (std::uint32_t{colour.red} << 16U) | (std::uint32_t{colour.green} << 8U) |
         std::uint32_t{colour.blue};
}

// A screen in the run's state (mode 1, blue background) with all four colours on it.
struct FrameSource {
  GraphicsScreen screen;
  TextConsole console{screen};

  FrameSource() {
    screen.attach_console(console);
    screen.set_mode(1);
    screen.set_background(1);
    for (int row = 0; row < GraphicsScreen::height_px; ++row) {
      const auto y = static_cast<float>(row);  // no window: world points are pixels
      screen.draw_line(0.0F, y, static_cast<float>(GraphicsScreen::width_px - 1), y, row % 4);
    }
  }
};

// What the window does with a new revision of the picture: four palette entries mapped once,
// then the platform's own conversion into texture memory of a 320-texel pitch.
void BM_FrameToArgb(benchmark::State& bench) {
  const auto source = std::make_unique<FrameSource>();
  ArgbFrame frame(GraphicsScreen::pixel_count);
  const std::span<unsigned char> texels(reinterpret_cast<unsigned char*>(frame.data()),
                                        frame.size() * sizeof(std::uint32_t));
  for ([[maybe_unused]] auto _ : bench) {
    std::array<std::uint32_t, 4> palette{};
    for (int colour = 0; colour < 4; ++colour) {
      palette[static_cast<std::size_t>(colour)] = to_argb(source->screen.shown_colour(colour));
    }
    frame_to_texels(source->screen.pixels(), palette, texels,
                    GraphicsScreen::width_px * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) *
                          GraphicsScreen::pixel_count * 4);
}
BENCHMARK(BM_FrameToArgb);

// Its yardstick: copying a finished texture of the same size, the least a frame can cost.
void BM_FrameCopyArgb(benchmark::State& bench) {
  const ArgbFrame finished(GraphicsScreen::pixel_count, 0xFF0000AAU);
  ArgbFrame frame(GraphicsScreen::pixel_count);
  for ([[maybe_unused]] auto _ : bench) {
    benchmark::DoNotOptimize(finished.data());
    std::memcpy(frame.data(), finished.data(), frame.size() * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) *
                          GraphicsScreen::pixel_count * 4);
}
BENCHMARK(BM_FrameCopyArgb);

}  // namespace
}  // namespace divesim
