/*
 * Finds what lies under a view pixel by drawing the collected renderables into one pixel, each in
 * a colour that encodes its number, and reading that pixel back. getViewCollision() drives it:
 * draw() fills _interactives and the pixel, readPixel() gives the number, and the number leads
 * back to the renderable. If that renderable wants details, getApproximatePosition() must run
 * before getPreciseDetails(), which refines the point left in _localHitPosition. The passes share
 * _context, _viewportData and the vertex constant vc4 that draw() uploads.
 */
#include "q3d/core/pick/ShaderPicker.h"

#include <cmath>
#include <limits>

#include "nme/display3D/shaders/AGLSLShaderUtils.h"
#include "q3d/Q3D.h"
#include "q3d/cameras/Camera3D.h"
#include "q3d/core/base/IRenderable.h"
#include "q3d/core/base/SubMesh.h"
#include "q3d/core/data/RenderableListItem.h"
#include "q3d/core/managers/Stage3DProxy.h"
#include "q3d/core/pick/IPickerView.h"
#include "q3d/core/pick/PickingColliderBase.h"
#include "q3d/core/pick/PickingCollisionVO.h"
#include "q3d/core/traverse/EntityCollector.h"
#include "q3d/entities/Entity.h"
#include "q3d/materials/MaterialBase.h"
#include "rt/Bind.h"
#include "rt/BindPointers.h"
#include "rt/Error.h"

