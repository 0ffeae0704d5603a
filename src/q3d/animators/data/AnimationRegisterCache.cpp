/*
 * Reserves the registers an animation program shares, writes the AGAL around the animation nodes'
 * own code and stores the constants that go with it. The register lists and flags must be set
 * before reset(), which picks the registers that the code methods name. Colour code needs
 * initColorRegisters() after that. Once the constants are reserved, setDataLength() sizes the two
 * data lists, and the setters fill them by absolute register index.
 */
#include "q3d/animators/data/AnimationRegisterCache.h"

#include <cctype>
#include <charconv>

#include "nme/errors/Error.h"
#include "q3d/utils/ArrayUtils.h"
#include "rt/Bind.h"
#include "rt/Error.h"
#include "rt/Array.h"
#include "rt/Record.h"

namespace q3d::animators::data {

using materials::compilation::ShaderRegisterElement;

namespace {
// Builds a new element for the same register and leaves the given one as it was; component -1
// stands for the whole register.
AnimationRegisterCache::Register component(const AnimationRegisterCache::Register& r, int c) {
  const auto& reg = rt::deref(r);
  return std::make_shared<ShaderRegisterElement>(reg.get_regName(), reg.get_index(), c);
}
AnimationRegisterCache::Register whole(const AnimationRegisterCache::Register& r) { return component(r, -1); }
const std::string& at(const std::vector<std::string>& list, std::size_t i) {
  // An index past the end becomes a null reference error instead of an undefined read.
  if (i >= list.size()) rt::throwNullReference();
  return list[i];
}
// Values go to consecutive positions from `start`; positions below 0 are
// skipped and positions past the end extend the list.
template <class It>
void writeAt(std::vector<double>& list, int start, It first, It last) {
  for (int pos = start; first != last; ++first, ++pos) {
    // With start -2, four values lose their first two and the others land at 0 and 1. With start 6
    // on a list of 4, positions 4 and 5 are filled with 0.
    if (pos < 0) continue;
    if (static_cast<std::size_t>(pos) >= list.size()) list.resize(static_cast<std::size_t>(pos) + 1, 0.0);
    list[static_cast<std::size_t>(pos)] = *first;
  }
}
}  // namespace

AnimationRegisterCache::AnimationRegisterCache(std::string profile) : ShaderRegisterCache(std::move(profile)) {}

// Finds the first run of lowercase letters directly followed by digits and ignores the rest:
// "vt3.xyz" gives name "vt" and index 3, without the component. Text with no such run raises an
// error.
AnimationRegisterCache::Register AnimationRegisterCache::getRegisterFromString(const std::string& code) {
  const auto lower = [](char ch) { return ch >= 'a' && ch <= 'z'; };
  const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  std::size_t i = 0;
  const std::size_t n = code.size();
  while (i < n) {
    if (!lower(code[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < n && lower(code[j])) ++j;
    std::size_t k = j;
    while (k < n && digit(code[k])) ++k;
    if (k > j) {
      int index = 0;
      const auto [end, ec] = std::from_chars(code.data() + j, code.data() + k, index);
      // An index too large for int ends the search, and the error below is raised.
      if (ec != std::errc()) break;
      return std::make_shared<ShaderRegisterElement>(code.substr(i, j - i), index);
    }
    // Letters without digits are passed over as a whole, so in "xyz vt2" the search goes on to
    // "vt2".
    i = j;
  }
  nme::errors::Error::raise(std::make_shared<nme::errors::Error>("Not a register: \"" + code + "\""));
}

AnimationRegisterCache::Register AnimationRegisterCache::takeVertexTemp() {
  auto r = getFreeVertexVectorTemp();
  // The usage is counted at once so that the register is taken before the next one is asked for.
  addVertexTempUsages(r, 1);
  return whole(r);
}

void AnimationRegisterCache::reset() {
  ShaderRegisterCache::reset();
  rotationRegisters.clear();
  // Both lists need at least one entry here; an empty one ends in a null reference error.
  positionAttribute = getRegisterFromString(at(sourceRegisters, 0));
  scaleAndRotateTarget = getRegisterFromString(at(targetRegisters, 0));
  // The animation targets are marked as used before any temporary is taken below, so that the two
  // do not share a register.
  addVertexTempUsages(scaleAndRotateTarget, 1);
  for (std::size_t i = 1; i < targetRegisters.size(); ++i) {
    rotationRegisters.push_back(getRegisterFromString(targetRegisters[i]));
    addVertexTempUsages(rotationRegisters.back(), 1);
  }
  scaleAndRotateTarget = whole(scaleAndRotateTarget);
  // One constant register supplies three scalars from its first three components. Only the
  // reservation happens here; the values have to be written into the constant data separately.
  const auto constant = getFreeVertexConstant();
  vertexZeroConst = component(constant, 0);
  vertexOneConst = component(constant, 1);
  vertexTwoConst = component(constant, 2);
  positionTarget = takeVertexTemp();
  // Either way two temporaries are used. With velocity, time and life sit in the w components of
  // the velocity and position registers; without it, they take x and y of a register of their own.
  if (needVelocity) {
    velocityTarget = takeVertexTemp();
    vertexTime = component(velocityTarget, 3);
    vertexLife = component(positionTarget, 3);
  } else {
    const auto t = takeVertexTemp();
    vertexTime = component(t, 0);
    vertexLife = component(t, 1);
  }
}

void AnimationRegisterCache::setUVSourceAndTarget(const std::string& UVAttribute, const std::string& UVVaring) {
  uvVar = getRegisterFromString(UVVaring);
  uvAttribute = getRegisterFromString(UVAttribute);
  // The UV result shares the position's temporary, so reset() must have run, and a UV write
  // replaces the position sum; with needVelocity, the w component there is still vertexLife.
  uvTarget = whole(positionTarget);
}

void AnimationRegisterCache::setRegisterIndex(const nodes::AnimationNodeBasePtr& node, int parameterIndex,
                                              int registerIndex) {
  const auto* key = &rt::deref(node);
  auto& entry = _indexDictionary[key];
  // The address alone does not identify a node, since a new one may reuse it. If the stored weak
  // pointer does not lead to this node, the entry starts again with eight zeros.
  if (entry.node.expired() || entry.node.lock() != node) entry = NodeIndices{node, std::vector<int>(8, 0)};
  // A negative parameter stores no index, but the node's entry exists from here on.
  if (parameterIndex < 0) return;
  const auto p = static_cast<std::size_t>(parameterIndex);
  if (p >= entry.indices.size()) entry.indices.resize(p + 1, 0);
  entry.indices[p] = registerIndex;
}

int AnimationRegisterCache::getRegisterIndex(const nodes::AnimationNodeBasePtr& node, int parameterIndex) const {
  auto it = _indexDictionary.find(node.get());
  // An unregistered node is an error, whereas a parameter that was not set reads as 0 below, the
  // same as a stored index 0.
  if (it == _indexDictionary.end() || it->second.node.lock() != node) rt::throwNullReference();
  const auto& indices = it->second.indices;
  return parameterIndex >= 0 && static_cast<std::size_t>(parameterIndex) < indices.size()
             ? indices[static_cast<std::size_t>(parameterIndex)]
             : 0;
}

std::string AnimationRegisterCache::getInitCode() const {
  std::string code;
  // Every source needs a target; a shorter target list raises the null reference error.
  for (std::size_t i = 0; i < sourceRegisters.size(); ++i)
    code += "mov " + at(targetRegisters, i) + "," + sourceRegisters[i] + "\n";
  // Both sums start at zero. The mask spares w, where time and life are kept when velocity is
  // needed.
  code += "mov " + positionTarget + ".xyz," + vertexZeroConst + "\n";
  if (needVelocity) code += "mov " + velocityTarget + ".xyz," + vertexZeroConst + "\n";
  return code;
}

std::string AnimationRegisterCache::getCombinationCode() const {
  // Adds the summed offset to the vertex position; w stays out because the position register's w
  // may hold vertexLife.
  return "add " + scaleAndRotateTarget + ".xyz," + scaleAndRotateTarget + ".xyz," + positionTarget + ".xyz\n";
}

// Starts the factor at 1 and the offset at 0, the values that leave a colour unchanged. It reads
// the constants chosen by reset(), and each call takes new registers, so one call per program is
// enough.
std::string AnimationRegisterCache::initColorRegisters() {
  std::string code;
  if (hasColorMulNode) {
    colorMulTarget = getFreeVertexVectorTemp();
    addVertexTempUsages(colorMulTarget, 1);
    colorMulVary = getFreeVarying();
    code += "mov " + colorMulTarget + "," + vertexOneConst + "\n";
  }
  if (hasColorAddNode) {
    colorAddTarget = getFreeVertexVectorTemp();
    addVertexTempUsages(colorAddTarget, 1);
    colorAddVary = getFreeVarying();
    code += "mov " + colorAddTarget + "," + vertexZeroConst + "\n";
  }
  return code;
}

// Fragment code cannot read vertex temporaries, so the final colours travel in the varyings
// reserved by initColorRegisters().
std::string AnimationRegisterCache::getColorPassCode() const {
  if (!needFragmentAnimation || !(hasColorMulNode || hasColorAddNode)) return std::string();
  std::string code;
  if (hasColorMulNode) code += "mov " + colorMulVary + "," + colorMulTarget + "\n";
  if (hasColorAddNode) code += "mov " + colorAddVary + "," + colorAddTarget + "\n";
  return code;
}

std::string AnimationRegisterCache::getColorCombinationCode(const std::string& shadedTarget) {
  if (!needFragmentAnimation || !(hasColorMulNode || hasColorAddNode)) return std::string();
  const auto c = getRegisterFromString(shadedTarget);
  addFragmentTempUsages(c, 1);
  std::string code;
  // Multiply comes before add: a shaded 0.6 with factor 0.8 and offset 0.1 gives 0.58, while the
  // reverse order would give 0.56.
  if (hasColorMulNode) code += "mul " + c + "," + c + "," + colorMulVary + "\n";
  if (hasColorAddNode) code += "add " + c + "," + c + "," + colorAddVary + "\n";
  return code;
}

void AnimationRegisterCache::setDataLength() {
  // Counts only the registers past the offset, at four numbers each: 12 used with offset 5 makes 7
  // registers and 28 numbers. Registers reserved later are not counted until the next call.
  _numVertexConstant = _numUsedVertexConstants - _vertexConstantOffset;
  _numFragmentConstant = _numUsedFragmentConstants - _fragmentConstantOffset;
  utils::ArrayUtils::reSize(vertexConstantData, _numVertexConstant * 4, 0.0);
  utils::ArrayUtils::reSize(fragmentConstantData, _numFragmentConstant * 4, 0.0);
}

void AnimationRegisterCache::setVertexConst(int index, double x, double y, double z, double w) {
  const double v[] = {x, y, z, w};
  // The index is the register number in the program. With offset 5, register 7 fills positions 8
  // to 11; a register below the offset maps to negative positions, which writeAt() skips.
  writeAt(vertexConstantData, (index - _vertexConstantOffset) * 4, std::begin(v), std::end(v));
}

void AnimationRegisterCache::setVertexConstFromVector(int index, const std::vector<double>& data) {
  // The data may run over several registers; six numbers fill one register and x and y of the
  // next.
  writeAt(vertexConstantData, (index - _vertexConstantOffset) * 4, data.begin(), data.end());
}

void AnimationRegisterCache::setVertexConstFromMatrix(int index, const nme::geom::Matrix3DPtr& matrix) {
  const auto& raw = rt::deref(matrix).raw();
  const auto rawAt = [&](std::size_t i) { return i < raw.size() ? raw[i] : 0.0; };
  double v[16];
  for (std::size_t k = 0; k < 4; ++k)
    for (std::size_t j = 0; j < 4; ++j) v[k * 4 + j] = rawAt(j * 4 + k);
  writeAt(vertexConstantData, (index - _vertexConstantOffset) * 4, std::begin(v), std::end(v));
}

void AnimationRegisterCache::setFragmentConst(int index, double x, double y, double z, double w) {
  const double v[] = {x, y, z, w};
  // Same arithmetic as for vertex constants, but with the fragment offset and list.
  writeAt(fragmentConstantData, (index - _fragmentConstantOffset) * 4, std::begin(v), std::end(v));
}

QN_REGISTER_CLASS(AnimationRegisterCache, "q3d.animators.data.AnimationRegisterCache",
                  materials::compilation::ShaderRegisterCache) {
  c.ctor<std::string>(rt::declared);
  c.method("setUVSourceAndTarget", &AnimationRegisterCache::setUVSourceAndTarget);
  c.method("setRegisterIndex", &AnimationRegisterCache::setRegisterIndex);
  c.method("getRegisterIndex", &AnimationRegisterCache::getRegisterIndex);
  // Read-only: one {node, indices} record for each node still alive.
  struct ReachIndexes : AnimationRegisterCache {
    using AnimationRegisterCache::_indexDictionary;
  };
  c.propFn("indexDictionary", [](rt::Object* o) {
    auto out = std::make_shared<rt::Array>();
    // The member pointer formed through ReachIndexes has the base class's type, so it applies to a
    // plain AnimationRegisterCache.
    for (const auto& [key, entry] : static_cast<AnimationRegisterCache*>(o)->*&ReachIndexes::_indexDictionary) {
      auto node = entry.node.lock();
      if (!node) continue;
      out->items.push_back(rt::makeRecord({{"node", rt::Dynamic::fromObject(node)},
                                           {"indices", rt::Conv<std::vector<int>>::to(entry.indices)}}));
    }
    return rt::Dynamic::fromObject(out);
  });
  c.method("getInitCode", &AnimationRegisterCache::getInitCode);
  c.method("getCombinationCode", &AnimationRegisterCache::getCombinationCode);
  c.method("initColorRegisters", &AnimationRegisterCache::initColorRegisters);
  c.method("getColorPassCode", &AnimationRegisterCache::getColorPassCode);
  c.method("getColorCombinationCode", &AnimationRegisterCache::getColorCombinationCode);
  c.staticMethod("getRegisterFromString", &AnimationRegisterCache::getRegisterFromString);
  c.prop("numVertexConstant", &AnimationRegisterCache::get_numVertexConstant);
  c.prop("numFragmentConstant", &AnimationRegisterCache::get_numFragmentConstant);
  c.method("setDataLength", &AnimationRegisterCache::setDataLength);
  c.method("setVertexConst", &AnimationRegisterCache::setVertexConst);
  c.method("setVertexConstFromVector", &AnimationRegisterCache::setVertexConstFromVector);
  c.method("setVertexConstFromMatrix", &AnimationRegisterCache::setVertexConstFromMatrix);
  c.method("setFragmentConst", &AnimationRegisterCache::setFragmentConst);
  c.field("positionAttribute", &AnimationRegisterCache::positionAttribute);
  c.field("uvAttribute", &AnimationRegisterCache::uvAttribute);
  c.field("positionTarget", &AnimationRegisterCache::positionTarget);
  c.field("scaleAndRotateTarget", &AnimationRegisterCache::scaleAndRotateTarget);
  c.field("velocityTarget", &AnimationRegisterCache::velocityTarget);
  c.field("vertexTime", &AnimationRegisterCache::vertexTime);
  c.field("vertexLife", &AnimationRegisterCache::vertexLife);
  c.field("vertexZeroConst", &AnimationRegisterCache::vertexZeroConst);
  c.field("vertexOneConst", &AnimationRegisterCache::vertexOneConst);
  c.field("vertexTwoConst", &AnimationRegisterCache::vertexTwoConst);
  c.field("uvTarget", &AnimationRegisterCache::uvTarget);
  c.field("colorAddTarget", &AnimationRegisterCache::colorAddTarget);
  c.field("colorMulTarget", &AnimationRegisterCache::colorMulTarget);
  c.field("colorAddVary", &AnimationRegisterCache::colorAddVary);
  c.field("colorMulVary", &AnimationRegisterCache::colorMulVary);
  c.field("uvVar", &AnimationRegisterCache::uvVar);
  c.field("rotationRegisters", &AnimationRegisterCache::rotationRegisters);
  c.field("needFragmentAnimation", &AnimationRegisterCache::needFragmentAnimation);
  c.field("needUVAnimation", &AnimationRegisterCache::needUVAnimation);
  // Input to reset() and getInitCode(), paired with targetRegisters by position.
  c.field("sourceRegisters", &AnimationRegisterCache::sourceRegisters);
  c.field("targetRegisters", &AnimationRegisterCache::targetRegisters);
  c.field("hasUVNode", &AnimationRegisterCache::hasUVNode);
  // Read by reset() and again by getInitCode(), so it must not change between them: the velocity
  // register is only taken if the flag was set at the reset.
  c.field("needVelocity", &AnimationRegisterCache::needVelocity);
  c.field("hasBillboard", &AnimationRegisterCache::hasBillboard);
  c.field("hasColorMulNode", &AnimationRegisterCache::hasColorMulNode);
  c.field("hasColorAddNode", &AnimationRegisterCache::hasColorAddNode);
  c.field("vertexConstantData", &AnimationRegisterCache::vertexConstantData);
  c.field("fragmentConstantData", &AnimationRegisterCache::fragmentConstantData);
}

}  // namespace q3d::animators::data
