-- Shapes drawn on the stage with the display list of Lib.Media.
local Display = Lib.Media.Display
local stage = Display.stage

local function shape(color, draw)
  local sprite = Display.Sprite.new()
  local g = sprite.graphics
  g.beginFill(color, 1)
  draw(g)
  g.endFill()
  stage.addChild(sprite)
  return sprite
end

-- Drawn around its own origin, so that it turns about its centre.
local square = shape(0x3366CC, function(g) g.drawRect(-40, -40, 80, 80) end)
square.x, square.y = 80, 80

local circle = shape(0xCC3333, function(g) g.drawCircle(40, 40, 40) end)
circle.x, circle.y = 160, 40

-- Turn the square a little on every frame.
stage.addEventListener("enterFrame", function()
  square.rotation = square.rotation + 1
end)

print("Two shapes on the stage; the square turns.")
