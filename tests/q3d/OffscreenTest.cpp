// Off-screen rendering: the render-to-texture sizes and quads of a proxy,
// and a view drawn through a chain of post-processing filters.

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "RenderTestSupport.h"
#include "ViewTestSupport.h"
#include "nme/events/Event.h"
#include "q3d/core/managers/RTTBufferManager.h"
#include "q3d/core/render/Filter3DRenderer.h"
#include "q3d/entities/SegmentSet.h"
#include "q3d/filters/Filter3DBase.h"
#include "q3d/primitives/LineSegment.h"
#include "q3d/textures/Texture2DBase.h"
#include "q3d/tools/utils/TextureUtils.h"

namespace {

using q3d::core::managers::RTTBufferManager;
using q3d::core::managers::Stage3DProxy;

// What a GPU buffer holds, read back from the driver.
template <class T>
std::vector<T> contents(nme::backend::gl::Buffer& buffer, std::size_t n) {
  std::vector<T> out(n);
  glBindBuffer(GL_COPY_READ_BUFFER, buffer.id());
  const void* mapped = glMapBufferRange(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(n * sizeof(T)), GL_MAP_READ_BIT);
  // If mapping fails, the vector keeps its zeros, so the caller's comparison fails and no null
  // pointer is read.
  if (mapped) std::memcpy(out.data(), mapped, n * sizeof(T));
  glUnmapBuffer(GL_COPY_READ_BUFFER);
  glBindBuffer(GL_COPY_READ_BUFFER, 0);
  return out;
}

class RTTBuffers : public rendertest::RenderFixture {
 protected:
  void TearDown() override {
    // Runs before the base fixture takes down what it set up, since disposing needs the proxy and
    // its context. A test therefore leaves its last live manager in this member.
    if (manager) manager->dispose();
    RenderFixture::TearDown();
  }
  std::shared_ptr<RTTBufferManager> manager;
};

TEST_F(RTTBuffers, OneManagerPerProxyAndNoneWithoutOne) {
  manager = RTTBufferManager::getInstance(proxy);
  EXPECT_EQ(RTTBufferManager::getInstance(proxy), manager);
  auto other = std::make_shared<Stage3DProxy>(1, context);
  auto second = RTTBufferManager::getInstance(other);
  EXPECT_NE(second, manager);
  // TearDown looks after one manager only, so the second is released here.
  second->dispose();
  EXPECT_THROW(RTTBufferManager::getInstance(nullptr), rt::Error);
  EXPECT_THROW(RTTBufferManager(nullptr, proxy), rt::Error);
}

// The image lies centred in the power-of-two texture; its ratio to the
// texture shrinks the quad drawn into it and picks the part the screen shows.
TEST_F(RTTBuffers, TheImageSitsCentredInItsPowerOfTwoTexture) {
  manager = RTTBufferManager::getInstance(proxy);
  struct Case {
    int view, texture, offset, extent;
    double ratio;
  };
  // The largest side a texture may have.
  const int MAX = q3d::tools::utils::TextureUtils::MAX_SIZE;
  // The offset is half the unused part, rounded down: (1024 − 800) / 2 = 112, and (1024 − 601) / 2
  // = 211.5 becomes 211. The ratio is 800 / 1024 = 0.78125. A view beyond the largest side is cut
  // to it, and an empty view still gets a texture of side 1, with extent and ratio 0.
  const Case cases[] = {{800, 1024, 112, 800, 0.78125}, {601, 1024, 211, 601, 601.0 / 1024},
                        {1024, 1024, 0, 1024, 1},       {5000, MAX, 0, MAX, 1},
                        {1, 1, 0, 1, 1},                {0, 1, 0, 0, 0}};
  // One manager goes through all sizes, so each case also checks that nothing is left over from
  // the one before.
  for (const Case& c : cases) {
    manager->set_viewWidth(c.view);
    manager->set_viewHeight(c.view);
    EXPECT_EQ(manager->get_textureWidth(), c.texture) << c.view;
    EXPECT_EQ(manager->get_textureHeight(), c.texture) << c.view;
    auto rect = manager->get_renderToTextureRect();
    EXPECT_DOUBLE_EQ(rect->x, c.offset) << c.view;
    EXPECT_DOUBLE_EQ(rect->y, c.offset) << c.view;
    EXPECT_DOUBLE_EQ(rect->width, c.extent) << c.view;
    EXPECT_DOUBLE_EQ(rect->height, c.extent) << c.view;
    EXPECT_DOUBLE_EQ(manager->get_textureRatioX(), c.ratio) << c.view;
    EXPECT_DOUBLE_EQ(manager->get_textureRatioY(), c.ratio) << c.view;
  }
}

TEST_F(RTTBuffers, QuadsAreBuiltOnDemandAndOnlyAfterAChange) {
  manager = RTTBufferManager::getInstance(proxy);
  int resizes = 0;
  manager->addEventListener("resize", [&](nme::events::Event&) { ++resizes; });
  manager->set_viewWidth(800);
  manager->set_viewWidth(800);
  manager->set_viewHeight(600);
  EXPECT_EQ(resizes, 2) << "the same width twice announces once";
  EXPECT_EQ(manager->get_indexBuffer(), nullptr) << "nothing is made before it is asked for";

  // The counters are static totals for all proxies, so the test compares differences with these
  // starting values.
  const int vertexBuffers = Stage3DProxy::vertexBufferCount, indexBuffers = Stage3DProxy::indexBufferCount;
  auto screen = manager->get_renderToScreenVertexBuffer();
  // Asking for one quad builds the whole set: two vertex buffers and one index buffer.
  ASSERT_TRUE(screen && manager->get_indexBuffer());
  EXPECT_EQ(Stage3DProxy::vertexBufferCount, vertexBuffers + 2);
  EXPECT_EQ(Stage3DProxy::indexBufferCount, indexBuffers + 1);
  EXPECT_EQ(contents<std::uint32_t>(manager->get_indexBuffer()->nmeBuffer(), 6),
            (std::vector<std::uint32_t>{2, 1, 0, 3, 2, 0}));
  // x, y, u, v, vertex number; v runs down from the top edge.
  const float u1 = 0.109375f, u2 = 0.890625f, vt = 0.20703125f, vb = 0.79296875f;
  EXPECT_EQ(contents<float>(screen->nmeBuffer(), 20),
            (std::vector<float>{-1, -1, u1, vb, 0, 1, -1, u2, vb, 1, 1, 1, u2, vt, 2, -1, 1, u1, vt, 3}));
  // Half extents in clip space, where the full texture spans −1 to 1: 800 / 1024 and 600 / 1024.
  // The texture coordinates are the same as for the screen quad.
  const float x = 0.78125f, y = 0.5859375f;
  EXPECT_EQ(contents<float>(manager->get_renderToTextureVertexBuffer()->nmeBuffer(), 20),
            (std::vector<float>{-x, -y, u1, vb, 0, x, -y, u2, vb, 1, x, y, u2, vt, 2, -x, y, u1, vt, 3}));

  const int uploads = Stage3DProxy::_vbUploadCount;
  manager->get_renderToScreenVertexBuffer();
  manager->get_textureRatioX();
  EXPECT_EQ(Stage3DProxy::_vbUploadCount, uploads) << "a stable size uploads nothing";
  manager->set_viewWidth(1024);
  // The new width only marks the quads as stale; reading the ratio does the refill, so this line
  // must come before the upload count is checked.
  EXPECT_DOUBLE_EQ(manager->get_textureRatioX(), 1);
  EXPECT_EQ(Stage3DProxy::_vbUploadCount, uploads + 2) << "a change re-fills both quads once";
  EXPECT_EQ(Stage3DProxy::vertexBufferCount, vertexBuffers + 2) << "into the same buffers";

  manager->dispose();
  EXPECT_EQ(Stage3DProxy::vertexBufferCount, vertexBuffers);
  EXPECT_EQ(Stage3DProxy::indexBufferCount, indexBuffers);
  // Disposing also drops the manager from the lookup by proxy, so the next request builds a new
  // one with no size set.
  auto fresh = RTTBufferManager::getInstance(proxy);
  EXPECT_NE(fresh, manager);
  EXPECT_EQ(fresh->get_viewWidth(), -1);
  EXPECT_DOUBLE_EQ(fresh->get_textureRatioX(), 1) << "no size yet: -1 over -1";
  // Handed over so that TearDown disposes the live manager and not the one already released.
  manager = fresh;
}

using viewtest::SwapFilter;

using Filtered = viewtest::ViewOnStage;

TEST_F(Filtered, EachFilterOfTheChainWorksOnWhatTheOneBeforeDrew) {
  addView();
  addQuad(0, 0, 4000, 0xff0000, "red");
  auto first = std::make_shared<SwapFilter>(), second = std::make_shared<SwapFilter>();
  auto top = addQuad(0, 400, 200, 0x00ff00, "top");
  // Brings the green quad in front of the large red one. Swapping red and blue leaves green alone,
  // so it shows whether a pass turns the image upside down.
  top->set_z(-100);
  view->set_filters3d({first});
  app->stepFrames(1);
  EXPECT_EQ(framePixel(W / 2, H / 2), 0x0000ffu) << "one swap";
  EXPECT_EQ(framePixel(W / 2, 8), 0x00ff00u) << "what is up stays up";
  EXPECT_EQ(first->updates, 1);

  view->set_filters3d({first, second});
  app->stepFrames(1);
  EXPECT_EQ(framePixel(W / 2, H / 2), 0xff0000u) << "swapped back by the second filter";
  EXPECT_EQ(framePixel(W / 2, 8), 0x00ff00u) << "what is up stays up";
  // The chain is linked by targets: the first filter draws straight into the texture the second
  // reads from.
  EXPECT_EQ(first->get_tasks()[0]->get_target(), second->getMainInputTexture(view->get_stage3DProxy()));
  EXPECT_EQ(second->get_tasks()[0]->get_target(), nullptr) << "the last draws onto the screen";
  EXPECT_EQ(first->get_textureWidth(), 64);

  // A bigger view takes bigger textures before the next drawing.
  view->set_width(100);
  app->stepFrames(1);
  EXPECT_EQ(first->get_textureWidth(), 128);
  EXPECT_EQ(second->get_tasks()[0]->get_textureWidth(), 128);
  EXPECT_EQ(framePixel(W / 2, H / 2), 0xff0000u);

  view->set_filters3d({});
  EXPECT_EQ(view->get_filter3DRenderer(), nullptr);
  app->stepFrames(1);
  EXPECT_EQ(framePixel(W / 2, H / 2), 0xff0000u) << "straight to the screen again";
  first->dispose();
  second->dispose();
}

// A view whose size is no power of two draws into part of its filter's
// texture: segments there land where they land on the screen.
TEST_F(Filtered, SegmentsStayInPlaceThroughAFilter) {
  addView();
  // A 40 by 48 image fills only part of a 64 by 64 texture, which is where a wrong scale or offset
  // would shift or widen the line.
  view->set_width(40);
  view->set_height(48);
  auto segments = std::make_shared<q3d::entities::SegmentSet>();
  using nme::geom::Vector3D;
  segments->addSegment(std::make_shared<q3d::primitives::LineSegment>(
      std::make_shared<Vector3D>(250, -300, 0), std::make_shared<Vector3D>(250, 300, 0), 0xff0000, 0xff0000, 3));
  view->get_scene()->addChild(segments);
  auto row = [&] {
    app->stepFrames(1);
    std::vector<std::uint32_t> pixels;
    // Row 24 is the middle of the 48 rows, which the long upright segment must cross.
    for (int x = 0; x < 40; ++x) pixels.push_back(framePixel(x, 24));
    return pixels;
  };
  auto expected = row();
  // Without a red pixel in the unfiltered row, the comparison below could pass on two rows that
  // show no segment.
  ASSERT_NE(std::count(expected.begin(), expected.end(), 0xff0000u), 0) << "the segment crosses the row";
  // The filter swaps red and blue, so the same row with blue in place of red is expected, pixel
  // for pixel.
  std::replace(expected.begin(), expected.end(), 0xff0000u, 0x0000ffu);

  auto swap = std::make_shared<SwapFilter>();
  view->set_filters3d({swap});
  EXPECT_EQ(row(), expected);
  swap->dispose();
}

TEST_F(RTTBuffers, AFilterRendererWithoutAChainDrawsNothing) {
  q3d::core::render::Filter3DRenderer renderer(proxy);
  EXPECT_EQ(renderer.getMainInputTexture(proxy), nullptr);
  const int draws = Stage3DProxy::drawTriangleCount;
  // With no filters set, the call has to return before it uses its null arguments.
  renderer.render(proxy, nullptr, nullptr);
  EXPECT_EQ(Stage3DProxy::drawTriangleCount, draws);

  auto plain = std::make_shared<SwapFilter>(), deep = std::make_shared<SwapFilter>();
  deep->_requireDepthRender = true;
  renderer.set_filters({plain, deep});
  // One filter that wants depth is enough for the whole chain, and the flag must fall back once
  // the chain is emptied.
  EXPECT_TRUE(renderer.get_requireDepthRender());
  renderer.set_filters({});
  EXPECT_FALSE(renderer.get_requireDepthRender());
  renderer.dispose();
  // Fetches the proxy's manager so that TearDown releases it; the renderer is disposed separately.
  manager = RTTBufferManager::getInstance(proxy);
}

}  // namespace
