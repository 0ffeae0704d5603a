#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nme/display3D/Compositor.h"

namespace nme::display {
class DisplayObject;
class Stage;
namespace render {
class FramePainter;
}
}  // namespace nme::display

namespace nme::app {

class Window;

// The loop of the main thread. One pass handles, in order: the window's
// input, the jobs other threads posted, the timers that are due, and a frame
// when the stage's frame time has come ("enterFrame", the render hooks of
// the GPU layer, the 2D pass, presentation). A frame is painted and
// presented only when what it shows changed since the last one (see
// display::Damage); the others only dispatch. Between passes it waits on the
// window's clock for the next frame, timer, input or job.
//
// Frames come at the frame rate while something wants them: an "enterFrame"
// listener on the display list, a render hook, a screenshot to take. Else
// the loop sleeps: a few frames follow each input, job, timer or change of
// the display, and a slow beat catches what woke nobody (pixels decoded on
// a worker), so an idle window costs next to nothing.
class MainLoop {
 public:
  explicit MainLoop(std::shared_ptr<Window> window);
  ~MainLoop();
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Any thread: runs the job on the main thread at the next pass of the
  // loop; jobs posted while no loop runs wait for the next one.
  static void post(std::function<void()> job);

  // One pass; true when a frame passed (painted or not).
  bool runOnce();
  // Passes until count frames passed or the loop was asked to quit.
  void runFrames(int count);
  // Passes until the window closes or quit() is called.
  void run();
  // Passes as run() makes them, until the window's clock reaches `time`.
  void runUntil(double time);
  void quit() { quitting_ = true; }
  bool quitting() const { return quitting_; }

  // The "enterFrame" listeners of this object (a screen's own bookkeeping,
  // idle while nothing happens) want no frames of their own: they run in
  // the frames that come anyway. Held weakly.
  static void listenWhenActive(const std::shared_ptr<display::DisplayObject>& object);

  // Main thread: work that advances a step a frame (matches delivered, a
  // view coloured) wants the next frame at the frame rate; it asks again in
  // each frame until it is done, and frames stop once nobody asks.
  static void wantFrame();

  // Called in each frame after "enterFrame" and before the 2D pass.
  using RenderHook = std::function<void()>;
  int addRenderHook(RenderHook hook);
  void removeRenderHook(int id);

  // After frame number `frame` (counted from 1), write the composited frame
  // to `path` as PNG. QN_SCREENSHOT="path:frame" sets this at start.
  void setScreenshot(const std::string& path, int frame);
  int frameCount() const { return frames_; }
  // Frames painted and presented.
  int paintCount() const { return paints_; }

  // The guard around every callback the loop runs: an escaping exception
  // goes to the stage's handler and the loop goes on.
  void guard(const std::function<void()>& fn);

 private:
  double nextWake();
  void drawFrame();
  // A frame is owed soon: something happened that it may have to show.
  void owe();
  // The next frame no later than one interval after the last.
  void frameSoon();
  bool wantsFrames() const;
  static bool enterFrameWanted(display::Stage& stage);
  void takeScreenshot();

  std::shared_ptr<Window> window_;
  std::vector<std::pair<int, RenderHook>> renderHooks_;
  int nextHookId_ = 1;
  double nextFrame_;
  double lastFrame_ = -1e9;
  int framesOwed_ = 1;
  bool listened_ = false;  // an "enterFrame" listener wants frames
  bool forced_ = false;    // runFrames counts frames: they all come
  int frames_ = 0;
  bool quitting_ = false;
  std::unique_ptr<display::render::FramePainter> painter_;
  // What the window shows: the marks counted, the stage colour and size, and
  // each GPU layer's place and pixels.
  struct Shown {
    std::uint64_t damage = 0;
    std::uint32_t color = 0;
    int width = 0, height = 0;
    std::vector<std::array<std::intptr_t, 5>> layers;
    bool operator==(const Shown&) const = default;
  };
  std::optional<Shown> shown_;
  // The frame being drawn: kept, so that a frame allocates nothing.
  Shown next_;
  std::vector<display3D::GpuLayer> layers_;
  int paints_ = 0;
  std::optional<std::pair<std::string, int>> screenshot_;
};

}  // namespace nme::app
