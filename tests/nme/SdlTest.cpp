/*
 * Checks how SDL's events, flags and window surfaces become what the rest of nme works with. The
 * mapper tests need no window: they fill SDL_Event structures by hand, run them through an
 * SdlEventMapper and look at the InputEvents it appends, keeping one mapper where modifiers, the
 * pointer position or a close carry over to later events. The window tests choose a video driver
 * through SDL_VIDEODRIVER, which has to be set before the SdlWindow is built, then present frames
 * and read them back from the window surface and a saved PNG. The last test starts an X server and
 * runs this same binary again for the disabled test, whose exit code carries the result.
 */
#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "nme/backend/window/sdl/SdlEventMapper.h"
#include "nme/backend/window/sdl/SdlWindow.h"
#include "nme/AppEnvVar.h"
#include "support/TestUtil.h"

using nme::backend::InputEvent;
using nme::backend::SdlEventMapper;
using nme::backend::SdlWindow;
using Type = InputEvent::Type;

namespace {

using qntest::EnvVar;

// The event starts zeroed, so fields not set here are 0. The mod argument is the whole modifier
// state at that moment, not only the key that changed.
SDL_Event keyEvent(Uint32 type, SDL_Keycode key, Uint16 mod) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  return e;
}

// What the mapper remembers stays in m, so calls on the same mapper build on each other. The
// result can be empty (a button without a platform number) or hold two events (a focus change).
std::vector<InputEvent> mapOne(SdlEventMapper& m, const SDL_Event& e) {
  std::vector<InputEvent> out;
  m.map(e, out);
  return out;
}

TEST(SdlEventMapperTest, KeyCodesAreThePlatformsCodes) {
  // As the table shows, location is 0 for ordinary keys, 1 and 2 for the left and right one of a
  // pair, and 3 for the keypad. A key without a code, such as SDLK_MUTE, still gives a KeyDown,
  // with code 0.
  struct Case {
    SDL_Keycode key;
    int code;
    int location;
  };
  const Case cases[] = {
      {SDLK_a, 65, 0},          {SDLK_z, 90, 0},           {SDLK_0, 48, 0},         {SDLK_9, 57, 0},
      {SDLK_F1, 112, 0},        {SDLK_F12, 123, 0},        {SDLK_F15, 126, 0},      {SDLK_RETURN, 13, 0},
      {SDLK_ESCAPE, 27, 0},     {SDLK_BACKSPACE, 8, 0},    {SDLK_TAB, 9, 0},        {SDLK_SPACE, 32, 0},
      {SDLK_DELETE, 46, 0},     {SDLK_INSERT, 45, 0},      {SDLK_LEFT, 37, 0},      {SDLK_UP, 38, 0},
      {SDLK_RIGHT, 39, 0},      {SDLK_DOWN, 40, 0},        {SDLK_HOME, 36, 0},      {SDLK_END, 35, 0},
      {SDLK_PAGEUP, 33, 0},     {SDLK_PAGEDOWN, 34, 0},    {SDLK_LSHIFT, 16, 1},    {SDLK_RSHIFT, 16, 2},
      {SDLK_LCTRL, 17, 1},      {SDLK_RCTRL, 17, 2},       {SDLK_LALT, 18, 1},      {SDLK_LGUI, 15, 1},
      {SDLK_CAPSLOCK, 20, 0},   {SDLK_KP_0, 96, 3},        {SDLK_KP_9, 105, 3},     {SDLK_KP_MULTIPLY, 106, 3},
      {SDLK_KP_PLUS, 107, 3},   {SDLK_KP_ENTER, 108, 3},   {SDLK_KP_MINUS, 109, 3}, {SDLK_KP_PERIOD, 110, 3},
      {SDLK_KP_DIVIDE, 111, 3}, {SDLK_SEMICOLON, 186, 0},  {SDLK_EQUALS, 187, 0},   {SDLK_COMMA, 188, 0},
      {SDLK_MINUS, 189, 0},     {SDLK_PERIOD, 190, 0},     {SDLK_SLASH, 191, 0},    {SDLK_BACKQUOTE, 192, 0},
      {SDLK_LEFTBRACKET, 219, 0}, {SDLK_BACKSLASH, 220, 0}, {SDLK_RIGHTBRACKET, 221, 0}, {SDLK_QUOTE, 222, 0},
      {SDLK_MUTE, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetKeyName(c.key));
    // A new mapper for each key, so that no state from the key before can colour the result.
    SdlEventMapper m;
    auto out = mapOne(m, keyEvent(SDL_KEYDOWN, c.key, KMOD_NONE));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, Type::KeyDown);
    EXPECT_EQ(out[0].keyCode, c.code);
    EXPECT_EQ(out[0].keyLocation, c.location);
    // The headless window goes the other way: the code names a key with that code.
    if (c.code) {
      // The round trip compares codes, not keys, because keys can share a code: the right Shift
      // gives 16, and 16 leads back to the left Shift.
      EXPECT_EQ(SdlEventMapper::keyCode(SdlEventMapper::sdlKey(c.code)), c.code);
    }
  }
  // For a shared code the left key is chosen. The two Enter keys have codes of their own, 108 and
  // 13, and stay apart; a code that belongs to no key gives SDLK_UNKNOWN.
  EXPECT_EQ(SdlEventMapper::sdlKey(16), SDLK_LSHIFT);
  EXPECT_EQ(SdlEventMapper::sdlKey(108), SDLK_KP_ENTER);
  EXPECT_EQ(SdlEventMapper::sdlKey(13), SDLK_RETURN);
  EXPECT_EQ(SdlEventMapper::sdlKey(999), SDLK_UNKNOWN);
}

