-- Mouse, keyboard and timer events: click the square, press keys.
local M = Lib.Media
local stage = M.Display.stage

local button = M.Display.Sprite.new()
button.graphics.beginFill(0x2288dd)
button.graphics.drawRect(0, 0, 120, 60)
button.x, button.y = 40, 40
stage.addChild(button)

local clicks = 0
button.addEventListener(M.Events.MouseEvent.CLICK, function(e)
  clicks = clicks + 1
  print("click " .. clicks .. " at " .. e.localX .. ", " .. e.localY)
end)

stage.addEventListener(M.Events.KeyboardEvent.KEY_DOWN, function(e)
  if e.keyCode == M.UI.Keyboard.SPACE then
    print("space")
  elseif e.keyCode == M.UI.Keyboard.ESCAPE then
    M.System.exit(0)
  else
    print("key " .. e.keyCode)
  end
end)

local timer = M.Utils.Timer.new(1000, 3)
timer.addEventListener(M.Events.TimerEvent.TIMER, function()
  print("tick " .. timer.currentCount)
end)
timer.start()
