/*
 * Checks how the asset library stores, names, indexes and filters assets, and how loads started on
 * a bundle or a Loader3D fetch their dependencies, report errors and end. Library tests act on a
 * bundle directly and read back its index, its asset list and the ids it gave. Load tests start a
 * load inside a Headless app, let runUntil turn frames until an awaited event is in the EventLog,
 * then judge the logged order, the server's request count and the remaining loading sessions. The
 * log must be watching before the load starts, since some errors are raised within the call
 * itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "LoaderTestSupport.h"
#include "nme/display/Stage.h"
#include "nme/errors/Error.h"
#include "nme/net/URLRequest.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/entities/Mesh.h"
#include "q3d/library/Asset3DLibrary.h"
#include "q3d/library/Asset3DLibraryBundle.h"
#include "q3d/library/naming/ConflictPrecedence.h"
#include "q3d/library/naming/ConflictStrategy.h"
#include "q3d/library/utils/Asset3DLibraryIterator.h"
#include "q3d/loaders/Loader3D.h"
#include "q3d/loaders/parsers/OBJParser.h"
#include "q3d/materials/TextureMaterial.h"
#include "q3d/textures/BitmapTexture.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestUtil.h"

namespace {

using q3d::core::base::Geometry;
using q3d::library::Asset3DLibrary;
using q3d::library::Asset3DLibraryBundle;
using q3d::library::naming::ConflictStrategy;
using qntest::EventLog;

// Without a namespace only the name is set, and the asset stays in the namespace that getAsset
// searches when it is given a name alone.
std::shared_ptr<Geometry> geometry(const std::string& name, std::optional<std::string> ns = std::nullopt) {
  auto g = std::make_shared<Geometry>();
  if (ns) g->resetAssetPath(name, ns);
  else g->set_name(name);
  return g;
}

// Bundles from getInstance are shared by key for the whole process, so tests that count assets or
// reuse names such as "a" take one of their own.
std::shared_ptr<Asset3DLibraryBundle> freshBundle() { return std::make_shared<Asset3DLibraryBundle>(); }

TEST(AssetLibraryBundle, ResolvesNameConflictsByStrategyAndPrecedence) {
  struct Case {
    // The strategy decides whether a clash renames, throws or is let through; the precedence only
    // decides which of the two assets keeps the plain name.
    q3d::library::naming::ConflictStrategyBasePtr strategy;
    const char* precedence;
    const char* newName;  // after adding the second "a"
    const char* oldName;
    bool conflictEvent;
  };
  // With the suffix strategy, two assets named "a" end as "a" and "a.1": favorNew renames the
  // older one already in the bundle, favorOld the one being added. IGNORE renames neither, so both
  // stay "a".
  const Case cases[] = {
      {ConflictStrategy::IGNORE, "favorNew", "a", "a", false},
      {ConflictStrategy::APPEND_NUM_SUFFIX, "favorNew", "a", "a.1", true},
      {ConflictStrategy::APPEND_NUM_SUFFIX, "favorOld", "a.1", "a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.precedence);
    auto bundle = freshBundle();
    bundle->set_conflictStrategy(c.strategy);
    EXPECT_NE(bundle->get_conflictStrategy(), c.strategy);  // a copy is kept
    bundle->set_conflictPrecedence(c.precedence);
    EventLog log;
    log.watch(*bundle, {"assetConflictResolved"});
    auto older = geometry("a"), newer = geometry("a");
    bundle->addAsset(older);
    bundle->addAsset(newer);
    EXPECT_EQ(newer->get_name(), c.newName);
    EXPECT_EQ(older->get_name(), c.oldName);
    // The plain name must lead to whichever asset still bears it. In the first row both do, and
    // the later one takes the index entry; in the third the newer is "a.1", so the older is found.
    EXPECT_EQ(bundle->getAsset("a"), std::string(c.newName) == "a" ? newer : older);
    EXPECT_EQ(log.has("assetConflictResolved"), c.conflictEvent && std::string(c.precedence) == "favorNew");
    // Adding gives an asset its id, and ids differ even where the names are equal, as in the first
    // row.
    ASSERT_TRUE(newer->get_id());
    EXPECT_NE(newer->get_id(), older->get_id());
  }
  auto strict = freshBundle();
  strict->set_conflictStrategy(ConflictStrategy::THROW_ERROR);
  strict->addAsset(geometry("a"));
  auto clash = geometry("a");
  EXPECT_ANY_THROW(strict->addAsset(clash));
  EXPECT_EQ(strict->_assets.size(), 1u);  // the failed add leaves nothing behind
  // An id marks an asset the bundle took in, so the refused one must still be without one.
  EXPECT_FALSE(clash->get_id());
  EXPECT_THROW(strict->set_conflictStrategy(nullptr), std::exception);
}

TEST(AssetLibraryBundle, IndexesByNamespaceAndRemovesOnlyTheAssetItHolds) {
  auto bundle = freshBundle();
  // The first two share both name and namespace and therefore compete for one index entry; the
  // third has the same name but an entry of its own under "models".
  auto a = geometry("x"), b = geometry("x"), m = geometry("x", "models");
  bundle->addAsset(a);
  bundle->addAsset(a);  // the same object twice changes nothing
  EXPECT_EQ(bundle->_assets.size(), 1u);
  bundle->addAsset(b);
  bundle->addAsset(m);
  // The later asset shadows the earlier in the index, while both remain in _assets. The removal
  // below depends on this difference.
  EXPECT_EQ(bundle->getAsset("x"), b);
  EXPECT_EQ(bundle->getAsset("x", "models"), m);
  EXPECT_EQ(bundle->getAsset("x", "nowhere"), nullptr);
  // Removing the shadowed asset keeps the one the index holds.
  bundle->removeAsset(a, false);
  EXPECT_EQ(bundle->getAsset("x"), b);
  // A rename moves the entry.
  b->set_name("y");
  // The bundle listens for assetRename on the assets it holds, which is how it learns of a name
  // set on the asset itself.
  EXPECT_EQ(bundle->getAsset("y"), b);
  EXPECT_EQ(bundle->getAsset("x"), nullptr);
  EXPECT_EQ(bundle->removeAssetByName("missing"), nullptr);
  bundle->removeNamespaceAssets("models", false);
  EXPECT_EQ(bundle->getAsset("x", "models"), nullptr);
  EXPECT_EQ(bundle->_assets, (std::vector<q3d::library::AssetPtr>{b}));
  // Removed assets no longer report to the bundle.
  bundle->removeAllAssets(false);
  // The two were removed in different ways, one by removeAllAssets and the other earlier by
  // namespace; both ways have to detach the listener.
  EXPECT_FALSE(b->hasEventListener("assetRename"));
  EXPECT_FALSE(m->hasEventListener("assetRename"));
}

TEST(AssetLibraryIterator, FiltersByTypeNamespaceAndFunction) {
  auto bundle = freshBundle();
  auto g1 = geometry("g1"), g2 = geometry("g2", "other");
  auto mesh = std::make_shared<q3d::entities::Mesh>();
  mesh->set_name("m");
  for (auto a : std::vector<q3d::library::AssetPtr>{g1, g2, mesh}) bundle->addAsset(a);
  auto all = bundle->createIterator();
  EXPECT_EQ(all->get_numAssets(), 3);
  // Assets come in the order they were added, so the two calls after this one pass over g2 and the
  // mesh.
  EXPECT_EQ(all->next(), g1);
  all->next();
  all->next();
  auto late = geometry("late");
  bundle->addAsset(late);
  EXPECT_EQ(all->next(), late);  // the unfiltered view is live
  EXPECT_EQ(all->next(), nullptr);
  // Index -1 stands before the first asset: there is no current one until next() is called.
  all->setIndex(-1);
  EXPECT_EQ(all->get_currentAsset(), nullptr);
  // The geometries are g1, g2 and the late one; the mesh is left out by its type.
  EXPECT_EQ(bundle->createIterator("geometry")->get_numAssets(), 3);
  EXPECT_EQ(bundle->createIterator(std::nullopt, "other")->next(), g2);
  // The filter's answer counts by being null or not, not by being true: g1 gets null and is
  // dropped, while g2 and the late geometry get false and stay.
  auto dropG1 = rt::makeFunction(
      [g1](rt::DynamicArgs a) -> rt::Dynamic { return a[0].as<Geometry>() == g1 ? rt::Dynamic() : rt::Dynamic(false); }, 1);
  auto it = bundle->createIterator("geometry", std::nullopt, dropG1);
  EXPECT_EQ(it->get_numAssets(), 2);
  EXPECT_EQ(it->next(), g2);
}

TEST(AssetLibrary, FacadeWorksOnTheDefaultBundle) {
  EXPECT_EQ(Asset3DLibrary::getBundle(), Asset3DLibraryBundle::getInstance());
  EXPECT_EQ(Asset3DLibrary::getBundle(std::nullopt), Asset3DLibraryBundle::getInstance("default"));
  EXPECT_NE(Asset3DLibraryBundle::getInstance(""), Asset3DLibraryBundle::getInstance());
  // The default bundle outlives this test, so the asset has a name of its own and is removed
  // again.
  auto g = geometry("facade-test");
  Asset3DLibrary::addAsset(g);
  EXPECT_EQ(Asset3DLibrary::getAsset("facade-test"), g);
  Asset3DLibrary::removeAsset(g, false);
  Asset3DLibrary::stopLoad();
  // With nothing ever loaded the session list is a null pointer, not an empty list, and stopLoad
  // has to cope with that.
  EXPECT_FALSE(Asset3DLibrary::getBundle()->_loadingSessions);
}

// ---- loading with dependencies

struct Site {
  // Keyed by request path and read at each request, so a test may fill it after the server is up.
  // It is declared before the server so that it is destroyed after it, and the handler holds this,
  // so a Site must stay where it was made.
  std::map<std::string, std::string> files;
  qntest::LoopbackHttpServer server{[this](const qntest::HttpExchange& x) {
    auto it = files.find(x.path);
    return it == files.end() ? qntest::HttpAnswer(404, "no", "text/plain")
                             : qntest::HttpAnswer(200, it->second, "application/octet-stream");
  }};
};

TEST(AssetLoading, LoadsAModelWithItsTexturesFromLoopbackHttp) {
  nme::app::Headless app(64, 64);
  // The load below names no parser, so one has to be found among those enabled here.
  q3d::loaders::parsers::Parsers::enableAllBundled();
  Site site;
  site.files["/models/quad.obj"] = qntest::QUAD_OBJ;
  site.files["/models/quad.mtl"] = qntest::QUAD_MTL;
  site.files["/models/tex/skin.png"] = qntest::pngOf(4, 4);
  auto bundle = Asset3DLibraryBundle::getInstance("http-test");
  EventLog log;
  log.watch(*bundle, qntest::allLoadEvents());
  // The last argument is the namespace given to every asset checked below; lookups without "web"
  // would search elsewhere.
  auto token = bundle->load(std::make_shared<nme::net::URLRequest>(site.server.url("/models/quad.obj")), nullptr, "web");
  ASSERT_TRUE(token);
  // The error events end the wait too, so a failed load is reported by the checks below.
  qntest::runUntil(app, [&] { return log.has("resourceComplete") || log.has("loadError") || log.has("parseError"); });
  ASSERT_FALSE(log.entries.empty()) << site.server.count() << " requests";
  // The texture is asked for by the library and fetched once the OBJ text
  // is read; its material follows it.
  const std::string textureUrl = site.server.url("/models/tex/skin.png");
  // "quad" appears twice because the mesh comes first and the material of the same name last,
  // after the texture it needs. The texture is named by its full URL.
  EXPECT_EQ(log.only("assetComplete"),
            (std::vector<std::string>{"assetComplete:geometry", "assetComplete:quad", "assetComplete:" + textureUrl,
                                      "assetComplete:quad"}));
  EXPECT_EQ(log.only("materialComplete"), std::vector<std::string>{"materialComplete:quad"});
  EXPECT_EQ(log.entries.back(), "resourceComplete");
  EXPECT_FALSE(log.has("loadError"));
  // The material took the name too; with the default strategy the index
  // holds the later one, so the mesh is found by kind.
  EXPECT_EQ(bundle->getAsset("quad", "web")->get_assetType(), "material");
  auto mesh = std::dynamic_pointer_cast<q3d::entities::Mesh>(bundle->createIterator("mesh", "web")->next());
  ASSERT_TRUE(mesh);
  auto material = std::dynamic_pointer_cast<q3d::materials::TextureMaterial>(mesh->get_material());
  ASSERT_TRUE(material);
  EXPECT_EQ(material->get_texture(), bundle->getAsset(textureUrl, "web"));
  EXPECT_TRUE(bundle->_loadingSessions->empty());
  // Model, material library and texture are each requested once.
  EXPECT_EQ(site.server.count(), 3u);
}

TEST(AssetLoading, ProjectFileDataLoadsWithMappedDependencies) {
  nme::app::Headless app(64, 64);
  q3d::loaders::parsers::Parsers::enableAllBundled();
  auto context = std::make_shared<q3d::loaders::misc::AssetLoaderContext>();
  // The keys are the URLs as the documents write them, relative and unresolved, because data
  // handed over directly has no address to resolve them against.
  context->mapUrlToData("quad.mtl", rt::Dynamic::fromObject(qntest::bytesOf(qntest::QUAD_MTL)));
  context->mapUrlToData("tex/skin.png", rt::Dynamic::fromObject(qntest::bytesOf(qntest::pngOf(2, 2))));
  auto loader = std::make_shared<q3d::loaders::Loader3D>(false);
  EventLog log;
  log.watch(*loader, qntest::allLoadEvents());
  auto token = loader->loadData(rt::Dynamic::fromObject(qntest::bytesOf(qntest::QUAD_OBJ)), context);
  ASSERT_TRUE(token);
  qntest::runUntil(app, [&] { return log.has("resourceComplete"); });
  ASSERT_TRUE(log.has("resourceComplete"));
  // The texture bears the mapped URL as its name, where a load over HTTP gives it the full one.
  EXPECT_EQ(log.only("textureComplete"), std::vector<std::string>{"textureComplete:tex/skin.png"});
  EXPECT_EQ(log.only("meshComplete"), std::vector<std::string>{"meshComplete:quad"});
  ASSERT_EQ(loader->get_numChildren(), 1);  // the mesh is adopted, nothing else
  EXPECT_TRUE(loader->_loadingSessions.empty());  // the finished load is dropped
}

TEST(AssetLoading, DependencyUrlsStayWhereTheDocumentPutThem) {
  nme::app::Headless app(64, 64);
  q3d::loaders::parsers::Parsers::enableAllBundled();
  // A local file that a remote document must not reach.
  qntest::TempDir tmp("loading-secret");
  auto secret = tmp.dir() / "secret.png";
  std::ofstream(secret, std::ios::binary) << qntest::pngOf(2, 2);
  // Four ways out of the model's folder: an absolute path, a climb with "..", a file URL and
  // another host.
  const std::string libraries[] = {
      "newmtl skin\nmap_Kd " + secret.string() + "\n",
      "newmtl skin\nmap_Kd ../../etc/skin.png\n",
      "newmtl skin\nmap_Kd file://" + secret.string() + "\n",
      "newmtl skin\nmap_Kd http://example.invalid/skin.png\n",
  };
  for (const std::string& mtl : libraries) {
    SCOPED_TRACE(mtl);
    // A new server for each library starts the request count at zero.
    Site site;
    site.files["/m/quad.obj"] = qntest::QUAD_OBJ;
    site.files["/m/quad.mtl"] = mtl;
    auto bundle = freshBundle();
    EventLog log;
    log.watch(*bundle, qntest::allLoadEvents());
    bundle->load(std::make_shared<nme::net::URLRequest>(site.server.url("/m/quad.obj")));
    // A refused texture does not stop the load, so resourceComplete is still the event to wait
    // for.
    qntest::runUntil(app, [&] { return log.has("resourceComplete"); });
    ASSERT_EQ(log.only("loadError").size(), 1u);
    // The word tells a refusal from a fetch that was tried and failed, such as a 404.
    EXPECT_NE(log.only("loadError")[0].find("refused"), std::string::npos);
    EXPECT_FALSE(log.has("textureComplete"));
    EXPECT_TRUE(log.has("meshComplete"));  // the model still loads, on its default texture
    // Only the model and its library were requested. From /m/ the climbing path would lead to
    // /etc/skin.png on this same server, and a third request would show it.
    EXPECT_EQ(site.server.count(), 2u);
  }
  std::filesystem::remove(secret);
}

TEST(AssetLoading, ParseErrorsReachTheContainerOnceAndEndTheLoad) {
  nme::app::Headless app(64, 64);
  auto loader = std::make_shared<q3d::loaders::Loader3D>(false);
  EventLog log;
  log.watch(*loader, qntest::allLoadEvents());
  auto parser = std::make_shared<q3d::loaders::parsers::OBJParser>();
  loader->loadData(rt::Dynamic::fromObject(qntest::bytesOf("v 0 0 0\nf 1 2 3\n")), nullptr, std::nullopt, parser);
  qntest::runUntil(app, [&] { return log.has("parseError"); });
  // More frames after the error would bring out a second report or a late completion.
  app.stepFrames(20);
  ASSERT_EQ(log.only("parseError").size(), 1u);
  EXPECT_NE(log.entries[0].find("line 2"), std::string::npos);
  EXPECT_FALSE(log.has("resourceComplete"));
  EXPECT_FALSE(log.has("assetComplete"));
  EXPECT_TRUE(loader->_loadingSessions.empty());
}

TEST(AssetLoading, UnhandledSynchronousErrorsLeaveTheCall) {
  nme::app::Headless app(64, 64);
  auto bundle = freshBundle();
  // Data no parser accepts, and nobody listening for load errors.
  EXPECT_THROW(bundle->loadData(rt::Dynamic::fromObject(qntest::bytesOf("no model here"))), std::exception);
  EventLog log;
  log.watch(*bundle, {"loadError"});
  // With a listener in place the same failure arrives as an event, and the call returns a null
  // token instead of throwing.
  EXPECT_FALSE(bundle->loadData(rt::Dynamic::fromObject(qntest::bytesOf("no model here"))));
  EXPECT_EQ(log.only("loadError").size(), 1u);
  EXPECT_TRUE(bundle->_loadingSessions->empty());  // the ended load is not kept
}

// A load called without what it loads fails in the call, where the script
// can catch it, instead of turning to a file of no name and failing later
// out of its reach; nothing of it stays, and frames go on.
TEST(AssetLoading, ALoadWithoutDataOrRequestIsAnErrorOfTheCall) {
  nme::app::Headless app(64, 64);
  auto loader = std::make_shared<q3d::loaders::Loader3D>(false);
  auto bundle = freshBundle();
  EventLog log;
  log.watch(*loader, qntest::allLoadEvents());
  log.watch(*bundle, qntest::allLoadEvents());
  // With a parser supplied, the failure cannot come from finding none for the data.
  auto parser = std::make_shared<q3d::loaders::parsers::OBJParser>();
  rt::Dynamic byName = rt::Dynamic::fromObject(loader);
  // The same mistake is made through typed calls and through calls by name, where arguments may be
  // left out altogether or be null.
  const std::vector<std::function<void()>> calls = {
      [&] { byName.get("loadData")(); },
      [&] { loader->loadData(rt::Dynamic(), nullptr, std::nullopt, parser); },
      [&] { bundle->loadData(rt::Dynamic(), nullptr, std::nullopt, parser); },
      [&] { bundle->load(nullptr, nullptr, std::nullopt, nullptr); },
      [&] { rt::Dynamic::fromObject(bundle).get("load")(rt::Dynamic(), "x.obj", rt::Dynamic(), 4096); },
  };
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_THROW(calls[i](), rt::Error) << i;
  EXPECT_TRUE(loader->_loadingSessions.empty());
  // The list may never have been made, so null counts as empty here.
  EXPECT_TRUE(!bundle->_loadingSessions || bundle->_loadingSessions->empty());
  int frames = 0;
  auto counter = nme::events::EventDispatcher::makeListener([&](nme::events::Event&) { ++frames; });
  app.window()->stage->addEventListener(nme::events::Event::ENTER_FRAME, counter);
  app.stepFrames(10);
  EXPECT_GE(frames, 10);
  // The streamed message is evaluated only when the check fails, so entries[0] is not read from an
  // empty log.
  EXPECT_TRUE(log.entries.empty()) << log.entries[0];
}

}  // namespace