TEST(SdlEventMapperTest, CharCodesFollowShiftCapsAndNumLock) {
  struct Case {
    SDL_Keycode key;
    Uint16 mod;
    int charCode;
  };
  // Caps Lock and Shift cancel out for letters, so both together give 'a'. Shifted digits and
  // signs follow the US layout. A keypad digit types only with Num Lock on, and keys that type
  // nothing give 0.
  const Case cases[] = {
      {SDLK_a, KMOD_NONE, 'a'},   {SDLK_a, KMOD_LSHIFT, 'A'},  {SDLK_a, KMOD_CAPS, 'A'},
      {SDLK_a, KMOD_CAPS | KMOD_RSHIFT, 'a'},                  {SDLK_1, KMOD_NONE, '1'},
      {SDLK_1, KMOD_SHIFT, '!'},  {SDLK_SLASH, KMOD_SHIFT, '?'}, {SDLK_QUOTE, KMOD_SHIFT, '"'},
      {SDLK_RETURN, KMOD_NONE, 13}, {SDLK_TAB, KMOD_NONE, 9},  {SDLK_ESCAPE, KMOD_NONE, 27},
      {SDLK_BACKSPACE, KMOD_NONE, 8}, {SDLK_DELETE, KMOD_NONE, 127}, {SDLK_KP_5, KMOD_NUM, '5'},
      {SDLK_KP_5, KMOD_NONE, 0},  {SDLK_LEFT, KMOD_NONE, 0},   {SDLK_F1, KMOD_NONE, 0},
      {SDLK_LSHIFT, KMOD_LSHIFT, 0}, {SDLK_SPACE, KMOD_NONE, ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(SDL_GetKeyName(c.key)) + " mod " + std::to_string(c.mod));
    EXPECT_EQ(SdlEventMapper::charCode(c.key, c.mod), c.charCode);
  }
}

TEST(SdlEventMapperTest, ModifiersReachKeysAndLaterMouseEvents) {
  SdlEventMapper m;
  auto down = mapOne(m, keyEvent(SDL_KEYDOWN, SDLK_s, KMOD_LCTRL | KMOD_LSHIFT));
  ASSERT_EQ(down.size(), 1u);
  EXPECT_TRUE(down[0].ctrl);
  EXPECT_TRUE(down[0].shift);
  EXPECT_FALSE(down[0].alt);
  EXPECT_TRUE(down[0].command) << "Control stands for Command";

  // SDL's mouse events carry no modifiers, so the mapper has to supply those of the last key
  // event.
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 10;
  move.motion.y = 20;
  auto moved = mapOne(m, move);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_TRUE(moved[0].ctrl && moved[0].shift && moved[0].command);

  // The release reports only Shift as still held, so Control is forgotten here. The next key
  // reports the GUI key alone, which sets command without ctrl.
  mapOne(m, keyEvent(SDL_KEYUP, SDLK_LCTRL, KMOD_LSHIFT));
  auto gui = mapOne(m, keyEvent(SDL_KEYDOWN, SDLK_z, KMOD_LGUI));
  EXPECT_FALSE(gui[0].ctrl);
  EXPECT_TRUE(gui[0].command);

  // Losing focus forgets the keys held, whose release the window never sees.
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  auto focus = mapOne(m, lost);
  // Losing the focus gives two events, and FocusOut comes before Deactivate.
  ASSERT_EQ(focus.size(), 2u);
  EXPECT_EQ(focus[0].type, Type::FocusOut);
  EXPECT_EQ(focus[1].type, Type::Deactivate);
  // The GUI key was still down at the last key event. Without the reset, this move would still
  // report command.
  EXPECT_FALSE(mapOne(m, move)[0].command);
}