namespace q3d::core::pick {

using namespace nme::display3D;

namespace {
// A scratch matrix for the constants of one draw.
nme::geom::Matrix3D& scratch() {
  // One matrix serves every picker, so its contents hold only until the next caller fills it. Both
  // users fill it and upload it within the same draw.
  static nme::geom::Matrix3D m;
  return m;
}

// A null list or an index past its end reads as 0, so the triangle search needs no checks of its
// own. Missing face normals, for example, become zero vectors, which the search then skips.
double at(const std::vector<double>* v, std::size_t i) { return v && i < v->size() ? (*v)[i] : 0.0; }
std::uint32_t at(const std::vector<std::uint32_t>* v, std::size_t i) { return v && i < v->size() ? (*v)[i] : 0u; }

// A ray carried into an entity's space by its inverse scene transform.
struct LocalRay {
  double ox, oy, oz, dx, dy, dz;
};
// The matrix is stored by columns, with the translation in elements 12 to 14. Only the position
// takes the translation; a direction must not move with the origin.
LocalRay toLocal(const std::vector<double>& r, const nme::geom::Vector3D& pos, const nme::geom::Vector3D& dir) {
  // The direction keeps whatever length the transform gives it, so a parameter t along the local
  // ray marks the same point as t along the scene ray.
  return {r[0] * pos.x + r[4] * pos.y + r[8] * pos.z + r[12],
          r[1] * pos.x + r[5] * pos.y + r[9] * pos.z + r[13],
          r[2] * pos.x + r[6] * pos.y + r[10] * pos.z + r[14],
          r[0] * dir.x + r[4] * dir.y + r[8] * dir.z,
          r[1] * dir.x + r[5] * dir.y + r[9] * dir.z,
          r[2] * dir.x + r[6] * dir.y + r[10] * dir.z};
}

// The shift in vc4.zw is multiplied by w before it is added, so after the perspective divide it is
// a plain offset in normalized coordinates. The scale by vc4.xy then spreads one view pixel over
// the target. Only x and y change, so the depth test still sees the true depths.
const char* const PROJECT =
    "m44 vt0, va0, vc0\t\t\t\n"
    "mul vt1.xy, vt0.w, vc4.zw\t\n"
    "add vt0.xy, vt0.xy, vt1.xy\t\n"
    "mul vt0.xy, vt0.xy, vc4.xy\t\n"
    "mov op, vt0\t\n";
}  // namespace

ShaderPicker::ShaderPicker()
    : _localHitPosition(std::make_shared<nme::geom::Vector3D>()),
      _hitUV(std::make_shared<nme::geom::Point>()),
      _localHitNormal(std::make_shared<nme::geom::Vector3D>()),
      _rayPos(std::make_shared<nme::geom::Vector3D>()),
      _rayDir(std::make_shared<nme::geom::Vector3D>()) {}

ShaderPicker::~ShaderPicker() = default;

const nme::geom::RectanglePtr& ShaderPicker::get_MOUSE_SCISSOR_RECT() {
  static const nme::geom::RectanglePtr rect = std::make_shared<nme::geom::Rectangle>(0, 0, 1, 1);
  return rect;
}

// The red, green and blue bytes come back packed in one integer, red highest. Both the id pass and
// the position pass are decoded from this layout, so it must run right after the draw it reads.
int ShaderPicker::readPixel() {
  if (!_bitmapData) _bitmapData = std::make_shared<nme::display::BitmapData>(1, 1, false, 0);
  _context->drawToBitmapData(_bitmapData);
  return static_cast<int>(_bitmapData->getPixel(0, 0));
}

// Returns null when there is no proxy, nothing could be drawn, the pixel names nothing or the
// entity is closed to the mouse. Otherwise it returns the collision object that the hit entity
// holds, filled in anew by this pick.
std::shared_ptr<PickingCollisionVO> ShaderPicker::getViewCollision(double x, double y, const ViewPtr& view) {
  auto& v = rt::deref(view);
  _stage3DProxy = v.get_stage3DProxy();
  if (!_stage3DProxy) return nullptr;
  auto& proxy = *_stage3DProxy;
  _context = proxy.get_context3D();
  auto& collector = rt::deref(v.get_entityCollector());
  // The picture shows at the pixel under (x, y) what lies at that pixel's
  // centre. The id pass magnifies the view so that one view pixel fills
  // the whole target and reads target pixel (0, 0), whose centre lies
  // 1 − 1 / size of a target half-width in from the top left corner: the
  // shift puts the view pixel's centre there, and the ray of the precise
  // details passes it too.
  const double w = v.get_width(), h = v.get_height();
  // With w = 100 and x = 10.3 the pixel centre is 10.5, so _projX = 2 * 10.5 / 100 - 1 = -0.79.
  // The shift is 0.79 - 0.0099 = 0.7801, and (-0.79 + 0.7801) * 100 = -0.99, the centre of the
  // leftmost pixel of a target 100 wide.
  _projX = 2 * (std::floor(x) + 0.5) / w - 1;
  _projY = 2 * (std::floor(y) + 0.5) / h - 1;
  // The y shift has the opposite signs because view y grows downwards while clip space y grows
  // upwards.
  _viewportData = {w, h, -_projX - (1 - 1 / w) / w, _projY + (1 - 1 / h) / h};
  // Reset for each pick; drawRenderables() sets it again once something qualifies, and without
  // that the costly read-back is skipped.
  _potentialFound = false;
  // Whatever drawing comes next keeps its own scissor.
  const nme::geom::RectanglePtr savedScissor = proxy.get_scissorRect();
  // Its destructor puts the scissor back on every way out, the early returns and a throw from
  // getPreciseDetails() included. The context is checked again because it may be gone by then.
  struct RestoreScissor {
    managers::Stage3DProxy& proxy;
    nme::geom::RectanglePtr rect;
    ~RestoreScissor() {
      if (proxy.get_context3D()) proxy.set_scissorRect(rect);
    }
  } restore{proxy, savedScissor};
  draw(collector);
  // Unbinds the position stream that activateVertexBuffer() set up for slot 0, so that later
  // drawing does not inherit it.
  _context->setVertexBufferAt(0, nullptr);
  if (!_potentialFound) return nullptr;
  _hitColor = readPixel();
  // Nothing drawn at the pixel, or a colour that names nothing drawn.
  if (_hitColor == 0 || _hitColor > _interactiveId) return nullptr;
  // Numbers start at 1 because 0 is the cleared background, so number 1 sits in slot 0 and number
  // 300 in slot 299.
  _hitRenderable = _interactives[static_cast<std::size_t>(_hitColor - 1)];
  _hitEntity = _hitRenderable->get_sourceEntity();
  auto& entity = rt::deref(_hitEntity);
  // Drawing tested only the renderable's own flag; the entity and its ancestors are tested here.
  // An entity that fails therefore still hides what lies behind it, and the pick gives null rather
  // than the next object.
  if (_onlyMouseEnabled && (!entity.get_ancestorsAllowMouseEnabled() || !entity.get_mouseEnabled())) return nullptr;
  const auto& vo = entity.get_pickingCollisionVO();
  if (_hitRenderable->get_shaderPickingDetails()) {
    const auto& camera = v.get_camera();
    getApproximatePosition(camera);
    // The result is not checked: when no triangle is met, the approximate position is still
    // reported, with a zero normal and zero texture coordinates.
    getPreciseDetails(rt::deref(camera));
    // These assignments share the picker's own objects instead of copying them, so the next pick
    // with details writes new values into the same ones. A caller that keeps a position must copy
    // it.
    vo->localPosition = _localHitPosition;
    vo->localNormal = _localHitNormal;
    vo->uv = _hitUV;
    vo->index = _faceIndex;
    vo->subGeometryIndex = _subGeometryIndex;
  } else {
    // Cleared so that details from an earlier pick of this entity do not pass for those of this
    // one.
    vo->localPosition = nullptr;
    vo->localNormal = nullptr;
    vo->uv = nullptr;
    vo->index = 0;
    vo->subGeometryIndex = 0;
  }
  return vo;
}

// Numbers run on from the opaque list into the blended one, so both lists must be drawn between
// one reset of _interactiveId and the read-back.
void ShaderPicker::draw(traverse::EntityCollector& entityCollector) {
  const auto& camera = entityCollector.get_camera();
  auto& context = rt::deref(_context);
  // The one pixel first, so that the clear leaves the rest of the image.
  _stage3DProxy->set_scissorRect(get_MOUSE_SCISSOR_RECT());
  // Black reads back as 0, the number that no renderable gets.
  context.clear(0, 0, 0, 1);
  _interactives.clear();
  _interactiveId = 0;
  if (!_objectProgram3D) initObjectProgram3D();
  context.setColorMask(true, true, true, true);
  // Each colour replaces what is there. Blending, even for the blended list, would mix two numbers
  // into a third that names the wrong object.
  context.setBlendFactors(Context3DBlendFactor::ONE, Context3DBlendFactor::ZERO);
  // With LESS, of two surfaces at the same depth the one drawn first keeps the pixel.
  context.setDepthTest(true, Context3DCompareMode::LESS);
  context.setProgram(_objectProgram3D);
  // Register 4 stays loaded after the id pass, and getApproximatePosition() relies on it to hit
  // the same pixel.
  context.setProgramConstantsFromVector(Context3DProgramType::VERTEX, 4, _viewportData, 1);
  drawRenderables(entityCollector.get_opaqueRenderableHead(), camera);
  drawRenderables(entityCollector.get_blendedRenderableHead(), camera);
}

// Walks one linked list and gives each drawn renderable the next number. The push into
// _interactives and the increment must stay paired, since the hit is looked up by number minus
// one.
void ShaderPicker::drawRenderables(data::RenderableListItem* item, const std::shared_ptr<cameras::Camera3D>& camera) {
  auto& context = *_context;
  auto& m = scratch();
  const auto& vp = rt::deref(camera).get_viewProjection();
  for (; item; item = item->next) {
    base::IRenderable& r = *item->renderable;
    entities::Entity* entity = r.get_sourceEntity();
    // An entity that has left its scene since the list was collected is passed over. The
    // renderable's mouse flag counts only while _onlyMouseEnabled is set.
    if (!entity || !entity->get_scene() || (!r.get_mouseEnabled() && _onlyMouseEnabled)) continue;
    // A higher number would not fit in the two colour bytes and would read back as another
    // object's.
    if (_interactiveId >= MAX_IDS) return;
    _potentialFound = true;
    const auto material = r.get_material();
    // A back face can be picked only when the material shows both sides, which matches what is
    // seen on screen.
    context.setCulling(material && material->get_bothSides() ? Context3DTriangleFace::NONE
                                                              : Context3DTriangleFace::BACK);
    _interactives.push_back(&r);
    ++_interactiveId;
    // The high byte goes to green and the low byte to blue; red stays 0. Number 300 gives green 1
    // and blue 44, which read back as 1 * 256 + 44 = 300.
    _id[1] = (_interactiveId >> 8) / 255.0;
    _id[2] = (_interactiveId & 255) / 255.0;
    // The scene transform comes first and the view projection is appended, which takes a vertex
    // from local to scene to clip space.
    m = rt::deref(r.getRenderSceneTransform(camera));
    m.append(vp);
    context.setProgramConstantsFromMatrix(Context3DProgramType::VERTEX, 0, m.raw().data(), true);
    context.setProgramConstantsFromVector(Context3DProgramType::FRAGMENT, 0, _id, 1);
    r.activateVertexBuffer(0, _stage3DProxy);
    _stage3DProxy->drawTriangles(r.getIndexBuffer(_stage3DProxy), 0, r.get_numTriangles());
    // getApproximatePosition() sets no culling itself, so this is also the state its pass starts
    // from.
    context.setCulling(Context3DTriangleFace::NONE);
  }
}

void ShaderPicker::initObjectProgram3D() {
  auto& context = rt::deref(_context);
  const bool high = Q3D::GL_ES_FRAGMENT_PRECISION_HIGH.load();
  _objectProgram3D = context.createProgram();
  _objectProgram3D->upload(shaders::AGLSLShaderUtils::createShader(Context3DProgramType::VERTEX, PROJECT, high),
                           shaders::AGLSLShaderUtils::createShader(Context3DProgramType::FRAGMENT, "mov oc, fc0\n", high));
}

// The three lines put before PROJECT turn the local position into a colour: add the offset in vc5,
// multiply by the scale in vc6 and pass it on in v0. PROJECT then places the vertex exactly as in
// the id pass.
void ShaderPicker::initTriangleProgram3D() {
  auto& context = rt::deref(_context);
  const bool high = Q3D::GL_ES_FRAGMENT_PRECISION_HIGH.load();
  const std::string vertex = std::string(
                                 "add vt0, va0, vc5 \t\t\t\n"
                                 "mul vt0, vt0, vc6 \t\t\t\n"
                                 "mov v0, vt0\t\t\t\t\n") +
                             PROJECT;
  _triangleProgram3D = context.createProgram();
  _triangleProgram3D->upload(shaders::AGLSLShaderUtils::createShader(Context3DProgramType::VERTEX, vertex, high),
                             shaders::AGLSLShaderUtils::createShader(Context3DProgramType::FRAGMENT, "mov oc, v0\n", high));
}

// Draws the hit renderable alone with its local position as colour and decodes the pixel into
// _localHitPosition. Each axis is spread over the entity's bounds in 255 steps, so the error grows
// with the size of the entity.
void ShaderPicker::getApproximatePosition(const std::shared_ptr<cameras::Camera3D>& camera) {
  auto& context = *_context;
  entities::Entity& e = rt::deref(_hitRenderable->get_sourceEntity());
  auto& m = scratch();
  m = rt::deref(_hitRenderable->getRenderSceneTransform(camera));
  m.append(rt::deref(camera).get_viewProjection());
  if (!_triangleProgram3D) initTriangleProgram3D();
  const double minX = e.get_minX(), minY = e.get_minY(), minZ = e.get_minZ();
  const double sizeX = e.get_maxX() - minX, sizeY = e.get_maxY() - minY, sizeZ = e.get_maxZ() - minZ;
  // A flat entity has no extent on one axis: every point of it lies at
  // the minimum there (1 / 0 would make the colour undefined).
  _boundOffsetScale[4] = sizeX > 0 ? 1 / sizeX : 0;
  _boundOffsetScale[5] = sizeY > 0 ? 1 / sizeY : 0;
  _boundOffsetScale[6] = sizeZ > 0 ? 1 / sizeZ : 0;
  // With bounds from -50 to 50 a vertex at x = 20 becomes (20 + 50) / 100 = 0.7. Elements 3 and 7
  // keep their initial 0 and 1, which leaves w as it was.
  _boundOffsetScale[0] = -minX;
  _boundOffsetScale[1] = -minY;
  _boundOffsetScale[2] = -minZ;
  context.setProgram(_triangleProgram3D);
  // Only depth is cleared. The id pass left this same surface's depth in the pixel, and under LESS
  // an equal depth fails, so without the clear the id colour would remain and be decoded as a
  // position.
  context.clear(0, 0, 0, 0, 1, 0, Context3DClearMask::DEPTH);
  context.setScissorRectangle(get_MOUSE_SCISSOR_RECT());
  context.setProgramConstantsFromMatrix(Context3DProgramType::VERTEX, 0, m.raw().data(), true);
  context.setProgramConstantsFromVector(Context3DProgramType::VERTEX, 5, _boundOffsetScale, 2);
  _hitRenderable->activateVertexBuffer(0, _stage3DProxy);
  _stage3DProxy->drawTriangles(_hitRenderable->getIndexBuffer(_stage3DProxy), 0, _hitRenderable->get_numTriangles());
  const int c = readPixel();
  // Undoes the scaling: a red byte of 179 with minX = -50 and sizeX = 100 gives -50 + 100 * 179 /
  // 255, about 20.2. On a flat axis the size is 0, so the result is the minimum.
  _localHitPosition->x = minX + sizeX * ((c >> 16) & 255) / 255.0;
  _localHitPosition->y = minY + sizeY * ((c >> 8) & 255) / 255.0;
  _localHitPosition->z = minZ + sizeZ * (c & 255) / 255.0;
}

// Uses the _projX and _projY of the current pick, so the ray passes through the same pixel centre
// that the id pass magnified. Both vectors are replaced by what the camera returns.
void ShaderPicker::updateRay(cameras::Camera3D& camera) {
  _rayPos = camera.get_scenePosition();
  _rayDir = camera.getRay(_projX, _projY, 1);
  _rayDir->normalize();
}

// The approximate point carries 8 bits per axis: every triangle whose
// extent reaches within one step of it is a candidate, and the camera ray
// decides among them (the nearest exact hit), so that small or thin
// triangles are found as well as large ones.
bool ShaderPicker::getPreciseDetails(cameras::Camera3D& camera) {
  // Details need a sub-mesh, because its geometry lists are searched here; another kind of
  // renderable ends in a cast error.
  auto* subMesh = dynamic_cast<base::SubMesh*>(_hitRenderable);
  if (!subMesh) rt::throwInvalidCast();
  auto& g = rt::deref(subMesh->get_subGeometry());
  entities::Entity& e = rt::deref(_hitRenderable->get_sourceEntity());
  const auto indexList = g.get_indexData();
  const auto vertexList = g.get_vertexData();
  const auto uvList = g.get_UVData();
  const auto normalList = g.get_faceNormals();
  // The raw pointers only spare repeated dereferencing; the handles above keep the lists alive and
  // must outlive them.
  const std::vector<std::uint32_t>* indices = indexList.get();
  const std::vector<double>* vertices = vertexList.get();
  const std::vector<double>* uvs = uvList.get();
  const std::vector<double>* normals = normalList.get();
  const std::size_t stride = static_cast<std::size_t>(g.get_vertexStride());
  const std::size_t offset = static_cast<std::size_t>(g.get_vertexOffset());
  const std::size_t uvStride = static_cast<std::size_t>(g.get_UVStride());
  const std::size_t uvOffset = static_cast<std::size_t>(g.get_UVOffset());
  const std::size_t n = indices ? indices->size() : 0;
  const double px = _localHitPosition->x, py = _localHitPosition->y, pz = _localHitPosition->z;
  // The width of one colour step on each axis, used as the tolerance around the approximate point.
  const double qx = (e.get_maxX() - e.get_minX()) / 255, qy = (e.get_maxY() - e.get_minY()) / 255,
               qz = (e.get_maxZ() - e.get_minZ()) / 255;
  updateRay(camera);

  // The ray in the entity's space.
  const LocalRay l = toLocal(rt::deref(_hitRenderable->get_inverseSceneTransform()).raw(), *_rayPos, *_rayDir);

  double bestT = std::numeric_limits<double>::infinity();
  // The value n means no hit yet, since no triangle can start at that index.
  std::size_t best = n;
  double bestS = 0, bestU = 0;
  for (std::size_t i = 0; i + 2 < n; i += 3) {
    double p[3][3];
    for (int k = 0; k < 3; ++k) {
      // Stride and offset count numbers, not bytes: index 5 with stride 3 and offset 0 starts at
      // element 15.
      const std::size_t base = static_cast<std::size_t>(at(indices, i + k)) * stride + offset;
      for (int a = 0; a < 3; ++a) p[k][a] = at(vertices, base + a);
    }
    // Skips a triangle only if all three corners lie beyond the same side of the tolerance box.
    // This is a coarse filter, so a triangle that passes may still miss the ray.
    if ((p[0][0] > px + qx && p[1][0] > px + qx && p[2][0] > px + qx) ||
        (p[0][1] > py + qy && p[1][1] > py + qy && p[2][1] > py + qy) ||
        (p[0][2] > pz + qz && p[1][2] > pz + qz && p[2][2] > pz + qz) ||
        (p[0][0] < px - qx && p[1][0] < px - qx && p[2][0] < px - qx) ||
        (p[0][1] < py - qy && p[1][1] < py - qy && p[2][1] < py - qy) ||
        (p[0][2] < pz - qz && p[1][2] < pz - qz && p[2][2] < pz - qz))
      continue;
    // Face normals hold three numbers per triangle, as the index list does, so i serves for both.
    const double nx = at(normals, i), ny = at(normals, i + 1), nz = at(normals, i + 2);
    const double denom = nx * l.dx + ny * l.dy + nz * l.dz;
    // The ray runs parallel to the plane, or the normal is zero; either way there is no single
    // crossing point.
    if (denom == 0) continue;
    const double t = ((p[0][0] - l.ox) * nx + (p[0][1] - l.oy) * ny + (p[0][2] - l.oz) * nz) / denom;
    // Written with a negation so that NaN is rejected along with points behind the ray's origin.
    // Comparing with bestT keeps the nearest hit.
    if (!(t >= 0) || t >= bestT) continue;
    const double hx = l.ox + t * l.dx, hy = l.oy + t * l.dy, hz = l.oz + t * l.dz;
    const double e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    const double w[3] = {hx - p[0][0], hy - p[0][1], hz - p[0][2]};
    const double d11 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
    const double d12 = e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2];
    const double d22 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
    const double d1w = e1[0] * w[0] + e1[1] * w[1] + e1[2] * w[2];
    const double d2w = e2[0] * w[0] + e2[1] * w[1] + e2[2] * w[2];
    const double inv = 1 / (d11 * d22 - d12 * d12);
    // s and u are the weights of the edges e1 and e2. With e1 = (10, 0, 0), e2 = (0, 10, 0) and w
    // = (2, 3, 0), s = 100 * 20 / 10000 = 0.2 and u = 0.3, and the sum of 0.5 puts the point
    // inside.
    const double s = (d22 * d1w - d12 * d2w) * inv;
    const double u = (d11 * d2w - d12 * d1w) * inv;
    constexpr double eps = 1e-9;
    // The small margin keeps a hit on an edge shared by two triangles from falling between them.
    // The negation also drops the NaN of a triangle without area.
    if (!(s >= -eps && u >= -eps && s + u <= 1 + eps)) continue;
    bestT = t;
    best = i;
    bestS = s;
    bestU = u;
    _localHitPosition->x = hx;
    _localHitPosition->y = hy;
    _localHitPosition->z = hz;
    // The reported normal is the cross product of the edges, so its direction follows the order of
    // the corners and not the stored face normal.
    const double cx = e1[1] * e2[2] - e1[2] * e2[1], cy = e1[2] * e2[0] - e1[0] * e2[2],
                 cz = e1[0] * e2[1] - e1[1] * e2[0];
    const double len = std::sqrt(cx * cx + cy * cy + cz * cz);
    const double sc = len > 0 ? 1 / len : 0;
    _localHitNormal->x = cx * sc;
    _localHitNormal->y = cy * sc;
    _localHitNormal->z = cz * sc;
  }
  if (best == n) {
    // The approximate point stays; no triangle to describe.
    _localHitNormal->x = _localHitNormal->y = _localHitNormal->z = 0;
    _hitUV->x = _hitUV->y = 0;
    _faceIndex = 0;
    _subGeometryIndex = PickingColliderBase::getMeshSubMeshIndex(*subMesh);
    return false;
  }
  double uv[3][2];
  for (int k = 0; k < 3; ++k) {
    const std::size_t base = static_cast<std::size_t>(at(indices, best + k)) * uvStride + uvOffset;
    uv[k][0] = at(uvs, base);
    uv[k][1] = at(uvs, base + 1);
  }
  // The weights found for the position also blend the texture coordinates. With s = 0.2, u = 0.3
  // and corner values 0, 1 and 0, the result is 0.2.
  _hitUV->x = uv[0][0] + bestS * (uv[1][0] - uv[0][0]) + bestU * (uv[2][0] - uv[0][0]);
  _hitUV->y = uv[0][1] + bestS * (uv[1][1] - uv[0][1]) + bestU * (uv[2][1] - uv[0][1]);
  // This is the position of the triangle's first entry in the index list, not its ordinal: the
  // third triangle gives 6.
  _faceIndex = static_cast<int>(best);
  _subGeometryIndex = PickingColliderBase::getMeshSubMeshIndex(*subMesh);
  return true;
}

