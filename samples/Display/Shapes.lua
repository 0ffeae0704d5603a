-- Drawing on the display list: shapes, a bitmap and a text field, and
-- squares that move every frame.
local M = Lib.Media
local stage = M.Display.stage

local shape = M.Display.Shape.new()
shape.graphics.beginFill(0x3366cc)
shape.graphics.drawRoundRect(20, 20, 160, 80, 16, 16)
shape.graphics.endFill()
shape.graphics.lineStyle(4, 0xcc3333)
shape.graphics.drawCircle(260, 60, 40)
stage.addChild(shape)

local pixels = M.Display.BitmapData.new(64, 64, false, 0x33aa33)
pixels.fillRect(M.Geom.Rectangle.new(16, 16, 32, 32), 0xffffff)
local bitmap = M.Display.Bitmap.new(pixels)
bitmap.x, bitmap.y = 20, 130
stage.addChild(bitmap)

local label = M.Text.TextField.new()
label.defaultTextFormat = M.Text.TextFormat.new("_sans", 18, 0x222222)
label.text = "Shapes, bitmaps and text"
label.x, label.y, label.width = 100, 150, 300
stage.addChild(label)

local squares = {}
for i = 1, 20 do
  local s = M.Display.Sprite.new()
  s.graphics.beginFill(0xff8800)
  s.graphics.drawRect(0, 0, 12, 12)
  s.x, s.y = i * 18, 230
  stage.addChild(s)
  squares[i] = { sprite = s, dy = (i % 5) + 1 }
end
stage.addEventListener(M.Events.Event.ENTER_FRAME, function()
  for _, q in ipairs(squares) do
    local y = q.sprite.y + q.dy
    if y < 220 or y > 320 then q.dy = -q.dy end
    q.sprite.y = y
  end
end)
