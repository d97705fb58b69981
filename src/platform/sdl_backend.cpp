// The SDL2 window: the VGA screen and the PC keyboard of the DOS console.
//
// The framebuffer stays 8-bit indexed like VGA memory; on each present it is
// looked up through the palette and scaled into a streaming texture of the
// size it is shown at, centred in the window with black bars around it: by a
// whole factor in a window, so pixels stay square and sharp, and as large as
// the panel allows in full screen. The scaling is ours, not the renderer's,
// so that mouse clicks and fingers on a touch panel are mapped back by the
// very rule that drew the pixel they cover.
#include "platform/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/display_probe.h"
#include "platform/graphics.h"
#include "platform/graphics_state.h"
#include "platform/key_translation.h"
#include "platform/screen_placement.h"

namespace platform::sdl {

namespace {

// The BIOS keyboard buffer held 15 keys; more type-ahead was dropped.
constexpr size_t kKeyBufferSize = 15;
// Frames are shown at most this often (about 60 a second).
constexpr uint64_t kMinPresentIntervalMs = 16;

struct WindowState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  // The texture holds the screen as shown: scaled to the placement.
  int texture_width = 0;
  int texture_height = 0;
  // The framebuffer's size, and how it is scaled to the window.
  int screen_width = 0;
  int screen_height = 0;
  Scaling scaling = Scaling::WholeFactor;
  uint64_t shown_generation = 0;
  uint64_t shown_epoch = 0;
  bool needs_present = true;  // the window was uncovered or resized
  uint64_t last_present_ms = 0;
  bool focused = true;
};

// A key, or a finger or mouse button going down or up at a screen point.
struct QueuedKey {
  int16_t code = 0;
  ScreenPoint point;
  bool repeated = false;  // made by a key held down, not by a press
};

// A point outside the screen (a black bar): lifting a finger there lets go
// of whatever it pressed.
constexpr ScreenPoint kOffScreen{-1, -1};

// The finger that touches the screen, while one does: the others are let be.
constexpr SDL_FingerID kNoFinger = -1;

struct KeyboardState {
  std::deque<QueuedKey> keys;
  ScreenPoint last_point;
  SDL_FingerID finger = kNoFinger;
  bool mouse_down = false;
  bool quit = false;
  // Set by a key pressed with Alt or Ctrl: the text that may follow it is
  // not typed text (Alt+1 must give 520 only, not also '1').
  bool suppress_text = false;
  // The last key down came from a key held down: so does the text after it.
  bool repeating = false;
};

WindowState& Window() {
  static WindowState state;
  return state;
}

KeyboardState& Keyboard() {
  static KeyboardState state;
  return state;
}

std::string SdlError() { return std::string("SDL: ") + SDL_GetError(); }

bool FullscreenWanted() {
  const char* value = std::getenv("ZELO_FULLSCREEN");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

// The largest whole factor at which the screen fits the desktop's usable
// area (without panels and docks); at least 1.
int WholeScale(int width, int height) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  return std::max(1, std::min(usable.w / width, usable.h / height));
}

bool CreateTexture(WindowState& state, int width, int height) {
  if (state.texture != nullptr) SDL_DestroyTexture(state.texture);
  state.texture = SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, width, height);
  state.texture_width = state.texture ? width : 0;
  state.texture_height = state.texture ? height : 0;
  return state.texture != nullptr;
}

void DestroyWindow(WindowState& state) {
  if (state.texture != nullptr) SDL_DestroyTexture(state.texture);
  if (state.renderer != nullptr) SDL_DestroyRenderer(state.renderer);
  if (state.window != nullptr) SDL_DestroyWindow(state.window);
  state = WindowState{};
}