TEST(SdlEventMapperTest, MouseButtonsWheelAndPointerPosition) {
  SdlEventMapper m;
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 30;
  e.button.y = 40;
  auto down = mapOne(m, e);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].type, Type::MouseDown);
  // SDL counts the right button as 3 and the middle one as 2; the platform's numbers are 2 and 1.
  EXPECT_EQ(down[0].button, 2);
  EXPECT_EQ(down[0].x, 30);
  EXPECT_EQ(down[0].y, 40);

  e.type = SDL_MOUSEBUTTONUP;
  e.button.button = SDL_BUTTON_MIDDLE;
  EXPECT_EQ(mapOne(m, e)[0].button, 1);
  e.button.button = SDL_BUTTON_X1;  // no platform button
  EXPECT_TRUE(mapOne(m, e).empty());

  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  w.wheel.y = 2;
  auto wheel = mapOne(m, w);
  ASSERT_EQ(wheel.size(), 1u);
  EXPECT_EQ(wheel[0].type, Type::Wheel);
  // Two notches give 2 * 3 = 6 lines. The wheel event's position is not set here, so the 30 below
  // comes from the button events before it.
  EXPECT_EQ(wheel[0].wheelDelta, 6) << "three lines a notch";
  EXPECT_EQ(wheel[0].x, 30) << "the wheel turns where the pointer is";
  // A flipped wheel reports the opposite sign, so the same two notches count as -6.
  w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  EXPECT_EQ(mapOne(m, w)[0].wheelDelta, -6);
  w.wheel.y = 0;
  w.wheel.x = 3;  // sideways only
  // With no vertical turn there is no event at all, rather than one with a delta of 0.
  EXPECT_TRUE(mapOne(m, w).empty());
}

TEST(SdlEventMapperTest, WindowEventsTextAndQuit) {
  SdlEventMapper m;
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  // For a size change SDL passes the new width in data1 and the height in data2.
  e.window.data1 = 1024;
  e.window.data2 = 700;
  auto resize = mapOne(m, e);
  ASSERT_EQ(resize.size(), 1u);
  EXPECT_EQ(resize[0].type, Type::Resize);
  EXPECT_EQ(resize[0].width, 1024);
  EXPECT_EQ(resize[0].height, 700);

  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  auto gained = mapOne(m, e);
  // The same pairing as for a lost focus: the focus event first, then the activation.
  ASSERT_EQ(gained.size(), 2u);
  EXPECT_EQ(gained[0].type, Type::FocusIn);
  EXPECT_EQ(gained[1].type, Type::Activate);

  // A window manager's close comes as the window's close and then, for
  // the last window, SDL's quit: one request, so that a refused close is
  // not taken as a second one. A quit of its own is a request.
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  EXPECT_EQ(mapOne(m, e).at(0).type, Type::Quit);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  // The close is remembered for one SDL_QUIT only. The first is swallowed, and the second, with no
  // close before it, counts as a request.
  EXPECT_TRUE(mapOne(m, quit).empty());
  EXPECT_EQ(mapOne(m, quit).at(0).type, Type::Quit);

  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "é€");
  auto typed = mapOne(m, text);
  // One SDL text event stays one InputEvent, even when it holds several characters of more than
  // one byte each.
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_EQ(typed[0].type, Type::TextInput);
  EXPECT_EQ(typed[0].text, "é€");
}

TEST(SdlWindowTest, PlatformFlagsBecomeWindowFlags) {
  // 1548: resizable, hardware, depth and stencil buffers; only the first
  // is a window property, the others belong to the GPU presenter.
  EXPECT_EQ(SdlWindow::sdlFlags(1548), Uint32(SDL_WINDOW_RESIZABLE));
  // The three bits map to three SDL flags. Fullscreen is the desktop kind, which covers the screen
  // without changing the display mode.
  EXPECT_EQ(SdlWindow::sdlFlags(1 | 2 | 0x20000),
            Uint32(SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP));
  EXPECT_EQ(SdlWindow::sdlFlags(0), 0u);
}

