#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "format/svg/AttributeReader.h"
#include "format/svg/Config.h"
#include "format/svg/PathParser.h"
#include "format/svg/dom/DOMDocument.h"
#include "format/svg/dom/DOMElement.h"
#include "hlua/LuaLib.h"
#include "nme/events/EventDispatcher.h"
#include "rt/Xml.h"

namespace format::svg::element {
class Element;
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
  bool mConvertCubics;
  std::shared_ptr<PathParser> mPathParser;
  double mOwnerWidth = 0;
  double mOwnerHeight = 0;
  bool isResizingOwner = false;
  std::map<std::string, dom::DOMElementPtr> mImages;
  std::vector<dom::DOMElementPtr> mImagesNeedToLoad;
  std::vector<std::shared_ptr<element::Element>> mUsesNeedToLoad;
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

  dom::DOMElementPtr getRoot() const { return mRoot; }
  std::shared_ptr<hlua::LuaLib> getLua() const { return mLua; }
  ConfigPtr getConfig() const { return mConfig; }
  AttributeReaderPtr getAttrReader() const { return mAttrReader; }
};

using SVGDataPtr = std::shared_ptr<SVGData>;

}  // namespace format::svg
