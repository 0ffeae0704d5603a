/*
 * Declares pure virtual functions alone, so an implementation has to answer every one of them.
 * Material and animator access comes in through IMaterialOwner, which lets one pointer serve for
 * both shading and geometry. Calls that touch GPU buffers take the Stage3DProxy to work with,
 * while the data getters need none.
 */
#pragma once

#include <memory>

#include "nme/display3D/IndexBuffer3D.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Matrix3D.h"
#include "q3d/core/base/IMaterialOwner.h"
#include "q3d/core/base/SubGeometryBase.h"
#include "q3d/core/managers/Stage3DProxyFwd.h"

namespace q3d::entities {
// Named only through pointers here, so a declaration is enough; code that looks inside an Entity
// includes its header itself.
class Entity;
}
namespace q3d::cameras {
class Camera3D;
}

namespace q3d::core::base {

// The one view that collectors, renderers, passes, lights and pickers have
// of a drawable part: its transforms and flags, its vertex and index data,
// and the binding of its GPU buffers.
class IRenderable : public IMaterialOwner {
 public:
  // Returned by reference, so an implementation must hand out a pointer it stores; a temporary
  // would dangle.
  virtual const nme::geom::Matrix3DPtr& get_sceneTransform() = 0;
  virtual const nme::geom::Matrix3DPtr& getRenderSceneTransform(const std::shared_ptr<cameras::Camera3D>& camera) = 0;
  virtual const nme::geom::Matrix3DPtr& get_inverseSceneTransform() = 0;
  virtual bool get_mouseEnabled() const = 0;
  // A raw pointer: it does not keep the entity alive.
  virtual entities::Entity* get_sourceEntity() const = 0;
  virtual bool get_castsShadows() const = 0;
  virtual nme::geom::MatrixPtr get_uvTransform() = 0;
  virtual nme::geom::MatrixPtr get_uvTransform2() = 0;
  virtual bool get_shaderPickingDetails() const = 0;
  virtual int get_numVertices() const = 0;
  virtual int get_numTriangles() const = 0;
  virtual int get_vertexStride() const = 0;
  virtual void activateVertexBuffer(int index, const managers::Stage3DProxyPtr& proxy) = 0;
  virtual void activateUVBuffer(int index, const managers::Stage3DProxyPtr& proxy) = 0;
  virtual void activateSecondaryUVBuffer(int index, const managers::Stage3DProxyPtr& proxy) = 0;
  virtual void activateVertexNormalBuffer(int index, const managers::Stage3DProxyPtr& proxy) = 0;
  virtual void activateVertexTangentBuffer(int index, const managers::Stage3DProxyPtr& proxy) = 0;
  virtual nme::display3D::IndexBuffer3DPtr getIndexBuffer(const managers::Stage3DProxyPtr& proxy) = 0;
  virtual FloatList get_vertexData() = 0;
  virtual FloatList get_vertexNormalData() = 0;
  virtual FloatList get_vertexTangentData() = 0;
  virtual IndexList get_indexData() const = 0;
  virtual FloatList get_UVData() = 0;
};

}  // namespace q3d::core::base
