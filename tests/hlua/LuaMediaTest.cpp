/*
 * Tests Lib.Media through running sessions: constants, constructor defaults, list arguments,
 * battery, windows, timers, exit, input, drawing and fonts. Table-like cases go through expectAll,
 * which evaluates Lua expressions in one script and compares the printed text. The others run a
 * script, drive the headless app by frames, clicks and keys, and then look at the console, the
 * session record, the manager or a captured picture. Console output gathers over a test, so one
 * that calls expectAll repeatedly clears it in between.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hlua/DefaultLuaVars.h"
#include "hlua/LuaInstance.h"
#include "hlua/LuaLib.h"
#include "hlua/ExpressionCases.h"
#include "hlua/declare/LuaMedia.h"
#include "nme/app/Headless.h"
#include "nme/display/BitmapData.h"
#include "nme/sensors/Battery.h"
#include "rt/Array.h"
#include "support/ImageCompare.h"
#include "support/TestUtil.h"

using qntest::SessionTest;

namespace {

using qntest::Cases;

class LuaMedia : public qntest::ExpressionTest {};

// Several values are joined or added in one expression, so a wrong one changes the shown text.
// Tables whose new is nil cannot be constructed by a script; their members are reached through the
// "_" entry, as with Camera and Battery.
TEST_F(LuaMedia, ConstantsAndShapesOfTheTables) {
  // BlendMode.new is nil, so the comparison with SpreadMethod.REFLECT gives false only if REFLECT
  // is not nil. The count of 99 Keyboard entries catches a key that was added or lost without
  // being named here.
  expectAll({
      {"M.Window.RESIZABLE + M.Window.VSYNC", "20"},
      {"M.Window.ALWAYS_ON_TOP", "131072"},
      {"M.Window.get_supportsSecondary()", "false"},
      {"M.Display.GraphicsPathWinding.EVEN_ODD", "evenOdd"},
      {"M.Display.BitmapDataChannel.BLUE", "4"},
      {"M.Display.BitmapData.PNG", "png"},
      {"M.Display.Tilesheet.TILE_TRANS_2x2 + M.Display.Tilesheet.TILE_FIXED_SIZE", "528"},
      {"M.Display.GraphicsPathCommand.CUBIC_CURVE_TO", "6"},
      {"M.Display.SpreadMethod.REFLECT == M.Display.BlendMode.new", "false"},
      {"M.Display.BlendMode.new", "nil"},
      {"M.Display.BlendMode._.ADD ~= nil", "true"},
      {"M.Display.JointStyle.ROUND ~= nil", "true"},
      {"M.Events.MouseEvent.CLICK", "click"},
      {"M.Events.Event.ENTER_FRAME", "enterFrame"},
      {"M.Events.ErrorEvent.ERROR .. M.Events.StatusEvent.ERROR", "errorerror"},
      {"M.Events.StatusEvent.new", "nil"},
      {"M.Events.StageVideoEvent.new", "nil"},
      {"M.Events.Event.SOUND_COMPLETE", "soundComplete"},
      {"M.Events.TouchEvent.TOUCH_ROLL_OUT", "touchRollOut"},
      {"M.UI.Keyboard.A .. ',' .. M.UI.Keyboard.Z .. ',' .. M.UI.Keyboard.NUMBER_0", "65,90,48"},
      {"M.UI.Keyboard.NUMPAD_9 .. ',' .. M.UI.Keyboard.F15 .. ',' .. M.UI.Keyboard.COMMAND", "105,126,15"},
      {"(function() local n = 0 for _ in pairs(M.UI.Keyboard) do n = n + 1 end return n end)()", "99"},
      {"M.Net.URLRequestMethod.DELETE", "DELETE"},
      {"M.CameraPosition.FRONT", "front"},
      {"M.Capabilities.new", "nil"},
      {"M.Camera.new", "nil"},
      {"M.Camera._.getCamera()", "nil"},
      {"M.Camera._.isSupported", "false"},
      {"#M.Camera._.names", "0"},
      {"M.Sensors.Battery.new", "nil"},
      {"M.Sensors.Accelerometer._.isSupported", "false"},
      {"M.Text.TextFormatAlign.LEFT", "left"},
      {"M.Text.TextFormatAlign._ ~= nil", "true"},
      {"M.Text.TextFormat.OUTLINE_EDGE_MITER", "64"},
      {"M.Utils.Endian.BIG_ENDIAN", "bigEndian"},
      {"M.Geom.Orientation3D.QUATERNION", "2"},
      {"M.Display3D.Context3DClearMask.ALL", "17664"},
      {"M.Display3D.Context3DBlendFactor.SOURCE_ALPHA", "770"},
      {"M.Display3D.Context3DCompareMode.NEVER", "6"},
      {"M.Display3D.Context3DTriangleFace.BACK", "0"},
      {"M.Display3D.Context3DProgramType.VERTEX ~= nil", "true"},
  });
}

// A power-supply folder of the kernel's shape, read by Battery while it lives:
// one folder per supply holding its attributes.
class FakePowerSupplies {
 public:
  using Attributes = std::map<std::string, std::string>;
  // Battery's root is one setting for the process, so only one of these may live at a time: the
  // destructor of one would take the root away from another.
  FakePowerSupplies() {
    std::string pattern = ::testing::TempDir() + "/power-supply-XXXXXX";
    // mkdtemp replaces the six X in place and returns the same buffer, so pattern has to be
    // writable and dir_ takes a copy of the final name.
    dir_ = mkdtemp(pattern.data());
    nme::sensors::Battery::setPowerSupplyRoot(dir_);
  }
  ~FakePowerSupplies() {
    nme::sensors::Battery::setPowerSupplyRoot("");
    // With an error code remove_all does not throw on a file system error, which matters in a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void add(const std::string& name, const Attributes& attributes) {
    std::filesystem::create_directory(dir_ + "/" + name);
    // Each attribute becomes a file of its own, holding the value and a line break.
    for (const auto& [key, value] : attributes) std::ofstream(dir_ + "/" + name + "/" + key) << value << "\n";
  }
  // Removes the root folder too, so Battery is left pointing at a path that does not exist.
  void removeAll() { std::filesystem::remove_all(dir_); }

 private:
  std::string dir_;
};

// The level is the mean capacity of the counted batteries as a fraction: 80 and 40 give 0.6. A
// supply counts if its type is Battery, it states a capacity and its scope is not Device; a
// missing scope counts as the machine's own. When none counts, isSupported is false and the level
// is 1.
TEST_F(LuaMedia, BatteryLevelComesFromTheSystemsBatteries) {
  using Supplies = std::map<std::string, FakePowerSupplies::Attributes>;
  struct Case {
    const char* what;
    Supplies supplies;
    const char* shown;  // isSupported and level
  };
  const Case cases[] = {
      {"no supply", {}, "false 1"},
      {"mains only", {{"AC", {{"type", "Mains"}, {"online", "1"}}}}, "false 1"},
      {"a battery beside mains",
       {{"AC", {{"type", "Mains"}}}, {"BAT0", {{"type", "Battery"}, {"capacity", "73"}, {"status", "Charging"}}}},
       "true 0.73"},
      {"two batteries",
       {{"BAT0", {{"type", "Battery"}, {"capacity", "80"}}},
        {"BAT1", {{"type", "Battery"}, {"capacity", "40"}, {"scope", "System"}}}},
       "true 0.6"},
      {"a mouse's battery is not the machine's",
       {{"hidpp_battery_0", {{"type", "Battery"}, {"capacity", "20"}, {"scope", "Device"}}}},
       "false 1"},
      {"a battery that says no charge", {{"BAT0", {{"type", "Battery"}, {"status", "Unknown"}}}}, "false 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, gone at the end of the round, so no supply leaks into the next
    // case.
    FakePowerSupplies sysfs;
    for (const auto& [name, attributes] : c.supplies) sysfs.add(name, attributes);
    // expectAll treats every console line as a result, so lines of the previous case would break
    // the count.
    console.clear();
    expectAll({{"tostring(M.Sensors.Battery._.isSupported) .. ' ' .. M.Sensors.Battery._.level", c.shown}});
  }
  // A root that is missing altogether has to answer like one without supplies, not fail.
  FakePowerSupplies gone;
  gone.removeAll();
  console.clear();
  expectAll({{"tostring(M.Sensors.Battery._.isSupported) .. ' ' .. M.Sensors.Battery._.level", "false 1"}});
}

// Each constructor is called with few, surplus or wrongly typed arguments. A Sprite given to
// Bitmap.new is not bitmap data and leaves nil, and the text '4' becomes the number 4 in a Point.
// As flags, 0.5 counts as false and the text '1' as true.
TEST_F(LuaMedia, ConstructorsApplyTheirDefaults) {
  // Joined digits are separate values: "110" is a = 1, d = 1 and tx = 0 of the identity matrix,
  // and "31" is b = 3, as passed, with d = 1 by default. In the keyboard event 65 and 66 are
  // neighbouring arguments, and keyCode must be the second.
  expectAll({
      {"M.Display.Sprite.new(1, 2, 3).numChildren", "0"},
      {"M.Display.BitmapData.new(10, 10).width .. 'x' .. M.Display.BitmapData.new(10, 10).height", "10x10"},
      {"M.Display.BitmapData.new(10, 10).transparent", "true"},
      {"M.Display.BitmapData.new().width", "0"},
      {"M.Display.Bitmap.new(M.Display.Sprite.new()).bitmapData", "nil"},
      {"M.Display.Bitmap.new(M.Display.BitmapData.new(3, 4)).bitmapData.height", "4"},
      {"M.Display.GraphicsPath.new({1, 2}, {0, 0, 5, 5}).winding", "evenOdd"},
      {"M.Display.GraphicsStroke.new().miterLimit", "3"},
      {"M.Display.GraphicsStroke.new().pixelHinting", "false"},
      {"M.Display.GraphicsSolidFill.new(255).alpha", "1"},
      {"M.Geom.Matrix.new().a .. M.Geom.Matrix.new().d .. M.Geom.Matrix.new().tx", "110"},
      {"M.Geom.Matrix.new(2, 3).b .. M.Geom.Matrix.new(2, 3).d", "31"},
      {"M.Geom.ColorTransform.new().redMultiplier .. M.Geom.ColorTransform.new().alphaOffset", "10"},
      {"M.Geom.Vector3D.new().w", "0"},
      {"M.Geom.Point.new(3, '4').y", "4"},
      {"M.Geom.Rectangle.new(1, 2, 3, 4).bottom", "6"},
      {"M.Events.Event.new('x').bubbles", "false"},
      {"M.Events.MouseEvent.new('x').bubbles", "true"},
      {"M.Events.MouseEvent.new('x').clickCount", "0"},
      {"M.Events.IOErrorEvent.new('x').bubbles", "true"},
      {"M.Events.FocusEvent.new('x').direction", "none"},
      {"M.Events.TextEvent.new('x').text", ""},
      {"M.Events.TouchEvent.new('x').sizeX .. 'x' .. M.Events.TouchEvent.new('x').sizeY", "1x1"},
      {"M.Events.TouchEvent.new('x', false, false, 7, 8).localX", "7"},
      {"M.Events.KeyboardEvent.new('keyDown', 0.5, '1', 65, 66).keyCode", "66"},
      {"M.Events.KeyboardEvent.new('keyDown', 0.5, '1').cancelable", "true"},
      {"M.Events.KeyboardEvent.new('keyDown', 0.5).bubbles", "false"},
      {"M.Events.ProgressEvent.new('progress', false, false, 5, 9).bytesTotal", "9"},
      {"M.Events.NetStatusEvent.new('netStatus', false, false, 'info').info", "info"},
      {"M.Utils.ByteArray.new().length", "0"},
      {"M.Utils.Timer.new(100).repeatCount", "0"},
      {"M.Utils.Timer.new().delay", "0"},
      {"M.Text.TextFormat.new('Sans').font", "Sans"},
      {"M.Text.TextFormat.new('Sans').size", "nil"},
      {"M.Text.Font.new().fontName", ""},
      {"M.Text.TextField.new().text", ""},
      {"M.FileSystem.File.new('/tmp').isDirectory", "true"},
      {"M.Sensors.Accelerometer.new() ~= nil", "true"},
  });
}

// Methods that fill a list they are given fill the script's own table or
// List, as a C++ caller's vector is filled: grown where it is shorter, the
// call's result as the method has it.
TEST_F(LuaMedia, MethodsThatFillAListFillTheScriptsOwn) {
  // The numbers stand column by column, with the translation 7, -3, 2 in the last four. The point
  // 1, 2, 3 becomes x = -2 * 2 + 7 = 3, y = 2 * 1 - 3 = -1 and z = 2 * 3 + 2 = 8.
  const std::string m = "M.Geom.Matrix3D.new({0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 7, -3, 2, 1})";
  // A case has to be a single expression, so the statements are wrapped in a function that is
  // called at once.
  auto with = [&](const std::string& body) { return "(function() local m = " + m + " " + body + " end)()"; };
  // Only whole triples are transformed: of four numbers the last is left out, and the result has
  // three. An index of 2 keeps the first two items, and the flag true writes the matrix
  // transposed, starting 0, -2, 0, 7. Calls with a dot and with a colon are both used and must
  // give the same results.
  expectAll({
      {with("local out = {0, 0, 0, 0, 0, 0} local r = m:transformVectors({1, 2, 3, 4, 5, 6}, out) return r == nil and out"),
       "{3|-1|8|-3|5|14}"},
      {with("local out = {} m.transformVectors({1, 2, 3, 4}, out) return out"), "{3|-1|8}"},
      {with("local t = {} for i = 1, 16 do t[i] = 0 end m:copyRawDataTo(t, 0, false) return t"),
       "{0|2|0|0|-2|0|0|0|0|0|2|0|7|-3|2|1}"},
      {with("local t = {5, 6} m:copyRawDataTo(t, 2, true) return t"), "{5|6|0|-2|0|7|2|0|0|-3|0|0|2|2|0|0|0|1}"},
      {with("local l = Lib.Sys.List.new() m:copyRawDataTo(l) return l.length .. ' ' .. l.last()"), "16 1"},
      {with("local l = Lib.Sys.List.new() l.add(0) m:transformVectors({4, 5, 6}, l) return l.join(',')"), "-3,5,14"},
      {"(function() local urls = {} Lib.WebView.open('http://a/', '', false, urls) return urls end)()", "{http://a/}"},
  });
}

// Where a method reads numbers from a list, a List is a list as a table is,
// and the numbers are those of Lua's arithmetic: numbers and texts that are
// wholly numbers; anything else is an argument error that names the
// argument and the item, and leaves the lists as they were. What a method
// does not write of a list it fills stays as it was.
TEST_F(LuaMedia, ListsOfNumbersAreReadAsLuaReadsNumbers) {
  const std::string m = "M.Geom.Matrix3D.new({0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 7, -3, 2, 1})";
  // Adds to each body a helper L that builds a List from a table, so a case can pass the same
  // numbers in either form.
  auto with = [&](const std::string& body) {
    return "(function() local m = " + m +
           " local function L(t) local l = Lib.Sys.List.new() for _, v in ipairs(t) do l.add(v) end return l end " + body + " end)()";
  };
  // The same sixteen numbers twice: as the helper shows them in a result, and below as Lua source.
  const std::string raw = "{0|2|0|0|-2|0|0|0|0|0|2|0|7|-3|2|1}";
  const std::string sixteen = "{0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 7, -3, 2, 1}";
  // Passing one List as both input and output needs the input read whole before anything is
  // written. If x = 3 were stored first, y would come out as 2 * 3 - 3 = 3 instead of -1. The
  // cases with {9} and 'kept' show that a failed call leaves the output alone and that a good one
  // writes no further than its results.
  expectAll({
      {with("local out = {} m.transformVectors(L{1, 2, 3}, out) return out"), "{3|-1|8}"},
      {with("local l = L{1, 2, 3} m.transformVectors(l, l) return l.join(',')"), "3,-1,8"},
      {with("return M.Geom.Matrix3D.new(L" + sixteen + ").rawData"), raw},
      {with("local n = M.Geom.Matrix3D.new() n.copyRawDataFrom(L" + sixteen + ") return n.rawData"), raw},
      {with("local out = {} m.transformVectors({'1', ' 2 ', '0x3'}, out) return out"), "{3|-1|8}"},
      {with("local out = {} m.transformVectors({1, 'abc', 3}, out) return out"),
       "error: bad argument #1 to 'transformVectors' (number expected at item 2, got string \"abc\")"},
      {with("local out = {} m.transformVectors({1, true, 3}, out) return out"),
       "error: bad argument #1 to 'transformVectors' (number expected at item 2, got boolean)"},
      {with("local out = {} m.transformVectors({{1}, 2, 3}, out) return out"),
       "error: bad argument #1 to 'transformVectors' (number expected at item 1, got table)"},
      {with("local out = {} m.transformVectors({'1x', 2, 3}, out) return out"),
       "error: bad argument #1 to 'transformVectors' (number expected at item 1, got string \"1x\")"},
      {with("local out = {9} pcall(m.transformVectors, {1, 'abc', 3}, out) return out"), "{9}"},
      {with("local t = {'a', 'b'} m.copyRawDataTo(t, 2) return t"), "{a|b|0|2|0|0|-2|0|0|0|0|0|2|0|7|-3|2|1}"},
      {with("local out = {1, 2, 3, 'kept'} m.transformVectors({4, 5, 6}, out) return out"), "{-3|5|14|kept}"},
      {with("local out = {9} m.transformVectors(nil, out) return out"),
       "error: bad argument #1 to 'transformVectors' (list of numbers expected, got nil)"},
      {with("local out = {9} m.transformVectors(7, out) return out"),
       "error: bad argument #1 to 'transformVectors' (list of numbers expected, got number)"},
      {with("m.transformVectors({1, 2, 3}, {x = 1})"),
       "error: bad argument #2 to 'transformVectors' (list expected, got table with the key 'x')"},
      {with("m.copyRawDataTo(nil)"), "error: bad argument #1 to 'copyRawDataTo' (list expected, got nil)"},
      {with("m.copyRawDataFrom({1, 2})"), "error: The supplied index is out of bounds."},
      {with("m.copyRawDataFrom(L{1, 'two'})"),
       "error: bad argument #1 to 'copyRawDataFrom' (number expected at item 2, got string \"two\")"},
  });
}

TEST_F(LuaMedia, DisplayStageIsTheSessionsStageWhenTheTableIsBuilt) {
  auto record = make();
  // This builds the table anew from the record, apart from the one the session's own script sees.
  rt::Dynamic media = hlua::DefaultLuaVars::getNME(manager, record).get("Lib").get("Media");
  EXPECT_TRUE(media.get("Display").get("stage").same(rt::Dynamic::fromObject(record->luaStage)));
  // The table took the stage when it was built, so clearing the record's field afterwards must not
  // empty it.
  record->luaStage = nullptr;
  EXPECT_FALSE(media.get("Display").get("stage").isNull()) << "fixed when built";
  // Building the table needs a record; null fails at once instead of giving a table without a
  // stage.
  EXPECT_EQ(qntest::errorOf([&] { hlua::declare::LuaMedia::getDeclaration(manager, nullptr); }),
            "Null Object Reference");
  manager->terminateLuaInstance(record);
}

// The refusal arrives as an ordinary Lua error that pcall can catch, with the target's message
// unchanged.
TEST_F(LuaMedia, SecondaryWindowsReportTheTargetsAnswer) {
  expectAll({{"M.Window.createSecondaryWindow(640, 480, 'two')", "error: multiple windows not supported on this target"}});
}

TEST_F(LuaMedia, SecondaryWindowWithoutAStageMakesNothing) {
  auto record = manager->makeLuaInstance(rt::Dynamic(), "web", nullptr, rt::Dynamic(), console.sink(), rt::Dynamic(),
                                         project);
  // The list of stages is shared by all sessions, so the test compares sizes before and after and
  // does not expect it to be empty.
  std::size_t before = hlua::LuaManager::luaStages().size();
  rt::Dynamic media = hlua::DefaultLuaVars::getNME(manager, record).get("Lib").get("Media");
  // The function is called from C++ without an engine in between, so the exception itself can be
  // caught. The arguments go in as one array.
  EXPECT_EQ(qntest::errorOf([&] { media.get("Window").get("createSecondaryWindow")(rt::makeArray({640, 480})); }),
            "Null Object Reference");
  // An unchanged size shows that the failure came before a stage was added to the list.
  EXPECT_EQ(hlua::LuaManager::luaStages().size(), before);
  manager->terminateLuaInstance(record);
}

// The list holds running timers. Starting one twice adds it once, and stopping one takes it out.
TEST_F(LuaMedia, TimersAreListedWhileTheyRun) {
  auto record = run(R"lua(
    t = Lib.Media.Utils.Timer.new(100)
    t.start() t.start()
    three = Lib.Media.Utils.Timer.new(10, 3)
    three.start()
    stopped = Lib.Media.Utils.Timer.new(10)
    stopped.start() stopped.stop()
  )lua");
  auto count = [&] { return record->get_timers().asArray()->items.size(); };
  // The timer started twice and the one with three ticks; the stopped one is no longer there.
  EXPECT_EQ(count(), 2u);
  // Ten frames are enough for three ticks of 10 ms. The other timer has no repeat limit, so it
  // stays listed.
  app->stepFrames(10);
  EXPECT_EQ(count(), 1u) << "the three-tick timer left by itself";
  manager->terminateLuaInstance(record);
}

// Exit and restart share one callback, which gets an exit code and a restart flag: exit(3) arrives
// as 3 and false, restart as 0 and true with its own argument dropped. Collecting garbage does not
// call it, hence two entries for three calls.
TEST_F(LuaMedia, ExitAndRestartReachTheSessionsCallback) {
  std::vector<std::string> calls;
  auto record = manager->makeLuaInstance(rt::Dynamic(), "main", stage, rt::Dynamic(), console.sink(),
                                         rt::makeFunction([&calls](rt::DynamicArgs a) {
                                           calls.push_back(a[0].toString() + "," + a[1].toString());
                                           return rt::Dynamic();
                                         }),
                                         project);
  manager->runLuaInstance("Lib.Media.System.exit(3) Lib.Media.System.restart('ignored') Lib.Media.System.gc()", record);
  EXPECT_EQ(calls, (std::vector<std::string>{"3,false", "0,true"}));
  manager->terminateLuaInstance(record);
  // In a session started through the helper, exit does not stop the script: the statement after it
  // still runs.
  run("Lib.Media.System.exit(3) print('still here')", "web");
  EXPECT_TRUE(console.has("still here"));
}

TEST_F(LuaMedia, MouseKeyboardAndFrameEventsReachTheScript) {
  // The frame listener prints on its third call alone, so the console gets one line however many
  // frames are stepped later.
  run(R"lua(
    local M = Lib.Media
    local stage = M.Display.stage
    local box = M.Display.Sprite.new()
    box.graphics.beginFill(0xff0000)
    box.graphics.drawRect(0, 0, 50, 50)
    box.x = 20 box.y = 20
    stage.addChild(box)
    box.addEventListener(M.Events.MouseEvent.CLICK, function(e) print("click", e.localX, e.localY) end)
    stage.addEventListener(M.Events.KeyboardEvent.KEY_DOWN, function(e)
      print("key", e.keyCode == M.UI.Keyboard.A)
    end)
    frames = 0
    stage.addEventListener(M.Events.Event.ENTER_FRAME, function(e)
      frames = frames + 1
      if frames == 3 then print("frames", frames) end
    end)
  )lua");
  app->stepFrames(4);
  // The box lies at 20, 20, so a click at 30, 35 on the stage has to reach its listener as local
  // 10, 15.
  app->click(30, 35);
  // 65 is the value of Keyboard.A, which the script's listener compares with.
  app->pressKey(65);
  app->stepFrames(2);
  EXPECT_TRUE(console.has("frames\t3")) << console.all();
  EXPECT_TRUE(console.has("click\t10\t15")) << console.all();
  EXPECT_TRUE(console.has("key\ttrue")) << console.all();
}

TEST_F(LuaMedia, DrawsShapesBitmapsAndText) {
  // The fill is ended before the circle is drawn, so the circle is an outline only and its centre
  // keeps the white of the stage.
  run(R"lua(
    local M = Lib.Media
    local stage = M.Display.stage
    local shape = M.Display.Shape.new()
    shape.graphics.beginFill(0xff0000)
    shape.graphics.drawRect(10, 10, 60, 40)
    shape.graphics.endFill()
    shape.graphics.lineStyle(4, 0x0000ff)
    shape.graphics.drawCircle(140, 40, 25)
    stage.addChild(shape)
    local data = M.Display.BitmapData.new(40, 30, false, 0x00ff00)
    local bitmap = M.Display.Bitmap.new(data)
    bitmap.x = 20 bitmap.y = 80
    stage.addChild(bitmap)
    local label = M.Text.TextField.new()
    label.defaultTextFormat = M.Text.TextFormat.new("_sans", 16, 0x000000)
    label.text = "Quarnel"
    label.x = 90 label.y = 90
    label.width = 100
    stage.addChild(label)
  )lua");
  app->stepFrames(2);
  qntest::TempDir tmp("lua-media-draw");
  std::string png = tmp.path("shot.png");
  app->capture(png);
  auto shot = nme::display::BitmapData::load(png);
  ASSERT_TRUE(shot);
  // The rectangle spans 10 to 70 across and 10 to 50 down. The next point lies inside the bitmap,
  // which spans 20 to 60 and 80 to 110.
  EXPECT_EQ(shot->getPixel(40, 30), 0xFF0000u) << "filled rectangle";
  EXPECT_EQ(shot->getPixel(35, 95), 0x00FF00u) << "bitmap";
  EXPECT_EQ(shot->getPixel(140, 40), 0xFFFFFFu) << "inside the circle's outline";
  // The pixels above do not touch the label, so text is checked only by this comparison with the
  // stored picture.
  EXPECT_TRUE(qntest::matchesFixture(*shot, "hlua/media-draw.png", 24, 0.01));
}

}  // namespace

namespace {

// Read from the machine that runs the test, so the font has to be installed at this path.
const char* const FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An unregistered font has a null record, which counts as no sessions.
std::size_t sessionsOf(const rt::Dynamic& record) {
  return record.isNull() ? 0 : record.get("luaSessions").asArray()->items.size();
}

TEST_F(LuaMedia, AFontStaysRegisteredWhileASessionUsesIt) {
  // Each session registers the font twice on purpose, to show that repeats are not counted. The
  // variables are global so that the chunks executed later in the same engine can still use them.
  std::string load = qntest::withValues(R"lua(
    local f = io.open("$font", "rb") local d = f:read("*a") f:close()
    data = Lib.Media.Utils.ByteArray.new() data.writeUTFBytes(d)
    font = Lib.Media.Text.Font.new()
    Lib.Media.Text.Font.registerFontData(font, data)
    Lib.Media.Text.Font.registerFontData(font, data)
  )lua", {{"$font", FONT_FILE}});
  auto first = run(load, "first");
  auto second = run(load, "second");
  // A failed script, for instance when the font file cannot be opened, would show on the console,
  // so the test stops here before it looks at the fonts.
  ASSERT_EQ(console.all(), "");
  rt::Dynamic fonts = manager->get_fonts();
  // Four registrations from two sessions end up in a single record.
  ASSERT_EQ(fonts.asArray()->items.size(), 1u) << "one record for the same name and style";
  rt::Dynamic font = fonts.asArray()->items[0].get("font");
  EXPECT_EQ(font.get("fontName").toString(), "DejaVu Sans");
  EXPECT_EQ(sessionsOf(manager->getRegisteredFont(font)), 2u) << "each session once";

  // One call is enough to take the session out although it registered twice, because it is listed
  // once. The second session still holds the font.
  first->lua->execute("Lib.Media.Text.Font.unregisterFontData(font)", rt::Dynamic());
  EXPECT_EQ(sessionsOf(manager->getRegisteredFont(font)), 1u);
  second->lua->execute("Lib.Media.Text.Font.unregisterFontData(font)", rt::Dynamic());
  EXPECT_TRUE(manager->getRegisteredFont(font).isNull()) << "the record leaves with its last session";
  // A nil font is an error the script can catch: pcall returns false, and that is what gets
  // printed.
  first->lua->execute("print(pcall(Lib.Media.Text.Font.unregisterFontData, nil))", rt::Dynamic());
  EXPECT_TRUE(console.has("false")) << console.all();
}

}  // namespace