TEST(SdlWindowTest, NoDisplayIsAClearErrorAtOpening) {
  // With both variables unset, neither the X11 nor the Wayland driver has a display to connect to.
  EnvVar display("DISPLAY", std::nullopt), wayland("WAYLAND_DISPLAY", std::nullopt);
  for (const char* driver : {"x11", "wayland"}) {
    SCOPED_TRACE(driver);
    EnvVar videodriver("SDL_VIDEODRIVER", driver);
    std::string error = qntest::errorOf([] { SdlWindow w({800, 600, 0, "t"}); });
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the message to SDL.
    EXPECT_EQ(error.rfind("Cannot open the window: ", 0), 0u) << error;
  }
  // With no driver named, SDL picks one itself. Opening must still fail with the same message
  // rather than succeed with a window nobody can see.
  EnvVar videodriver("SDL_VIDEODRIVER", std::nullopt);
  std::string error = qntest::errorOf([] { SdlWindow w({800, 600, 0, "t"}); });
  EXPECT_EQ(error.rfind("Cannot open the window: ", 0), 0u) << error;
}

// SDL's offscreen driver has real window surfaces, so the whole SDL path
// runs without a display when asked for by name.
TEST(SdlWindowTest, OffscreenWindowPresentsSavesAndKeepsItsProperties) {
  EnvVar videodriver("SDL_VIDEODRIVER", "offscreen");
  SdlWindow w({320, 200, nme::backend::WindowFlags::RESIZABLE, "Quarnel"});
  EXPECT_EQ(w.width(), 320);
  EXPECT_EQ(w.height(), 200);
  EXPECT_EQ(w.title(), "Quarnel");
  w.setTitle("Other");
  EXPECT_EQ(w.title(), "Other");
  EXPECT_GT(w.screenDpi(), 0);

  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 200);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgba(cr, 0, 0, 1, 0.5);  // half-transparent blue over the stage colour
  cairo_rectangle(cr, 0, 0, 10, 10);
  cairo_fill(cr);
  cairo_destroy(cr);
  // Cairo may hold back drawing, so the surface is flushed before its memory is read directly.
  cairo_surface_flush(s);
  // The frame only points at the cairo surface's pixels, which is why the surface is destroyed
  // after the save below and not here.
  w.present({0xFF0000, nme::backend::PixelView{reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s)),
                                               cairo_image_surface_get_stride(s), 320, 200}});

  std::string path = std::filesystem::temp_directory_path() / ("qn-sdl-" + std::to_string(::getpid()) + ".png");
  w.saveFrame(path);
  cairo_surface_destroy(s);
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(png), 320);
  auto pixel = [&](int x, int y) {
    // The stride counts bytes, so the row offset is added before the cast to 32-bit pixels. The
    // mask drops the top byte, which is no colour.
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png) + y * cairo_image_surface_get_stride(png))[x] &
           0xFFFFFF;
  };
  // Nothing was drawn here, so the red stage colour shows unchanged.
  EXPECT_EQ(pixel(100, 100), 0xFF0000u);
  uint32_t blended = pixel(5, 5);
  // Blue at half strength over red leaves about 255 * 0.5 = 127 of each; the tolerance covers
  // rounding.
  EXPECT_NEAR(int(blended >> 16), 127, 2);
  EXPECT_NEAR(int(blended & 0xff), 127, 2);
  cairo_surface_destroy(png);
  std::filesystem::remove(path);

  // A wake-up cuts a wait short and shows no input.
  w.wake();
  // The wake came before this wait began, so it has to be remembered. If it were lost, the call
  // would sit until its far deadline.
  w.waitUntil(w.now() + 600);
  std::vector<InputEvent> input;
  w.pollInput(input);
  // Other events, such as those of the window appearing, may turn up here; a wake-up just must not
  // look like a request to quit.
  for (const auto& e : input) EXPECT_NE(e.type, Type::Quit);
}

