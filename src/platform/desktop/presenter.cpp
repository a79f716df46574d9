// The choice of presenter: the first of the ways a frame can reach the screen that works here.
#include "platform/desktop/presenter.hpp"

#include <string>
#include <string_view>

#include "base/fault.hpp"
#include "platform/desktop/renderer_presenter.hpp"
#include "platform/desktop/window_surface_presenter.hpp"
#include "platform/desktop/x11_connection.hpp"
#include "platform/desktop/x11_image_presenter.hpp"

namespace divesim {

// Each attempt constructs a presenter completely or throws a Fault, which becomes one entry in
// `causes`, such as "window surface: reason; X11 image: reason". Exceptions of other types are not
// caught here and end the search.
std::unique_ptr<Presenter> choose_presenter(SDL_Window* window) {
  std::string causes;
  // One presenter made, or nothing and its reason added to the causes.
  const auto attempt = [&causes](std::string_view what, const auto& make) {
    std::unique_ptr<Presenter> made;
    try {
      made = make();
    } catch (const Fault& fault) {
      causes += causes.empty() ? "" : "; ";
      causes += std::string(what) + ": " + fault.message();
    }
    return made;
  };
  // SDL_GetHint also sees the environment variable of that name. A chosen renderer that fails is
  // not final: its reason is kept and the other ways are tried.
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (chosen != nullptr && *chosen != '\0') {
    if (auto made =
            attempt(chosen, [window] { return std::make_unique<RendererPresenter>(window, -1); })) {
      return made;
    }
  }
  if (auto made = attempt("window surface",
                          [window] { return std::make_unique<WindowSurfacePresenter>(window); })) {
    return made;
  }
  if (x11::is_x11_window(window)) {
    if (auto made = attempt("X11 image",
                            [window] { return std::make_unique<X11ImagePresenter>(window); })) {
      return made;
    }
  }
  // Passing the index makes SDL try exactly this driver, so each failure is recorded under its own
  // name. `info` starts zeroed, leaving a null name if the query fails.
  for (int index = 0; index < SDL_GetNumRenderDrivers(); ++index) {
    SDL_RendererInfo info{};
    SDL_GetRenderDriverInfo(index, &info);
    if (auto made = attempt(info.name != nullptr ? info.name : "renderer", [window, index] {
          return std::make_unique<RendererPresenter>(window, index);
        })) {
      return made;
    }
  }
  throw Fault::illegal_function_call("no way to show the picture: " + causes);
}

// The values fit only the given format: pure red is 0xFFFF0000 in ARGB8888, while a palette format
// yields the index of the nearest palette colour. Formats with alpha get opaque pixels.
std::array<std::uint32_t, 4> mapped_colours(const Frame& frame, const SDL_PixelFormat* format) {
  std::array<std::uint32_t, 4> mapped{};
  for (std::size_t colour = 0; colour < mapped.size(); ++colour) {
    const Rgb& rgb = frame.colours[colour];
    mapped[colour] = SDL_MapRGB(format, rgb.red, rgb.green, rgb.blue);
  }
  return mapped;
}

}  // namespace divesim
