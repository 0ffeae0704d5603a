/*
 * Checks the part of the cloud code that providers share: the tree of folder and file nodes, the
 * default local paths, and calls made by name as a script makes them. A minimal provider inherits
 * both the common base and the interface, so the tests can tell what the base answers from what a
 * provider must supply. The calls by name find an operation registered on the base and must end in
 * the override of the object at hand, or in a script error when the object does not implement the
 * interface.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "cloud/BaseCloudAPI.h"
#include "cloud/CloudDropboxAPI.h"
#include "cloud/CloudGoogleDriveAPI.h"
#include "cloud/CloudItemNode.h"
#include "cloud/CloudOneDriveAPI.h"
#include "cloud/ICloudAPI.h"
#include "nme/filesystem/File.h"
#include "rt/Bytes.h"
#include "rt/ClassInfo.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "support/TestUtil.h"

namespace {

using cloud::CloudItemNode;

// The least provider: answers from the item record's "name".
class NameOnlyProvider : public cloud::BaseCloudAPI, public cloud::ICloudAPI {
 public:
  bool isKeyObtained() override { return false; }
  void obtainKey() override {}
  // Both bases have an isFolder, so this override sends the interface's call to the base's
  // version, which is the one the folder test is about.
  bool isFolder(const std::shared_ptr<CloudItemNode>& node) override { return BaseCloudAPI::isFolder(node); }
  std::shared_ptr<CloudItemNode> buildItemTree(const TextCallback&) override {
    // The root of a tree has no parent and no item record, yet counts as a folder.
    return std::make_shared<CloudItemNode>(nullptr, rt::Dynamic(), true);
  }
  std::optional<std::string> getFileDescription(const std::shared_ptr<CloudItemNode>&) override { return ""; }
  rt::Dynamic insertFile(const std::shared_ptr<CloudItemNode>&, const std::string&, const std::string&,
                         const std::shared_ptr<rt::Bytes>&, const TextCallback&) override {
    return rt::Dynamic();
  }
  rt::Dynamic updateFile(const std::string&, const std::string&, const std::shared_ptr<rt::Bytes>&,
                         const TextCallback&) override {
    return rt::Dynamic();
  }
  std::shared_ptr<rt::Bytes> downloadFile(const std::string&, const rt::Dynamic&, const TextCallback&) override {
    return nullptr;
  }
  rt::Dynamic getFileInfo(const std::string&, const TextCallback&) override { return rt::Dynamic(); }
  std::optional<std::string> getItemKey(const rt::Dynamic& item) override {
    // A name that is not a string gives no key instead of a converted text.
    rt::Dynamic v = item.get("name");
    return v.isString() ? std::optional<std::string>(v.asString()) : std::nullopt;
  }
  std::optional<std::string> getItemTitle(const rt::Dynamic& item) override { return getItemKey(item); }
  std::optional<std::string> getItemFileExtension(const rt::Dynamic&) override { return std::nullopt; }
  std::optional<std::string> getItemContentType(const rt::Dynamic&) override { return std::nullopt; }
  // 3000000000 is above 2147483647, the largest signed 32-bit value, so a size narrowed to 32 bits
  // on its way to a script would show.
  std::optional<std::int64_t> getItemSize(const rt::Dynamic&) override { return 3000000000LL; }
  std::optional<std::string> getItemModifiedDate(const rt::Dynamic&) override { return std::nullopt; }
  std::optional<std::string> getJSONErrorDescription(const rt::Dynamic&) override { return std::nullopt; }
};

TEST(CloudApi, FoldersAreNodesWithAChildMap) {
  NameOnlyProvider api;
  auto root = api.buildItemTree(nullptr);
  // The last argument decides the kind: true gives the node a child map, false leaves the map
  // null, and isFolder follows from that rather than from the item.
  auto folder = std::make_shared<CloudItemNode>(root, rt::makeRecord({{"name", rt::Dynamic("src")}}), true);
  auto file = std::make_shared<CloudItemNode>(folder, rt::makeRecord({{"name", rt::Dynamic("a.lua")}}), false);
  // The two directions are linked apart: the constructor stored the parent, and addChild now
  // enters the node in the parent's map under its name.
  root->addChild("src", folder);
  folder->addChild("a.lua", file);

  EXPECT_TRUE(api.isFolder(root));
  EXPECT_TRUE(api.isFolder(folder));
  EXPECT_FALSE(api.isFolder(file));
  EXPECT_EQ(file->get_parent(), folder);
  EXPECT_EQ(folder->get_parent(), root);
  EXPECT_FALSE(root->get_parent());
  // A null node must end in the error a script can catch, not in a crash.
  EXPECT_EQ(qntest::errorOf([&] { api.isFolder(nullptr); }), "Null Object Reference");

  // By name, the child map reads as a record and a file's as null.
  rt::Dynamic node = rt::Dynamic::fromObject(folder);
  EXPECT_TRUE(node.get("child").isRecord());
  EXPECT_TRUE(rt::Dynamic::fromObject(file).get("child").isNull());
  EXPECT_EQ(node.get("item").get("name").toString(), "src");
}

TEST(CloudApi, LocalPathsAndRedirect) {
  cloud::BaseCloudAPI base;
  EXPECT_EQ(base.redirect_url, "http://localhost:2000/serverscript/oauth.lua");
  EXPECT_EQ(base.documentPath, nme::filesystem::File::get_documentsDirectory()->get_nativePath());
  EXPECT_EQ(base.storagePath, nme::filesystem::File::get_applicationStorageDirectory()->get_nativePath());
  EXPECT_EQ(base.serverScriptPath, base.documentPath + "/lua/serverscript/");
  // Reading the folders leaves no script folder behind.
  EXPECT_FALSE(std::filesystem::exists(base.serverScriptPath));
}

TEST(CloudApi, TheInterfaceByName) {
  const rt::ClassInfo* info = rt::ClassInfo::byName("cloud.ICloudAPI");
  ASSERT_NE(info, nullptr);
  auto provider = std::make_shared<NameOnlyProvider>();
  // The provider has two base classes, so the pointer to rt::Object is reached through
  // BaseCloudAPI. This shared_ptr constructor keeps that pointer while sharing ownership with
  // provider, so the object lives as long as either handle does.
  std::shared_ptr<rt::Object> object(provider, static_cast<cloud::BaseCloudAPI*>(provider.get()));
  rt::Dynamic item = rt::makeRecord({{"name", rt::Dynamic("main.lua")}});
  rt::Dynamic args[] = {item};
  EXPECT_EQ(info->find("getItemKey")->invoke(object.get(), args).toString(), "main.lua");
  // The size arrives as a floating-point number; a double holds 3000000000 exactly, so comparing
  // for equality is sound.
  EXPECT_EQ(info->find("getItemSize")->invoke(object.get(), args).asFloat(), 3000000000.0);
  EXPECT_EQ(info->find("isKeyObtained")->invoke(object.get(), {}).asBool(), false);

  // A bare base has the registered names but not the interface, so the call finds no provider
  // behind the object and must raise the null-object error.
  auto notOne = std::make_shared<cloud::BaseCloudAPI>();
  EXPECT_EQ(qntest::errorOf([&] { info->find("isKeyObtained")->invoke(notOne.get(), {}); }), "Null Object Reference");
  for (const char* name : {"cloud.BaseCloudAPI", "cloud.CloudItemNode"}) EXPECT_NE(rt::ClassInfo::byName(name), nullptr);
}

// The operations are registered once, on the base: by name, as a script
// calls them, each provider answers with its own, and the bare base with
// the null-object error.
TEST(CloudApi, EachProviderAnswersByNameWithItsOwnOperations) {
  // One record carries several error layouts at once, a nested error with code, message and tag
  // beside a summary at the top, so that each of the three providers finds a text in it.
  const rt::Dynamic answer = rt::makeRecord(
      {{"error", rt::makeRecord({{"code", rt::Dynamic("c")}, {"message", rt::Dynamic("m")}, {".tag", rt::Dynamic("t")}})},
       {"error_summary", rt::Dynamic("s")}});
  const std::shared_ptr<cloud::ICloudAPI> providers[] = {std::make_shared<cloud::CloudDropboxAPI>(),
                                                         std::make_shared<cloud::CloudGoogleDriveAPI>(),
                                                         std::make_shared<cloud::CloudOneDriveAPI>()};
  for (const auto& api : providers) {
    // ICloudAPI is a separate base, so a dynamic cast crosses over to the rt::Object side of the
    // same provider.
    rt::Dynamic provider = rt::Dynamic::fromObject(std::dynamic_pointer_cast<rt::Object>(api));
    SCOPED_TRACE(rt::Type::getClass(provider)->name());
    rt::Dynamic said = rt::Reflect::callMethod(provider, rt::Reflect::field(provider, "getJSONErrorDescription"),
                                               rt::DynamicArgs(&answer, 1));
    ASSERT_TRUE(said.isString());
    // The direct virtual call supplies the expected text, so the test holds no copy of a
    // provider's wording and checks just that the call by name reaches the same override.
    EXPECT_EQ(said.asString(), api->getJSONErrorDescription(answer).value_or(""));
    EXPECT_FALSE(rt::Reflect::callMethod(provider, rt::Reflect::field(provider, "isKeyObtained"), {}).asBool());
  }
  rt::Dynamic bare = rt::Dynamic::fromObject(std::make_shared<cloud::BaseCloudAPI>());
  EXPECT_EQ(qntest::errorOf([&] { rt::Reflect::callMethod(bare, rt::Reflect::field(bare, "isKeyObtained"), {}); }),
            "Null Object Reference");
}

}  // namespace
