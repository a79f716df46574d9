// Digests of the number format and of the line drawing over large sweeps of inputs, built once
// for WebAssembly and once natively so that the two outputs can be compared line by line.
//
//   divesim_fidelity_sweep               one line per block of work: "SWEEP BLOCK DIGEST"
//   divesim_fidelity_sweep SWEEP BLOCK   every result of that block, one per line, to find the
//                                        first input on which the two builds differ
//
// The inputs come from a generator of our own, never from a standard library distribution,
// whose numbers differ between libraries.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "console/console_surface.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_console.hpp"

namespace divesim {
namespace {

// splitmix64: a fixed sequence on every machine.
class Sequence {
 public:
  explicit Sequence(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31U);
  }
  // A whole number from `lowest` to `highest`.
  int between(int lowest, int highest) {
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(highest) - lowest + 1);
    return static_cast<int>(lowest + static_cast<std::int64_t>(next() % span));
  }

 private:
  std::uint64_t state_;
};

float float_of_bits(std::uint32_t bits) {
  float value = 0.0F;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// 64-bit FNV-1a.
class Digest {
 public:
  void add(std::string_view bytes) {
    for (const char c : bytes) {
      add_byte(static_cast<std::uint8_t>(c));
    }
  }
  void add(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
      add_byte(byte);
    }
  }
  [[nodiscard]] std::uint64_t value() const { return value_; }

 private:
  void add_byte(std::uint8_t byte) { value_ = (value_ ^ byte) * 0x100000001b3ULL; }
  std::uint64_t value_ = 0xcbf29ce484222325ULL;
};

void print_line(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
}

// Either digests each block or, for the one block asked for, prints every result.
class Report {
 public:
  Report(std::string_view sweep, int block) : wanted_sweep_(sweep), wanted_block_(block) {}

  void begin_block(std::string_view sweep, int block) {
    sweep_ = sweep;
    block_ = block;
    digest_ = Digest{};
  }
  // One result; `input` says what it was the result of, and is only asked for when printing.
  void result(std::string_view output, const std::function<std::string()>& input) {
    if (printing()) {
      print_line(input() + " -> " + std::string(output));
    }
    digest_.add(output);
    digest_.add("\n");
  }
  void end_block() {
    if (wanted_sweep_.empty()) {
      std::string digest(16, '0');
      for (std::size_t i = 0; i < digest.size(); ++i) {
        digest[i] = "0123456789abcdef"[(digest_.value() >> (60 - (4 * i))) & 0xFU];
      }
      print_line(std::string(sweep_) + " " + std::to_string(block_) + " " + digest);
    }
  }
  // Whether the results of the current block are looked at at all.
  [[nodiscard]] bool wanted() const { return wanted_sweep_.empty() || printing(); }

 private:
  [[nodiscard]] bool printing() const { return sweep_ == wanted_sweep_ && block_ == wanted_block_; }

  std::string_view wanted_sweep_;
  int wanted_block_;
  std::string_view sweep_;
  int block_ = 0;
  Digest digest_;
};

std::string hex_of(std::uint32_t bits) {
  std::array<char, 9> text{};
  for (std::size_t i = 0; i < 8; ++i) {
    text[i] = "0123456789abcdef"[(bits >> (28 - (4 * i))) & 0xFU];
  }
  return {text.data(), 8};
}

void format_block(Report& report, std::string_view sweep, int block,
                  const std::function<void(const std::function<void(std::uint32_t)>&)>& inputs) {
  report.begin_block(sweep, block);
  if (report.wanted()) {
    inputs([&](std::uint32_t bits) {
      report.result(TextConsole::format_number(float_of_bits(bits)), [&] { return hex_of(bits); });
    });
  }
  report.end_block();
}

void format_sweeps(Report& report) {
  // Every 4093rd bit pattern of all 2^32: every exponent, both signs, the infinities and NaNs.
  constexpr std::uint64_t stride = 4093;
  constexpr std::uint64_t per_block = 16384;
  constexpr std::uint64_t patterns = (std::uint64_t{1} << 32U) / stride + 1;
  for (std::uint64_t first = 0, block = 0; first < patterns; first += per_block, ++block) {
    format_block(report, "format-stride", static_cast<int>(block), [&](const auto& take) {
      for (std::uint64_t i = first; i < first + per_block && i < patterns; ++i) {
        take(static_cast<std::uint32_t>(i * stride));
      }
    });
  }
  // 4096 neighbouring floats at a place of their own in each binade, both signs: every run of
  // seven-digit rounding and carrying, close up.
  Sequence sequence(9);
  for (int block = 0; block < 64; ++block) {
    std::array<std::uint32_t, 4> starts{};
    for (std::uint32_t& start : starts) {
      start = static_cast<std::uint32_t>(sequence.next() % ((1U << 23U) - 4096U));
    }
    format_block(report, "format-binades", block, [&](const auto& take) {
      for (std::uint32_t e = 0; e < 4; ++e) {
        const auto exponent = static_cast<std::uint32_t>(block) * 4 + e;
        for (std::uint32_t m = 0; m < 4096; ++m) {
          const std::uint32_t bits = (exponent << 23U) | (starts[e] + m);
          take(bits);
          take(bits | 0x80000000U);
        }
      }
    });
  }
  // What the system prints: whole numbers, and the tenths and sixty-fourths around them.
  for (int block = 0; block < 64; ++block) {
    format_block(report, "format-whole", block, [&](const auto& take) {
      for (int i = block * 16384 - 65536; i < (block + 1) * 16384 - 65536; ++i) {
        const auto whole = static_cast<float>(i);
        for (const float value : {whole, whole / 10.0F, whole / 64.0F}) {
          std::uint32_t bits = 0;
          std::memcpy(&bits, &value, sizeof bits);
          take(bits);
        }
      }
    });
  }
}

