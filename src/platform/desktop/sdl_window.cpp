// The SDL window: video driver, window, the way pictures reach the screen, full screen, title.
#include "platform/desktop/sdl_window.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/desktop/frame_texels.hpp"
#include "platform/desktop/x11_window.hpp"

namespace divesim {
namespace {

// Opens SDL video on a driver with a visible display, then runs one window that shows the
// console's frames. open_video comes first, since Window::open needs a running video driver.
// Window::open then creates the hidden window, has choose_presenter settle how pictures reach it,
// and shows it. From then on show and repaint both go through paint, which branches on the
// presenter_ chosen at opening. Full screen has three routes: SDL's own outside X11, the window
// manager's on X11, and plain moving and resizing on X11 without a window manager, the only route
// that uses saved_.
std::string variable(const char* name) {
  // An unset variable and one set to nothing both read as empty, so callers cannot tell them
  // apart.
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// Why no Wayland compositor can be reached, or the empty text when one may be there. Without a
// socket to connect to, SDL's attempt fails anyway, after the Wayland library has complained on
// standard error.
std::string wayland_problem() {
  // WAYLAND_SOCKET hands over an already open connection, so there is no socket path to look for.
  if (!variable("WAYLAND_SOCKET").empty()) {
    return {};
  }
  const std::string name = variable("WAYLAND_DISPLAY");
  std::string path;
  // An absolute name is the socket's path itself; any other is looked up in XDG_RUNTIME_DIR. With
  // that set to /run/user/1000 and no WAYLAND_DISPLAY, the path is /run/user/1000/wayland-0.
  if (name.starts_with('/')) {
    path = name;
  } else {
    const std::string runtime_dir = variable("XDG_RUNTIME_DIR");
    if (runtime_dir.empty()) {
      return name.empty() ? "WAYLAND_DISPLAY and XDG_RUNTIME_DIR are not set"
                          : "WAYLAND_DISPLAY=" + name + ", but XDG_RUNTIME_DIR is not set";
    }
    path = runtime_dir + "/" + (name.empty() ? "wayland-0" : name);
  }
  // The error_code overload does not throw; a path that cannot be examined counts as missing.
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    return "no compositor socket " + path;
  }
  return {};
}

std::string display_problem() {
  const std::string display = variable("DISPLAY");
  return display.empty() ? "DISPLAY is not set" : "DISPLAY=" + display;
}

// What to add to SDL's reason when a driver would not start.
std::string cause_of(const std::string& driver, const std::string& sdl_reason) {
  if (driver == "x11") {
    return sdl_reason + " (" + display_problem() + ")";
  }
  if (driver == "wayland") {
    // Mostly of use for a driver named in SDL_VIDEODRIVER: the search in open_video skips Wayland
    // before trying it when wayland_problem finds something.
    const std::string problem = wayland_problem();
    return problem.empty() ? sdl_reason : sdl_reason + " (" + problem + ")";
  }
  return sdl_reason;
}

// Call only after SDL_Init has succeeded. It asks SDL which driver is running, so both the chosen
// and the searched-for driver are handled alike.
void video_started() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::string_view(driver) == "x11") {
    x11::report_lost_connection();
  }
}

SDL_Rect to_sdl(const ClientRect& rect) {
  return {rect.x, rect.y, rect.width, rect.height};
}

// The frame's four colours as pixel values in `format`.
std::array<std::uint32_t, 4> mapped_colours(const Frame& frame, const SDL_PixelFormat* format) {
  std::array<std::uint32_t, 4> mapped{};
  for (std::size_t colour = 0; colour < mapped.size(); ++colour) {
    const Rgb& rgb = frame.colours[colour];
    mapped[colour] = SDL_MapRGB(format, rgb.red, rgb.green, rgb.blue);
  }
  return mapped;
}

}  // namespace

