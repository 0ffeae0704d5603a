// The document's loading: parse, the element loader and the change batch.
#include <algorithm>
#include <cmath>

#include "format/gfx/GfxScriptSprite.h"
#include "format/svg/SVGData.h"
#include "format/svg/BitmapDataManager.h"
#include "format/svg/BitmapFill.h"
#include "format/svg/SVGEvent.h"
#include "format/svg/element/Circle.h"
#include "format/svg/element/Ellipse.h"
#include "format/svg/element/Grad.h"
#include "format/svg/element/Group.h"
#include "format/svg/element/Image.h"
#include "format/svg/element/Line.h"
#include "format/svg/element/Path.h"
#include "format/svg/element/Polygon.h"
#include "format/svg/element/Polyline.h"
#include "format/svg/element/Rect.h"
#include "format/svg/element/SvgGroup.h"
#include "format/svg/element/Text.h"
#include "format/svg/element/Use.h"
#include "format/svg/element/foreign/ForeignObject.h"
#include "nme/events/Event.h"
#include "rt/EReg.h"
#include "rt/NumberText.h"
#include "rt/ScopeGuard.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/StringTools.h"
#include "rt/Trace.h"

namespace format::svg {

using element::Element;
using element::ElementPtr;
using rt::StringTools;

namespace {

// Changes the letters A to Z alone and so does not depend on the locale.
std::string lowerTrimmed(const std::string& s) {
  std::string t = StringTools::trim(s);
  for (char& c : t)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return t;
}

[[noreturn]] void notAnSvgFile(const std::string& what) { throw rt::Error("Not an SVG file (" + what + ")"); }

rt::Dynamic eventRecord(const rt::Dynamic& target, const std::string& type, const rt::Dynamic& currentTarget) {
  return rt::makeRecord({{"target", target},
                         {"cancelable", false},
                         {"type", type},
                         {"bubbles", false},
                         {"currentTarget", currentTarget}});
}

// Null passes through, as a first load has no old element. An element of the wrong kind throws
// instead of turning into null, so a mix-up is not taken for a first load.
template <class T>
std::shared_ptr<T> castOrFail(const ElementPtr& e) {
  if (!e) return nullptr;
  auto t = std::dynamic_pointer_cast<T>(e);
  if (!t) throw rt::Error(rt::INVALID_CAST);
  return t;
}

}  // namespace

// Collects the entities declared between the first "[" and the last "]" of the DOCTYPE. From
// <!ENTITY logo "<rect/>"> it stores "<rect/>" under "logo", which rescanXML later puts in place
// of "&logo;".
void SVGData::readEntities(const rt::Xml::Ptr& document) {
  for (const rt::Xml::Ptr& child : document->children()) {
    if (child->type() != rt::XmlType::DocType) continue;
    const std::string& text = child->get_nodeValue();
    std::size_t open = text.find('['), close = text.rfind(']');
    if (open != std::string::npos && close != std::string::npos && close > open) {
      const std::string subset = StringTools::trim(text.substr(open + 1, close - open - 1));
      static rt::EReg entity("<!ENTITY\\s+(\\S+)\\s+\"([^\"]*)\"\\s*>");
      int pos = 0;
      while (pos <= static_cast<int>(subset.size()) && entity.matchSub(subset, pos)) {
        mEntities[StringTools::trim(entity.matched(1).value_or(""))] = StringTools::trim(entity.matched(2).value_or(""));
        rt::EReg::Pos m = entity.matchedPos();
        // Moves past the match by at least one character, so the loop is sure to end.
        pos = m.pos + std::max(m.len, 1);
      }
    }
    return;  // only the first declaration is read
  }
}

// Serves the first load and a resize alike. The first call creates the root DOM element, the
// document and the window; a later one keeps them and hands the old root element down, so that the
// tree is rebuilt over its existing DOM elements. A missing owner size counts as 400.
void SVGData::parse(const rt::Xml::Ptr& xml, bool, std::optional<double> ownerWidth, std::optional<double> ownerHeight) {
  const double w = ownerWidth.value_or(400), h = ownerHeight.value_or(400);
  if (!xml) notAnSvgFile("null");
  rt::Xml::Ptr root = xml;
  if (xml->type() == rt::XmlType::Document) {
    // The entities have to be known before the tree is walked, as rescanXML replaces references
    // with their values.
    readEntities(xml);
    root = xml->firstElement();
    if (root && !mEntities.empty()) rescanXML(root);
  }
  if (!root) notAnSvgFile("null");
  if (root->type() != rt::XmlType::Element)
    throw rt::Error("Bad node type, expected Element but found " + std::to_string(root->get_nodeType()));
  if (root->get_nodeName() != "svg" && root->get_nodeName() != "svg:svg") notAnSvgFile(root->get_nodeName());

  // A failed load must not leave the document believing a resize is still
  // under way.
  struct ResizeFlag {
    // Refers to the member itself, so from here on the flag falls on a return and on a throw
    // alike.
    bool& flag;
    ~ResizeFlag() { flag = false; }
  } resizing{isResizingOwner};

  // Compares with the sizes of the last load, so mOwnerWidth and mOwnerHeight may change only
  // after this block. The window is updated before the tree loads, because resize handlers run
  // during the load.
  if (mRoot && (w != mOwnerWidth || h != mOwnerHeight)) {
    isResizingOwner = true;
    if (rt::Record* window = mWindow.asRecord()) {
      window->set("outerWidth", w);
      window->set("innerWidth", w);
      window->set("outerHeight", h);
      window->set("innerHeight", h);
    }
    // Scripts hold the window as a table of its own: hand them the new one,
    // or they would keep reading the old sizes.
    if (mLua) mLua->setVars(rt::makeRecord({{"window", mWindow}}));
  }
  mOwnerWidth = width = w;
  mOwnerHeight = height = h;

  contentScriptType = ScriptType::sctHost;
  if (std::optional<std::string> type = root->get("contentScriptType")) {
    // Case and outer white space do not count: " Text/Lua " selects Lua. Any other type leaves the
    // host's script type chosen above.
    const std::string t = lowerTrimmed(*type);
    if (t == "text/lua" || t == "application/lua") contentScriptType = ScriptType::sctLua;
  }

  ElementPtr oldRoot;
  if (!mRoot) {
    mRoot = dom::DOMElement::create(nullptr, root);
    mDocument = std::make_shared<dom::DOMDocument>(std::static_pointer_cast<SVGData>(shared_from_this()));
    // The sprite a foreign object offers its scripts; null for any other node.
    auto foreignSprite = rt::makeFunction(
        [](rt::DynamicArgs a) -> rt::Dynamic {
          auto d = rt::arg(a, 0).as<dom::DOMElement>();
          auto* f = d ? dynamic_cast<element::foreign::ForeignObject*>(d->element.get()) : nullptr;
          return f && d->type == ElementType::elmForeignObject ? rt::Dynamic::fromObject(f->get_sprite()) : rt::Dynamic();
        },
        1);
    mWindow = rt::makeRecord({{"getForeignObjectSprite", foreignSprite},
                              {"document", rt::Dynamic::fromObject(mDocument)},
                              {"outerWidth", mOwnerWidth},
                              {"outerHeight", mOwnerHeight},
                              {"innerWidth", mOwnerWidth},
                              {"innerHeight", mOwnerHeight}});
    // Set before the tree loads, since load handlers run inside loadElement and may use both
    // names.
    if (mLua) mLua->setVars(rt::makeRecord({{"document", rt::Dynamic::fromObject(mDocument)}, {"window", mWindow}}));
  } else {
    oldRoot = mRoot->element;
  }
  // The batch starts empty: the whole tree is loaded below, which covers changes queued before.
  mDOMChanged = std::make_shared<std::vector<dom::DOMElementPtr>>();
  // Runs ahead of the tree walk, so that a gradient can link to one that stands further down.
  gatherGradients(root);
  // The viewport has to be settled before loadElement, as loadGradient measures user space
  // percentages against width and height.
  width = mAttrReader->getFloat(mRoot, "width", mOwnerWidth);
  height = mAttrReader->getFloat(mRoot, "height", mOwnerHeight);
  loadElement(mRoot, oldRoot, nullptr);
  // Lowered before the batch runs. With the flag still up, an svg element rebuilt from the batch
  // could fire its resize handler a second time.
  isResizingOwner = false;
  // Resolves the uses that the walk queued and starts the images, neither of which happens during
  // a first walk.
  reloadChangedDOMElements();
}

// Loads the same XML again for another owner size, and does nothing if the size is unchanged.
// reSize(800) without a height means 800 by 400. The stored sizes are left alone here, as parse
// needs the old ones to notice the change.
void SVGData::reSize(std::optional<double> ownerWidth, std::optional<double> ownerHeight) {
  const double w = ownerWidth.value_or(400), h = ownerHeight.value_or(400);
  if (w == mOwnerWidth && h == mOwnerHeight) return;
  if (!mRoot) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  isResizingOwner = true;
  parse(mRoot->xml, mConvertCubics, w, h);
}

// Built once and kept, so that loadElement can remove the very function it added before. The
// document holds this function itself, so a strong reference inside it would keep the document
// alive for good; hence the weak one.
rt::Dynamic SVGData::changeListener() {
  if (changeListener_.isNull()) {
    std::weak_ptr<SVGData> self = std::static_pointer_cast<SVGData>(shared_from_this());
    changeListener_ = rt::makeFunction(
        [self](rt::DynamicArgs a) {
          if (auto svg = self.lock()) svg->attributChanged(rt::arg(a, 0).as<SVGEvent>());
          return rt::Dynamic();
        },
        1);
  }
  return changeListener_;
}

// Cached and weakly bound for the same reasons as changeListener.
rt::Dynamic SVGData::addedListener() {
  if (addedListener_.isNull()) {
    std::weak_ptr<SVGData> self = std::static_pointer_cast<SVGData>(shared_from_this());
    addedListener_ = rt::makeFunction(
        [self](rt::DynamicArgs a) {
          if (auto svg = self.lock()) svg->childAdded(rt::arg(a, 0).as<SVGEvent>());
          return rt::Dynamic();
        },
        1);
  }
  return addedListener_;
}

// Gives d a new element chosen by its node name, then hooks up the listeners and carries the
// drawing state over from the old element. A null oldElement marks a first load. A source marks a
// copy made for a use and is the DOM element it was copied from.
void SVGData::loadElement(const dom::DOMElementPtr& d, const ElementPtr& oldElement, const dom::DOMElementPtr& source) {
  // Held apart: callers often pass the DOM element's own `element`, which
  // the new object replaces.
  const ElementPtr old = oldElement;
  if (!d || !d->xml) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  if (d->xml->type() != rt::XmlType::Element)
    throw rt::Error("Bad node type, expected Element but found " + std::to_string(d->xml->get_nodeType()));
  // Loading and drawing descend the tree by recursion: a hostile depth
  // would run out of stack.
  if (d->_level > MAX_NESTING)
    throw rt::Error("Elements nested too deep: more than " + std::to_string(MAX_NESTING) + " levels");
  std::string name = d->xml->get_nodeName();
  // "svg:rect" and "rect" are the same from here on.
  if (StringTools::startsWith(name, "svg:")) name = name.substr(4);
  auto self = std::static_pointer_cast<SVGData>(shared_from_this());

  // Elements that are built and loaded, nothing more.
  auto shape = [&]<class T>() { loadOne<T>(d); };
  if (name == "svg") {
    // Checked before the new object is made, so that a mismatch throws with d->element still in
    // place.
    auto oldGroup = castOrFail<element::SvgGroup>(old);
    loadSvgGroup(Element::create<element::SvgGroup>(self, d), oldGroup, source);
  } else if (name == "g") {
    auto oldGroup = castOrFail<element::Group>(old);
    loadGroup(Element::create<element::Group>(self, d, nullptr), oldGroup, source, false);
  } else if (name == "path") {
    shape.operator()<element::Path>();
  } else if (name == "rect") {
    shape.operator()<element::Rect>();
  } else if (name == "circle") {
    shape.operator()<element::Circle>();
  } else if (name == "ellipse") {
    shape.operator()<element::Ellipse>();
  } else if (name == "line") {
    shape.operator()<element::Line>();
  } else if (name == "polyline") {
    shape.operator()<element::Polyline>();
  } else if (name == "polygon") {
    shape.operator()<element::Polygon>();
  } else if (name == "foreignObject") {
    shape.operator()<element::foreign::ForeignObject>();
  } else if (name == "text") {
    shape.operator()<element::Text>();
  } else if (name == "image") {
    // Takes no old element: loadImage, like loadUse below, reads the previous one from d->element
    // itself.
    loadImage(d);
  } else if (name == "use") {
    loadUse(d);
  } else if (name == "linearGradient") {
    loadGradient(d, nme::display::GradientType::LINEAR, true);
  } else if (name == "radialGradient") {
    loadGradient(d, nme::display::GradientType::RADIAL, true);
  } else if (name == "script" && !old) {
    // Reached on a first load alone. On a rebuild old is set, the test fails and the node ends as
    // a plain element, so the script is not loaded again.
    loadScript(d);
  } else if (name == "defs") {
    loadDefs(d);
  } else if (name == "desc") {
    loadDesc(d);
  } else if (name == "symbol") {
    saveSymbol(d);
  } else if (name == "pattern") {
    loadPattern(d, true);
  } else {
    // Not drawn; its children are not loaded.
    Element::create<Element>(d);
  }
  // Raised once the loading went through. attributChanged lowers it, and reloadChangedDOMElements
  // rebuilds elements that have it down.
  d->element->isLoaded = true;

  for (auto [type, listener] : {std::pair{"change", changeListener()}, std::pair{"added", addedListener()}}) {
    // The DOM element outlives its elements and comes through here on each rebuild. Removing first
    // keeps one listener of each type, where adding alone could report a change twice.
    d->_event->removeEventListener(type, listener);
    d->_event->addEventListener(type, listener);
  }

  if (old) {
    // reloadChangedDOMElements tests this flag on the new object after a rebuild; without the
    // transfer the element would not be redrawn.
    d->element->isDirty = old->isDirty;
    if (auto* oldDisplay = dynamic_cast<element::DisplayElement*>(old.get())) {
      auto* now = dynamic_cast<element::DisplayElement*>(d->element.get());
      if (!now) throw rt::Error(rt::INVALID_CAST);
      // The new object goes on drawing into the old one's target, which is cleared next so that
      // the old shape does not show beneath the new one.
      now->iteratedWith = oldDisplay->iteratedWith;
      if (auto* sink = dynamic_cast<gfx::GfxScriptSprite*>(now->iteratedWith.get()))
        if (sink->getSprite()) sink->getSprite()->get_graphics()->clear();
    }
  }
}

// Walks the XML children and gives each one a DOM element. On a rebuild the existing DOM elements
// are found again. Otherwise they are made new, and with a source each is tied to the element it
// copies. flag says that source stands for the child itself, not for its parent, as in the wrapper
// group of a use.
void SVGData::loadChildElements(const ElementPtr& e, const ElementPtr& old, const dom::DOMElementPtr& source, bool flag) {
  if (!e) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  dom::DOMElementPtr n = e->get_dom();
  if (!n || !n->xml) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  auto domAt = [](const std::shared_ptr<rt::Array>& list, std::size_t i) {
    return i < list->items.size() ? list->items[i].as<dom::DOMElement>() : nullptr;
  };
  std::size_t i = 0;
  for (const rt::Xml::Ptr& c : n->xml->elements()) {
    std::optional<std::string> refid = c->get("REFID");
    dom::DOMElementPtr child;
    ElementPtr childOld;
    // A REFID shows that the node was loaded before. A node without one, put in since, takes the
    // branch for new elements even on a rebuild.
    if (old && refid) {
      dom::DOMElementPtr oldDom = old->get_dom();
      if (!oldDom) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
      // The same position is tried first, which fits while the children are unchanged. If nodes
      // were put in or taken out, the search below goes by the XML node itself.
      dom::DOMElementPtr found = domAt(oldDom->children, i);
      if (!found || found->xml != c) {
        found = nullptr;
        for (const rt::Dynamic& k : oldDom->children->items)
          if (auto kd = k.as<dom::DOMElement>(); kd && kd->xml == c) {
            found = kd;
            break;
          }
      }
      if (!found || !found->element) {
        QN_TRACE(rt::Dynamic(c->toString()));
        throw rt::Error("not supported yet");
      }
      childOld = found->element;
      child = childOld->get_dom();
    } else {
      dom::DOMElementPtr k = domAt(n->children, i);
      // A DOM child that already stands last, at this very place and for this node, is taken as it
      // is instead of being made a second time.
      child = n->children->items.size() == i + 1 && k && k->xml == c ? k : dom::DOMElement::create(n, c);
      // A copy keeps the REFID that came with the copied text. loadImage relies on that number to
      // share one picture among the copies.
      if (refid && source) {
        dom::DOMElementPtr from = flag ? source : domAt(source->children, i);
        if (from) {
          if (!from->referrers) from->referrers = std::make_shared<rt::Array>();
          // attributChanged and childAdded go through this list to repeat a change on the copies.
          from->referrers->push(child->self());
          child->_events = from->_events;
          child->_staticEvents = from->_staticEvents;
        }
      } else {
        // A first load numbers the element; a number the file brought
        // along is replaced, as it names no copy of this document.
        c->set("REFID", std::to_string(++mREFIDCounter));
      }
    }
    // For a use of a group with two rects, the wrapper's child gets the group itself as source, as
    // flag is true. The copied group then loads with flag false, so its rects get the group's
    // children 0 and 1.
    dom::DOMElementPtr childSource = !source || flag ? source : domAt(source->children, i);
    loadElement(child, childOld, childSource);
    ++i;
  }
}

// The children are loaded before any handler runs, so load and resize handlers find the whole
// subtree.
std::shared_ptr<element::SvgGroup> SVGData::loadSvgGroup(const std::shared_ptr<element::SvgGroup>& g,
                                                         const std::shared_ptr<element::SvgGroup>& old,
                                                         const dom::DOMElementPtr& source) {
  if (!g) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  g->load();
  loadChildElements(g, old, source, false);
  rt::Dynamic d = g->get_dom()->self();
  // Runs on the first load of an original: a rebuild has an old element and a copy has a source,
  // and neither fires it.
  if (!old && !source && g->hasEvent("load")) g->execEvent("load", eventRecord(d, "load", d));
  if (isResizingOwner && old) {
    auto inPercent = [](const rt::Dynamic& length) {
      return StringTools::endsWith(StringTools::trim(length.get("baseVal").get("valueAsString").toString()), "%");
    };
    // A size such as "100%" follows the owner, so one percentage is enough for the event. An svg
    // with two fixed lengths is not told. The record names the window as target and this element
    // as currentTarget.
    if ((inPercent(g->getDOMWidth()) || inPercent(g->getDOMHeight())) && g->hasEvent("resize"))
      g->execEvent("resize", eventRecord(mWindow, "resize", d));
  }
  return g;
}

// loadElement passes flag as false. loadUseByHref passes true, as its group is a wrapper around
// the copied target.
std::shared_ptr<element::Group> SVGData::loadGroup(const std::shared_ptr<element::Group>& g,
                                                   const std::shared_ptr<element::Group>& old,
                                                   const dom::DOMElementPtr& source, bool flag) {
  if (!g) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  g->load();
  loadChildElements(g, old, source, flag);
  return g;
}

// Makes a new T on each call, also on a rebuild. Carrying state over from the old element is left
// to loadElement.
template <class T>
ElementPtr SVGData::loadOne(const dom::DOMElementPtr& d) {
  if (!d) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  auto e = Element::create<T>(std::static_pointer_cast<SVGData>(shared_from_this()), d);
  e->load();
  return e;
}

ElementPtr SVGData::loadRect(const dom::DOMElementPtr& d) { return loadOne<element::Rect>(d); }
ElementPtr SVGData::loadCircle(const dom::DOMElementPtr& d) { return loadOne<element::Circle>(d); }
ElementPtr SVGData::loadEllipse(const dom::DOMElementPtr& d) { return loadOne<element::Ellipse>(d); }
ElementPtr SVGData::loadLine(const dom::DOMElementPtr& d) { return loadOne<element::Line>(d); }
ElementPtr SVGData::loadPolyline(const dom::DOMElementPtr& d) { return loadOne<element::Polyline>(d); }
ElementPtr SVGData::loadPolygon(const dom::DOMElementPtr& d) { return loadOne<element::Polygon>(d); }
ElementPtr SVGData::loadPath(const dom::DOMElementPtr& d) { return loadOne<element::Path>(d); }
ElementPtr SVGData::loadText(const dom::DOMElementPtr& d) { return loadOne<element::Text>(d); }
ElementPtr SVGData::loadForeignObject(const dom::DOMElementPtr& d) {
  return loadOne<element::foreign::ForeignObject>(d);
}

ElementPtr SVGData::loadDefs(const dom::DOMElementPtr& d) {
  if (!d || !d->xml) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  // Fetched before the new element replaces it, as loadChildElements finds the known DOM children
  // through the old one.
  ElementPtr old = d->element;
  ElementPtr e = Element::create<Element>(d);
  if (std::optional<std::string> id = d->xml->get("id")) d->id = *id;
  d->type = ElementType::elmDefs;
  // The children are loaded as anywhere else, so gradients and patterns in here register under
  // their ids. Without a source they are numbered as originals.
  loadChildElements(e, old, nullptr, false);
  return e;
}

ElementPtr SVGData::loadDesc(const dom::DOMElementPtr& d) {
  if (!d || !d->xml) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  ElementPtr e = Element::create<Element>(d);
  d->id = d->xml->get("id").value_or("");
  d->type = ElementType::elmDesc;
  // Rebuilt in place on a reload, so the subtree is never doubled.
  d->children->items.clear();
  // A lambda cannot call itself by name, so it is handed itself as an argument. These descendants
  // bypass loadElement and therefore get no change listeners and no REFID.
  auto build = [](auto& self, const dom::DOMElementPtr& parent) -> void {
    for (const rt::Xml::Ptr& c : parent->xml->elements()) {
      dom::DOMElementPtr child = dom::DOMElement::create(parent, c);
      child->id = c->get("id").value_or("");
      child->type = ElementType::elmDesc;
      Element::create<Element>(child);
      self(self, child);
    }
  };
  build(build, d);
  return e;
}

// Registers a fill under the pattern's id in one of two ways: a link shares the fill of the
// pattern it names, and otherwise the content is drawn into a bitmap. flag says whether a link is
// followed.
void SVGData::loadPattern(const dom::DOMElementPtr& d, bool flag) {
  if (!d || !d->xml) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  const std::string id = d->xml->get("id").value_or("");
  Element::create<Element>(d);
  if (flag) {
    if (std::optional<std::string> ref = d->xml->get("xlink:href")) {
      if (!StringTools::startsWith(*ref, "#")) throw rt::Error("xlink - unkown syntax : " + *ref);
      // Finds patterns registered so far, so the one linked to has to be loaded earlier; an
      // unknown id is an error here.
      std::shared_ptr<BitmapFill> linked = mAttrReader->getPattern(ref->substr(1));
      if (!linked) throw rt::Error("Unknown xlink : " + *ref);
      mAttrReader->setPattern(id, linked);
      return;
    }
  }
  // The tile is the pattern drawn as a document of its own. It is printed
  // under the name "svg" and then named "pattern" again: left renamed, a
  // later reload of its parent would draw the tile's content in place.
  std::string text;
  {
    const std::string name = d->xml->get_nodeName();
    d->xml->set_nodeName("svg");
    // Runs on leaving the block, so the name comes back even if printing throws.
    auto restore = rt::onExit([&] { d->xml->set_nodeName(name); });
    text = d->xml->toString();
  }
  auto fill = std::make_shared<BitmapFill>();
  fill->bitmapData = BitmapDataManager::create(text, id, 1, true);
  mPatternsSVG[id] = d->xml;
  mAttrReader->setPattern(id, fill);
}

void SVGData::saveSymbol(const dom::DOMElementPtr& d) {
  if (!d || !d->xml) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  // The symbol gets a plain element and its children are not loaded. What is kept under the id is
  // its first child element.
  Element::create<Element>(d);
  symbols[d->xml->get("id").value_or("")] = d->xml->firstElement();
}

namespace {

bool isGradientName(const std::string& name) {
  return name == "linearGradient" || name == "radialGradient" || name == "svg:linearGradient" ||
         name == "svg:radialGradient";
}

}  // namespace

// Maps each id to the XML node of its gradient. The explicit stack keeps this walk off the call
// stack, which matters as it runs before loadElement checks the nesting depth.
void SVGData::gatherGradients(const rt::Xml::Ptr& root) {
  gradientElements_.clear();
  std::vector<rt::Xml::Ptr> stack{root};
  while (!stack.empty()) {
    rt::Xml::Ptr x = stack.back();
    stack.pop_back();
    // emplace leaves an existing entry alone, so with a doubled id the first in document order
    // wins.
    if (isGradientName(x->get_nodeName()))
      if (std::optional<std::string> id = x->get("id")) gradientElements_.emplace(*id, x);
    // For the children a, b, c the stack receives c, b, a. So a is popped next, and its own
    // descendants come before b.
    const std::vector<rt::Xml::Ptr> kids = x->elements();
    // Backwards onto the stack, so that the first of an id is met first.
    for (auto k = kids.rbegin(); k != kids.rend(); ++k) stack.push_back(*k);
  }
}

// Looks among the finished gradients first, then builds one the walk has not reached yet. Null
// means that the id is unknown or that its gradient is being built right now.
element::GradPtr SVGData::gradientById(const std::string& id) {
  if (element::GradPtr known = mAttrReader->getGrad(id)) return known;
  auto ahead = gradientElements_.find(id);
  if (ahead == gradientElements_.end()) return nullptr;
  const rt::Xml* x = ahead->second.get();
  // Stops links that run in a circle. If A links to B and B to A, building A builds B, and B's
  // question for A is answered with null here, so B finishes with what it has itself.
  if (std::find(gradientsBuilding_.begin(), gradientsBuilding_.end(), x) != gradientsBuilding_.end()) return nullptr;
  // Built on its own now; the walk builds it again in its place, and what
  // referred to it early keeps this equal copy.
  std::string name = ahead->second->get_nodeName();
  if (StringTools::startsWith(name, "svg:")) name = name.substr(4);
  loadGradient(dom::DOMElement::create(nullptr, ahead->second), name == "radialGradient"
                                                                    ? nme::display::GradientType::RADIAL
                                                                    : nme::display::GradientType::LINEAR,
               true);
  return mAttrReader->getGrad(id);
}

// Gathers the element and the gradients it links to, reads attributes and stops from the nearest
// that has them, and registers the result last. With link false the element stands alone.
void SVGData::loadGradient(const dom::DOMElementPtr& d, nme::display::GradientType type, bool link) {
  if (!d || !d->xml) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  // gradientById checks this list to notice a circle. The guard takes the entry off again even
  // when something below throws.
  gradientsBuilding_.push_back(d->xml.get());
  auto done = rt::onExit([&] { gradientsBuilding_.pop_back(); });
  const rt::Xml& x = *d->xml;
  AttributeReader& r = *mAttrReader;
  std::optional<std::string> id = x.get("id");
  auto g = Element::create<element::Grad>(d, type);

  // The element, then the gradients its links name, nearest first: an
  // attribute or the stops come from the first that has them.
  std::vector<rt::Xml::Ptr> chain{d->xml};
  if (link) {
    for (rt::Xml::Ptr at = d->xml; at;) {
      // "xlink:href" goes before a plain "href". A link that is malformed or leads nowhere is
      // traced and ends the chain, and the gradient is still built.
      std::optional<std::string> href = at->get("xlink:href");
      if (!href) href = at->get("href");
      if (!href) break;
      const std::string h = StringTools::trim(*href);
      rt::Xml::Ptr next;
      if (h.empty() || h[0] != '#') {
        QN_TRACE(rt::Dynamic("xlink - unkown syntax : " + h));
      } else if (element::GradPtr base = gradientById(h.substr(1)); !base) {
        QN_TRACE(rt::Dynamic("Unknown xlink : " + h));
      } else {
        // A gradient built ahead of the walk keeps no DOM element of its own.
        auto ahead = gradientElements_.find(h.substr(1));
        next = ahead != gradientElements_.end() ? ahead->second : base->get_dom() ? base->get_dom()->xml : nullptr;
      }
      // A node already in the chain would lead round without end, so the chain stops at the first
      // repeat.
      if (!next || std::find(chain.begin(), chain.end(), next) != chain.end()) break;
      chain.push_back(next);
      at = next;
    }
  }
  // If the element has no x2 but the gradient it links to has "50%", the result is "50%". The
  // element's own value hides the linked ones, even when it is empty.
  auto attribute = [&](const char* name) -> std::optional<std::string> {
    for (const rt::Xml::Ptr& c : chain)
      if (std::optional<std::string> v = c->get(name)) return StringTools::trim(*v);
    return std::nullopt;
  };

  // Anything but the exact word "userSpaceOnUse" means box units, a missing attribute included.
  g->boundingBoxUnits = attribute("gradientUnits") != "userSpaceOnUse";
  // A coordinate: a fraction or percentage of the box in box units; in user
  // units a length, a percentage being one of the viewport's width, height
  // or normalised diagonal.
  const double diagonal = std::sqrt(width * width + height * height) / 1.4142135623730951;
  auto coordinate = [&](const char* name, double fraction, double reference) {
    std::optional<std::string> v = attribute(name);
    // A missing x2 has the fraction 1: that is 1 in box units, or the full 400 of a viewport 400
    // wide in user units.
    if (!v) return g->boundingBoxUnits ? fraction : fraction * reference;
    const bool percent = StringTools::endsWith(*v, "%");
    const double n = rt::NumberText::parseFloat(*v);
    if (g->boundingBoxUnits) return percent ? n / 100 : n;
    // The element's own lengths read as any length of the document does.
    if (d->xml->get(name)) return r.getFloat(d, name, 0);
    // Reached for an inherited value, which the reader could not find on d. With a width of 400,
    // "25%" gives 100.
    return percent ? n / 100 * reference : n;
  };
  if (type == nme::display::GradientType::LINEAR) {
    g->x1 = coordinate("x1", 0, width);
    g->y1 = coordinate("y1", 0, height);
    g->x2 = coordinate("x2", 1, width);
    g->y2 = coordinate("y2", 0, height);
  } else {
    // A radial gradient keeps its centre in x1 and y1 and its focus in x2 and y2.
    g->x1 = coordinate("cx", 0.5, width);
    g->y1 = coordinate("cy", 0.5, height);
    g->radius = coordinate("r", 0.5, diagonal);
    // Without fx the focus takes the centre's value, so the centre has to be worked out first; fy
    // works alike.
    g->x2 = attribute("fx") ? coordinate("fx", 0.5, width) : g->x1;
    g->y2 = attribute("fy") ? coordinate("fy", 0.5, height) : g->y1;
  }
  if (std::optional<std::string> t = attribute("gradientTransform")) r.applyTransform(g->gradMatrix, *t);
  const std::string spread = attribute("spreadMethod").value_or("pad");
  g->spread = spread == "reflect"  ? nme::display::SpreadMethod::REFLECT
              : spread == "repeat" ? nme::display::SpreadMethod::REPEAT
                                   : nme::display::SpreadMethod::PAD;

  rt::Xml::Ptr stops;
  // The stops come as a whole from the nearest gradient that has child elements; the lists of two
  // gradients are not mixed.
  for (const rt::Xml::Ptr& c : chain)
    if (!c->elements().empty()) {
      stops = c;
      break;
    }
  static const std::vector<std::string> noNames, stopNames = {"stop-color", "stop-opacity"};
  double last = 0;
  for (const rt::Xml::Ptr& stop : stops ? stops->elements() : std::vector<rt::Xml::Ptr>()) {
    auto s = r.getStyles(stop, nullptr, &noNames, &stopNames);
    g->colors.push_back(r.getColorStyle("stop-color", s, rt::Dynamic(0)).asInt());
    // A missing opacity counts as 1, and values outside 0 to 1 are pulled to the nearer end.
    g->alphas.push_back(std::clamp(r.getFloatStyle("stop-opacity", s, 1), 0.0, 1.0));
    // An offset is a fraction or a percentage of the way, kept within the
    // gradient and never before the stop ahead of it; one that holds no
    // number stands at the start.
    const std::string offset = StringTools::trim(stop->get("offset").value_or(""));
    double at = rt::NumberText::parseFloat(offset);
    if (StringTools::endsWith(offset, "%")) at /= 100;
    // Offsets "0.5", "30%" and "2" become 0.5, 0.5 and 1, stored as 127, 127 and 255. NaN is
    // replaced before the clamp, which could not order it, and last stays between 0 and 1, so the
    // clamp's bounds are in order.
    at = std::clamp(std::isnan(at) ? 0.0 : at, last, 1.0);
    last = at;
    g->ratios.push_back(static_cast<int>(at * 255));
  }
  // A gradient without an id is not registered.
  if (id) r.setGrad(*id, g);
}

// On a first load the use is put in a queue, because its target may stand further down and not be
// loaded yet. On a rebuild with a copy at hand, the new object goes through loadUseByHref at once,
// which can take that copy over.
std::shared_ptr<element::Use> SVGData::loadUse(const dom::DOMElementPtr& d) {
  if (!d || !d->xml) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  auto previous = castOrFail<element::Use>(d->element);
  auto self = std::static_pointer_cast<SVGData>(shared_from_this());
  // A previous use without a copy is kept as the object. It may still be waiting in
  // mUsesNeedToLoad, and a new one would leave the queue pointing at an element that d no longer
  // has.
  std::shared_ptr<element::Use> use =
      previous && !previous->container ? previous : Element::create<element::Use>(self, d);
  use->load();
  if (std::optional<std::string> ref = d->xml->get("xlink:href")) {
    const std::string h = StringTools::trim(*ref);
    // References within the document alone are followed; any other form leaves the use without a
    // copy.
    if (StringTools::startsWith(h, "#")) {
      use->href = h.substr(1);
      if (!previous) {
        mUsesNeedToLoad.push_back(use);
      } else if (previous != use) {
        loadUseByHref(use, previous);
      }
    }
  }
  return use;
}

// Copies the target's XML under a wrapper group and loads it with the target as source, so that
// later changes to the target reach the copy. With no target the use stays empty.
void SVGData::loadUseByHref(const std::shared_ptr<element::Use>& use, const std::shared_ptr<element::Use>& previousUse) {
  if (!use || !mDocument) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  dom::DOMElementPtr target = use->href ? mDocument->getElementById(*use->href) : nullptr;
  if (!target || !target->xml) return;
  // What the use stands in: its DOM ancestors and, where a chain ends at a
  // copy's top, the ancestors of the use that made the copy. A target among
  // them would copy itself without end.
  for (dom::DOMElementPtr a = use->get_dom(); a;) {
    if (a == target) {
      QN_TRACE(rt::Dynamic("A use element refers to an element that contains it: #" + *use->href));
      return;
    }
    dom::DOMElementPtr up = a->get_parentNode();
    if (!up) {
      // The top of a copy has no parent, so the walk goes on at the use that made it. If that use
      // is gone, the walk ends.
      auto owner = useOfCopy_.find(a.get());
      std::shared_ptr<element::Use> outer = owner == useOfCopy_.end() ? nullptr : owner->second.lock();
      up = outer ? outer->get_dom() : nullptr;
    }
    a = up;
  }
  // A previous copy of the same reference is reused; a changed reference
  // is copied afresh.
  std::shared_ptr<element::Use> previous =
      previousUse && previousUse->container && previousUse->href == use->href ? previousUse : nullptr;
  rt::Xml::Ptr wrapper;
  if (previous) {
    // The reused wrapper keeps its XML nodes with their REFIDs, so loadGroup can find the DOM
    // elements of the old copy again.
    wrapper = previous->container->get_dom()->xml;
  } else {
    // Once the document has copied its fill, no copy is made any more, and
    // only the first refusal is told: uses of uses multiply without end.
    if (useCopiesFull_) return;
    const std::string copy = "<g>" + target->xml->toString() + "</g>";
    int elements = 0;
    // Counts opening tags, the wrapper included: "<g><rect/></g>" counts 2.
    for (std::size_t at = copy.find('<'); at != std::string::npos; at = copy.find('<', at + 1))
      if (at + 1 < copy.size() && copy[at + 1] != '/' && copy[at + 1] != '!' && copy[at + 1] != '?') ++elements;
    // Checked on the text before it is parsed, so a copy over the limit is not built at all.
    if (useCopies_ + elements > MAX_USE_COPIES) {
      useCopiesFull_ = true;
      QN_TRACE(rt::Dynamic("Too many use copies in one document (more than " + std::to_string(MAX_USE_COPIES) +
                           " elements); #" + *use->href + " and the uses after it are not shown"));
      return;
    }
    useCopies_ += elements;
    rt::Xml::Ptr parsed = rt::Xml::parseFragment(copy);
    wrapper = parsed->firstElement();
    // Takes the wrapper out of the parsed fragment, to stand as the top of its own tree.
    parsed->removeChild(wrapper);
  }
  if (rt::Xml::Ptr top = wrapper->firstChild()) {
    // The use's attributes go onto the copied target and replace the target's own of the same
    // name. Those in the list are held back: they place, link or identify the use itself.
    for (const std::string& name : use->get_dom()->xml->attributes()) {
      if (name == "x" || name == "y" || name == "id" || name == "REFID" || name == "transform" || name == "xlink:href")
        continue;
      if (top->type() == rt::XmlType::Element) top->set(name, use->get_dom()->xml->get(name).value_or(""));
    }
  }
  dom::DOMElementPtr containerDom = previous ? previous->container->get_dom() : dom::DOMElement::create(nullptr, wrapper);
  auto self = std::static_pointer_cast<SVGData>(shared_from_this());
  auto group = Element::create<element::Group>(self, containerDom, use->get_ownerSVG());
  // Transform and styles of the use go on the wrapper, so they act on the copy from outside.
  group->matrixTransform = use->matrixTransform;
  group->styles = use->styles;
  // true, because target is the source of the wrapper's child, not of the wrapper.
  loadGroup(group, previous ? previous->container : nullptr, target, true);
  use->container = group;
  use->containerDom = containerDom;
  // In place in time for new uses inside the copy: loadUse merely queued them, and their own walk
  // upwards needs this entry.
  useOfCopy_[containerDom.get()] = use;
}

// d must have an element. The dirty mark goes along with the entry: callers test it first, so that
// an element is not queued twice.
void SVGData::queue(const dom::DOMElementPtr& d) {
  if (!mDOMChanged) mDOMChanged = std::make_shared<std::vector<dom::DOMElementPtr>>();
  d->element->isDirty = true;
  mDOMChanged->push_back(d);
}

// Passes the attribute to the element, decides whether it must be rebuilt or just redrawn, queues
// it, and repeats the change on the copies. The work itself waits for reloadChangedDOMElements.
void SVGData::attributChanged(const std::shared_ptr<SVGEvent>& event) {
  if (!event) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  dom::DOMElementPtr d = event->svgCurrentTarget.as<dom::DOMElement>();
  if (!d || !d->element) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  const std::string name = event->svgTarget.toString();
  ElementPtr el = d->element;
  el->setAttribute(name);
  // Remembered so that a light change cannot cancel a rebuild still due: after a new "width", a
  // new "x" must leave the element marked as not loaded.
  const bool wasLoaded = el->isLoaded;
  el->isLoaded = false;
  if (dynamic_cast<element::DisplayElement*>(el.get())) {
    if (d->type == ElementType::elmImage && name.find("href") != std::string::npos) {
      // Tells loadImage on the rebuild to drop the old picture instead of taking it over.
      if (auto* image = dynamic_cast<element::Image*>(el.get())) image->isHrefModified = true;
    } else if (wasLoaded) {
      if (name == "x" || name == "y") {
        // A new position needs no rebuild, except for elements based on PathBase.
        el->isLoaded = !dynamic_cast<element::PathBase*>(el.get());
      } else if (StringTools::startsWith(name, "on")) {
        // Changing an event handler does not call for a rebuild.
        el->isLoaded = true;
      }
    }
  }
  if (!el->isDirty) queue(d);
  if (d->referrers) {
    std::optional<std::string> value = d->xml ? d->xml->get(name) : std::nullopt;
    // Goes through a copy of the list, which stays valid should the calls below change the
    // referrers.
    for (const rt::Dynamic& r : std::vector<rt::Dynamic>(d->referrers->items)) {
      auto copy = r.as<dom::DOMElement>();
      if (!copy) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
      // A removal reaches the copies as a removal.
      if (value) {
        copy->setAttribute(name, rt::Dynamic(*value));
      } else {
        copy->removeAttribute(name);
      }
    }
  }
}

// Text may go into a text element, where the whole element is rebuilt; text added elsewhere is not
// loaded. An added element is numbered, loaded at once and queued for drawing. Either kind is then
// repeated in the parent's copies.
void SVGData::childAdded(const std::shared_ptr<SVGEvent>& event) {
  if (!event) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  dom::DOMElementPtr p = event->svgCurrentTarget.as<dom::DOMElement>();
  dom::DOMElementPtr c = event->svgTarget.as<dom::DOMElement>();
  if (!p || !c || !c->xml) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  if (p->type != ElementType::elmSvg && p->type != ElementType::elmGroup && p->type != ElementType::elmText)
    throw rt::Error("Only appendChild to text/group/svg element supported!");
  if (c->xml->type() == rt::XmlType::PCData) {
    if (p->type == ElementType::elmText) {
      // The text element is rebuilt over its new text, keeping its drawing
      // target, and queued so that the change shows.
      ElementPtr old = p->element;
      loadElement(p, old, nullptr);
      // loadElement carried the old dirty mark over, so a text element that is already queued is
      // not queued again.
      if (!p->element->isDirty) queue(p);
    }
  } else {
    ++mREFIDCounter;
    if (c->xml->type() != rt::XmlType::Element)
      throw rt::Error("Bad node type, expected Element but found " + std::to_string(c->xml->get_nodeType()));
    c->xml->set("REFID", std::to_string(mREFIDCounter));
    // Without an old element and a source this is a first load. It leaves isLoaded set, so the
    // batch draws the child without building it again.
    loadElement(c, nullptr, nullptr);
    queue(c);
  }
  if (p->referrers) {
    // Each copy gets a copy of the child; the child stays where it was put.
    for (const rt::Dynamic& r : std::vector<rt::Dynamic>(p->referrers->items)) {
      auto copyParent = r.as<dom::DOMElement>();
      if (!copyParent) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
      // Printing and parsing again yields a separate XML tree for each copy, as the node itself
      // stays with its own parent.
      rt::Xml::Ptr parsed = rt::Xml::parseFragment(c->xml->toString());
      rt::Xml::Ptr xmlCopy = parsed->firstChild();
      // Freed from the parsed fragment before it joins the copy's parent.
      if (xmlCopy) parsed->removeChild(xmlCopy);
      copyParent->appendChild(dom::DOMElement::create(nullptr, xmlCopy, false)->self());
    }
  }
}

// Works in three stages that build on each other: changed elements, then waiting uses, then
// images. Without a redraw function, as when parse calls it, elements are rebuilt but not drawn,
// and their dirty marks are cleared all the same.
void SVGData::reloadChangedDOMElements(const rt::Dynamic& redraw) {
  if (!mDOMChanged) mDOMChanged = std::make_shared<std::vector<dom::DOMElementPtr>>();
  // Checked ahead of the sort, whose comparison reads through the pointers.
  for (const dom::DOMElementPtr& d : *mDOMChanged)
    if (!d) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  // Queued elements with children go after every shallower queued element;
  // the others keep their order in front.
  std::stable_sort(mDOMChanged->begin(), mDOMChanged->end(), [](const dom::DOMElementPtr& a, const dom::DOMElementPtr& b) {
    // Elements without children share the key -1. A childless circle on level 5 thus comes before
    // a group on level 1, and that one before a group on level 3.
    auto key = [](const dom::DOMElementPtr& d) { return d->children->items.empty() ? -1 : d->_level; };
    return key(a) < key(b);
  });
  while (!mDOMChanged->empty()) {
    dom::DOMElementPtr d = mDOMChanged->front();
    // Taken off before the work starts. Loading can queue further elements, so the loop asks for
    // the front afresh instead of holding an iterator.
    mDOMChanged->erase(mDOMChanged->begin());
    if (!d || !d->element) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
    try {
      bool rebuilt = false;
      if (!d->element->isLoaded) {
        loadElement(d, d->element, nullptr);
        rebuilt = true;
      }
      ElementPtr e = d->element;
      // Asks the new object after a rebuild, to which loadElement carried the dirty mark. The
      // second argument tells the redraw function whether the element was rebuilt.
      if (!redraw.isNull() && e->isDirty && dynamic_cast<element::DisplayElement*>(e.get())) redraw(e->self(), rebuilt);
      e->isDirty = false;
    } catch (...) {
      // A failed element can be queued again by its next change.
      if (d->element) d->element->isDirty = false;
      throw;
    }
  }
  // Comes after the elements, so that targets exist. A copy may contain uses that join this queue,
  // and the loop runs until they are resolved too.
  while (!mUsesNeedToLoad.empty()) {
    std::shared_ptr<element::Use> use = mUsesNeedToLoad.front();
    mUsesNeedToLoad.erase(mUsesNeedToLoad.begin());
    loadUseByHref(use, nullptr);
  }
  // Comes last, because copying a use can queue images as well. With none waiting the document is
  // complete now; otherwise COMPLETE follows when the queue runs empty.
  if (mImagesNeedToLoad.empty()) {
    dispatchEvent(std::make_shared<nme::events::Event>(nme::events::Event::COMPLETE));
  } else {
    loadImageByHref();
  }
}

// Replaces text nodes that consist of a single entity reference by the parsed value of that
// entity. "&logo;" is replaced, while "see &logo;" stays as it is. It works on the tree in place
// and goes by index, as the list of children changes on the way.
void SVGData::rescanXML(const rt::Xml::Ptr& x) {
  if (!x) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  if (x->type() != rt::XmlType::Element && x->type() != rt::XmlType::Document)
    throw rt::Error("Bad node type, expected Element or Document but found " + std::to_string(x->get_nodeType()));
  std::size_t p = 0;
  while (p < x->children().size()) {
    rt::Xml::Ptr child = x->children()[p];
    if (child->type() == rt::XmlType::Element) {
      rescanXML(child);
      ++p;
      continue;
    }
    if (child->type() != rt::XmlType::PCData) {
      ++p;
      continue;
    }
    const std::string t = StringTools::trim(child->get_nodeValue());
    // The length test comes first, so that the subtraction cannot go below zero; a lone "&" is no
    // reference.
    auto entity = t.size() >= 2 && t.front() == '&' && t.back() == ';' ? mEntities.find(t.substr(1, t.size() - 2))
                                                                         : mEntities.end();
    if (entity == mEntities.end()) {
      ++p;
      continue;
    }
    rt::Xml::Ptr parsed = rt::Xml::parseFragment(entity->second);
    x->removeChild(child);
    // A separate list, since the nodes change their parent while the loop runs.
    std::vector<rt::Xml::Ptr> nodes = parsed->children();
    // p ends up behind the inserted nodes, so they are not scanned again and an entity that
    // contains its own name cannot go on without end. With an empty value p stays and points at
    // the next sibling.
    for (const rt::Xml::Ptr& n : nodes) x->insertChild(n, static_cast<int>(p++));
  }
}

}  // namespace format::svg