std::string CreateWindow(WindowState& state, int width, int height) {
  const bool fullscreen = FullscreenWanted();
  const int scale = fullscreen ? 1 : WholeScale(width, height);
  SDL_Rect place{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED), width * scale,
                 height * scale};
  // A panel PC's X session may have no window manager (xinit) to make the
  // window full screen when asked: the window is made the display's size,
  // where the display lies, without a frame, from the start.
  if (fullscreen && SDL_GetDisplayBounds(0, &place) != 0) {
    place = SDL_Rect{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED), width,
                     height};
  }
  const Uint32 flags =
      fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS : SDL_WINDOW_RESIZABLE;
  state.window = SDL_CreateWindow("Zelo", place.x, place.y, place.w, place.h, flags);
  if (state.window == nullptr) return SdlError();
  // In a window smaller than the screen, whole-factor scaling would show
  // nothing at all.
  if (!fullscreen) SDL_SetWindowMinimumSize(state.window, width, height);
  // No vsync: presenting must never block the console's one loop.
  state.renderer = SDL_CreateRenderer(state.window, -1, 0);
  if (state.renderer == nullptr) {
    state.renderer = SDL_CreateRenderer(state.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (state.renderer == nullptr) return SdlError();
  if (!CreateTexture(state, width, height)) return SdlError();
  state.screen_width = width;
  state.screen_height = height;
  state.scaling = fullscreen ? Scaling::Fit : Scaling::WholeFactor;
  if (fullscreen) SDL_ShowCursor(SDL_DISABLE);  // a kiosk has no mouse
  return {};
}

uint32_t ToArgb(const gfx::Rgb& colour) {
  return 0xFF000000u | static_cast<uint32_t>(colour.r) << 16 |
         static_cast<uint32_t>(colour.g) << 8 | colour.b;
}

// Where the screen lies in the window's output (pixels), with black bars
// around it in a fullscreen or resized window.
ScreenPlacement PlacementInOutput(WindowState& state) {
  int output_w = 0;
  int output_h = 0;
  if (SDL_GetRendererOutputSize(state.renderer, &output_w, &output_h) != 0) return {};
  return PlaceScreen(output_w, output_h, state.screen_width, state.screen_height, state.scaling);
}

// The screen through the palette into the texture, each output pixel taking
// the screen pixel ScreenPixelShownAt names.
bool Upload(WindowState& state, const gfx::Framebuffer& screen, const ScreenPlacement& placement) {
  if (placement.w != state.texture_width || placement.h != state.texture_height) {
    if (!CreateTexture(state, placement.w, placement.h)) return false;
  }
  std::array<uint32_t, 256> lookup{};
  for (size_t i = 0; i < lookup.size(); ++i) lookup[i] = ToArgb(screen.palette()[i]);
  std::vector<int> columns(static_cast<size_t>(placement.w));
  for (int x = 0; x < placement.w; ++x) columns[static_cast<size_t>(x)] = ScreenPixelShownAt(x, placement.w, screen.width());
  void* target = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(state.texture, nullptr, &target, &pitch) != 0) return false;
  const uint8_t* pixels = screen.pixels().data();
  int shown_row = -1;
  uint32_t* previous = nullptr;
  for (int y = 0; y < placement.h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) + static_cast<ptrdiff_t>(y) * pitch);
    const int source_row = ScreenPixelShownAt(y, placement.h, screen.height());
    if (source_row == shown_row && previous != nullptr) {
      std::copy(previous, previous + placement.w, row);  // a row shown twice
    } else {
      const uint8_t* source = pixels + static_cast<ptrdiff_t>(source_row) * screen.width();
      for (int x = 0; x < placement.w; ++x) row[x] = lookup[source[columns[static_cast<size_t>(x)]]];
    }
    shown_row = source_row;
    previous = row;
  }
  SDL_UnlockTexture(state.texture);
  return true;
}

// The screen pixel under a window point (window coordinates, which differ
// from output pixels on a high-density display), or kOffScreen.
ScreenPoint ScreenPointOfWindow(double window_x, double window_y) {
  WindowState& state = Window();
  int window_w = 0;
  int window_h = 0;
  int output_w = 0;
  int output_h = 0;
  SDL_GetWindowSize(state.window, &window_w, &window_h);
  if (window_w <= 0 || window_h <= 0 || SDL_GetRendererOutputSize(state.renderer, &output_w, &output_h) != 0)
    return kOffScreen;
  const double x = window_x * output_w / window_w;
  const double y = window_y * output_h / window_h;
  ScreenPoint point;
  if (!ScreenPointAt(PlaceScreen(output_w, output_h, state.screen_width, state.screen_height, state.scaling),
                     state.screen_width, state.screen_height, x, y, point))
    return kOffScreen;
  return point;
}

}  // namespace

