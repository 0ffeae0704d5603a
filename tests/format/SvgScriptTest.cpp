/*
 * Loads SVG documents with embedded Lua, renders them in script mode and checks the sprite tree,
 * the event handling and the drawn pixels. Doc parses the text and renders it once; a test then
 * sends events straight to a sprite, to the renderer's global handlers, or through a headless
 * stage. What the handlers did is read back by evaluating Lua expressions in the document's own
 * engine. Trace output and Lua errors collect in one list, which tests check for being empty.
 * Changes made after the first render show only once the document has been rendered again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "format/gfx/GfxScriptSprite.h"
#include "format/svg/SVGData.h"
#include "format/svg/SVGRenderer.h"
#include "format/svg/ScriptSprite.h"
#include "format/svg/dom/DOMDocument.h"
#include "format/svg/dom/DOMElement.h"
#include "format/svg/element/DisplayElement.h"
#include "hlua/LuaLib.h"
#include "nme/app/Headless.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Shape.h"
#include "nme/display/Stage.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "nme/ui/Keyboard.h"
#include "rt/Function.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"
#include "rt/Xml.h"
#include "support/ImageCompare.h"
#include "support/TestUtil.h"

using format::gfx::GfxScriptSprite;
using format::svg::ScriptSprite;
using format::svg::SVGData;
using format::svg::SVGRenderer;
using format::svg::dom::DOMElementPtr;
using nme::app::Headless;
using nme::display::BitmapData;
using nme::events::KeyboardEvent;
using nme::events::MouseEvent;

namespace {

// A scripted document in a Lua engine of its own, shown in script mode.
struct Doc {
  std::shared_ptr<hlua::LuaLib> lua;
  std::shared_ptr<SVGData> svg = std::make_shared<SVGData>();
  std::shared_ptr<SVGRenderer> renderer;
  std::shared_ptr<nme::display::Sprite> root;
  // Filled from two sides: the trace handler and the error callback given to the Lua engine.
  std::vector<std::string> errors;

  // Both callbacks are installed before the document is parsed, so that errors raised while
  // parsing or rendering are recorded too. They capture this, so a Doc must stay at the address
  // where it was built and must not be copied or moved.
  explicit Doc(const std::string& text) {
    rt::setTraceHandler([this](const rt::Dynamic& v, const rt::PosInfos&) { errors.push_back(v.toString()); });
    hlua::LuaLib::loadPrimitives();
    lua = hlua::LuaLib::create(rt::makeFunction([this](rt::DynamicArgs a) {
      errors.push_back(a[0].toString());
      return rt::Dynamic();
    }));
    lua->loadLibs({"base", "string", "table"});
    // Assigned ahead of parse and render, so that either step finds this engine when it needs one.
    svg->mLua = lua;
    svg->parse(rt::Xml::parse(text));
    renderer = std::make_shared<SVGRenderer>(svg);
    root = renderer->renderScript();
  }
  // The trace handler points into this object, and the destructor body runs before the members are
  // destroyed, so the handler is gone before the error list is.
  ~Doc() { rt::setTraceHandler(nullptr); }

  DOMElementPtr node(const std::string& id) const { return svg->mDocument->getElementById(id); }
  // Goes from the DOM node to its element and on to the sink that element was last walked with.
  // The id must exist and belong to a display element, as neither step is checked. The result is
  // null when the walk never handed the element a script sink, which is how a test sees that an
  // element was skipped.
  std::shared_ptr<ScriptSprite> sprite(const std::string& id) const {
    auto sink = std::dynamic_pointer_cast<GfxScriptSprite>(
        std::dynamic_pointer_cast<format::svg::element::DisplayElement>(node(id)->element)->iteratedWith);
    return sink ? sink->sprite : nullptr;
  }
  // The text is placed after "return", so it must be an expression. Statements go to lua->execute
  // directly.
  rt::Dynamic eval(const std::string& expr) { return lua->execute("return " + expr, rt::Dynamic()); }
  // The event as the display list delivers it: from the target up to the
  // root, each sprite's listeners with itself as current target.
  void dispatch(const std::string& id, const std::string& type, int delta = 0) {
    // The event bubbles, so handlers on enclosing groups run as well. The local x of 3 is what the
    // handlers later see as clientX.
    auto e = std::make_shared<MouseEvent>(type, true, false, 3, 4);
    e->delta = delta;
    sprite(id)->dispatchEvent(e);
  }
};

// Leaves the svg element open, so the text appended to it has to end with the closing svg tag.
const char* const SVG_HEAD = R"x(<svg xmlns="http://www.w3.org/2000/svg" id="root" width="100" height="50">)x";

// Advances the application by one frame before it captures, so calling it is not a pure read. The
// picture takes a detour through a PNG file whose name holds the process id, which keeps test
// processes running side by side from overwriting each other's file.
std::shared_ptr<BitmapData> frame(Headless& app) {
  const std::string path = std::filesystem::temp_directory_path() / ("qn-svg-" + std::to_string(::getpid()) + ".png");
  app.stepFrames(1);
  app.capture(path);
  auto image = BitmapData::load(path);
  std::filesystem::remove(path);
  return image;
}

}  // namespace

TEST(SvgScript, AClickOnTheButtonRunsItsHandlerAndTheNextFrameShowsIt) {
  Headless app(100, 50, 60, 0xFFFFFF);
  Doc doc(qntest::readFixture("format/svg/button.svg"));
  app.stage()->addChild(doc.root);
  EXPECT_TRUE(qntest::matchesFixture(*frame(app), "format/svg/button.png", 10, 0.002));
  EXPECT_EQ(frame(app)->getPixel(20, 15), 0x2060C0u);

  // Taken after the first frames are drawn and just before the click, so the later comparison
  // covers only the redraw that the click causes.
  auto dotBefore = doc.sprite("dot")->get_graphics()->nmeVersion();
  app.click(20, 15);
  app.stepFrames(1);
  EXPECT_EQ(doc.eval("clicks").asInt(), 1);
  // The message after << is evaluated only when the expectation fails, so errors[0] is not read
  // from an empty list.
  EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
  auto after = frame(app);
  // The same pixel was 0x2060C0 before the click, so the new colour shows that the handler's
  // change reached the screen.
  EXPECT_EQ(after->getPixel(20, 15), 0x20A040u);
  EXPECT_TRUE(qntest::matchesFixture(*after, "format/svg/button-clicked.png", 10, 0.002));
  // Only the changed element was drawn again.
  EXPECT_EQ(doc.sprite("dot")->get_graphics()->nmeVersion(), dotBefore);

  // A click on the dot, which has no handler of its own and is no child of
  // the face, changes nothing.
  app.click(50, 25);
  app.stepFrames(1);
  EXPECT_EQ(doc.eval("clicks").asInt(), 1);
}

TEST(SvgScript, EveryElementGetsASpriteNestedAsTheDocumentAndKeptOnRedraw) {
  Doc doc(R"x(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50" overflow="visible">)x"
          R"x(<g id="g"><rect id="a" width="10" height="10"/><rect id="b" x="20" width="10" height="10"/></g>
    <rect id="c" x="5" y="5" width="200" height="100"/></svg>)x");
  auto g = doc.sprite("g");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->get_parent(), doc.root);
  ASSERT_EQ(g->get_numChildren(), 2);
  EXPECT_EQ(g->getChildAt(0), doc.sprite("a"));
  EXPECT_EQ(g->getChildAt(1), doc.sprite("b"));
  // The children are the group and rectangle c. The hit rectangle over the document adds no child
  // sprite.
  EXPECT_EQ(doc.root->get_numChildren(), 2);
  EXPECT_EQ(doc.sprite("a")->get_dom(), doc.node("a"));
  // The walk's size leaves out the hit rectangle over the document.
  EXPECT_EQ(doc.renderer->minWidth, 205);
  // Rectangle c decides both sizes: 5 + 200 = 205 across and 5 + 100 = 105 down, well past the
  // document's 100 by 50.
  EXPECT_EQ(doc.renderer->minHeight, 105);
  EXPECT_FALSE(doc.root->get_cacheAsBitmap());

  // The last argument asks for bitmap caching on the root. Rendering again has to return the same
  // root and keep the same child sprites, since the display list and the event listeners refer to
  // them.
  auto again = doc.renderer->renderScript(nullptr, nullptr, nullptr, true);
  EXPECT_EQ(again, doc.root);
  EXPECT_TRUE(doc.root->get_cacheAsBitmap());
  EXPECT_EQ(doc.root->get_numChildren(), 2);
  EXPECT_EQ(g->getChildAt(0), doc.sprite("a"));
  EXPECT_EQ(doc.renderer->minWidth, 205);
  // The caching request is not remembered: a redraw without it turns the flag off again.
  doc.renderer->reRenderScript();
  EXPECT_FALSE(doc.root->get_cacheAsBitmap());
  EXPECT_TRUE(doc.renderer->isScript);
  // A plain walk of the same renderer still draws plainly.
  auto shape = std::make_shared<nme::display::Shape>();
  // Draws into a foreign graphics object, and must leave isScript as it was so that later redraws
  // still go to the sprites.
  doc.renderer->render(shape->get_graphics());
  EXPECT_EQ(shape->get_graphics()->nmeBounds(false).toString(), nme::geom::Rectangle(0, 0, 205, 105).toString());
  EXPECT_TRUE(doc.renderer->isScript);
}

TEST(SvgScript, VisibilityAndDisplayHideSprites) {
  Doc doc(std::string(SVG_HEAD) +
          R"x(<g id="vis" visibility="hidden"><rect id="in" visibility="visible" width="4" height="4"/></g>
    <rect id="leaf" visibility="hidden" width="4" height="4"/>
    <g id="none" display="none" onclick="x = 1"><rect id="skipped" width="4" height="4"/></g></svg>)x");
  // The hidden group keeps a visible sprite, because hiding it would also hide its child, and that
  // child sets its own visibility back to visible.
  EXPECT_TRUE(doc.sprite("vis")->get_visible());
  EXPECT_TRUE(doc.sprite("in")->get_visible());
  // A leaf has no children to protect, so its sprite is hidden and nothing is drawn into it.
  EXPECT_FALSE(doc.sprite("leaf")->get_visible());
  EXPECT_TRUE(doc.sprite("leaf")->get_graphics()->nmeItems().empty());
  // With display none the group still gets a sprite, but the walk stops there: the child has no
  // sprite and the onclick attribute attaches no listener.
  EXPECT_FALSE(doc.sprite("none")->get_visible());
  EXPECT_EQ(doc.sprite("skipped"), nullptr);
  EXPECT_TRUE(doc.sprite("none")->events.empty());
}

TEST(SvgScript, ViewBoxPlacesAndClipsTheRootSprite) {
  struct Case {
    const char* overflow;
    double x, y;
    bool clipped;
  };
  // The viewBox has the same size as the document, so the scale is 1 and only its origin (10, 20)
  // matters. A clipped root stays at 0, 0 and its scroll rectangle does the shifting. With visible
  // overflow there is no scroll rectangle, so the sprite itself moves to -10, -20.
  for (const Case& c : {Case{"", 0, 0, true}, Case{R"x( overflow="visible")x", -10, -20, false},
                        Case{R"x( overflow="hidden")x", 0, 0, true}}) {
    Doc doc(std::string(R"x(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50" viewBox="10 20 100 50")x") +
            c.overflow + "><rect width=\"1\" height=\"1\"/></svg>");
    EXPECT_EQ(doc.root->get_x(), c.x) << c.overflow;
    EXPECT_EQ(doc.root->get_y(), c.y) << c.overflow;
    auto clip = doc.root->get_scrollRect();
    // The clip's presence is asserted before its contents are read; the unclipped case has no
    // rectangle to compare.
    ASSERT_EQ(clip != nullptr, c.clipped) << c.overflow;
    if (clip) {
      EXPECT_EQ(clip->toString(), nme::geom::Rectangle(10, 20, 100, 50).toString());
    }
  }
}

TEST(SvgScript, MouseRecordsReachTheHandlersOnTheWayUp) {
  // Each call of note adds one entry: type, target id, current target id, clientX and the two
  // wheel values. tostring lets a missing value appear as nil, where joining it directly would
  // raise a Lua error.
  Doc doc(std::string(SVG_HEAD) + R"x(<script><![CDATA[
      log = {}
      function note(evt) log[#log + 1] = evt.type .. ":" .. evt.target.id .. ":" .. evt.currentTarget.id ..
        ":" .. tostring(evt.clientX) .. ":" .. tostring(evt.wheelDelta) .. ":" .. tostring(evt.wheelDeltaY) end
    ]]></script>
    <g id="g" onmousedown="note(evt)" onmousewheel="note(evt)"><rect id="p" width="10" height="10"/>
    <rect id="q" width="10" height="10" onclick="note(evt)" onmousemove="note(evt)"/></g></svg>)x");
  // Lists the mouse types a sprite itself listens to, in the fixed order up, down, move, wheel.
  // The expected lists must follow that order, whatever the order of the attributes.
  auto types = [](const std::shared_ptr<ScriptSprite>& s) {
    std::vector<std::string> t;
    for (const char* type :
         {MouseEvent::MOUSE_UP, MouseEvent::MOUSE_DOWN, MouseEvent::MOUSE_MOVE, MouseEvent::MOUSE_WHEEL})
      if (s->hasEventListener(type)) t.push_back(type);
    return t;
  };
  EXPECT_EQ(types(doc.sprite("p")), std::vector<std::string>{});
  EXPECT_EQ(types(doc.sprite("g")), (std::vector<std::string>{"mouseDown", "mouseWheel"}));
  // An onclick attribute listens for mouseUp, which is why a mouse-up sent to q is logged as a
  // click below.
  EXPECT_EQ(types(doc.sprite("q")), (std::vector<std::string>{"mouseUp", "mouseMove"}));

  // p has no handler, so the event climbs to g: the record names p as target and g as current
  // target.
  doc.dispatch("p", MouseEvent::MOUSE_DOWN);
  doc.dispatch("q", MouseEvent::MOUSE_UP);
  doc.dispatch("q", MouseEvent::MOUSE_MOVE);
  doc.dispatch("p", MouseEvent::MOUSE_WHEEL, 3);
  doc.dispatch("p", MouseEvent::MOUSE_WHEEL, -1);
  doc.dispatch("p", MouseEvent::MOUSE_WHEEL, 0);
  EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
  // Only the sign of the wheel delta counts: 3 becomes 120 and -1 becomes -120. A delta of 0
  // leaves both wheel fields nil.
  EXPECT_EQ(doc.eval("table.concat(log, ' ')").asString(),
            "mousedown:p:g:3:nil:nil click:q:q:3:nil:nil mousemove:q:q:3:nil:nil mousewheel:p:g:3:120:120 "
            "mousewheel:p:g:3:-120:-120 mousewheel:p:g:3:nil:nil");

  // A handler taken away takes its listener with it at the next redraw;
  // walking again attaches nothing twice.
  doc.node("q")->removeAttribute("onmousemove");
  doc.renderer->reRenderScript();
  EXPECT_EQ(types(doc.sprite("q")), std::vector<std::string>{"mouseUp"});
  // One listener each for mouse down and mouse wheel; attaching again on the redraw would raise
  // this to 4.
  EXPECT_EQ(doc.sprite("g")->events.size(), 2u);
}

TEST(SvgScript, FocusMovesOnMouseDownAndTabAndKeysReachTheFocusedElement) {
  Doc doc(
      std::string(
          R"x(<svg xmlns="http://www.w3.org/2000/svg" id="root" width="100" height="50" onkeydown="note('root', evt)">)x") +
      R"x(<script><![CDATA[
      log = {}
      function note(who, evt) log[#log + 1] = who .. ":" .. evt.type .. ":" .. tostring(evt.target and evt.target.id) ..
        ":" .. tostring(evt.keyCode) end
    ]]></script>
    <rect id="one" width="10" height="10" onfocus="note('one', evt)" onfocusin="note('one', evt)"
      onfocusout="note('one', evt)" onkeydown="note('one', evt)"/>
    <rect id="two" x="20" width="10" height="10" onfocus="note('two', evt)" onkeyup="note('two', evt)"/></svg>)x");
  auto focus = doc.svg->getFocusManager();
  // Reads the log and empties it, so each expectation sees only what happened since the previous
  // call.
  auto log = [&] {
    std::string s = doc.eval("table.concat(log, ' ')").asString();
    doc.lua->execute("log = {}", rt::Dynamic());
    return s;
  };
  Headless app(100, 50, 60, 0xFFFFFF);
  app.stage()->addChild(doc.root);
  app.stepFrames(1);

  doc.dispatch("one", MouseEvent::MOUSE_DOWN);
  EXPECT_EQ(focus->get_activeDOMElement(), doc.node("one"));
  // focus comes before focusin, and neither record carries a key code.
  EXPECT_EQ(log(), "one:focus:one:nil one:focusin:one:nil");
  // The element already has the focus, so a second press must not announce it again.
  doc.dispatch("one", MouseEvent::MOUSE_DOWN);
  EXPECT_EQ(log(), "");

  // The zero before code is the character code; the key code follows it.
  auto key = [](const char* type, int code, bool shift = false) {
    return std::make_shared<KeyboardEvent>(type, true, false, 0, code, 0, false, false, shift);
  };
  doc.renderer->globalKeyboardDownEvent(key(KeyboardEvent::KEY_DOWN, 65));
  // The key goes to the focused element first and then climbs to the root, with the target staying
  // the focused element.
  EXPECT_EQ(log(), "one:keydown:one:65 root:keydown:one:65");
  doc.renderer->globalKeyboardDownEvent(key(KeyboardEvent::KEY_DOWN, 9));
  EXPECT_EQ(focus->get_activeDOMElement(), doc.node("two"));
  // The keydown handlers run while the old element still has the focus. After that comes focusout
  // on one, then focus on two, which has no onfocusin to log.
  EXPECT_EQ(log(), "one:keydown:one:9 root:keydown:one:9 one:focusout:one:nil two:focus:two:nil");
  doc.renderer->globalKeyboardUpEvent(key(KeyboardEvent::KEY_UP, 66));
  EXPECT_EQ(log(), "two:keyup:two:66");
  doc.renderer->globalKeyboardDownEvent(key(KeyboardEvent::KEY_DOWN, 9, true));
  EXPECT_EQ(focus->get_activeDOMElement(), doc.node("one"));

  // A mouse-down elsewhere clears the focus; the focusing one keeps it.
  auto down = [&](const rt::ObjectPtr& target, const rt::ObjectPtr& current) {
    auto e = std::make_shared<MouseEvent>(MouseEvent::MOUSE_DOWN);
    // Both targets are set by hand, because the event goes straight to the renderer and no
    // dispatch fills them in.
    e->target = target;
    e->currentTarget = current;
    doc.renderer->globalMouseDown(e);
  };
  down(doc.sprite("one"), app.stage());
  EXPECT_EQ(focus->get_activeDOMElement(), doc.node("one"));
  down(std::make_shared<nme::display::Sprite>(), app.stage());
  EXPECT_EQ(focus->get_activeDOMElement(), doc.node("one"));
  // Drops the entries left by the Shift+Tab step, so that the next read holds only the focusout.
  log();
  // The focus is cleared when the stage is both target and current target, meaning the press
  // landed on no sprite.
  down(app.stage(), app.stage());
  EXPECT_EQ(focus->get_activeDOMElement(), nullptr);
  EXPECT_EQ(log(), "one:focusout:one:nil");
  EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
}

TEST(SvgScript, AScaleRectangleStretchesTheDrawingToTheLaidOutSize) {
  Doc doc(R"x(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50" viewBox="0 0 100 50">
    <rect id="r" x="10" y="10" width="20" height="10"/></svg>)x");
  EXPECT_EQ(doc.renderer->getContentScaleX(), 1);
  doc.svg->reSize(200, 150);
  doc.renderer->renderScript(nullptr, nullptr, std::make_shared<nme::geom::Rectangle>(0, 0, 100, 50), true);
  // Laid-out size over scale rectangle: 200 / 100 = 2 across and 150 / 50 = 3 down.
  EXPECT_EQ(doc.renderer->getContentScaleX(), 2);
  EXPECT_EQ(doc.renderer->getContentScaleY(), 3);
  // Passes no rectangle, so the renderer has to keep the one from the previous call for the scale
  // to stay at 2.
  doc.renderer->reRenderScript();
  EXPECT_EQ(doc.renderer->getContentScaleX(), 2);
  // The scale goes into the drawing itself: the width of 20 is drawn 40 wide.
  EXPECT_EQ(doc.sprite("r")->get_graphics()->nmeBounds(false).width, 40);
}

TEST(SvgScript, EventsAfterTheRendererIsGoneDoNothing) {
  Doc doc(std::string(SVG_HEAD) + R"x(<rect id="r" width="10" height="10" onclick="clicked = true"/></svg>)x");
  std::weak_ptr<SVGRenderer> gone = doc.renderer;
  doc.renderer.reset();
  // Doc held the last strong reference. The sprites and their listeners live on through doc.root,
  // so none of them may own the renderer.
  EXPECT_TRUE(gone.expired());
  // mouseUp is what an onclick handler listens for, so the listener is really called here, with
  // its renderer already gone.
  doc.dispatch("r", MouseEvent::MOUSE_UP);
  EXPECT_TRUE(doc.eval("clicked").isNull());
}

TEST(SvgScript, RealClicksAndTabsOnTheStageMoveTheFocus) {
  Headless app(100, 50, 60, 0xFFFFFF);
  Doc doc(std::string(SVG_HEAD) + R"x(<script><![CDATA[
      log = {}
      function note(who, evt) log[#log + 1] = who .. ":" .. evt.type end
    ]]></script>
    <rect id="one" width="40" height="40" onfocus="note('one', evt)" onkeydown="note('one', evt)"/>
    <rect id="two" x="50" width="40" height="40" onfocus="note('two', evt)" onkeydown="note('two', evt)"/></svg>)x");
  auto stage = app.stage();
  stage->addChild(doc.root);
  // The embedding hands the stage's events to the document.
  std::weak_ptr<SVGRenderer> renderer = doc.renderer;
  stage->addEventListener(KeyboardEvent::KEY_DOWN,
                          rt::makeFunction(
                              [renderer](rt::DynamicArgs a) {
                                // The listener holds the renderer weakly, so the stage does not
                                // keep it alive. lock() yields it for as long as doc exists, which
                                // covers the events sent in this test.
                                renderer.lock()->globalKeyboardDownEvent(a[0].as<KeyboardEvent>());
                                return rt::Dynamic();
                              },
                              1));
  stage->addEventListener(MouseEvent::MOUSE_DOWN, rt::makeFunction(
                                                      [renderer](rt::DynamicArgs a) {
                                                        renderer.lock()->globalMouseDown(a[0].as<MouseEvent>());
                                                        return rt::Dynamic();
                                                      },
                                                      1));
  app.stepFrames(1);
  auto focus = doc.svg->getFocusManager();

  // The point lies in the second rectangle, which spans x 50 to 90.
  app.click(60, 20);
  app.stepFrames(1);
  EXPECT_EQ(focus->get_activeDOMElement(), doc.node("two"));
  app.pressKey(nme::ui::Keyboard::A);
  // two is the last element that can take the focus, so Tab wraps round to one; Shift+Tab then
  // wraps back the other way.
  app.pressKey(nme::ui::Keyboard::TAB);
  app.stepFrames(1);
  EXPECT_EQ(focus->get_activeDOMElement(), doc.node("one"));
  app.pressKey(nme::ui::Keyboard::TAB, Headless::SHIFT);
  app.stepFrames(1);
  EXPECT_EQ(focus->get_activeDOMElement(), doc.node("two"));
  // Below the rectangles lies only the document's own hit area.
  app.click(45, 45);
  app.stepFrames(1);
  EXPECT_EQ(focus->get_activeDOMElement(), nullptr);
  // The second keydown on two and the one on one come from the Tab presses, logged before the
  // focus moves. Losing the focus at the end adds nothing, as neither rectangle handles focusout.
  EXPECT_EQ(doc.eval("table.concat(log, ' ')").asString(),
            "two:focus two:keydown two:keydown one:focus one:keydown two:focus");
  EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
}

TEST(SvgScript, UseElementsPlaceTheirCopyInTheirOwnSprite) {
  Doc doc(std::string(SVG_HEAD) + R"x(<defs><rect id="tile" width="4" height="4"/></defs>
    <g transform="scale(2)"><use id="u" xlink:href="#tile" x="3.3" y="1"/></g><use id="none" x="5"/></svg>)x");
  auto use = doc.sprite("u");
  ASSERT_TRUE(use);
  // x 3.3 under the group's scale of 2 is 6.6, snapped to 7.
  EXPECT_EQ(use->get_x(), 7);
  // The y of 1 doubles to exactly 2, so there is nothing to snap.
  EXPECT_EQ(use->get_y(), 2);
  // The copied rectangle draws in a sprite under the use's own.
  ASSERT_EQ(use->get_numChildren(), 1);
  auto copy = std::dynamic_pointer_cast<ScriptSprite>(use->getChildAt(0));
  ASSERT_TRUE(copy);
  // The group's scale is applied to the drawn geometry, so the tile of 4 by 4 measures 8 by 8
  // inside its sprite.
  EXPECT_EQ(copy->get_graphics()->nmeBounds(false).toString(), nme::geom::Rectangle(0, 0, 8, 8).toString());
  auto none = doc.sprite("none");
  ASSERT_TRUE(none);
  // A use element without a reference still gets its sprite, but its x of 5 is not applied and
  // nothing is placed under it.
  EXPECT_EQ(none->get_x(), 0);
  EXPECT_EQ(none->get_numChildren(), 0);
}

TEST(SvgScript, AChangeInsideDefsShowsInItsUseCopies) {
  Headless app(48, 48, 60, 0xFFFFFF);
  Doc doc(qntest::readFixture("format/svg/real/defs-change.svg"));
  app.stage()->addChild(doc.root);
  // The click runs the fixture's own script. The picture taken afterwards must show the change in
  // the copies, which means the redraw has to reach the use elements that refer to the changed
  // definition.
  app.click(24, 36);
  app.stepFrames(1);
  EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
  EXPECT_TRUE(qntest::matchesFixture(*frame(app), "format/svg/real/defs-change-clicked.png", 24, 0.01));
}