std::string open_video() {
  // These hints are set ahead of SDL_Init and of creating any surface or texture, because SDL
  // reads them when it sets those things up.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the SignalWatcher has them
  // The window surface is the window system's own image, not a renderer's texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  const std::string chosen = variable("SDL_VIDEODRIVER");
  // A driver the user named gets one attempt and no fallback; its failure is the whole answer.
  if (!chosen.empty()) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      return cause_of(chosen, SDL_GetError());
    }
    video_started();
    return {};
  }
  std::string causes;
  const auto add_cause = [&causes](std::string_view cause) {
    causes += causes.empty() ? "" : "; ";
    causes += cause;
  };
  for (int index = 0; index < SDL_GetNumVideoDrivers(); ++index) {
    const std::string driver = SDL_GetVideoDriver(index);
    if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
      continue;  // nothing a user can see
    }
    if (driver == "wayland") {
      if (const std::string problem = wayland_problem(); !problem.empty()) {
        add_cause("wayland: no compositor (" + problem + ")");
        continue;
      }
    }
    // Naming one driver for each attempt makes SDL's error belong to that driver alone, so causes
    // can list them separately.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
      video_started();
      return {};
    }
    add_cause(cause_of(driver, SDL_GetError()));
  }
  return "no display to open the window on: " + causes;
}

// An error return may leave window_ already created; destroy, which the destructor also calls,
// releases it.
std::string Window::open(const PlatformOptions& options) {
  SDL_Rect usable{0, 0, default_client_width, default_client_height};
  // The bounds are reset on failure, so the sizing below always has usable numbers.
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    usable = {0, 0, default_client_width, default_client_height};
  }
  const ClientRect smallest = default_client_size(0, 0);
  // A screen smaller than the smallest window: the window would run off it.
  const bool small_screen = usable.w < smallest.width || usable.h < smallest.height;
  // A requested scale is taken without comparing it to the screen. The height multiplies before it
  // divides, so that integer division loses nothing early: scale 3 gives 960 by 720.
  opened_size_ = options.scale > 0 ? ClientRect{0, 0, options.scale * GraphicsScreen::width_px,
                                                options.scale * picture_aspect_height *
                                                    GraphicsScreen::width_px / picture_aspect_width}
                                   : default_client_size(usable.w, usable.h);
  window_ = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             opened_size_.width, opened_size_.height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (window_ == nullptr) {
    return SDL_GetError();
  }
  // On a small screen this minimum would be larger than the usable area, so none is set and the
  // window goes full screen below.
  if (!small_screen) {
    SDL_SetWindowMinimumSize(window_, smallest.width, smallest.height);
  }
  if (std::string cause = choose_presenter(); !cause.empty()) {
    return "no way to show the picture: " + cause;
  }
  // Done while the window is still hidden, so that it is first shown at its final size where
  // possible.
  if (options.full_screen || small_screen) {
    if (!x11::is_x11_window(window_)) {
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else if (x11::window_manager_running(window_)) {
      x11::start_full_screen(window_);
    } else {
      // The window has had no earlier place on screen, so leaving full screen is given the centred
      // default to return to.
      saved_ = default_place();
      x11::move_resize(window_, display_bounds());
    }
  }
  SDL_ShowWindow(window_);
  x11::watch_raw_events(window_);
  SDL_StartTextInput();
  return {};
}

// Returns the empty text once presenter_ is set, otherwise each failed way with its reason, joined
// by semicolons.
std::string Window::choose_presenter() {
  std::string causes;
  const auto add_cause = [&causes](std::string_view what, std::string_view why) {
    causes += causes.empty() ? "" : "; ";
    causes += std::string(what) + ": " + std::string(why);
  };
  // A failed try may leave a renderer without its texture or format. The caller must read
  // SDL_GetError first and then call drop_renderer, since SDL allows a window only one renderer.
  const auto try_renderer = [&](int index) {
    renderer_ = SDL_CreateRenderer(window_, index, 0);
    if (renderer_ == nullptr) {
      return false;
    }
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 GraphicsScreen::width_px, GraphicsScreen::height_px);
    texture_format_ = SDL_AllocFormat(SDL_PIXELFORMAT_ARGB8888);
    if (texture_ == nullptr || texture_format_ == nullptr) {
      return false;
    }
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    presenter_ = Presenter::renderer;
    return true;
  };
  // A renderer the user chose with SDL_RENDER_DRIVER comes first.
  const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (chosen != nullptr && *chosen != '\0') {
    // Index -1 lets SDL pick the renderer, which makes it honour the hint.
    if (try_renderer(-1)) {
      return {};
    }
    add_cause(chosen, SDL_GetError());
    drop_renderer();
  }
  const Uint32 format = SDL_GetWindowPixelFormat(window_);
  // Painting hands over 32-bit pixel values, so the format must take four bytes a pixel and hold
  // colours directly, not palette indexes.
  if (SDL_BYTESPERPIXEL(format) == 4 && !SDL_ISPIXELFORMAT_INDEXED(format) &&
      !SDL_ISPIXELFORMAT_FOURCC(format)) {
    if (SDL_GetWindowSurface(window_) != nullptr) {
      presenter_ = Presenter::window_surface;
      return {};
    }
    add_cause("window surface", SDL_GetError());
  } else {
    add_cause("window surface", std::string("the screen's pixels are ") +
                                    SDL_GetPixelFormatName(format) + ", not 32-bit colour");
  }
  if (x11::is_x11_window(window_)) {
    std::string why_not;
    x11_surface_ = x11::Surface::open(window_, why_not);
    if (x11_surface_ != nullptr) {
      presenter_ = Presenter::x11_surface;
      return {};
    }
    add_cause("X11 image", why_not);
  }
  for (int index = 0; index < SDL_GetNumRenderDrivers(); ++index) {
    SDL_RendererInfo info{};
    SDL_GetRenderDriverInfo(index, &info);
    if (try_renderer(index)) {
      return {};
    }
    add_cause(info.name != nullptr ? info.name : "renderer", SDL_GetError());
    drop_renderer();
  }
  // Never empty here: reaching this line means the window surface has already added its cause, so
  // open cannot mistake failure for success.
  return causes;
}