namespace {

// Wayland's client library finds its display in XDG_RUNTIME_DIR (an
// absolute path) unless WAYLAND_DISPLAY names the socket by its full path.
// Without either it cannot connect, and says so on standard error in its
// own words before the console could say anything.
bool WaylandCanBeReached() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display != nullptr && display[0] == '/') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && runtime[0] == '/';
}

// The video drivers SDL tries, as it would try them by itself, without
// Wayland where Wayland cannot be reached (so the console's own message is
// the first line a person reads). A driver named in SDL_VIDEODRIVER is left
// to SDL.
void ChooseVideoDrivers() {
  if (std::getenv("SDL_VIDEODRIVER") != nullptr) return;
  if (WaylandCanBeReached()) {
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  } else {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm,offscreen");
  }
}

// Why no window could be opened, and how to run without one.
std::string NoWindowText(const std::string& reason) {
  return "no window can be opened: " + reason +
         "; to run without a window, start with ZELO_DISPLAY=headless (see the README)";
}

}  // namespace

std::string OpenWindow(int width, int height) {
  CloseWindow();
  // The console handles SIGINT and SIGTERM itself; SDL must not turn them
  // into window-close events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  ChooseVideoDrivers();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const std::string problem = DisplayProblem();
    return NoWindowText(problem.empty() ? SdlError() : SdlError() + "; " + problem);
  }
  // With no display to reach (over SSH, say) SDL falls back to drawing into
  // memory, and the console would run on where nobody can see or stop it.
  // Only a driver asked for by name may be one of those.
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver != nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr &&
                                                        (std::strcmp(driver, "offscreen") == 0 ||
                                                         std::strcmp(driver, "dummy") == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // SDL does not say why; the display itself is asked.
    const std::string problem = DisplayProblem();
    return NoWindowText(problem.empty() ? "no display was found (DISPLAY and WAYLAND_DISPLAY are not set or not reachable)"
                                        : problem);
  }
  WindowState& state = Window();
  const std::string error = CreateWindow(state, width, height);
  if (!error.empty()) {
    DestroyWindow(state);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return error;
  }
  Keyboard() = KeyboardState{};
  SDL_StartTextInput();
  return {};
}

void CloseWindow() {
  WindowState& state = Window();
  if (state.window == nullptr) return;
  SDL_StopTextInput();
  DestroyWindow(state);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool WindowOpen() { return Window().window != nullptr; }

void PresentWindow() {
  WindowState& state = Window();
  if (state.window == nullptr || !gfx::GraphicsReady()) return;
  const gfx::Framebuffer& screen = gfx::Screen();
  const uint64_t epoch = gfx::internal::State().epoch;
  const bool changed = state.needs_present || screen.generation() != state.shown_generation ||
                       epoch != state.shown_epoch;
  if (!changed) return;
  const uint64_t now_ms = SDL_GetTicks64();
  if (now_ms - state.last_present_ms < kMinPresentIntervalMs) return;
  state.screen_width = screen.width();
  state.screen_height = screen.height();
  const ScreenPlacement placement = PlacementInOutput(state);
  if (placement.w <= 0 || placement.h <= 0) return;  // no room to show it (minimised)
  if (!Upload(state, screen, placement)) return;
  SDL_SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
  SDL_RenderClear(state.renderer);
  const SDL_Rect target{placement.x, placement.y, placement.w, placement.h};
  SDL_RenderCopy(state.renderer, state.texture, nullptr, &target);
  SDL_RenderPresent(state.renderer);
  state.shown_generation = screen.generation();
  state.shown_epoch = epoch;
  state.needs_present = false;
  state.last_present_ms = now_ms;
}

namespace {

// ---- keyboard ----

// Keypad keys give cursor keys when Num Lock is off, as on the PC. With
// Num Lock on their digits arrive as text input.
Key KeypadNavigation(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_KP_7: return Key::Home;
    case SDL_SCANCODE_KP_8: return Key::Up;
    case SDL_SCANCODE_KP_9: return Key::PageUp;
    case SDL_SCANCODE_KP_4: return Key::Left;
    case SDL_SCANCODE_KP_6: return Key::Right;
    case SDL_SCANCODE_KP_1: return Key::End;
    case SDL_SCANCODE_KP_2: return Key::Down;
    case SDL_SCANCODE_KP_3: return Key::PageDown;
    case SDL_SCANCODE_KP_0: return Key::Insert;
    case SDL_SCANCODE_KP_PERIOD: return Key::Delete;
    default: return Key::Other;
  }
}

// The digit of a digit key on the main row or the keypad, else 0. Digits
// are taken by position, so Alt+digit works on layouts (AZERTY) whose digit
// row needs Shift.
char DigitOf(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return static_cast<char>('1' + (scancode - SDL_SCANCODE_1));
  }
  if (scancode == SDL_SCANCODE_0) return '0';
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
    return static_cast<char>('1' + (scancode - SDL_SCANCODE_KP_1));
  }
  if (scancode == SDL_SCANCODE_KP_0) return '0';
  return 0;
}

