/*
 * Sets up a document's shared helpers, runs its scripts, queues elements for redraw and exposes
 * the document to the runtime. loadScript finds a script's text, inline or through an event the
 * host answers, and passes it to execScript, which runs it in mLua. propertyChange fills
 * mDOMChanged, with each element's isDirty flag keeping it from being queued twice.
 */
#include "format/svg/SVGData.h"

#include "format/svg/element/Element.h"
#include "format/svg/element/Group.h"
#include "format/svg/element/Image.h"
#include "format/svg/element/SvgGroup.h"
#include "format/svg/element/Use.h"
#include "format/svg/SVGEvent.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/StringTools.h"
#include "rt/Trace.h"

namespace format::svg {

// The focus manager holds a plain pointer back to the document, so the two form no ownership
// cycle; it must not be used to reach the document once that is gone.
SVGData::SVGData(rt::Dynamic params, bool convertCubics)
    : EventDispatcher(nullptr),
      mConvertCubics(convertCubics),
      mPathParser(std::make_shared<PathParser>()),
      mAttrReader(std::make_shared<AttributeReader>(this, std::move(params))),
      mConfig(Config::getInstance()),
      mFocusManager(std::make_shared<FocusManager>(this)) {}

void SVGData::loadScript(const dom::DOMElementPtr& dom) {
  if (!dom) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  // Bound first: the DOM element has its object before anything can fail.
  element::Element::create<element::Element>(dom);
  rt::Xml::Ptr x = dom->get_xml();
  if (!x) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  std::optional<std::string> text;
  // A reference takes precedence: when the attribute is present, inline children are not looked
  // at.
  if (std::optional<std::string> href = x->get("xlink:href")) {
    const std::string ref = rt::StringTools::trim(*href);
    // A reference that is blank after trimming is an error, not a fall back to inline text.
    if (ref.empty()) throw rt::Error("xlink - unkown syntax : " + ref);
    if (!hasEventListener(CUSTOM_SCRIPT_LOADER_EVENT)) throw rt::Error("Script loader event missing");
    // The listener has to put the script text in svgCurrentTarget before dispatchEvent returns,
    // since it is read right after. Left null, the text stays unset and nothing runs.
    auto e = std::make_shared<SVGEvent>(CUSTOM_SCRIPT_LOADER_EVENT, rt::Dynamic(ref), rt::Dynamic());
    dispatchEvent(e);
    if (!e->svgCurrentTarget.isNull()) text = e->svgCurrentTarget.toString();
  } else {
    for (const rt::Xml::Ptr& child : x->children()) {
      if (child->type() == rt::XmlType::PCData) {
        // Overwritten by each later text node and by a CDATA section, so the white space usually
        // found before a section does no harm: " " followed by a section holding "x()" runs "x()".
        text = child->get_nodeValue();
      } else if (child->type() == rt::XmlType::CData) {
        text = child->get_nodeValue();
        // Stops at the first section; children after it are not examined, not even for their type.
        break;
      } else {
        // Reached by a child of another type that stands before the first CDATA section, or
        // anywhere when there is none.
        throw rt::Error("Incorect script element");
      }
    }
  }
  execScript(text);
}

// Missing text or a missing engine is a quiet no-op, which also covers an empty script element.
// Standard exceptions from the script are traced and go no further, so a failing script does not
// stop the loader or event that called it.
void SVGData::execScript(const std::optional<std::string>& text) {
  if (!text || !mLua) return;
  try {
    mLua->execute(*text, rt::Dynamic());
  } catch (const std::exception& e) {
    rt::trace(rt::Dynamic(std::string(e.what())), rt::PosInfos{"format.svg.SVGData", "execScript", __LINE__, "SVGData"});
  }
}

// The property name is ignored, as the whole element is queued. The DOM element must already have
// its element object, because the flag lives there.
void SVGData::propertyChange(const dom::DOMElementPtr& dom, const std::string&) {
  if (!dom || !dom->element) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
  // Already queued, so several changes before the next batch cost one redraw. Flag and queue must
  // change together: a flag left set without an entry would keep the element out of later batches.
  if (dom->element->isDirty) return;
  dom->element->isDirty = true;
  // Made on the first change; a null queue means nothing has been queued.
  if (!mDOMChanged) mDOMChanged = std::make_shared<std::vector<dom::DOMElementPtr>>();
  mDOMChanged->push_back(dom);
}

QN_REGISTER_CLASS(SVGData, "format.svg.SVGData", nme::events::EventDispatcher) {
  // (parameter map, convert-cubics flag, unused)
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr { return std::make_shared<SVGData>(rt::arg(a, 0), rt::arg(a, 1).asBool()); },
      3);
  c.staticField("IMAGE_READY_EVENT", &SVGData::IMAGE_READY_EVENT);
  c.staticField("CUSTOM_IMAGE_LOADER_EVENT", &SVGData::CUSTOM_IMAGE_LOADER_EVENT);
  c.staticField("CUSTOM_SCRIPT_LOADER_EVENT", &SVGData::CUSTOM_SCRIPT_LOADER_EVENT);
  c.field("height", &SVGData::height);
  c.field("contentScriptType", &SVGData::contentScriptType);
  c.field("width", &SVGData::width);
  c.field("mConvertCubics", &SVGData::mConvertCubics);
  c.field("mPathParser", &SVGData::mPathParser);
  c.field("mOwnerWidth", &SVGData::mOwnerWidth);
  c.field("mOwnerHeight", &SVGData::mOwnerHeight);
  c.field("isResizingOwner", &SVGData::isResizingOwner);
  c.field("mImages", &SVGData::mImages);
  c.field("mImagesNeedToLoad", &SVGData::mImagesNeedToLoad);
  c.field("mUsesNeedToLoad", &SVGData::mUsesNeedToLoad);
  c.field("symbols", &SVGData::symbols);
  c.field("mEntities", &SVGData::mEntities);
  c.field("mPatternsSVG", &SVGData::mPatternsSVG);
  c.field("mDocument", &SVGData::mDocument);
  c.field("mWindow", &SVGData::mWindow);
  // execScript tests the engine on each call, so an engine assigned late serves only the scripts
  // run after that.
  c.field("mLua", &SVGData::mLua);
  // The queue of changed DOM elements, read as a snapshot and written whole.
  using Queue = std::vector<dom::DOMElementPtr>;
  c.propFn(
      "mDOMChanged",
      [](rt::Object* o) {
        auto* svg = static_cast<SVGData*>(o);
        // A null queue is reported as null, not as an empty list, and a script that changes the
        // list it got must write it back.
        return svg->mDOMChanged ? rt::Conv<Queue>::to(*svg->mDOMChanged) : rt::Dynamic();
      },
      [](rt::Object* o, const rt::Dynamic& v) {
        auto* svg = static_cast<SVGData*>(o);
        // Puts a new vector in place instead of editing the old one, so code still holding the old
        // pointer keeps its elements. isDirty flags are not touched here.
        svg->mDOMChanged = v.isNull() ? nullptr : std::make_shared<Queue>(rt::Conv<Queue>::from(v));
        return v;
      });
  c.field("mAttrReader", &SVGData::mAttrReader);
  c.field("mRoot", &SVGData::mRoot);
  // Scripts may read the counter but not set it, so they cannot make it hand out a number again.
  c.field("mREFIDCounter", &SVGData::mREFIDCounter, rt::readOnly);
  c.field("mConfig", &SVGData::mConfig);
  c.field("mFocusManager", &SVGData::mFocusManager);
  c.method("getRoot", &SVGData::getRoot);
  c.method("getLua", &SVGData::getLua);
  c.method("getConfig", &SVGData::getConfig);
  c.method("getAttrReader", &SVGData::getAttrReader);
  c.method("getFocusManager", &SVGData::getFocusManager);
  c.method("parse", &SVGData::parse);
  c.method("reSize", &SVGData::reSize);
  c.method("loadElement", &SVGData::loadElement);
  c.method("loadChildElements", &SVGData::loadChildElements);
  c.method("loadSvgGroup", &SVGData::loadSvgGroup);
  c.method("loadGroup", &SVGData::loadGroup);
  c.method("loadRect", &SVGData::loadRect);
  c.method("loadCircle", &SVGData::loadCircle);
  c.method("loadEllipse", &SVGData::loadEllipse);
  c.method("loadLine", &SVGData::loadLine);
  c.method("loadPolyline", &SVGData::loadPolyline);
  c.method("loadPolygon", &SVGData::loadPolygon);
  c.method("loadPath", &SVGData::loadPath);
  c.method("loadText", &SVGData::loadText);
  c.method("loadForeignObject", &SVGData::loadForeignObject);
  c.method("loadDefs", &SVGData::loadDefs);
  c.method("loadDesc", &SVGData::loadDesc);
  c.method("saveSymbol", &SVGData::saveSymbol);
  c.method("loadPattern", &SVGData::loadPattern);
  c.method("loadGradient", &SVGData::loadGradient);
  // imageSources is not registered with the image methods; the host sets it from C++.
  c.method("loadImage", &SVGData::loadImage);
  c.method("loadImageByHref", &SVGData::loadImageByHref);
  c.method("loadUse", &SVGData::loadUse);
  c.method("loadUseByHref", &SVGData::loadUseByHref);
  c.method("attributChanged", &SVGData::attributChanged);
  c.method("childAdded", &SVGData::childAdded);
  c.method("reloadChangedDOMElements", &SVGData::reloadChangedDOMElements);
  c.method("rescanXML", &SVGData::rescanXML);
  c.method("loadScript", &SVGData::loadScript);
  c.method("execScript", &SVGData::execScript);
  c.method("executeEvent", &SVGData::executeEvent);
  c.method("propertyChange", &SVGData::propertyChange);
}

}  // namespace format::svg