// What the window shows and what a screenshot saves agree, whether a frame
// went to the window as it stands (opaque and covering it) or over the
// stage colour (with transparent parts, or smaller than the window), and
// whether it was painted in memory of its own or in the window's.
TEST(SdlWindowTest, WindowAndScreenshotShowTheFrameOverTheStageColour) {
  EnvVar videodriver("SDL_VIDEODRIVER", "offscreen");
  // One window serves all the cases, so each frame must fully replace the one before it.
  SdlWindow w({320, 200, 0, "Quarnel"});
  struct Case {
    const char* name;
    int width, height;
    bool opaque, inWindow;
    std::uint32_t at5, at100, at300;  // expected colours at (5,5), (100,100), (300,150)
  };
  // The frame: green where nothing else is, when opaque; half-transparent
  // blue in the corner; the stage colour red.
  const Case cases[] = {
      {"opaque, covering", 320, 200, true, false, 0x000080, 0x00FF00, 0x00FF00},
      {"opaque, smaller", 200, 120, true, false, 0x000080, 0x00FF00, 0xFF0000},
      {"transparent parts", 320, 200, false, false, 0x7F007F, 0xFF0000, 0xFF0000},
      {"opaque, in the window", 320, 200, true, true, 0x000080, 0x00FF00, 0x00FF00},
      {"transparent parts, in the window", 320, 200, false, true, 0x7F007F, 0xFF0000, 0xFF0000},
  };
  // An empty result tells the painter to use memory of its own; one column too many is enough for
  // that.
  EXPECT_FALSE(w.paintTarget(321, 200)) << "only of the window's size";
  std::string path = std::filesystem::temp_directory_path() / ("qn-sdl-shown-" + std::to_string(::getpid()) + ".png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cairo_surface_t* s = nullptr;
    if (c.inWindow) {
      std::optional<nme::backend::MutablePixelView> into = w.paintTarget(c.width, c.height);
      ASSERT_TRUE(into);
      // The cairo surface is laid over the window's own pixels and so must use the window's
      // stride, which need not be the width times four.
      s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(into->data), CAIRO_FORMAT_ARGB32,
                                              c.width, c.height, into->stride);
      // What the window showed before is painted over, as the painter does.
      cairo_t* clear = cairo_create(s);
      // CLEAR sets the pixels to transparent whatever they held. Without it, the half-transparent
      // case would mix with the previous case's frame.
      cairo_set_operator(clear, CAIRO_OPERATOR_CLEAR);
      cairo_paint(clear);
      cairo_destroy(clear);
    } else {
      // A new image surface starts out fully transparent, so it needs no clearing.
      s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, c.width, c.height);
    }
    cairo_t* cr = cairo_create(s);
    if (c.opaque) {
      cairo_set_source_rgb(cr, 0, 1, 0);
      cairo_paint(cr);
      // Solid dark blue replaces the green in the corner, which gives 0x000080. The other branch
      // keeps its blue half transparent, so the red stage colour comes through as 0x7F007F.
      cairo_set_source_rgb(cr, 0, 0, 0.5);
    } else {
      cairo_set_source_rgba(cr, 0, 0, 1, 0.5);
    }
    cairo_rectangle(cr, 0, 0, 10, 10);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    nme::backend::PixelView pixels{reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s)),
                                   cairo_image_surface_get_stride(s), c.width, c.height};
    // The opaque flag is a promise that every pixel of the frame is opaque, so it is set only when
    // the whole frame was first filled with green.
    nme::backend::Frame frame{0xFF0000, pixels, c.opaque};
    w.present(frame);
    // The surface belongs to the window and is not freed here. It is asked for again in each case,
    // after the frame was presented.
    SDL_Surface* shown = SDL_GetWindowSurface(w.sdlWindow());
    ASSERT_NE(shown, nullptr);
    auto windowPixel = [&](int x, int y) {
      Uint8 r, g, b;
      // The pitch is in bytes, hence the division by 4 for an index into 32-bit pixels. SDL_GetRGB
      // goes by the surface's format, so the window's channel order does not matter.
      SDL_GetRGB(static_cast<const Uint32*>(shown->pixels)[y * shown->pitch / 4 + x], shown->format, &r, &g, &b);
      return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
    };
    w.saveFrame(path);
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    // The picture has the window's width, even for the frame that is only 200 wide.
    EXPECT_EQ(cairo_image_surface_get_width(png), 320);
    auto savedPixel = [&](int x, int y) {
      return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(png) +
                                                    y * cairo_image_surface_get_stride(png))[x] &
             0xFFFFFF;
    };
    // The first point lies in the blue corner and the second in the rest of the frame. The third
    // lies outside the 200 by 120 frame, where the stage colour must show.
    const std::pair<int, int> points[] = {{5, 5}, {100, 100}, {300, 150}};
    const std::uint32_t expected[] = {c.at5, c.at100, c.at300};
    for (int i = 0; i < 3; ++i) {
      auto [x, y] = points[i];
      for (std::uint32_t got : {windowPixel(x, y), savedPixel(x, y)}) {
        // Each channel is compared by itself, because a rounding step of 1 in red would be 65536
        // in the packed value.
        for (int shift : {16, 8, 0})
          EXPECT_NEAR(int(got >> shift & 0xFF), int(expected[i] >> shift & 0xFF), 2) << x << "," << y;
      }
    }
    cairo_surface_destroy(png);
    // For a frame painted in the window, this frees only cairo's wrapper; the pixels stay with the
    // window.
    cairo_surface_destroy(s);
  }
  std::filesystem::remove(path);
}

