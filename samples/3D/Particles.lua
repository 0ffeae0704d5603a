-- A fountain of particles: every particle is a small quad that faces the
-- camera, rises from the nozzle along a curve of its own, falls and fades
-- from yellow to red. The whole fountain is one mesh animated on the GPU.
local Q = Lib.Q3D
local M = Lib.Media
local stage = M.Display.stage
local V = M.Geom.Vector3D
local Mode = Q.Animators.Data.ParticlePropertiesMode
local Nodes = Q.Animators.Nodes

local view = Q.Containers.View3D.new()
view.backgroundColor = 0x101018
view.width, view.height = stage.stageWidth, stage.stageHeight
stage.addChild(view)
view.camera.y, view.camera.z = 250, -900
view.camera.lookAt(V.new(0, 250, 0))

local COUNT = 1500
local quad = Q.Primitives.PlaneGeometry.new(12, 12, 1, 1, false)
local quads = {}
for i = 1, COUNT do quads[i] = quad end
local geometry = Q.Tools.Helpers.ParticleGeometryHelper._.generateGeometry(quads)

local set = Q.Animators.ParticleAnimationSet.new(true, true)
set.addAnimation(Nodes.ParticleBillboardNode.new())
set.addAnimation(Nodes.ParticleBezierCurveNode.new(Mode.LOCAL_STATIC))
local startColor = M.Geom.ColorTransform.new(1, 1, 0.2, 1)
local endColor = M.Geom.ColorTransform.new(1, 0.1, 0, 0.2)
set.addAnimation(Nodes.ParticleColorNode.new(Mode.GLOBAL, true, false, false, false, startColor, endColor))
set.addAnimation(Nodes.ParticleScaleNode.new(Mode.GLOBAL, false, false, 1.5, 0.3))
local Curve = Nodes.ParticleBezierCurveNode._
set.initParticleFunc = function(p)
  p.startTime = math.random() * 3
  p.duration = 3
  local angle, spread = math.random() * math.pi * 2, 80 + math.random() * 120
  local dx, dz = math.cos(angle) * spread, math.sin(angle) * spread
  p.nodes = {
    [Curve.BEZIER_CONTROL_VECTOR3D] = V.new(dx, 700 + math.random() * 250, dz),
    [Curve.BEZIER_END_VECTOR3D] = V.new(dx * 2, -50, dz * 2),
  }
end

local material = Q.Materials.ColorMaterial.new(0xffffff)
material.blendMode = M.Display.BlendMode.ADD
local fountain = Q.Entities.Mesh.new(geometry, material)
fountain.y = 120
view.scene.addChild(fountain)
local animator = Q.Animators.ParticleAnimator.new(set)
fountain.animator = animator
animator.start()

stage.addEventListener(M.Events.Event.RESIZE, function()
  view.width, view.height = stage.stageWidth, stage.stageHeight
end)
stage.addEventListener(M.Events.Event.ENTER_FRAME, function()
  fountain.rotationY = fountain.rotationY + 0.2
  view.render()
end)
print("A fountain of " .. COUNT .. " particles.")
