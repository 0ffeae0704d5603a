// The builders of the Lib tables, each reachable by its class name with
// its getDeclaration, as scripts and tools reach any other class.

#include "hlua/LuaInstance.h"
#include "hlua/LuaManager.h"
#include "hlua/declare/LuaMedia.h"
#include "hlua/declare/LuaMediaAudio.h"
#include "hlua/declare/LuaOAuth.h"
#include "hlua/declare/LuaProject.h"
#include "hlua/declare/LuaQ3D.h"
#include "hlua/declare/LuaReflect.h"
#include "hlua/declare/LuaSQLight.h"
#include "hlua/declare/LuaStringTools.h"
#include "hlua/declare/LuaSys.h"
#include "hlua/declare/LuaTables.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/MainThread.h"

namespace hlua::declare {
namespace {

using ManagerPtr = std::shared_ptr<LuaManager>;
using InstancePtr = std::shared_ptr<LuaInstance>;

// Fetches the manager as a shared pointer through the runtime's typed argument read, so that the
// lambdas below hand the builders C++ types and not raw script values.
ManagerPtr managerAt(rt::DynamicArgs a, std::size_t i) { return rt::argAt<ManagerPtr>(a, i); }
InstancePtr instanceAt(rt::DynamicArgs a, std::size_t i) { return rt::argAt<InstancePtr>(a, i); }

// Class records for the builders: statics only, never instantiated.
#define QN_DECLARATION_CLASS(Tag) \
  struct Tag : rt::Object {       \
    QN_OBJECT(Tag)                \
  };
// The tag names are local to this file. Scripts and tools see only the string given at
// registration, so a tag may be renamed freely while its string may not.
QN_DECLARATION_CLASS(Q3DDeclaration)
QN_DECLARATION_CLASS(MediaDeclaration)
QN_DECLARATION_CLASS(MediaAudioDeclaration)
QN_DECLARATION_CLASS(OAuthDeclaration)
QN_DECLARATION_CLASS(ProjectDeclaration)
QN_DECLARATION_CLASS(ReflectDeclaration)
QN_DECLARATION_CLASS(ToolDeclaration)
QN_DECLARATION_CLASS(SQLightDeclaration)
QN_DECLARATION_CLASS(StringToolsDeclaration)
QN_DECLARATION_CLASS(SysDeclaration)
QN_DECLARATION_CLASS(WebDeclaration)
QN_DECLARATION_CLASS(ServerDeclaration)
QN_DECLARATION_CLASS(WebViewDeclaration)
#undef QN_DECLARATION_CLASS

}  // namespace

// The one builder here with a thread condition, since its table gives access to 3D.
QN_REGISTER_CLASS(Q3DDeclaration, "hlua.declare.LuaQ3D", rt::Object) {
  c.staticFn("getDeclaration", 1, [](rt::DynamicArgs a) {
    // Checked before the builder is called: on another thread the caller gets this error and no
    // table is begun.
    if (!rt::isMainThread()) throw rt::Error("3D is available on the main thread only");
    return LuaQ3D::getDeclaration(rt::arg(a, 0));
  });
}

// The stated arity must match the indexes read in the lambda: manager at 0, instance at 1.
QN_REGISTER_CLASS(MediaDeclaration, "hlua.declare.LuaMedia", rt::Object) {
  // A null instance ends in the null-reference error of LuaMedia::getDeclaration. A null manager
  // passes there, and shows only when a script calls one of the table's font functions.
  c.staticFn("getDeclaration", 2,
             [](rt::DynamicArgs a) { return LuaMedia::getDeclaration(managerAt(a, 0), instanceAt(a, 1)); });
}

// The Media table calls the same builder for its Audio key, so a change to the builder's
// parameters touches both places.
QN_REGISTER_CLASS(MediaAudioDeclaration, "hlua.declare.LuaMediaAudio", rt::Object) {
  c.staticFn("getDeclaration", 1, [](rt::DynamicArgs a) { return LuaMediaAudio::getDeclaration(instanceAt(a, 0)); });
}

// Needs neither manager nor instance, so the lambda leaves its arguments unnamed and ignores
// whatever a caller passes.
QN_REGISTER_CLASS(OAuthDeclaration, "hlua.declare.LuaOAuth", rt::Object) {
  c.staticFn("getDeclaration", 0, [](rt::DynamicArgs) { return LuaOAuth::getDeclaration(); });
}

QN_REGISTER_CLASS(ProjectDeclaration, "hlua.declare.LuaProject", rt::Object) {
  c.staticFn("getDeclaration", 0, [](rt::DynamicArgs) { return LuaProject::getDeclaration(); });
}

QN_REGISTER_CLASS(ReflectDeclaration, "hlua.declare.LuaReflect", rt::Object) {
  c.staticFn("getDeclaration", 0, [](rt::DynamicArgs) { return LuaReflect::getDeclaration(); });
}

// Bound to a session by the instance alone, which the caller gives as the first argument.
QN_REGISTER_CLASS(ToolDeclaration, "hlua.declare.LuaTool", rt::Object) {
  c.staticFn("getDeclaration", 1, [](rt::DynamicArgs a) { return LuaTool::getDeclaration(instanceAt(a, 0)); });
}

QN_REGISTER_CLASS(SQLightDeclaration, "hlua.declare.LuaSQLight", rt::Object) {
  c.staticFn("getDeclaration", 1, [](rt::DynamicArgs a) { return LuaSQLight::getDeclaration(instanceAt(a, 0)); });
}

QN_REGISTER_CLASS(StringToolsDeclaration, "hlua.declare.LuaStringTools", rt::Object) {
  c.staticFn("getDeclaration", 0, [](rt::DynamicArgs) { return LuaStringTools::getDeclaration(); });
}

// Same argument order as LuaMedia: swapping the two indexes would ask each typed read for the
// wrong class.
QN_REGISTER_CLASS(SysDeclaration, "hlua.declare.LuaSys", rt::Object) {
  c.staticFn("getDeclaration", 2,
             [](rt::DynamicArgs a) { return LuaSys::getDeclaration(managerAt(a, 0), instanceAt(a, 1)); });
}

QN_REGISTER_CLASS(WebDeclaration, "hlua.declare.LuaWeb", rt::Object) {
  c.staticFn("getDeclaration", 1, [](rt::DynamicArgs a) { return LuaWeb::getDeclaration(instanceAt(a, 0)); });
}

// The manager comes first here too, so tools can call the two-argument builders alike.
QN_REGISTER_CLASS(ServerDeclaration, "hlua.declare.LuaServer", rt::Object) {
  c.staticFn("getDeclaration", 2,
             [](rt::DynamicArgs a) { return LuaServer::getDeclaration(managerAt(a, 0), instanceAt(a, 1)); });
}

QN_REGISTER_CLASS(WebViewDeclaration, "hlua.declare.LuaWebView", rt::Object) {
  c.staticFn("getDeclaration", 0, [](rt::DynamicArgs) { return LuaWebView::getDeclaration(); });
}

}  // namespace hlua::declare
