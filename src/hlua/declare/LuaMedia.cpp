/*
 * Builds the Media table that a script session sees: windows, display classes, events, text,
 * geometry, 3D, sensors and system calls. One function describes each sub-table as a tree of
 * nodes, and mediaTable joins them into a single tree that is kept for the life of the program.
 * getDeclaration runs that tree with a session, which makes new records while plain constants come
 * from the shared description. Functions that act for a session, such as those for windows,
 * timers, fonts and exit, hold it weakly and look it up again when called, so they must cope with
 * a session that has ended.
 */
#include "hlua/declare/LuaMedia.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "env/Env.h"
#include "hlua/LuaAccelerometer.h"
#include "hlua/LuaGeolocation.h"
#include "hlua/LuaInstance.h"
#include "hlua/LuaManager.h"
#include "hlua/LuaStage.h"
#include "hlua/LuaWindow.h"
#include "hlua/declare/LuaArgs.h"
#include "hlua/declare/LuaEntries.h"
#include "hlua/declare/LuaMediaAudio.h"
#include "hlua/declare/LuaMediaFilters.h"
#include "hlua/declare/LuaTables.h"
#include "nme/Lib.h"
#include "nme/app/Window.h"
#include "nme/desktop/Clipboard.h"
#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Enums.h"
#include "nme/display/FPS.h"
#include "nme/display/GraphicsData.h"
#include "nme/display/InteractiveObject.h"
#include "nme/display/Loader.h"
#include "nme/display/Shape.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/display/Tilesheet.h"
#include "nme/display3D/Enums.h"
#include "nme/display3D/shaders/glsl/GLSLProgram.h"
#include "nme/display3D/shaders/glsl/GLSLShader.h"
#include "nme/events/AccelerometerEvent.h"
#include "nme/events/AsyncErrorEvent.h"
#include "nme/events/ErrorEvent.h"
#include "nme/events/Event.h"
#include "nme/events/FocusEvent.h"
#include "nme/events/GeolocationEvent.h"
#include "nme/events/HTTPStatusEvent.h"
#include "nme/events/IOErrorEvent.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "nme/events/NetStatusEvent.h"
#include "nme/events/ProgressEvent.h"
#include "nme/events/SoftKeyboardEvent.h"
#include "nme/events/StageVideoEvent.h"
#include "nme/events/StatusEvent.h"
#include "nme/events/TextEvent.h"
#include "nme/events/TimerEvent.h"
#include "nme/events/TouchEvent.h"
#include "nme/filesystem/File.h"
#include "nme/geom/ColorTransform.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Matrix3D.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"
#include "nme/geom/Transform.h"
#include "nme/geom/Vector3D.h"
#include "nme/media/Camera.h"
#include "nme/net/URLRequest.h"
#include "nme/sensors/Battery.h"
#include "nme/system/Capabilities.h"
#include "nme/system/System.h"
#include "nme/text/Enums.h"
#include "nme/text/Font.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "nme/utils/AGALMiniAssembler.h"
#include "nme/utils/ByteArray.h"
#include "nme/utils/Timer.h"
#include "rt/Assert.h"
#include "rt/Bind.h"
#include "rt/ClassInfo.h"
#include "rt/Enum.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"

