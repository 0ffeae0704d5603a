/*
 * Checks how SVG images find, load and share their bitmaps. Doc wraps one document, counts its
 * events and collects its traces; load parses markup, which starts the first image load, and
 * settle then delivers the outcomes that move the queue on. Loads run one after another, and
 * complete comes once the queue is empty, whether or not the pictures loaded. Host hooks, such as
 * imageSources and event listeners, therefore have to be set before load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "format/svg/SVGData.h"
#include "format/svg/SVGEvent.h"
#include "format/svg/dom/DOMDocument.h"
#include "format/svg/dom/DOMElement.h"
#include "format/svg/element/Image.h"
#include "format/svg/element/Use.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Loader.h"
#include "nme/events/Event.h"
#include "rt/Base64.h"
#include "rt/Function.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"
#include "rt/Xml.h"
#include "support/TestUtil.h"

using format::svg::SVGData;
using format::svg::element::Image;
using qntest::errorOf;

namespace {

const std::string PNG = qntest::readFixture("images/rgb8.png");
// Computed from PNG, so it must stay below it: constants of one file are initialized in the order
// they are written.
const std::string PNG64 = rt::Base64::encode(PNG);

// A document with its events and traces counted.
struct Doc {
  std::shared_ptr<SVGData> svg = std::make_shared<SVGData>();
  int ready = 0, complete = 0, ioErrors = 0;
  std::vector<std::string> traces;
  // References the host's reader was asked for, in order.
  std::vector<std::string> reads;

  // The listeners are added before any markup is parsed, so that events sent during load are
  // counted too. The trace handler is global and holds this, so one Doc should live at a time, and
  // it must not be moved.
  Doc() {
    rt::setTraceHandler([this](const rt::Dynamic& v, const rt::PosInfos&) { traces.push_back(v.toString()); });
    count(SVGData::IMAGE_READY_EVENT, ready);
    count(nme::events::Event::COMPLETE, complete);
    count("ioError", ioErrors);
  }
  ~Doc() { rt::setTraceHandler(nullptr); }

  // Keeps a reference to counter, which here is a member of the same Doc.
  void count(const std::string& type, int& counter) {
    svg->addEventListener(type, rt::makeFunction([&counter](rt::DynamicArgs) {
                            ++counter;
                            return rt::Dynamic();
                          }, 1));
  }
  // The host's files: "pic.png" and "copy.png" are the fixture, "bad.png"
  // is not an image, anything else is not there.
  void serveFiles() {
    svg->imageSources.read = [this](const std::string& href) -> std::shared_ptr<rt::Bytes> {
      // Recorded before the outcome is known, so refused and broken references show up in reads as
      // well.
      reads.push_back(href);
      if (href == "pic.png" || href == "copy.png") return rt::Bytes::ofString(PNG);
      if (href == "bad.png") return rt::Bytes::ofString("not an image");
      return nullptr;
    };
  }
  // Inserts body as raw markup, so it has to be well formed. Errors thrown while parsing reach the
  // caller, and the returned reference allows a call on a temporary Doc.
  Doc& load(const std::string& body) {
    svg->parse(rt::Xml::parse(R"x(<svg xmlns:xlink="http://www.w3.org/1999/xlink">)x" + body + "</svg>"));
    return *this;
  }
  // Lets the platform deliver every pending load outcome.
  void settle() {
    // One outcome can start the next load, so a single pass may not be enough. The fixed number of
    // rounds ends the test even if the queue never runs dry.
    for (int i = 0; i < 50; ++i) nme::display::Loader::nmeRunPending();
  }
  // Gives null both for an unknown id and for an element that is not an Image. Look the image up
  // again after a reload, since the element behind an id can be replaced.
  std::shared_ptr<Image> image(const std::string& id) const {
    auto d = svg->mDocument->getElementById(id);
    return d ? std::dynamic_pointer_cast<Image>(d->element) : nullptr;
  }
};

}  // namespace

TEST(SvgImage, GeometryTransformAndAttributes) {
  Doc doc;
  doc.load(R"x(<g transform="translate(5,0)"><image id="i" x="10" y="20" width="30" height="40" transform="scale(2)"/></g>)x");
  auto img = doc.image("i");
  ASSERT_TRUE(img);
  EXPECT_EQ(img->get_dom()->type, format::svg::ElementType::elmImage);
  // The box is in the image's own coordinates: x stays 10 although the image is scaled by 2.
  rt::Dynamic box = img->getBBox();
  EXPECT_EQ(rt::Reflect::field(box, "x").asFloat(), 10);
  EXPECT_EQ(rt::Reflect::field(box, "y").asFloat(), 20);
  EXPECT_EQ(rt::Reflect::field(box, "width").asFloat(), 30);
  EXPECT_EQ(rt::Reflect::field(box, "height").asFloat(), 40);
  // The group's transform is included and applied last: x maps to 2 * x + 5, so 10 lands on 25.
  // The opposite order would give a tx of 10.
  EXPECT_EQ(img->matrixTransform->a, 2);
  EXPECT_EQ(img->matrixTransform->tx, 5);
  // Without xlink:href nothing is queued and no event comes.
  doc.settle();
  EXPECT_FALSE(img->bitmapData);
  EXPECT_EQ(doc.ready, 0);
  // Writing bitmapData by name keeps only a bitmap.
  rt::Reflect::setField(rt::Dynamic(img), "bitmapData", rt::Dynamic("text"));
  EXPECT_FALSE(img->bitmapData);
  // x and y of a detached element are not re-read; width always is.
  auto lone = format::svg::dom::DOMElement::create(nullptr, rt::Xml::parseFragment(R"x(<image x="7" width="9"/>)x")->firstElement());
  auto detached = format::svg::element::Element::create<Image>(doc.svg, lone);
  detached->setAttribute("x");
  detached->setAttribute("width");
  EXPECT_EQ(detached->x, 0);
  EXPECT_EQ(detached->width, 9);
}

TEST(SvgImage, DataUrlsDecodeOrFailClearly) {
  struct Case {
    std::string href;
    bool loads;
  } cases[] = {
      {"data:image/png;base64," + PNG64, true},
      {"data:image/png;base64 ,  " + PNG64, true},
      // Wrapped Base64, as editors write it.
      {"data:image/png;base64,\n  " + PNG64.substr(0, 20) + "\n  " + PNG64.substr(20), true},
      {"data:image/png," + PNG64, false},
      {"data:image/png;base64;" + PNG64, false},
  };
  // Spaces around the comma and line breaks in the data are accepted. A missing base64 marker, or
  // a semicolon where the comma belongs, is refused even though the data itself is good.
  for (const Case& c : cases) {
    // Cut to 30 characters to keep the whole encoded picture out of the failure output.
    SCOPED_TRACE(c.href.substr(0, 30));
    Doc doc;
    doc.load(R"x(<image id="i" width="4" height="4" xlink:href=")x" + c.href + R"x("/>)x");
    doc.settle();
    auto img = doc.image("i");
    EXPECT_EQ(bool(img->bitmapData), c.loads);
    EXPECT_EQ(doc.ready, c.loads ? 1 : 0);
    EXPECT_EQ(doc.complete, 1);  // once the queue has run empty
    if (!c.loads) {
      EXPECT_EQ(doc.traces, std::vector<std::string>{"Can't load image Incorrect image href format"});
    }
  }
  // A blank reference is an error of the document: it is thrown out of load, whereas a malformed
  // data URL is traced when its turn in the queue comes.
  EXPECT_EQ(errorOf([] { Doc().load(R"x(<image xlink:href="  "/>)x"); }), "xlink is empty: ");
}

TEST(SvgImage, CopiesShareOneLoadAndOneBitmap) {
  Doc doc;
  doc.serveFiles();
  doc.load(R"x(<defs><image id="src" width="4" height="4" xlink:href="pic.png"/></defs><use id="u" xlink:href="#src"/>)x");
  doc.settle();
  EXPECT_EQ(doc.reads, std::vector<std::string>{"pic.png"});
  // One event for the source and one for its copy, although the file was read once.
  EXPECT_EQ(doc.ready, 2);
  auto src = doc.image("src");
  ASSERT_TRUE(src->bitmapData);
  EXPECT_EQ(src->bitmapData->get_width(), 16);
  auto use = std::dynamic_pointer_cast<format::svg::element::Use>(doc.svg->mDocument->getElementById("u")->element);
  // The copy is reached through the container of the use element, whose first child is the copied
  // image.
  auto copyDom = use->container->get_dom()->get_childNodes()->items.at(0).as<format::svg::dom::DOMElement>();
  EXPECT_EQ(std::dynamic_pointer_cast<Image>(copyDom->element)->bitmapData, src->bitmapData);

  // A change elsewhere keeps the bitmap object and sends nothing.
  doc.ready = 0;
  doc.svg->mDocument->getElementById("src")->setAttribute("width", rt::Dynamic("8"));
  doc.svg->reloadChangedDOMElements();
  doc.settle();
  EXPECT_EQ(doc.image("src")->bitmapData, src->bitmapData);
  EXPECT_EQ(doc.ready, 0);

  // A new reference loads the new picture; the old one is not lost in
  // between for good.
  doc.svg->mDocument->getElementById("src")->setAttribute("xlink:href", rt::Dynamic("copy.png"));
  doc.svg->reloadChangedDOMElements();
  doc.settle();
  EXPECT_EQ(doc.reads.back(), "copy.png");
  ASSERT_TRUE(doc.image("src")->bitmapData);
  // src is still the Image from the first load and keeps its old bitmap, while the lookup finds
  // the one made by the reload. Both files hold the same bytes, so only the identity of the
  // objects tells the pictures apart.
  EXPECT_NE(doc.image("src")->bitmapData, src->bitmapData);
}

TEST(SvgImage, HostLoaderTakesOver) {
  Doc doc;
  doc.serveFiles();
  auto picture = std::make_shared<nme::display::BitmapData>(3, 3);
  int asked = 0;
  doc.svg->addEventListener(SVGData::CUSTOM_IMAGE_LOADER_EVENT, rt::makeFunction([&](rt::DynamicArgs a) {
                              ++asked;
                              auto e = rt::arg(a, 0).as<format::svg::SVGEvent>();
                              // The host answers by setting the bitmap on the target itself;
                              // nothing is read from the return value here.
                              e->svgTarget.as<Image>()->bitmapData = picture;
                              return rt::Dynamic();
                            }, 1));
  doc.load(R"x(<image id="a" xlink:href="pic.png"/><image id="b"/>)x");
  doc.settle();
  EXPECT_EQ(asked, 2);  // every first image of a REFID, with or without a reference
  // serveFiles would have delivered pic.png, so an empty list shows that the document's own
  // loading was skipped.
  EXPECT_TRUE(doc.reads.empty());
  EXPECT_TRUE(doc.svg->mImagesNeedToLoad.empty());
  EXPECT_EQ(doc.image("a")->bitmapData, picture);
}

TEST(SvgImage, FailuresKeepTheQueueMoving) {
  Doc doc;
  doc.serveFiles();
  // Not an image, a missing file and a good one: one "complete", after the third.
  doc.load(R"x(<image id="a" xlink:href="bad.png"/><image id="b" xlink:href="gone.png"/><image id="c" xlink:href="pic.png"/>)x");
  // A second batch while a load is under way starts nothing more.
  doc.svg->reloadChangedDOMElements();
  // Parsing has asked for the first image alone; the other two wait until its outcome is
  // delivered.
  EXPECT_EQ(doc.reads, std::vector<std::string>{"bad.png"});
  doc.settle();
  EXPECT_EQ(doc.reads, (std::vector<std::string>{"bad.png", "gone.png", "pic.png"}));
  // Two images fail, but there is one ioError, and the one trace below names gone.png: bytes that
  // are not a picture and a source that gives nothing are reported in different ways.
  EXPECT_EQ(doc.ioErrors, 1);
  EXPECT_EQ(doc.complete, 1);
  EXPECT_FALSE(doc.image("a")->bitmapData);
  EXPECT_FALSE(doc.image("b")->bitmapData);
  EXPECT_TRUE(doc.image("c")->bitmapData);
  EXPECT_EQ(doc.traces, std::vector<std::string>{"Can't load image Image source not allowed: gone.png"});
}

TEST(SvgImage, CopyOfAFailedSourceLoadsByItself) {
  Doc doc;
  int calls = 0;
  doc.svg->imageSources.read = [&](const std::string&) -> std::shared_ptr<rt::Bytes> {
    // The first read, for the source, gets bytes that do not decode; the second gets the real
    // picture under the same name.
    return rt::Bytes::ofString(++calls == 1 ? "broken" : PNG);
  };
  doc.load(R"x(<defs><image id="src" xlink:href="pic.png"/></defs><use xlink:href="#src"/>)x");
  doc.settle();
  EXPECT_EQ(calls, 2);
  // The source has no bitmap to share, so the copy reads the file again, and the one ready event
  // is its own.
  EXPECT_EQ(doc.ready, 1);
  EXPECT_FALSE(doc.image("src")->bitmapData);
}

TEST(SvgImage, ReferencesReachOnlyWhatTheHostOpens) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("qn-svg-images-" + std::to_string(::getpid()));
  fs::create_directories(dir / "art");
  // The temporary stream is closed at the end of the statement, so the file is complete before a
  // document reads it.
  std::ofstream(dir / "art" / "pic.png", std::ios::binary) << PNG;
  // A valid picture, so a refusal below comes from its place and not from its content.
  std::ofstream(dir / "outside.png", std::ios::binary) << PNG;
  const std::string outside = (dir / "outside.png").string();
  struct Case {
    std::string href;
    bool folder;
    bool network;
    std::string trace;  // empty: the picture loads
  } cases[] = {
      {"pic.png", false, false, "Can't load image Image source not allowed: pic.png"},
      {"pic.png", true, false, ""},
      {"file://" + (dir / "art" / "pic.png").string(), true, false, ""},
      {"../outside.png", true, false, "Can't load image Image source not allowed: ../outside.png"},
      {outside, true, false, "Can't load image Image source not allowed: " + outside},
      {"http://127.0.0.1:9/pic.png", true, false, "Can't load image Image source not allowed: http://127.0.0.1:9/pic.png"},
  };
  // A relative name is looked up in the opened folder, and a file URL may name a path inside it.
  // Leaving it by a parent step or an absolute path is refused, and opening a folder does not open
  // the network.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.href);
    Doc doc;
    // Left unset when folder is false; then even a plain file name is refused.
    if (c.folder) doc.svg->imageSources.folder = (dir / "art").string();
    doc.svg->imageSources.network = c.network;
    doc.load(R"x(<image id="i" xlink:href=")x" + c.href + R"x("/>)x");
    doc.settle();
    EXPECT_EQ(bool(doc.image("i")->bitmapData), c.trace.empty());
    // A picture that loads must leave no trace at all, so an empty trace stands for an empty list.
    EXPECT_EQ(doc.traces, c.trace.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.trace});
  }
  fs::remove_all(dir);
}
