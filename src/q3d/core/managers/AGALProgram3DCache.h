#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nme/display3D/Program3D.h"
#include "nme/events/Event.h"
#include "q3d/core/managers/Stage3DProxyFwd.h"

namespace q3d::materials::passes {
class MaterialPassBase;
}

namespace q3d::core::managers {

// One uploaded GPU program per distinct pair of program texts and GPU
// context slot, shared by every pass that asks for the same texts and
// destroyed when its last user lets go. A cache lives as long as its
// proxy's context: a new, replaced or disposed context discards it.
class AGALProgram3DCache : public rt::Object {
  QN_OBJECT(AGALProgram3DCache)
 public:
  explicit AGALProgram3DCache(const Stage3DProxyPtr& stage3DProxy);

  static std::shared_ptr<AGALProgram3DCache> getInstance(const Stage3DProxyPtr& stage3DProxy);
  static std::shared_ptr<AGALProgram3DCache> getInstanceFromIndex(int index);
  static void onContext3DDisposed(const nme::events::Event& event);
  static void disposeCache();

  void setProgram3D(materials::passes::MaterialPassBase* pass, const std::string& vertexCode,
                    const std::string& fragmentCode);
  void freeProgram3D(int programId);
  void destroyProgram(const std::string& key);
  std::string getKey(const std::string& vertexCode, const std::string& fragmentCode) const;
  void dispose();

  // Live programs of this cache, and GPU programs made by all caches so
  // far (what the benchmarks count).
  int get_numPrograms() const { return static_cast<int>(_program3Ds.size()); }
  int usagesOf(int programId) const;
  int idOf(const std::string& key) const;
  static int programsCreated;

 private:
  static void listenTo(Stage3DProxy& proxy, bool add);

  static std::vector<std::shared_ptr<AGALProgram3DCache>> _instances;
  static bool _hasInstances;
  static int _currentId;

  std::weak_ptr<Stage3DProxy> _stage3DProxy;
  int _index;
  std::map<std::string, nme::display3D::Program3DPtr> _program3Ds;
  std::map<std::string, int> _ids;
  std::vector<int> _usages;
  std::vector<std::string> _keys;
  bool _disposed = false;
};

using AGALProgram3DCachePtr = std::shared_ptr<AGALProgram3DCache>;

}  // namespace q3d::core::managers
