/*
 * Compiles shader text into GPU programs on demand and counts, per program id, how many passes
 * hold each one. getInstance finds or makes the cache of a proxy, setProgram3D moves a pass from
 * its old program to the one it asks for, and freeProgram3D destroys a program once its count
 * falls to zero. Ids come from one counter shared by the caches, while the key and count tables
 * they index belong to a single cache. A context event disposes the cache and empties its slot,
 * after which getInstance has to be asked for a new one.
 */
#include "q3d/core/managers/AGALProgram3DCache.h"

#include "nme/display3D/shaders/AGLSLShaderUtils.h"
#include "nme/events/Event.h"
#include "q3d/Q3D.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/events/Stage3DEvent.h"
#include "q3d/materials/passes/MaterialPassBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::core::managers {

std::vector<std::shared_ptr<AGALProgram3DCache>> AGALProgram3DCache::_instances;
bool AGALProgram3DCache::_hasInstances = false;
// Shared by the caches and not reset with them, so an id that a pass kept from a discarded cache
// cannot match a program of a newer one.
int AGALProgram3DCache::_currentId = 0;
int AGALProgram3DCache::programsCreated = 0;

namespace {
// The three types share one handler, so creating or re-creating a context discards the cache just
// as disposing it does.
const char* const CONTEXT_EVENTS[] = {events::Stage3DEvent::CONTEXT3D_DISPOSED, events::Stage3DEvent::CONTEXT3D_CREATED,
                                      events::Stage3DEvent::CONTEXT3D_RECREATED};

// One function object for the whole run: removal must name the same listener that was added, and a
// weakly held listener needs an owner elsewhere.
const rt::Dynamic& contextListener() {
  static const rt::Dynamic fn =
      nme::events::EventDispatcher::makeListener([](nme::events::Event& e) { AGALProgram3DCache::onContext3DDisposed(e); });
  return fn;
}
}  // namespace

AGALProgram3DCache::AGALProgram3DCache(const Stage3DProxyPtr& stage3DProxy)
    : _stage3DProxy(stage3DProxy), _index(rt::deref(stage3DProxy).get_stage3DIndex()) {}

void AGALProgram3DCache::listenTo(Stage3DProxy& proxy, bool add) {
  for (const char* type : CONTEXT_EVENTS) {
    if (add)
      proxy.addEventListener(type, contextListener(), false, 0, true);
    else
      proxy.removeEventListener(type, contextListener(), false);
  }
}

AGALProgram3DCachePtr AGALProgram3DCache::getInstance(const Stage3DProxyPtr& stage3DProxy) {
  const int index = rt::deref(stage3DProxy).get_stage3DIndex();
  if (!_hasInstances) {
    _instances.assign(Stage3DProxy::SLOTS, nullptr);
    _hasInstances = true;
  }
  // An index past the default slots grows the table with null entries.
  if (index >= static_cast<int>(_instances.size())) _instances.resize(static_cast<std::size_t>(index) + 1);
  auto& slot = _instances[static_cast<std::size_t>(index)];
  // A proxy that went away without disposing its context leaves its cache in
  // the slot; its programs belong to that context and must not be handed to
  // the proxy that now holds the index.
  if (slot && slot->_stage3DProxy.lock() != stage3DProxy) {
    if (slot->_stage3DProxy.expired()) slot->dispose();
    slot = nullptr;
  }
  if (!slot) {
    slot = std::make_shared<AGALProgram3DCache>(stage3DProxy);
    listenTo(*stage3DProxy, true);
  }
  return slot;
}

// Looks up without creating, so the context handler does not make a cache for a context that is
// going away.
AGALProgram3DCachePtr AGALProgram3DCache::getInstanceFromIndex(int index) {
  if (!_hasInstances || index < 0 || index >= static_cast<int>(_instances.size())) return nullptr;
  return _instances[static_cast<std::size_t>(index)];
}

void AGALProgram3DCache::onContext3DDisposed(const nme::events::Event& event) {
  auto proxy = std::dynamic_pointer_cast<Stage3DProxy>(event.target);
  if (!proxy) rt::throwInvalidCast();
  const int index = proxy->get_stage3DIndex();
  if (auto cache = getInstanceFromIndex(index)) {
    cache->dispose();
    _instances[static_cast<std::size_t>(index)] = nullptr;
  }
  // Removed even when the slot was already empty; getInstance adds them again with the next cache.
  listenTo(*proxy, false);
}

void AGALProgram3DCache::disposeCache() {
  if (!_hasInstances) return;
  // Each cache leaves the table before it is disposed, and the lowered flag makes the next
  // getInstance lay out the slots afresh.
  while (!_instances.empty()) {
    auto last = _instances.back();
    _instances.pop_back();
    if (last) last->dispose();
  }
  _hasInstances = false;
}

// The separator tells "ab" + "c" from "a" + "bc", and it keeps the key non-empty even for two
// empty texts, which freeProgram3D relies on.
std::string AGALProgram3DCache::getKey(const std::string& vertexCode, const std::string& fragmentCode) const {
  return vertexCode + "---" + fragmentCode;
}

