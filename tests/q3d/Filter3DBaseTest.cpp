// Post-filter bases: steps with their own input textures and programs,
// chained through their targets.

#include <gtest/gtest.h>

#include "GpuTextureSupport.h"
#include "q3d/errors/AbstractMethodError.h"
#include "q3d/filters/Filter3DBase.h"
#include "rt/Error.h"

namespace {

using q3d::filters::Filter3DBase;
using q3d::filters::tasks::Filter3DTaskBase;

// A step that shows its input unchanged.
class CopyTask : public Filter3DTaskBase {
 public:
  using Filter3DTaskBase::Filter3DTaskBase;
  // Reads the texture in fs0 at the coordinates that the vertex code hands over in v0. Nearest
  // sampling returns texels unblended, so colours can be compared exactly.
  std::string getFragmentCode() override { return "tex oc, v0, fs0 <2d,nearest>\n"; }
};

class Filter3DBaseTest : public q3dtest::GpuTextureTest {};

TEST_F(Filter3DBaseTest, InputTexturesFollowSizeAndScale) {
  CopyTask task;
  task.set_textureWidth(800);
  task.set_textureHeight(600);
  task.set_textureScale(1);
  auto input = task.getMainInputTexture(proxy);
  // Each step of the scale halves both sides: 800 x 600 becomes 400 x 300 at scale 1 and 200 x 150
  // at scale 2.
  EXPECT_EQ(input->nmeTexture().width(), 400);
  EXPECT_EQ(input->nmeTexture().height(), 300);
  EXPECT_TRUE(input->nmeTexture().renderTarget());
  EXPECT_EQ(task.getMainInputTexture(proxy), input);
  task.set_textureWidth(800);  // the same size: kept
  EXPECT_EQ(task.getMainInputTexture(proxy), input);
  task.set_textureScale(2);
  auto smaller = task.getMainInputTexture(proxy);
  EXPECT_EQ(smaller->nmeTexture().width(), 200);
  EXPECT_EQ(smaller->nmeTexture().height(), 150);
  // Asking again after a size change disposes of the old texture, so a caller must not hold on to
  // an earlier result.
  EXPECT_TRUE(input->nmeTexture().disposed());

  // The program draws: the input's content comes out.
  auto program = task.getProgram3D(proxy);
  EXPECT_EQ(task.getProgram3D(proxy), program);
  EXPECT_EQ(task.getVertexCode(), "mov op, va0\nmov v0, va1\n");
  ctx->setRenderToTexture(smaller);
  ctx->clear(1, 0, 0, 1);
  // Rendering into the texture has to end before it is sampled as an input.
  ctx->setRenderToBackBuffer();
  EXPECT_EQ(show(smaller, 4, 4, task.getFragmentCode())->getPixel32(2, 2), 0xFFFF0000u);
  task.dispose();
  // Disposing of the task releases its texture and its program, leaving nothing live on the
  // context.
  EXPECT_EQ(live(ctx), 0u);
}

TEST_F(Filter3DBaseTest, AStepWithoutFragmentCodeFailsEveryTime) {
  Filter3DTaskBase bare;
  EXPECT_THROW(bare.getProgram3D(proxy), rt::Error);
  // The failed attempt must leave the program marked invalid; otherwise a second call could return
  // a program that was never built.
  EXPECT_THROW(bare.getProgram3D(proxy), rt::Error);
  EXPECT_TRUE(bare._program3DInvalid);
  bare.dispose();
}

TEST(Filter3DBaseChainTest, FiltersPassSizesOnAndTakeDepthFromAnyStep) {
  Filter3DBase filter;
  auto a = std::make_shared<CopyTask>(), b = std::make_shared<CopyTask>(true), c = std::make_shared<CopyTask>();
  filter.addTask(a);
  EXPECT_FALSE(filter.get_requireDepthRender());
  filter.addTask(b);
  filter.addTask(c);
  // The step that needs depth is the middle one, so neither the first nor the last step can decide
  // this alone.
  EXPECT_TRUE(filter.get_requireDepthRender());
  filter.set_textureWidth(640);
  for (const auto& t : filter.get_tasks()) EXPECT_EQ(t->get_textureWidth(), 640);
  filter.setRenderTargets(nullptr, nullptr);
  // The last step receives the target given to the filter; here that is null.
  EXPECT_EQ(c->get_target(), nullptr);

  Filter3DBase empty;
  // Without steps there is no first one to supply an input and no last one to take the target.
  EXPECT_THROW(empty.getMainInputTexture(nullptr), rt::Error);
  EXPECT_THROW(empty.setRenderTargets(nullptr, nullptr), rt::Error);
  EXPECT_THROW(empty.addTask(nullptr), rt::Error);
}

}  // namespace
