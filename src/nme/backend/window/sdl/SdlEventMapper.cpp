/*
 * Translates SDL events into input records, and key codes between SDL's numbering and the
 * platform's. map is the entry point: it picks the record by event type, fills it through the
 * static key lookups and stamps it with remembered modifiers and pointer position. Because that
 * memory carries over from call to call, events must be mapped in the order they arrived, and a
 * trial run needs a copy of the mapper. The static lookups keep no state and can be called on
 * their own.
 */
#include "nme/backend/window/sdl/SdlEventMapper.h"

#include <utility>

#include "nme/backend/window/sdl/SdlX11Keys.h"

#include <cstring>

namespace nme::backend {
namespace {

using Type = InputEvent::Type;

// One row of KEYS, searched by sdl in keyCode and by code in sdlKey. Rows may share a code and the
// first match wins, so their order matters: 16 gives SDLK_LSHIFT because its row stands before
// SDLK_RSHIFT.
struct KeyPair {
  SDL_Keycode sdl;
  int code;
};

// Keys whose platform code is not their ASCII value.
constexpr KeyPair KEYS[] = {
    {SDLK_BACKSPACE, 8},   {SDLK_TAB, 9},         {SDLK_RETURN, 13},      {SDLK_RETURN2, 13},
    {SDLK_LGUI, 15},       {SDLK_RGUI, 15},       {SDLK_LSHIFT, 16},      {SDLK_RSHIFT, 16},
    {SDLK_LCTRL, 17},      {SDLK_RCTRL, 17},      {SDLK_LALT, 18},        {SDLK_RALT, 18},
    {SDLK_PAUSE, 19},      {SDLK_CAPSLOCK, 20},   {SDLK_ESCAPE, 27},      {SDLK_SPACE, 32},
    {SDLK_PAGEUP, 33},     {SDLK_PAGEDOWN, 34},   {SDLK_END, 35},         {SDLK_HOME, 36},
    {SDLK_LEFT, 37},       {SDLK_UP, 38},         {SDLK_RIGHT, 39},       {SDLK_DOWN, 40},
    {SDLK_INSERT, 45},     {SDLK_DELETE, 46},     {SDLK_KP_0, 96},        {SDLK_KP_1, 97},
    {SDLK_KP_2, 98},       {SDLK_KP_3, 99},       {SDLK_KP_4, 100},       {SDLK_KP_5, 101},
    {SDLK_KP_6, 102},      {SDLK_KP_7, 103},      {SDLK_KP_8, 104},       {SDLK_KP_9, 105},
    {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107}, {SDLK_KP_ENTER, 108},   {SDLK_KP_MINUS, 109},
    {SDLK_KP_PERIOD, 110}, {SDLK_KP_DIVIDE, 111}, {SDLK_NUMLOCKCLEAR, 144}, {SDLK_SCROLLLOCK, 145},
    {SDLK_SEMICOLON, 186}, {SDLK_EQUALS, 187},    {SDLK_COMMA, 188},      {SDLK_MINUS, 189},
    {SDLK_PERIOD, 190},    {SDLK_SLASH, 191},     {SDLK_BACKQUOTE, 192},  {SDLK_LEFTBRACKET, 219},
    {SDLK_BACKSLASH, 220}, {SDLK_RIGHTBRACKET, 221}, {SDLK_QUOTE, 222},
};

// What the shifted keys of a US keyboard type.
constexpr const char* UNSHIFTED = "1234567890-=[]\\;',./`";
// Matches UNSHIFTED position by position, so both strings must keep the same length and order: '/'
// and '?' are both at index 19.
constexpr const char* SHIFTED = "!@#$%^&*()_+{}|:\"<>?~";

// The default stands for the left button; map drops the side buttons before it calls this.
int buttonOf(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_MIDDLE: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    default: return 0;
  }
}

InputEvent make(Type type) {
  InputEvent e;
  e.type = type;
  return e;
}

}  // namespace

