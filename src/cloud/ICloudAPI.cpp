#include "cloud/ICloudAPI.h"

#include "cloud/CloudItemNode.h"
#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "rt/Error.h"

namespace cloud {

namespace {

// A member of the interface as a reflected method: the receiver is found
// as the interface, then the call converts as every reflected call does.
template <class R, class... A>
rt::Member::Invoker viaInterface(R (ICloudAPI::*f)(A...)) {
  return [f](rt::Object* o, rt::DynamicArgs args) {
    auto* api = dynamic_cast<ICloudAPI*>(o);
    if (api == nullptr) throw rt::Error(rt::NULL_OBJECT_REFERENCE);
    auto call = [api, f](rt::Decay<A>... a) -> R { return (api->*f)(a...); };
    return rt::invokeWith<decltype(call), rt::Decay<A>...>(call, args, std::index_sequence_for<A...>{});
  };
}

struct Operation {
  const char* name;
  int arity;
  rt::Member::Invoker invoke;
};

}  // namespace

const rt::ClassInfo& ICloudAPI::staticClass() {
  static const rt::ClassInfo& info = [] () -> const rt::ClassInfo& {
    auto* c = new rt::ClassInfo("cloud.ICloudAPI", &rt::Object::staticClass());
    const Operation operations[] = {
        {"isKeyObtained", 0, viaInterface(&ICloudAPI::isKeyObtained)},
        {"obtainKey", 0, viaInterface(&ICloudAPI::obtainKey)},
        {"isFolder", 1, viaInterface(&ICloudAPI::isFolder)},
        {"buildItemTree", 1, viaInterface(&ICloudAPI::buildItemTree)},
        {"getFileDescription", 1, viaInterface(&ICloudAPI::getFileDescription)},
        {"insertFile", 5, viaInterface(&ICloudAPI::insertFile)},
        {"updateFile", 4, viaInterface(&ICloudAPI::updateFile)},
        {"downloadFile", 3, viaInterface(&ICloudAPI::downloadFile)},
        {"getFileInfo", 2, viaInterface(&ICloudAPI::getFileInfo)},
        {"getItemKey", 1, viaInterface(&ICloudAPI::getItemKey)},
        {"getItemTitle", 1, viaInterface(&ICloudAPI::getItemTitle)},
        {"getItemFileExtension", 1, viaInterface(&ICloudAPI::getItemFileExtension)},
        {"getItemContentType", 1, viaInterface(&ICloudAPI::getItemContentType)},
        {"getItemSize", 1, viaInterface(&ICloudAPI::getItemSize)},
        {"getItemModifiedDate", 1, viaInterface(&ICloudAPI::getItemModifiedDate)},
        {"getJSONErrorDescription", 1, viaInterface(&ICloudAPI::getJSONErrorDescription)},
    };
    for (const Operation& op : operations) {
      rt::Member m;
      m.name = op.name;
      m.kind = rt::MemberKind::Method;
      m.arity = op.arity;
      m.invoke = op.invoke;
      c->add(std::move(m));
    }
    c->finish();
    return *c;
  }();
  return info;
}

namespace {
[[maybe_unused]] const rt::ClassRegistrar registrar("cloud.ICloudAPI", &ICloudAPI::staticClass);
}  // namespace

}  // namespace cloud
