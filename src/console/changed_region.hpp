// What changed on the raster since a display last took it: one rectangle per text-row band.
//
// ScreenChanges adds whether the colours shown for the colour numbers changed.
#pragma once

#include <algorithm>
#include <array>

namespace divesim {

// A rectangle of raster pixels: columns left to right - 1 and rows top to bottom - 1. It holds
// no pixel when right <= left or bottom <= top.
struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  [[nodiscard]] bool empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// A changed part of the raster, kept as one rectangle per band of eight pixel rows (one text
// row). The changes of one tick lie far apart (a bucket's level, a profile point, a status row)
// and one rectangle around them all would take in most of the picture; the rectangles of the
// bands take in little more than the changed pixels.
class ChangedRegion {
 public:
  static constexpr int band_height_px = 8;
  static constexpr int band_count = 25;
  static constexpr int width_px = 320;
  static constexpr int height_px = band_count * band_height_px;

  ChangedRegion() { clear(); }
  // The whole raster.
  static ChangedRegion all() {
    ChangedRegion region;
    region.add({0, 0, width_px, height_px});
    return region;
  }

  void clear() { bands_.fill(none); }
  // `rect` lies inside the raster.
  void add(const PixelRect& rect) {
    if (rect.empty()) {
      return;
    }
    for (int band = rect.top / band_height_px; band * band_height_px < rect.bottom; ++band) {
      const int top = std::max(rect.top, band * band_height_px);
      const int bottom = std::min(rect.bottom, (band + 1) * band_height_px);
      grow(bands_[static_cast<std::size_t>(band)], {rect.left, top, rect.right, bottom});
    }
  }
  void add_pixel(int column, int row) {
    grow(bands_[static_cast<std::size_t>(row / band_height_px)],
         {column, row, column + 1, row + 1});
  }
  void add(const ChangedRegion& other) {
    for (std::size_t band = 0; band < bands_.size(); ++band) {
      grow(bands_[band], other.bands_[band]);
    }
  }

  [[nodiscard]] bool empty() const {
    return std::all_of(bands_.begin(), bands_.end(),
                       [](const PixelRect& band) { return band.empty(); });
  }
  // The smallest rectangle around every band's; empty when nothing changed.
  [[nodiscard]] PixelRect bounds() const {
    PixelRect all = none;
    for (const PixelRect& band : bands_) {
      grow(all, band);
    }
    return all.empty() ? PixelRect{} : all;
  }
  // The changed rectangle of band `index` (pixel rows 8 * index to 8 * index + 7); empty when
  // nothing changed there.
  [[nodiscard]] PixelRect band(int index) const {
    const PixelRect& rect = bands_[static_cast<std::size_t>(index)];
    return rect.empty() ? PixelRect{} : rect;
  }
  // Calls visit(rect) for each changed rectangle, top to bottom; bands that touch and cover the
  // same columns (a scroll, a text row band) come as one rectangle.
  template <typename Visit>
  void for_each_rect(Visit visit) const {
    PixelRect pending{};
    for (const PixelRect& rect : bands_) {
      if (rect.empty()) {
        continue;
      }
      if (!pending.empty() && pending.left == rect.left && pending.right == rect.right &&
          pending.bottom == rect.top) {
        pending.bottom = rect.bottom;
        continue;
      }
      if (!pending.empty()) {
        visit(pending);
      }
      pending = rect;
    }
    if (!pending.empty()) {
      visit(pending);
    }
  }

  friend bool operator==(const ChangedRegion&, const ChangedRegion&) = default;

 private:
  // An empty band: growing it by any rectangle is a plain min and max.
  static constexpr PixelRect none{width_px, height_px, 0, 0};

  static void grow(PixelRect& into, const PixelRect& rect) {
    into.left = std::min(into.left, rect.left);
    into.top = std::min(into.top, rect.top);
    into.right = std::max(into.right, rect.right);
    into.bottom = std::max(into.bottom, rect.bottom);
  }

  std::array<PixelRect, band_count> bands_{};
};

// What changed on the screen since the last GraphicsScreen::take_changes.
struct ScreenChanges {
  // Holds every pixel whose colour number changed (it may hold unchanged ones too); empty when
  // none did.
  ChangedRegion pixels;
  // The shown colour of a colour number (the background) may have changed.
  bool colours = false;

  [[nodiscard]] bool any() const { return colours || !pixels.empty(); }
  friend bool operator==(const ScreenChanges&, const ScreenChanges&) = default;
};

}  // namespace divesim
