#include "format/svg/SVGData.h"

#include "format/svg/element/Element.h"
#include "rt/Bind.h"

namespace format::svg {

SVGData::SVGData(rt::Dynamic params, bool convertCubics)
    : EventDispatcher(nullptr),
      mConvertCubics(convertCubics),
      mPathParser(std::make_shared<PathParser>()),
      mAttrReader(std::make_shared<AttributeReader>(this, std::move(params))),
      mConfig(Config::getInstance()) {}

QN_REGISTER_CLASS(SVGData, "format.svg.SVGData", nme::events::EventDispatcher) {
  // (parameter map, convert-cubics flag, unused)
  c.ctorFn(
      [](rt::DynamicArgs a) -> rt::ObjectPtr { return std::make_shared<SVGData>(a.empty() ? rt::Dynamic() : a[0], a.size() > 1 && a[1].asBool()); },
      3);
  c.staticField("IMAGE_READY_EVENT", &SVGData::IMAGE_READY_EVENT);
  c.staticField("CUSTOM_IMAGE_LOADER_EVENT", &SVGData::CUSTOM_IMAGE_LOADER_EVENT);
  c.staticField("CUSTOM_SCRIPT_LOADER_EVENT", &SVGData::CUSTOM_SCRIPT_LOADER_EVENT);
  c.field("height", &SVGData::height);
  c.field("width", &SVGData::width);
  c.field("mConvertCubics", &SVGData::mConvertCubics);
  c.field("mPathParser", &SVGData::mPathParser);
  c.field("mOwnerWidth", &SVGData::mOwnerWidth);
  c.field("mOwnerHeight", &SVGData::mOwnerHeight);
  c.field("isResizingOwner", &SVGData::isResizingOwner);
  c.field("mDocument", &SVGData::mDocument);
  c.field("mWindow", &SVGData::mWindow);
  c.field("mLua", &SVGData::mLua);
  c.field("mAttrReader", &SVGData::mAttrReader);
  c.field("mRoot", &SVGData::mRoot);
  c.field("mREFIDCounter", &SVGData::mREFIDCounter);
  c.field("mConfig", &SVGData::mConfig);
  c.method("getRoot", &SVGData::getRoot);
  c.method("getLua", &SVGData::getLua);
  c.method("getConfig", &SVGData::getConfig);
  c.method("getAttrReader", &SVGData::getAttrReader);
}

}  // namespace format::svg
