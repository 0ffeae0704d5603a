#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "nme/geom/Matrix3D.h"
#include "q3d/animators/nodes/AnimationNodeBase.h"
#include "q3d/materials/compilation/ShaderRegisterCache.h"

namespace q3d::animators::data {

// The registers shared by the nodes of an animation that runs wholly on
// the GPU, on top of the pass's own: the position source and targets, the
// time and life components, one constant register holding (0, 1, 2), the
// UV and colour registers; the constant register each node took per
// parameter; and CPU copies of the animation's vertex and fragment
// constants laid out so that each register file uploads in one call,
// starting at the cache's constant offset.
class AnimationRegisterCache : public materials::compilation::ShaderRegisterCache {
  QN_OBJECT(AnimationRegisterCache)
 public:
  using Register = materials::compilation::ShaderRegisterElementPtr;

  explicit AnimationRegisterCache(std::string profile = std::string());

  // Takes the pass's offsets and the shared registers anew; the node
  // register indices are kept.
  void reset() override;
  void setUVSourceAndTarget(const std::string& UVAttribute, const std::string& UVVaring);
  void setRegisterIndex(const nodes::AnimationNodeBasePtr& node, int parameterIndex, int registerIndex);
  // 0 for a parameter never recorded; a node without any record is the
  // null-reference error.
  int getRegisterIndex(const nodes::AnimationNodeBasePtr& node, int parameterIndex) const;

  std::string getInitCode() const;
  std::string getCombinationCode() const;
  std::string initColorRegisters();
  std::string getColorPassCode() const;
  std::string getColorCombinationCode(const std::string& shadedTarget);
  // The first run of lower-case letters followed by digits: "ft0.xyz" is
  // register ft, index 0, without a component.
  static Register getRegisterFromString(const std::string& code);

  int get_numVertexConstant() const { return _numVertexConstant; }
  int get_numFragmentConstant() const { return _numFragmentConstant; }
  // Sizes both constant lists to the registers taken since the reset.
  void setDataLength();
  void setVertexConst(int index, double x = 0, double y = 0, double z = 0, double w = 0);
  void setVertexConstFromVector(int index, const std::vector<double>& data);
  void setVertexConstFromMatrix(int index, const nme::geom::Matrix3DPtr& matrix);
  void setFragmentConst(int index, double x = 0, double y = 0, double z = 0, double w = 0);

  Register positionAttribute, uvAttribute, positionTarget, scaleAndRotateTarget, velocityTarget;
  Register vertexTime, vertexLife, vertexZeroConst, vertexOneConst, vertexTwoConst;
  Register uvTarget, colorAddTarget, colorMulTarget, colorAddVary, colorMulVary, uvVar;
  std::vector<Register> rotationRegisters;
  bool needFragmentAnimation = false;
  bool needUVAnimation = false;
  std::vector<std::string> sourceRegisters;
  std::vector<std::string> targetRegisters;
  bool hasUVNode = false;
  bool needVelocity = false;
  bool hasBillboard = false;
  bool hasColorMulNode = false;
  bool hasColorAddNode = false;
  std::vector<double> vertexConstantData;
  std::vector<double> fragmentConstantData;

 protected:
  struct NodeIndices {
    std::weak_ptr<nodes::AnimationNodeBase> node;
    std::vector<int> indices;
  };

 private:
  // Whole register of a temporary just taken, marked with one reader.
  Register takeVertexTemp();

 protected:
  int _numVertexConstant = 0;
  int _numFragmentConstant = 0;
  // Keyed by identity; an entry whose node is gone counts as absent.
  std::unordered_map<const nodes::AnimationNodeBase*, NodeIndices> _indexDictionary;
};

using AnimationRegisterCachePtr = std::shared_ptr<AnimationRegisterCache>;

}  // namespace q3d::animators::data
