-- Sound: three short notes made in memory play one after the other, from
-- left to right; the position shows while each plays, and "soundComplete"
-- starts the next. Click to play them again.
local M = Lib.Media
local A = M.Audio
local stage = M.Display.stage

local RATE = 44100

-- A sine tone as 16-bit stereo samples, faded in and out so it does not click.
local function tone(frequency, ms)
  local frames = math.floor(RATE * ms / 1000)
  local bytes = M.Utils.ByteArray.new()
  local step = 2 * math.pi * frequency / RATE
  for i = 0, frames - 1 do
    local fade = math.min(1, i / 600, (frames - i) / 600)
    local v = math.floor(10000 * fade * math.sin(step * i))
    bytes.writeShort(v)
    bytes.writeShort(v)
  end
  bytes.position = 0
  local sound = A.Sound.new()
  sound.loadPCMFromByteArray(bytes, frames, "short", true, RATE)
  return sound
end

local notes = { tone(440, 300), tone(554.37, 300), tone(659.25, 450) }
local pans = { -0.8, 0, 0.8 }

local label = M.Text.TextField.new()
label.x, label.y = 40, 40
label.width, label.height = 500, 60
stage.addChild(label)

local bar = M.Display.Shape.new()
bar.x, bar.y = 40, 110
stage.addChild(bar)

local current, channel = 0, nil

local function drawBar(part)
  local g = bar.graphics
  g.clear()
  g.beginFill(0xdddddd)
  g.drawRect(0, 0, 400, 16)
  g.beginFill(0x2288dd)
  g.drawRect(0, 0, 400 * part, 16)
end

local function playNote(n)
  current = n
  channel = notes[n].play(0, 0, A.SoundTransform.new(0.8, pans[n]))
  if not channel then
    label.text = "No free sound channel"
    return
  end
  channel.addEventListener(M.Events.Event.SOUND_COMPLETE, function(e)
    print("note " .. n .. " ended at " .. math.floor(channel.position) .. " ms")
    if n < #notes then
      playNote(n + 1)
    else
      channel = nil
      drawBar(1)
      label.text = "Done. Click to play again."
    end
  end)
end

stage.addEventListener(M.Events.Event.ENTER_FRAME, function()
  if not channel then return end
  local length = notes[current].length
  label.text = string.format("Note %d of %d: %d ms of %d ms", current, #notes, math.floor(channel.position),
    math.floor(length))
  drawBar(channel.position / length)
end)

stage.addEventListener(M.Events.MouseEvent.CLICK, function()
  if not channel then playNote(1) end
end)

playNote(1)
