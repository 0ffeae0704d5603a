/*
 * Keeps the per-pass record through which a method's code generation and its later constant
 * uploads agree on registers. putConstants writes through an index noted in the record, reset
 * prepares the record for another compilation, and the registration shows it to scripts with the
 * register indices and the light count read-only.
 */
#include "q3d/materials/methods/MethodVO.h"

#include <algorithm>

#include "rt/Bind.h"
#include "rt/Error.h"

namespace q3d::materials::methods {

void putConstants(const ConstantData& data, int index, std::initializer_list<double> values, int offset) {
  // The index is tested before the offset is added; otherwise -1 with offset 2 would pass as
  // element 1 and overwrite another register's value.
  if (index < 0) return;
  auto& d = rt::deref(data);
  const std::size_t first = static_cast<std::size_t>(index + offset);
  // The array grows but never shrinks, and the gap is filled with 0. Index 20, offset 2 and one
  // value need 23 elements. The destination iterator is taken after the resize, which may move the
  // storage.
  if (d.size() < first + values.size()) d.resize(first + values.size(), 0.0);
  std::copy(values.begin(), values.end(), d.begin() + static_cast<std::ptrdiff_t>(first));
}

void MethodVO::reset() {
  // -1 marks a register not claimed, which putConstants skips. A new record holds 0 here, which
  // counts as a real index, so the mark exists only once reset has run.
  texturesIndex = -1;
  vertexConstantsIndex = -1;
  fragmentConstantsIndex = -1;
  useMipmapping = true;
  useSmoothTextures = true;
  repeatTextures = false;
  anisotropy = textures::Anisotropy::ANISOTROPIC2X;
  // Needs are cleared so that those declared for an earlier compilation do not carry over into the
  // next one.
  needsProjection = needsView = needsNormals = needsTangents = false;
  needsUV = needsSecondaryUV = needsGlobalVertexPos = needsGlobalFragmentPos = false;
  needsHighPrecision = false;
  numLights = 0;
  useLightFallOff = true;
  shareInAlpha = false;
}

namespace {
// The shared arrays reach scripts as copies; a write by name gives the
// record a new array of the values given.
template <ConstantData MethodVO::*data>
void constantDataField(rt::ClassBuilder<MethodVO>& c, const char* name) {
  c.propFn(
      name,
      [](rt::Object* o) -> rt::Dynamic {
        // Changing an element of the array a script has read does not alter the record; the array
        // has to be assigned back.
        const auto& d = static_cast<MethodVO*>(o)->*data;
        return d ? rt::Conv<std::vector<double>>::to(*d) : rt::Dynamic();
      },
      [](rt::Object* o, const rt::Dynamic& v) -> rt::Dynamic {
        auto& d = static_cast<MethodVO*>(o)->*data;
        // From here on the record no longer shares the array it had: later putConstants calls
        // through it fill the new one, and other holders of the old array do not see them.
        d = v.isNull() ? nullptr : std::make_shared<std::vector<double>>(rt::Conv<std::vector<double>>::from(v));
        return v;
      });
}
}  // namespace

QN_REGISTER_CLASS(MethodVO, "q3d.materials.methods.MethodVO", rt::Object) {
  c.threadRule(rt::ThreadRule::MainOnly);
  c.ctor<>();
  constantDataField<&MethodVO::vertexData>(c, "vertexData");
  constantDataField<&MethodVO::fragmentData>(c, "fragmentData");
  c.field("texturesIndex", &MethodVO::texturesIndex, rt::readOnly);
  c.field("secondaryTexturesIndex", &MethodVO::secondaryTexturesIndex, rt::readOnly);
  c.field("vertexConstantsIndex", &MethodVO::vertexConstantsIndex, rt::readOnly);
  c.field("secondaryVertexConstantsIndex", &MethodVO::secondaryVertexConstantsIndex, rt::readOnly);
  c.field("fragmentConstantsIndex", &MethodVO::fragmentConstantsIndex, rt::readOnly);
  c.field("secondaryFragmentConstantsIndex", &MethodVO::secondaryFragmentConstantsIndex, rt::readOnly);
  c.field("useMipmapping", &MethodVO::useMipmapping);
  c.field("useSmoothTextures", &MethodVO::useSmoothTextures);
  c.field("repeatTextures", &MethodVO::repeatTextures);
  c.field("anisotropy", &MethodVO::anisotropy);
  c.field("needsProjection", &MethodVO::needsProjection);
  c.field("needsView", &MethodVO::needsView);
  c.field("needsNormals", &MethodVO::needsNormals);
  c.field("needsTangents", &MethodVO::needsTangents);
  c.field("needsUV", &MethodVO::needsUV);
  c.field("needsSecondaryUV", &MethodVO::needsSecondaryUV);
  c.field("needsGlobalVertexPos", &MethodVO::needsGlobalVertexPos);
  c.field("needsGlobalFragmentPos", &MethodVO::needsGlobalFragmentPos);
  c.field("numLights", &MethodVO::numLights, rt::readOnly);
  c.field("useLightFallOff", &MethodVO::useLightFallOff);
  c.method("reset", &MethodVO::reset);
}

}  // namespace q3d::materials::methods