bool IsKeypadDigit(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) ||
         scancode == SDL_SCANCODE_KP_0;
}

Key NamedKey(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_TAB: return Key::Tab;
    case SDLK_HOME: return Key::Home;
    case SDLK_UP: return Key::Up;
    case SDLK_PAGEUP: return Key::PageUp;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_END: return Key::End;
    case SDLK_DOWN: return Key::Down;
    case SDLK_PAGEDOWN: return Key::PageDown;
    case SDLK_INSERT: return Key::Insert;
    case SDLK_DELETE: return Key::Delete;
    default: return Key::Other;
  }
}

// What kind of key was pressed, in the terms of the DOS key translation.
void DescribeKey(const SDL_Keysym& keysym, KeyPress& press) {
  const SDL_Scancode scancode = keysym.scancode;
  const SDL_Keycode sym = keysym.sym;
  const bool num_lock = (keysym.mod & KMOD_NUM) != 0;
  if (sym >= SDLK_F1 && sym <= SDLK_F12) {
    press.key = Key::Function;
    press.function_number = static_cast<int>(sym - SDLK_F1) + 1;
  } else if (scancode == SDL_SCANCODE_PAUSE) {
    press.key = Key::Pause;  // Ctrl+Pause is Ctrl+Break
  } else if (const char digit = DigitOf(scancode);
             digit != 0 && (!IsKeypadDigit(scancode) || press.alt || num_lock)) {
    press.key = Key::Character;
    press.character = digit;
  } else if (const Key keypad = KeypadNavigation(scancode); keypad != Key::Other && !num_lock) {
    press.key = keypad;
  } else if (sym >= SDLK_a && sym <= SDLK_z) {
    press.key = Key::Character;
    press.character = static_cast<char>(sym);
  } else if (scancode == SDL_SCANCODE_MINUS || scancode == SDL_SCANCODE_EQUALS) {
    press.key = Key::Character;
    press.character = scancode == SDL_SCANCODE_MINUS ? '-' : '=';
  } else {
    press.key = NamedKey(sym);
  }
}

void PushKey(int16_t code, ScreenPoint point = {}, bool repeated = false) {
  KeyboardState& keyboard = Keyboard();
  if (code != 0 && keyboard.keys.size() < kKeyBufferSize) keyboard.keys.push_back(QueuedKey{code, point, repeated});
}

// ---- mouse and touch ----

// The left mouse button. The clicks SDL makes up from a finger on a touch
// panel are not taken: the finger's own events are.
void HandleMouseButton(const SDL_MouseButtonEvent& event) {
  if (event.which == SDL_TOUCH_MOUSEID || event.button != SDL_BUTTON_LEFT) return;
  KeyboardState& keyboard = Keyboard();
  const bool down = event.type == SDL_MOUSEBUTTONDOWN;
  if (down == keyboard.mouse_down) return;
  keyboard.mouse_down = down;
  // A mouse event's x and y are window coordinates: pixel (x, y) is hit at
  // its centre.
  PushKey(down ? kPointerDownCode : kPointerUpCode, ScreenPointOfWindow(event.x + 0.5, event.y + 0.5));
}

// A finger or the mouse moving while down: only the newest point waits in
// the queue, so that a drag never fills it.
void PushMove(ScreenPoint point) {
  KeyboardState& keyboard = Keyboard();
  if (!keyboard.keys.empty() && keyboard.keys.back().code == kPointerMoveCode) {
    keyboard.keys.back().point = point;
    return;
  }
  PushKey(kPointerMoveCode, point);
}

void HandleMouseMotion(const SDL_MouseMotionEvent& event) {
  if (event.which == SDL_TOUCH_MOUSEID || !Keyboard().mouse_down) return;
  PushMove(ScreenPointOfWindow(event.x + 0.5, event.y + 0.5));
}

