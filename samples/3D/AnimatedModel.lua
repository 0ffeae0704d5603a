-- A model of the project's own, loaded with its skeleton and an animation
-- clip from two files beside this script, swaying on a lit floor.
local Q = Lib.Q3D
local M = Lib.Media
local stage = M.Display.stage
local Asset3DType = Q.Library.Assets.Asset3DType
local ASSET_COMPLETE = Q.Events.Asset3DEvent._.ASSET_COMPLETE

local view = Q.Containers.View3D.new()
view.backgroundColor = 0x202830
view.width, view.height = stage.stageWidth, stage.stageHeight
stage.addChild(view)
view.camera.y, view.camera.z = 150, -330
view.camera.lookAt(M.Geom.Vector3D.new(0, 10, 0))

local sun = Q.Lights.DirectionalLight.new(1, -1, 2)
sun.ambient = 0.4
view.scene.addChild(sun)
local lights = Q.Materials.LightPickers.StaticLightPicker.new({sun})

local floor = Q.Materials.ColorMaterial.new(0x607080)
floor.lightPicker = lights
view.scene.addChild(Q.Entities.Mesh.new(Q.Primitives.PlaneGeometry.new(600, 600), floor))

local mesh, skeleton, set, clip
local function start()
  if not (mesh and skeleton and set and clip) then return end
  local skin = Q.Materials.ColorMaterial.new(0x66cc55)
  skin.lightPicker = lights
  skin.specular = 0.6
  mesh.material = skin
  view.scene.addChild(mesh)
  clip.name = "sway"
  set.addAnimation(clip)
  local animator = Q.Animators.SkeletonAnimator.new(set, skeleton)
  mesh.animator = animator
  animator.play("sway")
  print("Loaded a model of " .. #skeleton.joints .. " joints; playing its clip.")
end

local function load(file, parser, onAsset)
  local loader = Q.Loaders.Loader3D.new(false)
  loader.addEventListener(ASSET_COMPLETE, function(e) onAsset(e.asset) start() end)
  loader.loadData(Lib.Project.getText(file), nil, nil, parser)
  return loader
end
local folder = "/3D/"
local model = load(folder .. "Worm.md5mesh", Q.Loaders.Parsers.MD5MeshParser.new(), function(asset)
  local kind = asset.assetType
  if kind == Asset3DType.MESH then mesh = asset
  elseif kind == Asset3DType.SKELETON then skeleton = asset
  elseif kind == Asset3DType.ANIMATION_SET then set = asset end
end)
local motion = load(folder .. "Worm.md5anim", Q.Loaders.Parsers.MD5AnimParser.new(), function(asset)
  if asset.assetType == Asset3DType.ANIMATION_NODE then clip = asset end
end)

stage.addEventListener(M.Events.Event.RESIZE, function()
  view.width, view.height = stage.stageWidth, stage.stageHeight
end)
stage.addEventListener(M.Events.Event.ENTER_FRAME, function()
  if mesh then mesh.rotationY = mesh.rotationY + 0.5 end
  view.render()
end)
