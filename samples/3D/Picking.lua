-- Objects that react to the mouse: a cube lights up while the pointer is
-- over it and spins when it is clicked. The view finds the object under the
-- pointer by casting a ray into the scene.
local Q = Lib.Q3D
local M = Lib.Media
local stage = M.Display.stage
local MouseEvent3D = Q.Events.MouseEvent3D._

local view = Q.Containers.View3D.new()
view.backgroundColor = 0x283040
view.width, view.height = stage.stageWidth, stage.stageHeight
view.mousePicker = Q.Core.Pick.PickingType.RAYCAST_BEST_HIT
stage.addChild(view)
view.camera.y, view.camera.z = 650, -750
view.camera.lookAt(M.Geom.Vector3D.new(0, -220, 0))

local sun = Q.Lights.DirectionalLight.new(1, -0.6, 0.4)
sun.ambient = 0.4
view.scene.addChild(sun)
local lights = Q.Materials.LightPickers.StaticLightPicker.new({sun})

local label = M.Text.TextField.new()
label.defaultTextFormat = M.Text.TextFormat.new("_sans", 16, 0xffffff)
label.x, label.y, label.width = 10, 10, 400
label.text = "Point at a cube, click it to spin it."
stage.addChild(label)

local cubes = {}
local geometry = Q.Primitives.CubeGeometry.new(110, 110, 110)
for row = 0, 1 do
  for column = 0, 2 do
    local material = Q.Materials.ColorMaterial.new(0x5577aa)
    material.lightPicker = lights
    local cube = Q.Entities.Mesh.new(geometry, material)
    cube.x, cube.z = (column - 1) * 200, (row - 0.5) * 220
    cube.mouseEnabled = true
    local name = "cube " .. (row * 3 + column + 1)
    local state = {cube = cube, spin = 0}
    cube.addEventListener(MouseEvent3D.MOUSE_OVER, function()
      material.color = 0xffcc33
      label.text = "Over " .. name
    end)
    cube.addEventListener(MouseEvent3D.MOUSE_OUT, function()
      material.color = 0x5577aa
      label.text = ""
    end)
    cube.addEventListener(MouseEvent3D.MOUSE_DOWN, function()
      state.spin = 360
      label.text = "Clicked " .. name
    end)
    view.scene.addChild(cube)
    cubes[#cubes + 1] = state
  end
end

stage.addEventListener(M.Events.Event.RESIZE, function()
  view.width, view.height = stage.stageWidth, stage.stageHeight
end)
stage.addEventListener(M.Events.Event.ENTER_FRAME, function()
  for _, c in ipairs(cubes) do
    if c.spin > 0 then
      c.spin = c.spin - 8
      c.cube.rotationY = c.cube.rotationY + 8
    end
  end
  view.render()
end)
