/*
 * Checks how event handlers and script elements of an SVG document run. Attribute text, property
 * handlers and listeners meet in execEvent, which writes the event's type and then runs what
 * applies. Scene builds the DOM, the element and an optional Lua engine by hand, so a test can
 * change the XML or the DOM, dispatch an event directly and read the outcome from Lua globals, a
 * log of calls or the recorded traces. The last tests cover the sprite that carries listeners and
 * the loading of script text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "format/gfx/GfxScriptSprite.h"
#include "format/svg/SVGData.h"
#include "format/svg/SVGEvent.h"
#include "format/svg/ScriptSprite.h"
#include "format/svg/dom/DOMElement.h"
#include "format/svg/element/DisplayEventElement.h"
#include "hlua/LuaLib.h"
#include "nme/display/Stage.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"
#include "rt/Xml.h"
#include "support/TestUtil.h"

using format::gfx::GfxScriptSprite;
using format::svg::SVGData;
using format::svg::SVGEvent;
using format::svg::ScriptSprite;
using format::svg::dom::DOMElement;
using format::svg::dom::DOMElementPtr;
using format::svg::element::DisplayEventElement;
using format::svg::element::Element;
using qntest::errorOf;

namespace {

// A document with a Lua engine (or none), a root and one element of the
// given markup below it, with its event-handling object loaded.
struct Scene {
  std::shared_ptr<SVGData> svg = std::make_shared<SVGData>();
  std::shared_ptr<hlua::LuaLib> lua;
  DOMElementPtr root, dom;
  std::shared_ptr<DisplayEventElement> el;
  // Errors raised inside Lua land in luaErrors; a native listener's failure is traced by execEvent
  // and lands in traces.
  std::vector<std::string> luaErrors, traces;

  // Registers lambdas that hold this, so a Scene must stay at its address until it is destroyed.
  // The trace handler is global: a second Scene takes it over, and the first one records no traces
  // from then on. With withLua false, lua stays null and eval must not be called.
  explicit Scene(const std::string& child, bool withLua = true) {
    rt::setTraceHandler([this](const rt::Dynamic& v, const rt::PosInfos& p) {
      traces.push_back(p.className + "." + p.methodName + ": " + v.toString());
    });
    if (withLua) {
      hlua::LuaLib::loadPrimitives();
      lua = hlua::LuaLib::create(rt::makeFunction([this](rt::DynamicArgs a) {
        luaErrors.push_back(a[0].toString());
        return rt::Dynamic();
      }));
      // The base library supplies the error function that a script calls in the SVGData test.
      lua->loadLibs({"base", "string", "table"});
      svg->mLua = lua;
    }
    rt::Xml::Ptr x = rt::Xml::parse("<svg>" + child + "</svg>")->firstElement();
    root = DOMElement::create(nullptr, x);
    Element::create<Element>(root);
    // Just the first element of child gets a DOM element, so the markup should hold one.
    dom = DOMElement::create(root, x->firstElement());
    // The id is copied from the attribute by hand, and a missing one becomes an empty string.
    dom->id = dom->xml->get("id").value_or("");
    el = Element::create<DisplayEventElement>(svg, dom);
    el->load();
  }
  ~Scene() { rt::setTraceHandler(nullptr); }

  // Takes an expression, not a statement, because return is put in front of it. A global that was
  // not set comes back as null.
  rt::Dynamic eval(const std::string& expr) { return lua->execute("return " + expr, rt::Dynamic()); }
  // Has no type field, so a type found after a dispatch was written by execEvent.
  rt::Dynamic event() { return rt::makeRecord({{"target", rt::Dynamic()}}); }
};

// Keeps a reference to log, so the vector must outlive every dispatch that can reach the function.
// Each call adds the name and the event's type, for example listener:click.
rt::Dynamic counter(std::vector<std::string>& log, const std::string& name) {
  return rt::makeFunction([&log, name](rt::DynamicArgs a) {
    log.push_back(name + ":" + rt::Reflect::field(a[0], "type").toString());
    return rt::Dynamic();
  });
}

}  // namespace

TEST(DisplayEventElement, AttributeHandlersRunTheirCurrentTextInTheDocumentsEngine) {
  Scene s(R"(<rect id="box" onclick="clicks = (clicks or 0) + 1; kind = evt.type; who = this.id"/>)");
  // Events are asked for without the on prefix of the attribute, and a click handler alone does
  // not make the element focusable.
  EXPECT_TRUE(s.el->hasEvent("click"));
  EXPECT_FALSE(s.el->hasEvent("onclick"));
  EXPECT_FALSE(s.el->isFocusable());

  rt::Dynamic e = s.event();
  s.el->execEvent("click", e);
  EXPECT_EQ(rt::Reflect::field(e, "type").asString(), "click");
  // clicks starts out nil, so the handler computes 0 + 1.
  EXPECT_EQ(s.eval("clicks").asInt(), 1);
  EXPECT_EQ(s.eval("kind").asString(), "click");
  EXPECT_EQ(s.eval("who").asString(), "box");

  // The closure reads the attribute when it runs.
  s.dom->xml->set("onclick", "clicks = clicks + 10");
  s.el->execEvent("click", s.event());
  // 1 + 10 gives 11; running the text from load time again would have given 2.
  EXPECT_EQ(s.eval("clicks").asInt(), 11);
  EXPECT_TRUE(s.luaErrors.empty());
  EXPECT_EQ(s.dom->getEvent("onclick"), s.el->getEvent("onclick"));  // the DOM falls back to it
}

TEST(DisplayEventElement, PropertyHandlersHideAttributesAndListenersFollow) {
  Scene s(R"(<rect onclick="clicks = 1"/>)");
  std::vector<std::string> log;
  s.dom->addEventListener(rt::Dynamic(std::string("click")), counter(log, "listener"));
  s.dom->setStaticEvent("onclick", rt::Dynamic());  // hides the attribute handler
  s.el->execEvent("click", s.event());
  // The null property stands in for the attribute handler, so the global is still unset, while the
  // listener runs regardless.
  EXPECT_TRUE(s.eval("clicks").isNull());
  EXPECT_EQ(log, std::vector<std::string>{"listener:click"});
  EXPECT_TRUE(s.el->hasEvent("click"));

  s.dom->setStaticEvent("onclick", counter(log, "property"));
  s.el->execEvent("click", s.event());
  // The log is cumulative: the first entry is from the dispatch above, and the other two show that
  // the property handler runs before the listener.
  EXPECT_EQ(log, (std::vector<std::string>{"listener:click", "property:click", "listener:click"}));

  // A new attribute text drops the property handler; removing it drops the
  // attribute handler.
  s.dom->xml->set("onclick", "clicks = 2");
  // setAttribute gets just the name, so the XML has to be changed before the call, here and for
  // the removal below.
  s.el->setAttribute("onclick");
  EXPECT_FALSE(s.dom->_staticEvents->has("onclick"));
  s.el->execEvent("click", s.event());
  EXPECT_EQ(s.eval("clicks").asInt(), 2);
  s.dom->xml->remove("onclick");
  s.el->setAttribute("onclick");
  // The function was not kept in a variable, so it is fetched from the stored list. With
  // attribute, property and listener gone, hasEvent turns false.
  s.dom->removeEventListener(rt::Dynamic(std::string("click")), s.dom->_events->get("click").asArray()->items[0]);
  EXPECT_FALSE(s.el->hasEvent("click"));
}

TEST(DisplayEventElement, FocusabilityAndFailuresAndNoEngine) {
  Scene s("<rect/>");
  // Put straight into the map, because addEventListener would leave a list with an entry.
  s.dom->_events->set("focus", rt::makeArray());
  EXPECT_FALSE(s.el->isFocusable());  // an empty list is no handler
  std::vector<std::string> log;
  s.dom->addEventListener(rt::Dynamic(std::string("focusin")), counter(log, "in"));
  EXPECT_TRUE(s.el->isFocusable());

  // A failing listener is traced and ends the dispatch.
  s.dom->addEventListener(rt::Dynamic(std::string("keyup")), rt::makeFunction([](rt::DynamicArgs) -> rt::Dynamic {
                            throw rt::Error("listener broke");
                          }));
  s.dom->addEventListener(rt::Dynamic(std::string("keyup")), counter(log, "after"));
  s.el->execEvent("keyup", s.event());
  // The logging keyup listener was added after the failing one, so an empty log shows that it was
  // skipped.
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(s.traces, std::vector<std::string>{"format.svg.element.DisplayEventElement.execEvent: listener broke"});
  // Unlike a listener's error, a null event fails in the face of the caller.
  EXPECT_EQ(errorOf([&] { s.el->execEvent("click", rt::Dynamic()); }), "Null Object Reference");

  // Made after the check of s.traces, since this Scene takes over the trace handler.
  Scene quiet(R"(<rect onclick="clicks = 1"/>)", false);
  quiet.dom->addEventListener(rt::Dynamic(std::string("click")), counter(log, "never"));
  rt::Dynamic e = quiet.event();
  quiet.el->execEvent("click", e);
  EXPECT_EQ(rt::Reflect::field(e, "type").asString(), "click");
  // Without an engine the type is still written, but no handler runs, native listeners included.
  EXPECT_TRUE(log.empty());
}

TEST(DisplayEventElement, ListenerChangesQueueTheElementOnceForARedraw) {
  Scene s("<rect/>");
  rt::Dynamic f = rt::makeFunction([](rt::DynamicArgs) { return rt::Dynamic(); });
  s.svg->mDOMChanged = std::make_shared<std::vector<DOMElementPtr>>();
  s.dom->addEventListener(rt::Dynamic(std::string("click")), f);
  s.dom->addEventListener(rt::Dynamic(std::string("click")), f);
  s.dom->setStaticEvent("onkeyup", f);
  // Two additions and one property, over two event types, leave a single entry.
  EXPECT_EQ(s.svg->mDOMChanged->size(), 1u);
  EXPECT_TRUE(s.el->isDirty);
}

TEST(ScriptSprite, ListenersAttachOnceAndVisibilityFollowsTheStage) {
  Scene s("<rect/>");
  auto sink = GfxScriptSprite::create(s.el);
  EXPECT_EQ(s.el->iteratedWith, sink);
  EXPECT_FALSE(s.el->isDirty);
  EXPECT_FALSE(sink->focusable);
  ScriptSprite& sprite = *sink->getSprite();
  EXPECT_EQ(sprite.get_dom(), s.dom);

  // Two bindings of one method of one object are one listener.
  auto owner = std::make_shared<nme::display::Sprite>();
  // Each lookup by name yields a binding of its own, so up1 and up2 can match only by object and
  // method.
  rt::Dynamic up1 = rt::Reflect::field(owner->self(), "stopDrag");
  rt::Dynamic up2 = rt::Reflect::field(owner->self(), "stopDrag");
  sprite.setEvent("mouseUp", up1);
  sprite.setEvent("mouseUp", up2);
  // The handler itself is the key of the record, whatever the event type: up1 is known from
  // mouseUp, so mouseDown gets no listener.
  sprite.setEvent("mouseDown", up1);  // already recorded: nothing attached
  EXPECT_EQ(sprite.events.size(), 1u);
  EXPECT_TRUE(sprite.hasEventListener("mouseUp"));
  EXPECT_FALSE(sprite.hasEventListener("mouseDown"));
  sprite.removeEvent("mouseUp", rt::Reflect::field(owner->self(), "startDrag"));  // never set
  // up2 removes what up1 attached, because the two count as the same listener.
  sprite.removeEvent("mouseUp", up2);
  EXPECT_TRUE(sprite.events.empty());
  EXPECT_FALSE(sprite.hasEventListener("mouseUp"));

  EXPECT_FALSE(s.el->isVisible());  // not on a stage
  auto stage = std::make_shared<nme::display::Stage>(10, 10);
  auto holder = std::make_shared<nme::display::Sprite>();
  stage->addChild(holder);
  holder->addChild(sink->getSprite());
  EXPECT_TRUE(s.el->isVisible());
  // The sprite itself is still visible; hiding an ancestor is enough.
  holder->set_visible(false);
  EXPECT_FALSE(s.el->isVisible());

  EXPECT_EQ(errorOf([] { GfxScriptSprite::create(nullptr); }), "Null Object Reference");
}

TEST(SVGData, ScriptElementsRunInlineOrThroughTheHost) {
  Scene s("<rect/>");
  // Puts the markup below the root and loads it at once, so errors from loadScript come out of the
  // call.
  auto script = [&](const std::string& markup) {
    rt::Xml::Ptr x = rt::Xml::parse(markup)->firstElement();
    s.root->xml->addChild(x);
    s.svg->loadScript(DOMElement::create(s.root, x));
  };
  script("<script> <![CDATA[a = 1]]> b = 2 </script>");
  EXPECT_EQ(s.eval("a").asInt(), 1);
  // When a CDATA section is present, the plain text around it is not run.
  EXPECT_TRUE(s.eval("b").isNull());
  script("<script>c = 3</script>");
  EXPECT_EQ(s.eval("c").asInt(), 3);
  script("<script/>");
  EXPECT_EQ(errorOf([&] { script("<script><!-- no -->d = 4</script>"); }), "Incorect script element");
  // The reference is trimmed before it is checked, so nothing follows the colon.
  EXPECT_EQ(errorOf([&] { script(R"(<script xlink:href="  "/>)"); }), "xlink - unkown syntax : ");
  EXPECT_EQ(errorOf([&] { script(R"(<script xlink:href="lib.lua"/>)"); }), "Script loader event missing");

  std::string asked;
  s.svg->addEventListener(SVGData::CUSTOM_SCRIPT_LOADER_EVENT, [&](SVGEvent& e) {
    // The listener gets the trimmed reference in svgTarget and answers with the script's source in
    // svgCurrentTarget, which then runs in the engine.
    asked = e.svgTarget.asString();
    e.svgCurrentTarget = rt::Dynamic(std::string("e = 5"));
  });
  script(R"(<script xlink:href=" lib.lua "/>)");
  EXPECT_EQ(asked, "lib.lua");
  EXPECT_EQ(s.eval("e").asInt(), 5);

  // A Lua error is the engine's to report; nothing reaches the loader.
  script("<script>error('boom')</script>");
  // Must stop the test on failure, since the next line reads the first entry.
  ASSERT_EQ(s.luaErrors.size(), 1u);
  EXPECT_NE(s.luaErrors[0].find("boom"), std::string::npos);
}