int SdlEventMapper::keyCode(SDL_Keycode key) {
  // Letters take the code of their capital whatever the modifiers: SDLK_c gives 67, 'C'.
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + (key - SDLK_F1);
  // A range of its own, because SDL's values for F13 and up do not follow on from F12.
  if (key >= SDLK_F13 && key <= SDLK_F15) return 124 + (key - SDLK_F13);
  for (const KeyPair& k : KEYS)
    if (k.sdl == key) return k.code;
  return 0;
}

// Undoes keyCode, so the ranges in both must change together. Letters have to be given as
// capitals: 65 is the A key, but 97, ASCII 'a', is SDLK_KP_1.
SDL_Keycode SdlEventMapper::sdlKey(int code) {
  if (code >= 'A' && code <= 'Z') return SDLK_a + (code - 'A');
  if (code >= '0' && code <= '9') return SDLK_0 + (code - '0');
  if (code >= 112 && code <= 123) return SDLK_F1 + (code - 112);
  if (code >= 124 && code <= 126) return SDLK_F13 + (code - 124);
  for (const KeyPair& k : KEYS)
    if (k.code == code) return k.sdl;
  return SDLK_UNKNOWN;
}

int SdlEventMapper::keyLocation(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT: case SDLK_LCTRL: case SDLK_LALT: case SDLK_LGUI: return 1;
    case SDLK_RSHIFT: case SDLK_RCTRL: case SDLK_RALT: case SDLK_RGUI: return 2;
    default: break;
  }
  int code = keyCode(key);
  // Pad keys are told by their platform code: SDLK_KP_7 has 103 and gives 3, while SDLK_7 has 55
  // and gives 0.
  return (code >= 96 && code <= 111) || key == SDLK_KP_ENTER ? 3 : 0;
}

int SdlEventMapper::charCode(SDL_Keycode key, Uint16 mod) {
  bool shift = (mod & KMOD_SHIFT) != 0;
  // These keys come first because their SDL values lie outside the printable range tested below,
  // which would turn them into 0. Modifiers do not change them.
  switch (key) {
    case SDLK_RETURN: case SDLK_RETURN2: case SDLK_KP_ENTER: return 13;
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_ESCAPE: return 27;
    case SDLK_DELETE: return 127;
    case SDLK_KP_MULTIPLY: return '*';
    case SDLK_KP_PLUS: return '+';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_DIVIDE: return '/';
    default: break;
  }
  // Without Num Lock the pad's digits and period type nothing. SDL places KP_0 after KP_9, so zero
  // needs its own line.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return (mod & KMOD_NUM) ? '1' + (key - SDLK_KP_1) : 0;
  if (key == SDLK_KP_0) return (mod & KMOD_NUM) ? '0' : 0;
  if (key == SDLK_KP_PERIOD) return (mod & KMOD_NUM) ? '.' : 0;
  // Past this point key is printable ASCII, so it can be returned as a character and narrowed to
  // char for the search.
  if (key < 32 || key > 126) return 0;
  if (key >= SDLK_a && key <= SDLK_z) {
    // Shift and Caps Lock cancel each other: SDLK_a gives 65 with either one and 97 with both or
    // neither. Caps Lock affects letters only.
    bool upper = shift != ((mod & KMOD_CAPS) != 0);
    return upper ? key - 32 : key;
  }
  // Keys not in the table, such as space, type the same character with Shift.
  if (shift)
    if (const char* at = std::strchr(UNSHIFTED, static_cast<char>(key))) return SHIFTED[at - UNSHIFTED];
  return key;
}

// Reads the remembered mod_ and not the event, so a key event must store its modifiers before
// calling this.
void SdlEventMapper::setModifiers(InputEvent& e) const {
  e.shift = (mod_ & KMOD_SHIFT) != 0;
  e.ctrl = (mod_ & KMOD_CTRL) != 0;
  e.alt = (mod_ & KMOD_ALT) != 0;
  // Desktop rule: Control stands for Command, so Command shortcuts work.
  e.command = e.ctrl || (mod_ & KMOD_GUI) != 0;
}