// The texture goes before its renderer, because destroying a renderer frees its textures too.
// Clearing each pointer lets this run after a partial try or twice.
void Window::drop_renderer() {
  if (texture_format_ != nullptr) {
    SDL_FreeFormat(texture_format_);
    texture_format_ = nullptr;
  }
  if (texture_ != nullptr) {
    SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }
  if (renderer_ != nullptr) {
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
}

// What was made for the window is released before the window itself. A second call, such as the
// destructor's after an explicit one, finds nothing left to do.
void Window::destroy() {
  x11_surface_.reset();
  drop_renderer();
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
}

void Window::show(const Frame& frame, const FrameUpdate& update) {
  if (update.title) {
    SDL_SetWindowTitle(window_, frame.paused ? paused_window_title : window_title);
  }
  // A change of title alone needs no painting.
  if (!update.colours && update.pixels.empty()) {
    return;
  }
  // New colours alter pixels outside the changed region as well, so they force a full paint.
  paint(frame, update.pixels, update.colours);
}

void Window::repaint(const Frame& frame) {
  paint(frame, {}, true);
}

void Window::paint(const Frame& frame, const ChangedRegion& region, bool everything) {
  switch (presenter_) {
    case Presenter::window_surface:
      paint_surface(frame, region, everything);
      break;
    case Presenter::x11_surface:
      x11_surface_->paint(frame.pixels, frame.colours, region, everything);
      break;
    case Presenter::renderer:
      paint_renderer(frame);
      break;
  }
}

void Window::paint_surface(const Frame& frame, const ChangedRegion& region, bool everything) {
  // Fetched anew for each paint, because a resize invalidates the surface SDL gave earlier.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->w <= 0 || surface->h <= 0) {
    return;
  }
  // After a size change the old scaler no longer fits and the new surface lacks the earlier
  // picture, so even a small change becomes a full paint.
  if (surface->w != client_size_.width || surface->h != client_size_.height) {
    client_size_ = {0, 0, surface->w, surface->h};
    scaler_ = PictureScaler(picture_rect(surface->w, surface->h));
    everything = true;
  }
  const std::array<std::uint32_t, 4> shown = mapped_colours(frame, surface->format);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    return;
  }
  // The span is measured by pitch, not width, since rows may carry padding: a pitch of 2624 and
  // 480 rows give 1,259,520 bytes.
  const PixelTarget target{
      std::span(static_cast<unsigned char*>(surface->pixels),
                static_cast<std::size_t>(surface->pitch) * static_cast<std::size_t>(surface->h)),
      static_cast<std::size_t>(surface->pitch), surface->w, surface->h};
  if (everything) {
    scaler_.paint_border(shown[0], target);
    scaler_.paint(frame.pixels, shown, {0, 0, GraphicsScreen::width_px, GraphicsScreen::height_px},
                  target);
  } else {
    region.for_each_rect(
        [&](const PixelRect& rect) { scaler_.paint(frame.pixels, shown, rect, target); });
  }
  if (SDL_MUSTLOCK(surface)) {
    SDL_UnlockSurface(surface);
  }
  if (everything) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  // Relies on for_each_rect giving at most band_count rectangles; nothing else bounds count.
  std::array<SDL_Rect, ChangedRegion::band_count> changed{};
  int count = 0;
  region.for_each_rect([&](const PixelRect& rect) {
    const SDL_Rect shown_rect = to_sdl(scaler_.window_rect_of(rect));
    // Rectangles that cover no window pixels after scaling are left out.
    if (shown_rect.w > 0 && shown_rect.h > 0) {
      changed[static_cast<std::size_t>(count++)] = shown_rect;
    }
  });
  if (count > 0) {
    SDL_UpdateWindowSurfaceRects(window_, changed.data(), count);
  }
}

