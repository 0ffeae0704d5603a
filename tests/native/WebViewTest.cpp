/*
 * Checks the web view's statics where no web view is supported, first by direct C++ calls, then by
 * name through reflection. Both tests write the same static `initialized`, so each sets it before
 * reading it.
 */
#include <gtest/gtest.h>

#include "extension/webview/WebView.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Function.h"
#include "rt/Reflect.h"

namespace {

using extension::webview::WebView;

TEST(WebView, AnswersThatItIsNotSupported) {
  // Cleared first so that the true read after open() can only come from that call.
  WebView::set_initialized(false);
  EXPECT_FALSE(WebView::isSupported());
  WebView::open(rt::Dynamic("https://a/"), rt::Dynamic(), rt::Dynamic(), rt::Dynamic(), rt::Dynamic());
  EXPECT_TRUE(WebView::get_initialized());
  EXPECT_FALSE(WebView::isSupported());

  // open() appends to the caller's own array: two addresses become three, with the opened one last
  // at index 2.
  auto urls = std::make_shared<rt::Array>();
  urls->items = {rt::Dynamic("https://x/"), rt::Dynamic("https://y/")};
  WebView::open(rt::Dynamic("https://a/"), rt::Dynamic("t"), rt::Dynamic(true), rt::Dynamic::fromObject(urls),
                rt::Dynamic());
  ASSERT_EQ(urls->items.size(), 3u);
  EXPECT_EQ(urls->items[2].toString(), "https://a/");
}

TEST(WebView, StaticsByName) {
  rt::Dynamic cls = rt::ClassInfo::byName("extension.webview.WebView")->value();
  for (const char* slot : {"APIInit", "APISetCallback", "APINavigate", "APIDestroy"})
    EXPECT_TRUE(rt::Reflect::field(cls, slot).isNull()) << slot;
  // A null written here must read as false through asBool().
  rt::Reflect::setField(cls, "initialized", rt::Dynamic());
  EXPECT_FALSE(rt::Reflect::field(cls, "initialized").asBool());
  rt::Dynamic callback = rt::makeFunction([](rt::DynamicArgs) { return rt::Dynamic(); }, 1);
  rt::Reflect::setField(cls, "onURLChanging", callback);
  EXPECT_TRUE(rt::Reflect::field(cls, "onURLChanging").isFunction());
  // Null clears the slot, so no callback outlives the test in the static.
  rt::Reflect::setField(cls, "onURLChanging", rt::Dynamic());
  EXPECT_TRUE(rt::Reflect::field(cls, "onURLChanging").isNull());
  EXPECT_FALSE(rt::Reflect::field(cls, "isSupported")().asBool());
}

}  // namespace