namespace hlua::declare {
namespace {

using namespace entries;

// ---- the session-bound parts

rt::Dynamic createSecondaryWindow(const Session& s, rt::DynamicArgs in) {
  // The record is only borrowed for this call. It is null when the session has ended, and the test
  // below then raises the error before anything is opened.
  auto record = s.record.lock();
  // The session's own stage is checked first, so that a session without one
  // leaves no window behind.
  if (!record || !record->luaStage) rt::throwNullReference();
  // Needed later only for its error handler; it may be null, which is not an error here.
  std::shared_ptr<nme::display::Stage> mainStage = record->luaStage->realStage();
  // The fourth argument is a set of bits that gets 8 added whatever the script gives: 4 becomes
  // 12, and nil takes 15, which already contains it. The seventh argument is null unless it is a
  // BitmapData, so a wrong object there is ignored and not reported.
  rt::Dynamic window = nme::Lib::createSecondaryWindow(
      args::integer(in, 0), args::integer(in, 1), args::string(in, 2), args::integer(in, 3, 15) | 8,
      args::integer(in, 4, 16777215), args::number(in, 5), convert(O<nme::display::BitmapData>(), args::at(in, 6)));
  // The window comes back as a dynamic value, so its stage is read by name and then cast. A field
  // holding another kind of object gives null and is reported as a null reference.
  auto stage = std::dynamic_pointer_cast<nme::display::Stage>(rt::Reflect::field(window, "stage").asObject());
  if (!stage) rt::throwNullReference();
  auto luaStage = LuaStage::create(stage);
  // Errors in the new window then go where the session's main stage sends them. Without a main
  // stage the new stage keeps the handler it has.
  if (mainStage) stage->onUnhandledException = mainStage->onUnhandledException;
  // The stage holds its listeners, and a shared pointer captured in one of them would make a cycle
  // that keeps the stage alive. Both listeners below therefore lock this weak one.
  std::weak_ptr<nme::display::Stage> weakStage = stage;
  stage->addEventListener("close", rt::makeFunction(
                                       [weakStage](rt::DynamicArgs) {
                                         // The map is keyed by the stage's address. An entry left
                                         // behind after the window closes could match a later
                                         // stage placed at the same address.
                                         if (auto st = weakStage.lock()) LuaManager::luaStages().erase(st.get());
                                         return rt::Dynamic();
                                       },
                                       1));
  // Guards the index on the next line: a stage without any Stage3D raises the null-reference error
  // instead of reading past an empty list.
  if (stage->get_stage3Ds().empty()) rt::throwNullReference();
  // The environment learns of the 3D stage when this event arrives, not during this call, so code
  // that runs straight after the window is made cannot count on it.
  stage->get_stage3Ds()[0]->addEventListener(
      "context3DCreate", rt::makeFunction(
                             [weakStage](rt::DynamicArgs) {
                               // What the main class does for its own stage (its setStage3D).
                               if (auto st = weakStage.lock()) env::Env::setStage3D(st);
                               return rt::Dynamic();
                             },
                             1));
  // The close listener outlives the session: it carries no session mark.
  auto found = stage->nmeEventMap.find("close");
  // Takes the front entry to be the listener added above. Keep it that way: a close listener added
  // to this stage earlier would be the one to lose its mark, and the one meant here would keep it.
  if (found != stage->nmeEventMap.end() && !found->second.empty()) found->second.front()->marked = rt::Dynamic();
  stage->addChild(luaStage);
  // Scripts get a wrapper around the Lua stage and not the native window value read above.
  return rt::Dynamic::fromObject(std::make_shared<LuaWindow>(luaStage));
}

// The script constructor of Timer. It is written by hand because each timer must report its start
// and stop to the session that made it; both hooks are set before the script receives the timer,
// so its first start is already reported.
rt::Dynamic timerNew(const Session& s, rt::DynamicArgs in) {
  // Weak, so that a timer which outlives its session does not keep the session's record in memory.
  std::weak_ptr<LuaInstance> session = s.record;
  // Missing arguments give a delay of 0.0 and a count of 0.
  auto timer = std::make_shared<nme::utils::Timer>(args::number(in, 0), args::integer(in, 1));
  timer->__onTimerStart = rt::makeFunction(
      [session](rt::DynamicArgs a) {
        auto r = session.lock();
        // Starting a timer after its session has ended is an error, since nothing would be left to
        // keep track of it.
        if (!r) rt::throwNullReference();
        r->addTimer(args::at(a, 0));
        return rt::Dynamic();
      },
      1);
  timer->__onTimerStop = rt::makeFunction(
      [session](rt::DynamicArgs a) {
        // Tested before the session is looked up, so a stop that names no timer passes quietly
        // even when the session is gone. With a timer named, an ended session is an error, as in
        // the start hook.
        if (args::at(a, 0).isNull()) return rt::Dynamic();
        auto r = session.lock();
        if (!r) rt::throwNullReference();
        r->removeTimer(args::at(a, 0));
        return rt::Dynamic();
      },
      1);
  return rt::Dynamic::fromObject(timer);
}

// Shared by exit and restart, which differ only in the code and the flag they pass. The session's
// own luaExit function decides what happens next.
void callExit(const Session& s, const rt::Dynamic& code, bool restart) {
  auto record = s.record.lock();
  // Unlike the font and timer functions this returns quietly: an ended session, or one whose
  // luaExit is not a function, makes the request do nothing.
  if (!record || !record->luaExit.isFunction()) return;
  record->luaExit(code, restart);
}

// A table for a class made without arguments, created directly and not through its registered
// constructor. As it bypasses entry, the class does not appear in declaredEntries.
template <class S>
Node sensor(const char* /*name*/) {
  return table({{"_", value(S::staticClass().value())},
                {"new", fn(0, [](const Session&, rt::DynamicArgs) { return rt::Dynamic::fromObject(std::make_shared<S>()); })}});
}

// ---- the table

std::vector<Key> keyboardKeys() {
  // Gathers names and codes first and turns them into nodes at the end. Letters, digits, numpad
  // digits and function keys have consecutive codes and come from loops; the others are listed one
  // by one.
  std::vector<std::pair<std::string, int>> codes;
  // The character serves as both name and code: "A" has 65 and "Z" has 90.
  for (char c = 'A'; c <= 'Z'; ++c) codes.emplace_back(std::string(1, c), c);
  // NUMBER_0 is 48 and NUMBER_9 is 57, the codes of the digit characters.
  for (int i = 0; i <= 9; ++i) codes.emplace_back("NUMBER_" + std::to_string(i), 48 + i);
  // Separate from the digits above, so scripts can tell the two groups apart: NUMPAD_0 is 96 and
  // NUMPAD_9 is 105.
  for (int i = 0; i <= 9; ++i) codes.emplace_back("NUMPAD_" + std::to_string(i), 96 + i);
  // Counts from 1, so the base is one below the first code: F1 is 112 and F15 is 126.
  for (int i = 1; i <= 15; ++i) codes.emplace_back("F" + std::to_string(i), 111 + i);
  for (auto [name, code] : std::initializer_list<std::pair<const char*, int>>{
           {"BACKSPACE", 8},      {"TAB", 9},           {"ENTER", 13},           {"COMMAND", 15},
           {"SHIFT", 16},         {"CONTROL", 17},      {"ALTERNATE", 18},       {"CAPS_LOCK", 20},
           {"NUMPAD", 21},        {"ESCAPE", 27},       {"SPACE", 32},           {"PAGE_UP", 33},
           {"PAGE_DOWN", 34},     {"END", 35},          {"HOME", 36},            {"LEFT", 37},
           {"UP", 38},            {"RIGHT", 39},        {"DOWN", 40},            {"INSERT", 45},
           {"DELETE", 46},        {"NUMPAD_MULTIPLY", 106}, {"NUMPAD_ADD", 107}, {"NUMPAD_ENTER", 108},
           {"NUMPAD_SUBTRACT", 109}, {"NUMPAD_DECIMAL", 110}, {"NUMPAD_DIVIDE", 111}, {"SEMICOLON", 186},
           {"EQUAL", 187},        {"COMMA", 188},       {"MINUS", 189},          {"PERIOD", 190},
           {"SLASH", 191},        {"BACKQUOTE", 192},   {"LEFTBRACKET", 219},    {"BACKSLASH", 220},
           {"RIGHTBRACKET", 221}, {"QUOTE", 222}})
    codes.emplace_back(name, code);
  std::vector<Key> keys;
  for (const auto& [name, code] : codes) keys.push_back({name, value(code)});
  return keys;
}

// One builder for each sub-table: the tree of names, the entries reading
// their classes' registrations, and the exceptions with the reason for each.

using KS = std::initializer_list<std::pair<const char*, int>>;

// The numbers are single bits, to be joined in the fourth argument of createSecondaryWindow.
// RESIZABLE with ALWAYS_ON_TOP is 131076, which that function turns into 131084 by adding 8.
Node window() {
  return table({
      {"FULLSCREEN", value(1)},
      {"BORDERLESS", value(2)},
      {"RESIZABLE", value(4)},
      {"VSYNC", value(16)},
      {"ALWAYS_ON_TOP", value(131072)},
      {"get_supportsSecondary",
       fn(0, [](const Session&, rt::DynamicArgs) { return rt::Dynamic(nme::app::Window::get_supportsSecondary()); })},
      {"createSecondaryWindow", fn(7, createSecondaryWindow)},
  });
}

// The stage is the one key here that depends on the session. It is read through the strong
// pointer, which is set only while the table is being built, so it needs a node of its own and
// cannot be a fixed value.
Node display() {
  // The form chosen decides how scripts reach a type: with direct the key is the type itself, as
  // for TriangleCulling, while with only it sits under "_" in a table, as for BlendMode. Changing
  // one for the other breaks scripts. In BitmapData the fourth parameter must stay A(): the colour
  // 4278190080 sent through I() would become 0.
  return table({
      {"stage", [](const Session& s) { return rt::Dynamic::fromObject(s.strong ? s.strong->luaStage : nullptr); }},
      {"TriangleCulling", direct<nme::display::TriangleCulling>()},
      {"Loader", entry<nme::display::Loader>()},
      {"GraphicsSolidFill", entry<nme::display::GraphicsSolidFill>()},
      {"GraphicsEndFill", entry<nme::display::GraphicsEndFill>()},
      {"BlendMode", only<nme::display::BlendMode>()},
      {"SpreadMethod", direct<nme::display::SpreadMethod>()},
      {"LineScaleMode", only<nme::display::LineScaleMode>()},
      {"GradientType", direct<nme::display::GradientType>()},
      {"JointStyle", direct<nme::display::JointStyle>()},
      {"GraphicsPathWinding", constants<const char*>({{"EVEN_ODD", "evenOdd"}, {"NON_ZERO", "nonZero"}})},
      {"Sprite", entry<nme::display::Sprite>()},
      {"BitmapDataChannel", constants<int>(KS{{"ALPHA", 8}, {"RED", 1}, {"GREEN", 2}, {"BLUE", 4}})},
      // The counter takes no arguments from scripts.
      {"FPS", exception<nme::display::FPS>({})},
      {"PixelSnapping", only<nme::display::PixelSnapping>()},
      {"GraphicsStroke", entry<nme::display::GraphicsStroke>()},
      {"Shape", entry<nme::display::Shape>()},
      {"GraphicsPath", entry<nme::display::GraphicsPath>()},
      // Scripts give the image alone, and see the flags without the additive blend.
      {"Tilesheet", exception<nme::display::Tilesheet>({O<nme::display::BitmapData>()},
                                                       keysOf<int>(KS{{"TILE_SCALE", 1},
                                                                      {"TILE_ROTATION", 2},
                                                                      {"TILE_RGB", 4},
                                                                      {"TILE_ALPHA", 8},
                                                                      {"TILE_TRANS_2x2", 16},
                                                                      {"TILE_RECT", 32},
                                                                      {"TILE_ORIGIN", 64},
                                                                      {"TILE_NO_ID", 128},
                                                                      {"TILE_MOUSE_ENABLE", 256},
                                                                      {"TILE_FIXED_SIZE", 512},
                                                                      {"TILE_BLEND_NORMAL", 0}}))},
      {"CapsStyle", only<nme::display::CapsStyle>()},
      {"Bitmap", entry<nme::display::Bitmap>()},
      {"InterpolationMethod", direct<nme::display::InterpolationMethod>()},
      // The fill colour goes over unconverted: a colour with its alpha is a
      // number past what an int holds.
      {"BitmapData", exception<nme::display::BitmapData>({I(), I(), B(), A(), I()}, withConstants)},
      {"GraphicsBitmapFill", entry<nme::display::GraphicsBitmapFill>()},
      {"GraphicsGradientFill", entry<nme::display::GraphicsGradientFill>()},
      {"GraphicsPathCommand", constants<int>(KS{{"NO_OP", 0},
                                                {"MOVE_TO", 1},
                                                {"LINE_TO", 2},
                                                {"CURVE_TO", 3},
                                                {"WIDE_MOVE_TO", 4},
                                                {"WIDE_LINE_TO", 5},
                                                {"CUBIC_CURVE_TO", 6}})},
  });
}

// Classes given by only, such as StatusEvent, show their constants but have no "new", so scripts
// can compare with these events and not make them.
Node events() {
  // The parameter lists follow the constructors' order, and Skip keeps the later places right.
  // TouchEvent has 17 places and reads 15 script arguments, the fourth going to the sixth place.
  // AsyncErrorEvent has six places and reads five, the fifth going to the last.
  return table({
      {"ProgressEvent", entry<nme::events::ProgressEvent>(withConstants)},
      {"StageVideoEvent", only<nme::events::StageVideoEvent>(withConstants)},
      {"MouseEvent", entry<nme::events::MouseEvent>(withConstants)},
      {"KeyboardEvent", entry<nme::events::KeyboardEvent>(withConstants)},
      {"TextEvent", entry<nme::events::TextEvent>(withConstants)},
      {"StatusEvent", only<nme::events::StatusEvent>(withConstants)},
      {"ErrorEvent", entry<nme::events::ErrorEvent>(withConstants)},
      {"AccelerometerEvent", entry<nme::events::AccelerometerEvent>(withConstants)},
      {"SoftKeyboardEvent", entry<nme::events::SoftKeyboardEvent>(withConstants)},
      {"TimerEvent", entry<nme::events::TimerEvent>(withConstants)},
      // Scripts give the first four, and see the one status name.
      {"HTTPStatusEvent",
       exception<nme::events::HTTPStatusEvent>({T(), B(), B(), I()}, strings({{"HTTP_STATUS", "httpStatus"}}))},
      {"Event", entry<nme::events::Event>(withConstants)},
      // Scripts give the place and its horizontal accuracy, nothing after.
      {"GeolocationEvent",
       exception<nme::events::GeolocationEvent>({T(), B(), B(), N(), N(), N(), N()}, withConstants)},
      {"FocusEvent", entry<nme::events::FocusEvent>(withConstants)},
      // The platform's error id sits between the text and the error object.
      {"AsyncErrorEvent", exception<nme::events::AsyncErrorEvent>({T(), B(), B(), T(), Skip(), A()}, withConstants)},
      {"IOErrorEvent", entry<nme::events::IOErrorEvent>(withConstants)},
      // The touch point's id and primary flag are never passed.
      {"TouchEvent",
       exception<nme::events::TouchEvent>({T(), B(), B(), Skip(), Skip(), N(), N(), N(), N(),
                                           O<nme::display::InteractiveObject>(), B(), B(), B(), B(), I(), B(), I()},
                                          withConstants)},
      {"NetStatusEvent", entry<nme::events::NetStatusEvent>(withConstants)},
  });
}

// System calls open to scripts. exit and restart do not end anything themselves: they go through
// callExit to the session's own handler.
Node system() {
  return table({
      {"_", direct<nme::system::System>()},
      {"getURL", fn(2, [](const Session&, rt::DynamicArgs in) {
         const rt::Dynamic& request = args::at(in, 0);
         // The class is checked here by hand because an ordinary conversion would turn a wrong
         // object into null without an error. Here anything but a URLRequest or a subclass raises
         // the null-reference error.
         const rt::ClassInfo* c = request.isObject() ? rt::Type::getClass(request) : nullptr;
         if (!c || !c->isSubclassOf(nme::net::URLRequest::staticClass())) rt::throwNullReference();
         // Nil stays null, and any other value is taken in its text form.
         rt::Dynamic target = args::text(in, 1);
         // A missing target goes over as no value at all, while an empty text still counts as a
         // target given by the script.
         nme::Lib::getURL(request, target.isNull() ? std::nullopt : std::optional<std::string>(target.asString()));
         return rt::Dynamic();
       })},
      {"gc", fn(0, [](const Session&, rt::DynamicArgs) {
         // A standard exception from the collection is traced and goes no further, so the script
         // gets nil either way and carries on.
         try {
           nme::system::System::gc();
         } catch (const std::exception& e) {
           QN_TRACE(rt::errorValue(e));
         }
         return rt::Dynamic();
       })},
      {"exit", fn(1, [](const Session& s, rt::DynamicArgs in) {
         // The code is passed on as the script gave it, without conversion, and is null when it is
         // missing.
         callExit(s, args::at(in, 0), false);
         return rt::Dynamic();
       })},
      {"restart", fn(1, [](const Session& s, rt::DynamicArgs) {
         // Takes an argument by its arity but does not read it; the code is 0 each time.
         callExit(s, 0, true);
         return rt::Dynamic();
       })},
  });
}

// The font enumerations are looked up by name and used at once, so both must be registered before
// this function first runs.
Node text() {
  // The enumeration values are made once, while the tree is described, and sessions share them.
  // Font gets two functions beside its constructor, which work on the session's fonts through the
  // manager.
  return table({
      {"FontType", table({{"DEVICE", value(rt::EnumInfo::byName("nme.text.FontType")->createByName("DEVICE"))},
                          {"EMBEDDED", value(rt::EnumInfo::byName("nme.text.FontType")->createByName("EMBEDDED"))},
                          {"EMBEDDED_CFF",
                           value(rt::EnumInfo::byName("nme.text.FontType")->createByName("EMBEDDED_CFF"))}})},
      {"FontStyle", table({{"BOLD", value(rt::EnumInfo::byName("nme.text.FontStyle")->createByName("BOLD"))},
                           {"BOLD_ITALIC",
                            value(rt::EnumInfo::byName("nme.text.FontStyle")->createByName("BOLD_ITALIC"))},
                           {"ITALIC", value(rt::EnumInfo::byName("nme.text.FontStyle")->createByName("ITALIC"))},
                           {"REGULAR", value(rt::EnumInfo::byName("nme.text.FontStyle")->createByName("REGULAR"))}})},
      {"TextFieldType", only<nme::text::TextFieldType>()},
      {"TextFormatAlign", only<nme::text::TextFormatAlign>(withConstants)},
      {"SoftKeyboardType", constants<int>(KS{{"DEFAULT", 0},
                                             {"CONTACT", 1},
                                             {"EMAIL", 2},
                                             {"NUMBER", 3},
                                             {"PUNCTUATION", 4},
                                             {"URL", 5}})},
      {"TextFieldAutoSize", only<nme::text::TextFieldAutoSize>()},
      {"TextFormat", entry<nme::text::TextFormat>(withConstants)},
      {"Font", entry<nme::text::Font>({{"registerFontData", fn(2, [](const Session& s, rt::DynamicArgs in) {
                         // Locked at each call, since the script may keep this function longer
                         // than the manager lives; a manager that is gone is the null-reference
                         // error.
                         auto m = s.manager.lock();
                         if (!m) rt::throwNullReference();
                         // Both arguments go over unconverted. The session's record goes with them
                         // and is null if the session has ended, because only the manager is
                         // checked here.
                         m->registerSessionFont(s.record.lock(), args::at(in, 0), args::at(in, 1));
                         return rt::Dynamic();
                       })},
                      {"unregisterFontData", fn(1, [](const Session& s, rt::DynamicArgs in) {
                         // Same lookup and same error as for registering; a change to one of the
                         // two should be made in both.
                         auto m = s.manager.lock();
                         if (!m) rt::throwNullReference();
                         m->unregisterSessionFont(s.record.lock(), args::at(in, 0));
                         return rt::Dynamic();
                       })}})},
      {"AntiAliasType", direct<nme::text::AntiAliasType>()},
      {"TextField", entry<nme::text::TextField>()},
  });
}

// Timer is spelled out as a table because its "new" must be timerNew. An ordinary entry would
// create timers without the hooks that report to the session.
Node utils() {
  // Endian is given by its constants alone, so its table has neither "_" nor "new".
  return table({
      {"CompressionAlgorithm", direct<nme::utils::CompressionAlgorithm>()},
      {"Timer", table({{"_", value(nme::utils::Timer::staticClass().value())}, {"new", fn(2, timerNew)}})},
      {"Endian", constantsOf<nme::utils::Endian>()},
      {"ByteArray", entry<nme::utils::ByteArray>()},
  });
}

// Matrix3D takes one list of numbers, each item converted: {1, "2"} arrives as 1.0 and 2.0. Nil or
// a value that is not a list becomes null, is dropped as the last argument, and leaves the
// constructor to its own default.
Node geom() {
  return table({
      {"Rectangle", entry<nme::geom::Rectangle>()},
      {"Transform", entry<nme::geom::Transform>()},
      {"Matrix", entry<nme::geom::Matrix>()},
      {"Orientation3D", constants<int>(KS{{"AXIS_ANGLE", 0}, {"EULER_ANGLES", 1}, {"QUATERNION", 2}})},
      // Its constructor reads the raw list.
      {"Matrix3D", exception<nme::geom::Matrix3D>({NL()})},
      {"Vector3D", entry<nme::geom::Vector3D>()},
      {"ColorTransform", entry<nme::geom::ColorTransform>()},
      {"Point", entry<nme::geom::Point>()},
  });
}

// In Context3DClearMask the value ALL is the other three together, 256 + 1024 + 16384 = 17664, and
// must change with them. AGALMiniAssembler has one skipped parameter, so its function has arity 0
// and passes an empty list to the constructor.
Node display3D() {
  return table({
      {"Context3DMipFilter", direct<nme::display3D::Context3DMipFilter>()},
      {"Context3DBlendFactor", constants<int>(KS{{"ZERO", 0},
                                                 {"ONE", 1},
                                                 {"SOURCE_COLOR", 768},
                                                 {"ONE_MINUS_SOURCE_COLOR", 769},
                                                 {"SOURCE_ALPHA", 770},
                                                 {"ONE_MINUS_SOURCE_ALPHA", 771},
                                                 {"DESTINATION_ALPHA", 772},
                                                 {"ONE_MINUS_DESTINATION_ALPHA", 773},
                                                 {"DESTINATION_COLOR", 774},
                                                 {"ONE_MINUS_DESTINATION_COLOR", 775}})},
      {"Context3DVertexBufferFormat", direct<nme::display3D::Context3DVertexBufferFormat>()},
      {"Context3DTextureFormat", direct<nme::display3D::Context3DTextureFormat>()},
      {"Context3DCompareMode", constants<int>(KS{{"ALWAYS", 0},
                                                 {"EQUAL", 1},
                                                 {"GREATER", 2},
                                                 {"GREATER_EQUAL", 3},
                                                 {"LESS", 4},
                                                 {"LESS_EQUAL", 5},
                                                 {"NEVER", 6},
                                                 {"NOT_EQUAL", 7}})},
      {"Context3DProgramType", direct<nme::display3D::Context3DProgramType>()},
      {"Context3DClearMask", constants<int>(KS{{"DEPTH", 256}, {"STENCIL", 1024}, {"COLOR", 16384}, {"ALL", 17664}})},
      // Scripts never pass the assembler's debug flag.
      {"Shaders",
       table({{"AGLSL", table({{"AGALMiniAssembler", exception<nme::utils::AGALMiniAssembler>({Skip()})}})},
              {"GLSL", table({{"GLSLFragmentShader", entry<nme::display3D::shaders::glsl::GLSLFragmentShader>()},
                              {"GLSLVertexShader", entry<nme::display3D::shaders::glsl::GLSLVertexShader>()},
                              {"GLSLProgram", entry<nme::display3D::shaders::glsl::GLSLProgram>()}})}})},
      {"Context3DTriangleFace", constants<int>(KS{{"BACK", 0}, {"FRONT", 1}, {"FRONT_AND_BACK", 2}, {"NONE", 3}})},
      {"Context3DTextureFilter", direct<nme::display3D::Context3DTextureFilter>()},
      {"Context3DWrapMode", direct<nme::display3D::Context3DWrapMode>()},
  });
}

// Battery offers only its class. The two others use Lua wrapper classes, which scripts make
// without arguments.
Node sensors() {
  return table({
      {"Battery", only<nme::sensors::Battery>()},
      {"Geolocation", sensor<LuaGeolocation>("Geolocation")},
      {"Accelerometer", sensor<LuaAccelerometer>("Accelerometer")},
  });
}

// Joins the sub-tables under the names scripts use. The calls such as window() run here once and
// give nodes, while the lambdas run again for each table that is made.
Node mediaTable() {
  // Audio receives the weak record and not the strong one. For UI the keyboard node is described
  // once and kept in the lambda; running it gives each table its own record of key codes, which is
  // then handed to the builder of the UI part.
  return table({
      {"Window", window()},
      {"Display", display()},
      {"Audio", [](const Session& s) { return LuaMediaAudio::getDeclaration(s.record); }},
      {"FileSystem", table({{"File", entry<nme::filesystem::File>()}})},
      {"Events", events()},
      {"Filters", [](const Session&) { return LuaMediaFilters::filters(); }},
      {"Clipboard", entry<nme::desktop::Clipboard>()},
      {"ClipboardFormats", only<nme::desktop::ClipboardFormats>()},
      {"Camera", only<nme::media::Camera>()},
      {"CameraPosition", constants<const char*>({{"FRONT", "front"}, {"BACK", "back"}, {"UNKNOWN", "unknown"}})},
      {"Capabilities", only<nme::system::Capabilities>()},
      {"UI", [keyboard = table(keyboardKeys())](const Session& s) { return LuaMediaFilters::ui(keyboard(s)); }},
      {"Net", [](const Session&) { return LuaMediaFilters::net(); }},
      {"System", system()},
      {"Text", text()},
      {"Utils", utils()},
      {"Geom", geom()},
      {"Display3D", display3D()},
      {"Sensors", sensors()},
  });
}

}  // namespace

// The one entry point: describes the tree on the first call and afterwards only runs it, so a new
// session costs the making of records and functions and not the reading of registrations again.
rt::Dynamic LuaMedia::getDeclaration(const std::shared_ptr<LuaManager>& luaManager,
                                     const std::shared_ptr<LuaInstance>& luaInstance) {
  // Comes first because the stage node would otherwise put a null stage in the table without an
  // error.
  if (!luaInstance) rt::throwNullReference();
  // The language makes this initialization happen once even when threads arrive together. It also
  // keeps the entries from being added to the declared list again for each session. Nothing taken
  // from a single session may therefore be stored in the tree.
  static const Node media = mediaTable();
  // The instance is passed twice, weakly for the functions to keep and strongly for the build.
  // This temporary session ends with the statement and lets go of the strong pointer. The last
  // field is null, as nothing in this table reads it.
  return media(Session{luaManager, luaInstance, luaInstance, rt::Dynamic()});
}

}  // namespace hlua::declare
