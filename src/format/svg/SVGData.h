#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/svg/AttributeReader.h"
#include "format/svg/Config.h"
#include "format/svg/FocusManager.h"
#include "format/svg/PathParser.h"
#include "format/svg/SVGEvent.h"
#include "format/svg/ScriptType.h"
#include "format/svg/dom/DOMDocument.h"
#include "format/svg/dom/DOMElement.h"
#include "hlua/LuaLib.h"
#include "nme/events/EventDispatcher.h"
#include "rt/Bytes.h"
#include "rt/Xml.h"

namespace format::svg::element {
class Element;
class Grad;
class Group;
class Image;
class SvgGroup;
class Use;
}

namespace format::svg {

// One SVG document: the DOM over its XML, the element objects made from it
// and everything they share (path parser, symbol, pattern, image and entity
// tables, the element counter, the queue of changed DOM elements and the
// Lua engine its scripts run in, which only a host assigns).
class SVGData : public nme::events::EventDispatcher {
  QN_OBJECT(SVGData)
 public:
  static inline std::string IMAGE_READY_EVENT = "IMAGE_READY_EVENT";
  static inline std::string CUSTOM_IMAGE_LOADER_EVENT = "CUSTOM_IMAGE_LOADER_EVENT";
  static inline std::string CUSTOM_SCRIPT_LOADER_EVENT = "CUSTOM_SCRIPT_LOADER_EVENT";

  // The parameter map serves "param(name)" lengths; callers pass none.
  explicit SVGData(rt::Dynamic params = rt::Dynamic(), bool convertCubics = false);

  double height = 0;
  double width = 0;
  std::optional<ScriptType> contentScriptType;
  bool mConvertCubics;
  std::shared_ptr<PathParser> mPathParser;
  double mOwnerWidth = 0;
  double mOwnerHeight = 0;
  bool isResizingOwner = false;
  std::map<std::string, dom::DOMElementPtr> mImages;
  std::vector<dom::DOMElementPtr> mImagesNeedToLoad;
  std::vector<std::shared_ptr<element::Use>> mUsesNeedToLoad;
  std::map<std::string, rt::Xml::Ptr> symbols;
  std::map<std::string, std::string> mEntities;
  std::map<std::string, rt::Xml::Ptr> mPatternsSVG;
  dom::DOMDocumentPtr mDocument;
  rt::Dynamic mWindow;
  std::shared_ptr<hlua::LuaLib> mLua;
  std::shared_ptr<std::vector<dom::DOMElementPtr>> mDOMChanged;
  AttributeReaderPtr mAttrReader;
  dom::DOMElementPtr mRoot;
  int mREFIDCounter = 0;
  ConfigPtr mConfig;
  FocusManagerPtr mFocusManager;

  dom::DOMElementPtr getRoot() const { return mRoot; }
  std::shared_ptr<hlua::LuaLib> getLua() const { return mLua; }
  ConfigPtr getConfig() const { return mConfig; }
  AttributeReaderPtr getAttrReader() const { return mAttrReader; }
  FocusManagerPtr getFocusManager() const { return mFocusManager; }

  // Builds the document from an XML document or element (sizes default to
  // 400), or on a later call lays the existing tree out again. Throws "Not
  // an SVG file (...)" for anything but an svg root.
  void parse(const rt::Xml::Ptr& xml, bool flag = false, std::optional<double> ownerWidth = std::nullopt,
             std::optional<double> ownerHeight = std::nullopt);
  void reSize(std::optional<double> ownerWidth = std::nullopt, std::optional<double> ownerHeight = std::nullopt);

  // Loading: one element object per DOM element, by the XML name. On a
  // reload the old objects are passed in and hand their state over;
  // children are matched to their DOM elements through "REFID".
  void loadElement(const dom::DOMElementPtr& dom, const std::shared_ptr<element::Element>& old,
                   const dom::DOMElementPtr& source);
  void loadChildElements(const std::shared_ptr<element::Element>& element, const std::shared_ptr<element::Element>& old,
                         const dom::DOMElementPtr& source, bool flag = false);
  std::shared_ptr<element::SvgGroup> loadSvgGroup(const std::shared_ptr<element::SvgGroup>& group,
                                                  const std::shared_ptr<element::SvgGroup>& old,
                                                  const dom::DOMElementPtr& source);
  std::shared_ptr<element::Group> loadGroup(const std::shared_ptr<element::Group>& group,
                                            const std::shared_ptr<element::Group>& old,
                                            const dom::DOMElementPtr& source, bool flag = false);
  // One element of a kind: made for this document, loaded, returned.
  std::shared_ptr<element::Element> loadRect(const dom::DOMElementPtr& dom);
  std::shared_ptr<element::Element> loadCircle(const dom::DOMElementPtr& dom);
  std::shared_ptr<element::Element> loadEllipse(const dom::DOMElementPtr& dom);
  std::shared_ptr<element::Element> loadLine(const dom::DOMElementPtr& dom);
  std::shared_ptr<element::Element> loadPolyline(const dom::DOMElementPtr& dom);
  std::shared_ptr<element::Element> loadPolygon(const dom::DOMElementPtr& dom);
  std::shared_ptr<element::Element> loadPath(const dom::DOMElementPtr& dom);
  std::shared_ptr<element::Element> loadText(const dom::DOMElementPtr& dom);
  std::shared_ptr<element::Element> loadForeignObject(const dom::DOMElementPtr& dom);
  std::shared_ptr<element::Element> loadDefs(const dom::DOMElementPtr& dom);
  std::shared_ptr<element::Element> loadDesc(const dom::DOMElementPtr& dom);
  void saveSymbol(const dom::DOMElementPtr& dom);
  // Registers a pattern's fill under its id: the fill of the pattern its
  // "xlink:href" names when `flag` is set and it has one, else a bitmap
  // fill whose tile is the pattern drawn as a document of its own.
  void loadPattern(const dom::DOMElementPtr& dom, bool flag);
  // Builds the gradient of a gradient element and registers it under its
  // id. When `link` is set, what the element leaves unsaid (geometry, units,
  // transform, spread, stops) comes from the gradients its "xlink:href"
  // chain names, wherever they stand in the document; a link that names
  // no gradient is traced and the chain ends there.
  void loadGradient(const dom::DOMElementPtr& dom, nme::display::GradientType type, bool link = false);
  // The gradient registered under the id; one the walk has not reached
  // yet is built from the document at once, so that fills and links may
  // refer to gradients written after them. Null for an unknown id.
  std::shared_ptr<element::Grad> gradientById(const std::string& id);