void SdlEventMapper::map(const SDL_Event& event, std::vector<InputEvent>& out) {
  // Clearing the flag on entry limits its effect to the very next event. Close then SDL_QUIT gives
  // one Quit; with a mouse move between them, the SDL_QUIT gives its own.
  bool closeBefore = std::exchange(closeMapped_, false);
  switch (event.type) {
    case SDL_QUIT:
      if (!closeBefore) out.push_back(make(Type::Quit));
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      mod_ = event.key.keysym.mod;
      SDL_Keycode key = event.key.keysym.sym;
      InputEvent e = make(event.type == SDL_KEYDOWN ? Type::KeyDown : Type::KeyUp);
      e.keyCode = keyCode(key);
      e.charCode = charCode(key, mod_);
      e.keyLocation = keyLocation(key);
      e.x = mouseX_;
      e.y = mouseY_;
      setModifiers(e);
      out.push_back(std::move(e));
      break;
    }
    case SDL_SYSWMEVENT: {
      // SDL drops the Linefeed key (what a typed line break sends on X11):
      // it is read as Return, as editors and terminals read it.
      bool down = false;
      if (!isLinefeedKey(event, down)) break;
      SDL_Event key{};
      key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      key.key.keysym.sym = SDLK_RETURN;
      key.key.keysym.scancode = SDL_SCANCODE_RETURN;
      // The system event is not an SDL key event with modifiers of its own, so SDL's current state
      // is used. The made-up event goes back through map once, as an ordinary key, and updates
      // mod_ like one.
      key.key.keysym.mod = static_cast<Uint16>(SDL_GetModState());
      map(key, out);
      break;
    }
    case SDL_TEXTINPUT: {
      InputEvent e = make(Type::TextInput);
      e.text = event.text.text;
      setModifiers(e);
      if (!e.text.empty()) out.push_back(std::move(e));
      break;
    }
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool motion = event.type == SDL_MOUSEMOTION;
      // Other buttons are dropped before the position is stored, so they leave the remembered
      // pointer alone as well.
      if (!motion && event.button.button != SDL_BUTTON_LEFT && event.button.button != SDL_BUTTON_MIDDLE &&
          event.button.button != SDL_BUTTON_RIGHT)
        break;
      // Kept for the key and wheel records that follow, which report the pointer from here.
      mouseX_ = motion ? event.motion.x : event.button.x;
      mouseY_ = motion ? event.motion.y : event.button.y;
      InputEvent e = make(motion ? Type::MouseMove : event.type == SDL_MOUSEBUTTONDOWN ? Type::MouseDown : Type::MouseUp);
      e.x = mouseX_;
      e.y = mouseY_;
      if (!motion) e.button = buttonOf(event.button.button);
      setModifiers(e);
      out.push_back(std::move(e));
      break;
    }
    case SDL_MOUSEWHEEL: {
      int notches = event.wheel.y;
      // A flipped direction means SDL's sign is reversed: y of -1 becomes 1 notch, a delta of 3.
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      // A purely horizontal scroll has y of 0 and makes no record.
      if (notches == 0) break;
      InputEvent e = make(Type::Wheel);
      e.x = mouseX_;
      e.y = mouseY_;
      // The desktop's convention: a notch scrolls three lines, and the
      // event's delta counts lines.
      e.wheelDelta = notches * WHEEL_LINES_PER_NOTCH;
      setModifiers(e);
      out.push_back(std::move(e));
      break;
    }
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        // SDL sends this for every size change, and before any SDL_WINDOWEVENT_RESIZED; mapping
        // that one too would report one resize twice.
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          InputEvent e = make(Type::Resize);
          e.width = event.window.data1;
          e.height = event.window.data2;
          out.push_back(std::move(e));
          break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          out.push_back(make(Type::FocusIn));
          out.push_back(make(Type::Activate));
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // Keys released while the window is away never reach it.
          mod_ = KMOD_NONE;
          out.push_back(make(Type::FocusOut));
          out.push_back(make(Type::Deactivate));
          break;
        case SDL_WINDOWEVENT_CLOSE:
          out.push_back(make(Type::Quit));
          // Set after the reset at the top of map, so it is the next call that sees it.
          closeMapped_ = true;
          break;
        default:
          break;
      }
      break;
    // Other events, such as the wake-up SdlWindow pushes, add no record.
    default:
      break;
  }
}

}  // namespace nme::backend