// The window's side of the test below: a window on the display in DISPLAY,
// destroyed from outside; the process ends with 0 once a close came that
// says the window is lost, 2 when none came, and with 1 when an X error
// ended it.
TEST(DISABLED_LostWindow, Program) {
  // The process id makes the title unique, so the search below finds this window and no other.
  const std::string title = "Lost " + std::to_string(::getpid());
  // Both are declared outside the block because the window is destroyed at its end, before they
  // are read.
  bool closed = false, lost = false;
  {
    SdlWindow w({320, 200, 0, title});
    std::vector<std::uint32_t> pixels(320 * 200, 0xFF336699);
    nme::backend::Frame frame{0x336699, nme::backend::PixelView{pixels.data(), 320 * 4, 320, 200}, true};
    w.present(frame);
    std::vector<InputEvent> input;
    w.pollInput(input);
    // --sync waits until a window with the title exists, and ^ and $ make the title match as a
    // whole.
    const std::string close = "xdotool search --sync --name '^" + title + "$' windowclose >/dev/null 2>&1";
    if (std::system(close.c_str()) != 0) std::_Exit(3);
    // At most 100 rounds of 20 ms, about two seconds. Each round presents first, so frames also go
    // to the window after it has been destroyed and before the close is seen.
    for (int i = 0; i < 100 && !closed; ++i) {
      w.present(frame);
      input.clear();
      w.pollInput(input);
      for (const auto& e : input)
        if (e.type == Type::Quit) {
          closed = true;
          lost = e.windowLost;
        }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One more frame after the close, and then the window's destructor: both act on a window the X
    // server no longer has, and neither may end the process.
    w.present(frame);
  }
  // _Exit skips gtest's own ending and the static destructors, so the exit code is exactly the one
  // chosen here.
  std::_Exit(closed && lost ? 0 : 2);
}

// A window destroyed from outside ("xdotool windowclose", a killed window
// manager) under a real X server: the window hands on one close that cannot
// be refused, and neither the frames after it nor closing the window end
// the process through an X error.
TEST(SdlWindowTest, AWindowDestroyedFromOutsideIsAClose) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string fd = std::to_string(fds[1]);
  // With -displayfd the server picks a free display number and writes it to the pipe once it is
  // ready. The exec replaces the shell, so the forked process id is the server's own.
  std::string xvfbCommand = "exec Xvfb -displayfd " + fd + " -screen 0 640x480x24 -nolisten tcp 2>/dev/null";
  pid_t xvfb = ::fork();
  if (xvfb == 0) {
    ::close(fds[0]);
    ::execl("/bin/sh", "sh", "-c", xvfbCommand.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  std::string number;
  // Blocks until the server has written its number and a newline. The parent has closed its own
  // write end, so a server that fails to start brings end of file, and the number stays empty.
  for (char ch; ::read(fds[0], &ch, 1) == 1 && ch != '\n';) number += ch;
  ::close(fds[0]);
  // A failed ASSERT returns from the test at once, so a destructor stops the server on every way
  // out and waits for it, leaving no zombie.
  struct Stop {
    pid_t pid;
    ~Stop() {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  } stop{xvfb};
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";

  // On Linux this link names the running binary, so the child is this same test program wherever
  // it was built.
  const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  // The disabled test runs only because it is asked for by flag and filter. The timeout ends a
  // child that hangs after 60 seconds, which then shows as a nonzero status.
  const std::string command = "DISPLAY=:" + number + " SDL_VIDEODRIVER=x11 timeout 60 '" + program +
                              "' --gtest_also_run_disabled_tests --gtest_filter=DISABLED_LostWindow.Program"
                              " >/dev/null 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: ended by an X error; 2: no close came; 3: no window to destroy";
}

}  // namespace