  // Use elements: loadUse makes (or keeps) the element and queues its
  // reference; loadUseByHref builds its copy. A use of an element that
  // contains it, directly or through other uses, is refused (traced), and
  // copies stop at MAX_USE_COPIES elements a document, told once.
  static constexpr int MAX_USE_COPIES = 10000;
  // No element is loaded deeper than this below the root.
  static constexpr int MAX_NESTING = 1000;
  std::shared_ptr<element::Use> loadUse(const dom::DOMElementPtr& dom);
  void loadUseByHref(const std::shared_ptr<element::Use>& use, const std::shared_ptr<element::Use>& previous);

  // Where image elements may take their pictures from. "data:" URLs are
  // always read. Any other reference is read only through what the host
  // opens here: `read`, the host's own files (a project's), asked first and
  // answering null for what it does not have; `folder`, the folder a
  // document from a local file came from, for relative paths that stay
  // inside it; `network`, http and https URLs. A document from anywhere
  // else reads no local file and reaches no host.
  struct ImageSources {
    std::function<std::shared_ptr<rt::Bytes>(const std::string& href)> read;
    std::optional<std::string> folder;
    bool network = false;
  };
  ImageSources imageSources;
  // No image is read from more encoded bytes than this.
  static constexpr std::size_t MAX_IMAGE_BYTES = std::size_t(64) << 20;

  // Image elements: loadImage makes the element and registers it for a
  // picture; loadImageByHref works the queue off, one load at a time, and
  // dispatches IMAGE_READY_EVENT for each element that got its picture and
  // "complete" when the queue has run empty.
  std::shared_ptr<element::Image> loadImage(const dom::DOMElementPtr& dom);
  void loadImageByHref();

  // DOM changes: queued by the DOM's notices, worked off in one batch that
  // rebuilds what must be rebuilt and hands each changed displayable
  // element to `redraw` (element, rebuilt), then dispatches "complete".
  void attributChanged(const std::shared_ptr<SVGEvent>& event);
  void childAdded(const std::shared_ptr<SVGEvent>& event);
  void reloadChangedDOMElements(const rt::Dynamic& redraw = rt::Dynamic());
  // Expands text nodes that are one entity reference ("&name;").
  void rescanXML(const rt::Xml::Ptr& node);

  // Scripts. A "script" element runs once, as the loader meets it: its
  // inline text (the first CDATA section, else the last text node) or what
  // the host's CUSTOM_SCRIPT_LOADER_EVENT listener answers for its
  // "xlink:href". Without an engine nothing runs.
  void loadScript(const dom::DOMElementPtr& dom);
  void execScript(const std::optional<std::string>& text);
  void executeEvent(const std::string& attribute, const std::optional<std::string>& text) { execScript(text); }

  // Queues an element whose listeners or handlers changed for a redraw.
  void propertyChange(const dom::DOMElementPtr& dom, const std::string& name);

 private:
  template <class T>
  std::shared_ptr<element::Element> loadOne(const dom::DOMElementPtr& dom);
  void queue(const dom::DOMElementPtr& dom);
  void readEntities(const rt::Xml::Ptr& document);
  // The document's two listeners on every loaded DOM element's notices:
  // one value each, so that a reload can take them off and on again.
  rt::Dynamic changeListener();
  rt::Dynamic addedListener();
  rt::Dynamic changeListener_, addedListener_;
  // The use element each copy's top DOM element belongs to, for finding
  // what a use inside a copy really stands in.
  std::map<const dom::DOMElement*, std::weak_ptr<element::Use>> useOfCopy_;
  int useCopies_ = 0;
  bool useCopiesFull_ = false;
  // The document's gradient elements by id, the first of an id only,
  // gathered before the walk; and those being built, against link cycles.
  std::map<std::string, rt::Xml::Ptr> gradientElements_;
  std::vector<const rt::Xml*> gradientsBuilding_;
  void gatherGradients(const rt::Xml::Ptr& root);
  // One platform load at a time: set while a load's outcome is awaited.
  bool imageLoadInFlight_ = false;
  // Starts the load of the queue's head; false when nothing was started
  // (the head was dealt with at once or dropped).
  bool startImageLoad();
  void imageLoaded(const rt::Dynamic& event);
  void imageLoadFailed(const rt::Dynamic& event);
  void dispatchImageReady(const std::shared_ptr<element::Image>& image);
  void finishImageStep();
};

using SVGDataPtr = std::shared_ptr<SVGData>;

}  // namespace format::svg