// One finger at a time: the first one down, until it is lifted.
void HandleFinger(const SDL_TouchFingerEvent& event) {
  KeyboardState& keyboard = Keyboard();
  int window_w = 0;
  int window_h = 0;
  SDL_GetWindowSize(Window().window, &window_w, &window_h);
  // A finger's x and y are fractions of the window.
  const ScreenPoint point = ScreenPointOfWindow(event.x * window_w, event.y * window_h);
  if (event.type == SDL_FINGERDOWN) {
    if (keyboard.finger != kNoFinger) return;
    keyboard.finger = event.fingerId;
    PushKey(kPointerDownCode, point);
  } else if (event.type == SDL_FINGERUP) {
    if (keyboard.finger != event.fingerId) return;
    keyboard.finger = kNoFinger;
    PushKey(kPointerUpCode, point);
  } else if (event.type == SDL_FINGERMOTION && keyboard.finger == event.fingerId) {
    PushMove(point);
  }
}

void HandleKeyDown(const SDL_KeyboardEvent& event) {
  KeyPress press;
  press.shift = (event.keysym.mod & KMOD_SHIFT) != 0;
  press.ctrl = (event.keysym.mod & KMOD_CTRL) != 0;
  press.alt = (event.keysym.mod & KMOD_ALT) != 0;
  DescribeKey(event.keysym, press);
  KeyboardState& keyboard = Keyboard();
  keyboard.suppress_text = press.alt || press.ctrl;
  keyboard.repeating = event.repeat != 0;
  if (IsBreakKey(press)) {
    keyboard.quit = true;
    return;
  }
  // Holding Alt+digit must not repeat into a two-digit program number.
  const bool alt_digit =
      press.alt && press.key == Key::Character && press.character >= '0' && press.character <= '9';
  if (event.repeat && alt_digit) return;
  PushKey(KeyCodeOf(press), {}, event.repeat != 0);
}

void HandleTextInput(const SDL_TextInputEvent& event) {
  const KeyboardState& keyboard = Keyboard();
  if (keyboard.suppress_text) return;
  for (const char code : Utf8ToCodePage437(event.text)) PushKey(static_cast<uint8_t>(code), {}, keyboard.repeating);
}

void HandleWindowEvent(const SDL_WindowEvent& event) {
  WindowState& state = Window();
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED: state.needs_present = true; break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: state.focused = true; break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      state.focused = false;  // an Alt held while leaving is released elsewhere
      break;
    default: break;
  }
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: Keyboard().quit = true; break;
    case SDL_KEYDOWN: HandleKeyDown(event.key); break;
    case SDL_TEXTINPUT: HandleTextInput(event.text); break;
    case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: HandleMouseButton(event.button); break;
    case SDL_MOUSEMOTION: HandleMouseMotion(event.motion); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: HandleFinger(event.tfinger); break;
    default: break;
  }
}

}  // namespace

void PumpEvents() {
  if (!WindowOpen()) return;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) HandleEvent(event);
}

bool KeyWaiting() { return !Keyboard().keys.empty(); }

int16_t TakeKey() {
  KeyboardState& keyboard = Keyboard();
  if (keyboard.keys.empty()) return 0;
  const QueuedKey key = keyboard.keys.front();
  keyboard.keys.pop_front();
  if (IsPointerCode(key.code)) keyboard.last_point = key.point;
  return key.code;
}

bool TakeWaitingKey(int16_t code) {
  std::deque<QueuedKey>& keys = Keyboard().keys;
  const auto found = std::find_if(keys.begin(), keys.end(), [code](const QueuedKey& key) { return key.code == code; });
  if (found == keys.end()) return false;
  keys.erase(found);
  return true;
}

void DropRepeatedKeys() { std::erase_if(Keyboard().keys, [](const QueuedKey& key) { return key.repeated; }); }

ScreenPoint LastPointerPoint() { return Keyboard().last_point; }

bool AltHeld() { return WindowOpen() && Window().focused && (SDL_GetModState() & KMOD_ALT) != 0; }

bool QuitRequested() { return Keyboard().quit; }

void ForgetQuit() { Keyboard().quit = false; }

}  // namespace platform::sdl