// The console prints nothing in the line sweeps; the screen needs one attached all the same.
class NoSurface final : public ConsoleSurface {
 public:
  void paint_cell(int /*row*/, int /*column*/, char /*character*/, int /*ink*/,
                  int /*paper*/) override {}
  void scroll_band_up(int /*top*/, int /*bottom*/, int /*fill*/) override {}
};

std::string text_of(const GraphicsScreen& screen) {
  Digest pixels;
  pixels.add(screen.pixels());
  return std::to_string(pixels.value());
}

std::string hex_of(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return hex_of(bits);
}

std::string text_of(PixelPoint point) {
  return std::to_string(point.column) + "," + std::to_string(point.row);
}

// Lines between world points made by `point`, drawn in turn into one raster in the colours 1 to
// 3; each line's mapped ends count as a result, and the raster after every 64 lines.
void line_block(Report& report, GraphicsScreen& screen, std::string_view sweep, int block,
                Sequence& sequence, const std::function<std::array<float, 2>(Sequence&)>& point) {
  report.begin_block(sweep, block);
  screen.clear();
  for (int line = 0; line < 4096; ++line) {
    const std::array<float, 2> a = point(sequence);
    const std::array<float, 2> b = point(sequence);
    const float xa = a[0];
    const float ya = a[1];
    const float xb = b[0];
    const float yb = b[1];
    if (!report.wanted()) {
      continue;
    }
    screen.draw_line(xa, ya, xb, yb, 1 + (line % 3));
    const auto input = [&] {
      return "line " + std::to_string(line) + " from " + hex_of(xa) + " " + hex_of(ya) + " to " +
             hex_of(xb) + " " + hex_of(yb);
    };
    report.result(text_of(screen.to_pixel(xa, ya)) + " " + text_of(screen.to_pixel(xb, yb)), input);
    if (line % 64 == 63) {
      report.result("raster " + text_of(screen), input);
      screen.clear();
    }
  }
  report.end_block();
}

void line_sweeps(Report& report) {
  NoSurface surface;
  TextConsole console(surface);
  GraphicsScreen screen;
  screen.attach_console(console);
  screen.set_mode(1);
  screen.set_background(1);
  // The system's window: the world seconds and feet of the dive display.
  screen.set_window(0.0F, -160.0F, 3600.0F, 240.0F, YAxis::down);

  Sequence sequence(20);
  // Ends on and around the raster, in whole and in fractional world units.
  for (int block = 0; block < 32; ++block) {
    line_block(report, screen, "lines-near", block, sequence, [](Sequence& s) {
      const auto x = static_cast<float>(s.between(-400'000, 4'000'000)) / 1000.0F;
      const auto y = static_cast<float>(s.between(-300'000, 400'000)) / 1000.0F;
      return std::array<float, 2>{x, y};
    });
  }
  // Ends on the half-pixel boundaries of the mapping, where the exact rounding decides.
  for (int block = 0; block < 16; ++block) {
    line_block(report, screen, "lines-halves", block, sequence, [](Sequence& s) {
      const float x = (static_cast<float>(s.between(-2, 640)) + 1.0F) * 3600.0F / 638.0F;
      const float y = -160.0F + ((static_cast<float>(s.between(-2, 400)) + 1.0F) * 400.0F / 398.0F);
      return std::array<float, 2>{x, y};
    });
  }
  // Ends anywhere a float can say, the far, the tiny, the infinite and NaN included.
  for (int block = 0; block < 16; ++block) {
    line_block(report, screen, "lines-any", block, sequence, [](Sequence& s) {
      return std::array<float, 2>{float_of_bits(static_cast<std::uint32_t>(s.next())),
                                  float_of_bits(static_cast<std::uint32_t>(s.next()))};
    });
  }
  // Other windows, also turned upside down.
  for (int block = 0; block < 8; ++block) {
    const auto x1 = static_cast<float>(sequence.between(-5000, 5000));
    const auto y1 = static_cast<float>(sequence.between(-5000, 5000));
    const auto x2 = x1 + static_cast<float>(sequence.between(1, 20000)) / 7.0F;
    const auto y2 = y1 + static_cast<float>(sequence.between(1, 20000)) / 3.0F;
    screen.set_window(x1, y1, x2, y2, block % 2 == 0 ? YAxis::down : YAxis::up);
    line_block(report, screen, "lines-windows", block, sequence, [&](Sequence& s) {
      const float x = x1 - 100.0F + static_cast<float>(s.between(0, 1'000'000)) * (x2 - x1) / 9e5F;
      const float y = y1 - 100.0F + static_cast<float>(s.between(0, 1'000'000)) * (y2 - y1) / 9e5F;
      return std::array<float, 2>{x, y};
    });
  }
}

}  // namespace
}  // namespace divesim

int main(int argc, char** argv) {
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  if (arguments.size() != 1 && arguments.size() != 3) {
    std::fputs("usage: divesim_fidelity_sweep [SWEEP BLOCK]\n", stderr);
    return 2;
  }
  const std::string_view sweep = arguments.size() == 3 ? arguments[1] : "";
  const int block = arguments.size() == 3 ? std::stoi(arguments[2]) : 0;
  divesim::Report report(sweep, block);
  divesim::format_sweeps(report);
  divesim::line_sweeps(report);
  return 0;
}