// Reads _rayPos and _rayDir, so updateRay() must have run for the current pick. The normal must
// not be perpendicular to the ray, as the divisor would then be 0.
void ShaderPicker::getPrecisePosition(const nme::geom::Matrix3D& invSceneTransform, double nx, double ny, double nz,
                                      double v0x, double v0y, double v0z) {
  const LocalRay l = toLocal(invSceneTransform.raw(), *_rayPos, *_rayDir);
  const double t = ((v0x - l.ox) * nx + (v0y - l.oy) * ny + (v0z - l.oz) * nz) / (nx * l.dx + ny * l.dy + nz * l.dz);
  _localHitPosition->x = l.ox + t * l.dx;
  _localHitPosition->y = l.oy + t * l.dy;
  _localHitPosition->z = l.oz + t * l.dz;
}

// Besides the GPU objects this drops the raw pointers to renderables and entities, which the
// picker does not own and which must not outlive the scene objects. The programs and the bitmap
// are made again when found null.
void ShaderPicker::dispose() {
  if (_bitmapData) _bitmapData->dispose();
  if (_triangleProgram3D) _triangleProgram3D->dispose();
  if (_objectProgram3D) _objectProgram3D->dispose();
  _bitmapData = nullptr;
  _triangleProgram3D = nullptr;
  _objectProgram3D = nullptr;
  _hitEntity = nullptr;
  _hitRenderable = nullptr;
  _interactives.clear();
}