// Afterwards the pass holds the program and its id at this cache's index and is counted once,
// however often it asks for the same texts.
void AGALProgram3DCache::setProgram3D(materials::passes::MaterialPassBase* pass, const std::string& vertexCode,
                                      const std::string& fragmentCode) {
  if (_disposed) rt::throwNullReference();
  const std::string key = getKey(vertexCode, fragmentCode);
  auto found = _program3Ds.find(key);
  if (found == _program3Ds.end()) {
    // Ids taken by other caches leave gaps here. If the counter stands at 7 and this cache is new,
    // both tables grow to 8 entries, and 0 to 6 keep an empty key and a count of 0.
    const int id = _currentId++;
    if (id >= static_cast<int>(_keys.size())) {
      _keys.resize(static_cast<std::size_t>(id) + 1);
      _usages.resize(static_cast<std::size_t>(id) + 1, 0);
    }
    _keys[static_cast<std::size_t>(id)] = key;
    _usages[static_cast<std::size_t>(id)] = 0;
    _ids[key] = id;
    auto proxy = _stage3DProxy.lock();
    auto& context = rt::deref(rt::deref(proxy).get_context3D());
    auto program = context.createProgram();
    // The program text decides whether a pass needs high precision, so the
    // key still names one program.
    const bool high = Q3D::GL_ES_FRAGMENT_PRECISION_HIGH.load() || (pass && pass->get_highPrecisionFragment());
    using nme::display3D::Context3DProgramType;
    using nme::display3D::shaders::AGLSLShaderUtils;
    auto vertex = AGLSLShaderUtils::createShader(Context3DProgramType::VERTEX, vertexCode, high);
    auto fragment = AGLSLShaderUtils::createShader(Context3DProgramType::FRAGMENT, fragmentCode, high);
    program->upload(vertex, fragment);
    ++programsCreated;
    found = _program3Ds.emplace(key, program).first;
  }
  auto& p = rt::deref(pass);
  // The pass keeps one entry per stage index, and -1 marks an index where it has no program yet.
  if (static_cast<int>(p._program3Dids.size()) <= _index) {
    p._program3Dids.resize(static_cast<std::size_t>(_index) + 1, -1);
    p._program3Ds.resize(static_cast<std::size_t>(_index) + 1);
  }
  const int oldId = p._program3Dids[static_cast<std::size_t>(_index)];
  const int newId = _ids[key];
  // An equal id means the pass is already counted. Otherwise a pass going from id 3 (count 1) to
  // id 5 (count 2) destroys 3 and leaves 5 at 3. Erasing the old map entry does not invalidate
  // found, which points to another one.
  if (oldId != newId) {
    if (oldId >= 0) freeProgram3D(oldId);
    ++_usages[static_cast<std::size_t>(newId)];
  }
  p._program3Dids[static_cast<std::size_t>(_index)] = newId;
  p._program3Ds[static_cast<std::size_t>(_index)] = found->second;
}

void AGALProgram3DCache::freeProgram3D(int programId) {
  if (_disposed) rt::throwNullReference();
  // An id this cache never handed out (one of a cache discarded with its
  // context) has no use to remove.
  if (programId < 0 || programId >= static_cast<int>(_usages.size()) || _keys[static_cast<std::size_t>(programId)].empty())
    return;
  // Only the step from 1 to 0 destroys. The key stays in _keys afterwards, but the id is not used
  // again: the same texts later get a new one.
  if (--_usages[static_cast<std::size_t>(programId)] == 0) destroyProgram(_keys[static_cast<std::size_t>(programId)]);
}

// Does not look at the use count, so a direct call disposes the program even while passes hold its
// id.
void AGALProgram3DCache::destroyProgram(const std::string& key) {
  auto it = _program3Ds.find(key);
  if (it == _program3Ds.end()) rt::throwNullReference();
  it->second->dispose();
  // Before the erase: key may be the erased entry's own.
  _ids[key] = -1;
  _program3Ds.erase(it);
}

// Takes the first entry again and again, because destroyProgram erases from the map being walked.
// Afterwards setProgram3D and freeProgram3D throw.
void AGALProgram3DCache::dispose() {
  while (!_program3Ds.empty()) destroyProgram(_program3Ds.begin()->first);
  _usages.clear();
  _keys.clear();
  _disposed = true;
}

int AGALProgram3DCache::usagesOf(int programId) const {
  if (programId < 0 || programId >= static_cast<int>(_usages.size())) return 0;
  return _usages[static_cast<std::size_t>(programId)];
}

// Gives -1 both for texts never compiled and for a program since destroyed.
int AGALProgram3DCache::idOf(const std::string& key) const {
  auto it = _ids.find(key);
  return it == _ids.end() ? -1 : it->second;
}

QN_REGISTER_CLASS(AGALProgram3DCache, "q3d.core.managers.AGALProgram3DCache", rt::Object) {
  // The slot table and the id counter are static and have no lock.
  c.threadRule(rt::ThreadRule::MainOnly);
  c.staticMethod("getInstance", &AGALProgram3DCache::getInstance);
  c.staticMethod("getInstanceFromIndex", &AGALProgram3DCache::getInstanceFromIndex);
  c.staticMethod("disposeCache", &AGALProgram3DCache::disposeCache);
  c.method("freeProgram3D", &AGALProgram3DCache::freeProgram3D);
  c.method("getKey", &AGALProgram3DCache::getKey);
  c.method("dispose", &AGALProgram3DCache::dispose);
  c.prop("numPrograms", &AGALProgram3DCache::get_numPrograms);
  c.staticField("programsCreated", &AGALProgram3DCache::programsCreated);
  c.method("destroyProgram", &AGALProgram3DCache::destroyProgram);
  c.method("setProgram3D", &AGALProgram3DCache::setProgram3D);
  c.staticFn("onContext3DDisposed", 1, [](rt::DynamicArgs a) {
    AGALProgram3DCache::onContext3DDisposed(rt::deref(rt::Conv<nme::events::Event*>::from(rt::arg(a, 0))));
    return rt::Dynamic();
  });
}

}  // namespace q3d::core::managers
