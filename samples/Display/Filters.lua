-- Filters: a blur, a drop shadow, a glow and a colour matrix, each on its
-- own shape. The shadow goes round its star, and a click on the picture
-- switches the colour matrix between greyscale and its colours.
local M = Lib.Media
local F = M.Filters
local stage = M.Display.stage

local function label(text, x, y)
  local t = M.Text.TextField.new()
  t.defaultTextFormat = M.Text.TextFormat.new("_sans", 14, 0x333333)
  t.text = text
  t.x, t.y, t.width = x, y, 180
  t.selectable = false
  stage.addChild(t)
end

-- Blur: soft edges, three passes for a rounder look.
local blurred = M.Display.Shape.new()
blurred.graphics.beginFill(0x3366cc)
blurred.graphics.drawCircle(0, 0, 40)
blurred.x, blurred.y = 90, 90
blurred.filters = { F.BlurFilter.new(12, 12, F.BitmapFilterQuality.HIGH) }
stage.addChild(blurred)
label("BlurFilter", 50, 150)

-- Drop shadow: its angle turns every frame.
local star = M.Display.Sprite.new()
star.graphics.beginFill(0xffcc00)
star.graphics.lineStyle(2, 0xcc6600)
for i = 0, 10 do
  local r = (i % 2 == 0) and 40 or 18
  local a = math.pi * i / 5 - math.pi / 2
  if i == 0 then star.graphics.moveTo(r * math.cos(a), r * math.sin(a))
  else star.graphics.lineTo(r * math.cos(a), r * math.sin(a)) end
end
star.graphics.endFill()
star.x, star.y = 260, 90
stage.addChild(star)
label("DropShadowFilter", 205, 150)

-- Glow: an outer glow around a text-like bar, and an inner one.
local bar = M.Display.Sprite.new()
bar.graphics.beginFill(0x222222)
bar.graphics.drawRoundRect(-50, -15, 100, 30, 12, 12)
bar.x, bar.y = 90, 230
bar.filters = { F.GlowFilter.new(0x00ff88, 1, 12, 12, 2, F.BitmapFilterQuality.MEDIUM) }
stage.addChild(bar)
local inner = M.Display.Sprite.new()
inner.graphics.beginFill(0xffffff)
inner.graphics.drawRoundRect(-50, -15, 100, 30, 12, 12)
inner.x, inner.y = 90, 290
inner.filters = { F.GlowFilter.new(0xff3366, 1, 10, 10, 2, 2, true) }
stage.addChild(inner)
label("GlowFilter (outer, inner)", 30, 315)

-- Colour matrix: a picture of colour bands in greyscale or in colour.
local pixels = M.Display.BitmapData.new(120, 80, false, 0xffffff)
local colours = { 0xff0000, 0xff8800, 0xffff00, 0x00cc00, 0x0066ff, 0x8800cc }
for i, c in ipairs(colours) do
  pixels.fillRect(M.Geom.Rectangle.new((i - 1) * 20, 0, 20, 80), c)
end
local picture = M.Display.Sprite.new()
picture.addChild(M.Display.Bitmap.new(pixels))
picture.x, picture.y = 200, 200
stage.addChild(picture)
label("ColorMatrixFilter (click)", 195, 285)

local grey = F.ColorMatrixFilter.new({ 0.3, 0.59, 0.11, 0, 0,
                                       0.3, 0.59, 0.11, 0, 0,
                                       0.3, 0.59, 0.11, 0, 0,
                                       0, 0, 0, 1, 0 })
local inGrey = true
picture.filters = { grey }
picture.addEventListener(M.Events.MouseEvent.CLICK, function()
  inGrey = not inGrey
  picture.filters = inGrey and { grey } or {}
end)

local angle = 45
stage.addEventListener(M.Events.Event.ENTER_FRAME, function()
  angle = (angle + 3) % 360
  star.filters = { F.DropShadowFilter.new(8, angle, 0x000000, 0.6, 6, 6) }
end)

-- The frame rate in the corner.
stage.addChild(M.Display.FPS.new())
