-- A lit scene of primitives: a sun that casts soft shadows on the ground and
-- on each other, and a camera that orbits when the mouse drags. A shadow
-- darkens every light of a single-pass material, so the sun is its only one.
local Q = Lib.Q3D
local M = Lib.Media
local stage = M.Display.stage

local view = Q.Containers.View3D.new()
view.backgroundColor = 0x1a2230
view.width, view.height = stage.stageWidth, stage.stageHeight
stage.addChild(view)

local sun = Q.Lights.DirectionalLight.new(-1, -2, 1)
sun.ambient = 0.35
sun.ambientColor = 0x8090b0
view.scene.addChild(sun)
local lights = Q.Materials.LightPickers.StaticLightPicker.new({sun})
local shadows = Q.Materials.Methods.SoftShadowMapMethod.new(sun, 12, 2)

local function material(color)
  local m = Q.Materials.ColorMaterial.new(color)
  m.lightPicker = lights
  m.shadowMethod = shadows
  return m
end

local P = Q.Primitives
local ground = Q.Entities.Mesh.new(P.PlaneGeometry.new(900, 900, 4, 4), material(0xdddddd))
ground.castsShadows = false
view.scene.addChild(ground)

local shapes = {
  {P.CubeGeometry.new(100, 100, 100), 0xd04040, -220, 50},
  {P.SphereGeometry.new(60, 32, 24), 0x40a0e0, 0, 60},
  {P.TorusGeometry.new(55, 18, 32, 16), 0xe0c040, 220, 75},
  {P.CylinderGeometry.new(0, 50, 120, 24), 0x50c070, 0, 60, -220},
  {P.CylinderGeometry.new(40, 40, 90, 24), 0xa060d0, 0, 45, 220},
}
local spinning = {}
for _, s in ipairs(shapes) do
  local mesh = Q.Entities.Mesh.new(s[1], material(s[2]))
  mesh.x, mesh.y, mesh.z = s[3], s[4], s[5] or 0
  view.scene.addChild(mesh)
  spinning[#spinning + 1] = mesh
end

local orbit = Q.Controllers.HoverController.new(view.camera, nil, 45, 30, 900, 5, 80)
local dragging, lastX, lastY = false, 0, 0
stage.addEventListener(M.Events.MouseEvent.MOUSE_DOWN, function(e)
  dragging, lastX, lastY = true, stage.mouseX, stage.mouseY
end)
stage.addEventListener(M.Events.MouseEvent.MOUSE_UP, function() dragging = false end)
stage.addEventListener(M.Events.Event.RESIZE, function()
  view.width, view.height = stage.stageWidth, stage.stageHeight
end)

stage.addEventListener(M.Events.Event.ENTER_FRAME, function()
  if dragging then
    orbit.panAngle = orbit.panAngle + (stage.mouseX - lastX) * 0.4
    orbit.tiltAngle = orbit.tiltAngle + (stage.mouseY - lastY) * 0.3
    lastX, lastY = stage.mouseX, stage.mouseY
  end
  for i, mesh in ipairs(spinning) do mesh.rotationY = mesh.rotationY + i * 0.3 end
  view.render()
end)
print("Drag with the mouse to orbit the scene.")