QN_REGISTER_CLASS(ShaderPicker, "q3d.core.pick.ShaderPicker", IPicker) {
  using T = ShaderPicker;
  c.ctor<>();
  c.staticProp("MOUSE_SCISSOR_RECT", &T::get_MOUSE_SCISSOR_RECT);
  c.prop("onlyMouseEnabled", &T::get_onlyMouseEnabled, &T::set_onlyMouseEnabled);
  c.field("_hitColor", &T::_hitColor);
  c.field("_interactiveId", &T::_interactiveId);
  c.field("_projX", &T::_projX);
  c.field("_projY", &T::_projY);
  c.field("_potentialFound", &T::_potentialFound);
  // The picker writes through these three pointers without a null check, so they must stay set.
  c.field("_localHitPosition", &T::_localHitPosition, rt::notNull);
  c.field("_localHitNormal", &T::_localHitNormal, rt::notNull);
  c.field("_hitUV", &T::_hitUV, rt::notNull);
  c.field("_faceIndex", &T::_faceIndex);
  c.field("_subGeometryIndex", &T::_subGeometryIndex);
  c.method("getViewCollision", &T::getViewCollision);
  c.method("getSceneCollision", &T::getSceneCollision);
  c.method("dispose", &T::dispose);
  c.prop("_bitmapData", [](const ShaderPicker* o) -> const auto& { return o->_bitmapData; });
  c.prop("_boundOffsetScale", [](const ShaderPicker* o) -> const auto& { return o->_boundOffsetScale; });
  c.prop("_context", [](const ShaderPicker* o) -> const auto& { return o->_context; });
  c.prop("_id", [](const ShaderPicker* o) -> const auto& { return o->_id; });
  c.prop("_objectProgram3D", [](const ShaderPicker* o) -> const auto& { return o->_objectProgram3D; });
  c.prop("_onlyMouseEnabled", [](const ShaderPicker* o) -> const auto& { return o->_onlyMouseEnabled; });
  c.prop("_rayDir", [](const ShaderPicker* o) -> const auto& { return o->_rayDir; });
  c.prop("_rayPos", [](const ShaderPicker* o) -> const auto& { return o->_rayPos; });
  c.prop("_triangleProgram3D", [](const ShaderPicker* o) -> const auto& { return o->_triangleProgram3D; });
  c.prop("_viewportData", [](const ShaderPicker* o) -> const auto& { return o->_viewportData; });
  // With no reference in its return type this lambda hands out a copy of the list, so changes to
  // that copy do not reach the picker.
  c.prop("_interactives", [](ShaderPicker* o) { return o->_interactives; });
  c.prop("_hitRenderable", [](ShaderPicker* o) { return o->_hitRenderable; });
  c.prop("_hitEntity", [](ShaderPicker* o) { return o->_hitEntity; });
}

}  // namespace q3d::core::pick