void Window::paint_renderer(const Frame& frame) {
  const std::array<std::uint32_t, 4> shown = mapped_colours(frame, texture_format_);
  void* texels = nullptr;
  int pitch = 0;
  // If locking fails, the texture's earlier contents are drawn again. A locked texture is
  // write-only, so the whole frame is written, not just the changes.
  if (SDL_LockTexture(texture_, nullptr, &texels, &pitch) == 0) {
    frame_to_texels(
        frame.pixels, shown,
        std::span<unsigned char>(static_cast<unsigned char*>(texels),
                                 static_cast<std::size_t>(pitch) * GraphicsScreen::height_px),
        static_cast<std::size_t>(pitch));
    SDL_UnlockTexture(texture_);
  }
  int width = 0;
  int height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
    return;
  }
  const SDL_Rect target = to_sdl(picture_rect(width, height));
  const Rgb& border = frame.colours[0];
  // Clearing in colour 0 paints the border; the picture is then copied over its own rectangle.
  SDL_SetRenderDrawColor(renderer_, border.red, border.green, border.blue, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

std::chrono::steady_clock::duration Window::frame_interval() const {
  constexpr int fallback_rate = 60;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  int rate = fallback_rate;
  // SDL gives a refresh rate of 0 when it is unknown, and 60 then stands, about 16.7 ms a frame. A
  // window with no known display is treated as on display 0.
  if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0) {
    rate = mode.refresh_rate;
  }
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::seconds(1)) /
         rate;
}

ClientRect Window::display_bounds() const {
  const int display = SDL_GetWindowDisplayIndex(window_);
  SDL_Rect bounds{0, 0, opened_size_.width, opened_size_.height};
  if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) {
    bounds = {0, 0, opened_size_.width, opened_size_.height};
  }
  return {bounds.x, bounds.y, bounds.w, bounds.h};
}

// On a 1920 by 1080 display whose corner is at (1920, 0), a 960 by 720 window goes to (2400, 180).
ClientRect Window::default_place() const {
  const ClientRect bounds = display_bounds();
  return {bounds.x + (bounds.width - opened_size_.width) / 2,
          bounds.y + (bounds.height - opened_size_.height) / 2, opened_size_.width,
          opened_size_.height};
}

// The state is asked for each time, not remembered, so toggling also follows changes made through
// the window manager.
bool Window::full_screen() const {
  if (!x11::is_x11_window(window_)) {
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  }
  if (x11::window_manager_running(window_)) {
    return x11::full_screen_by_window_manager(window_);
  }
  return x11::place_of(window_) == display_bounds();
}

void Window::set_full_screen(bool full_screen) {
  if (!x11::is_x11_window(window_)) {
    SDL_SetWindowFullscreen(window_, full_screen ? Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP} : 0U);
    return;
  }
  // Asked of a window manager always; where there is none, done here as well.
  x11::ask_for_full_screen(window_, full_screen);
  if (x11::window_manager_running(window_)) {
    return;
  }
  if (full_screen) {
    // toggle_full_screen passes the opposite of the present state, so this stores the windowed
    // place and not the display's bounds.
    saved_ = x11::place_of(window_);
    x11::move_resize(window_, display_bounds());
  } else {
    x11::move_resize(window_, saved_.value_or(default_place()));
    saved_.reset();
  }
}

void Window::toggle_full_screen() {
  set_full_screen(!full_screen());
}

}  // namespace divesim
