/*
 * Pins how ProjectHelper maps file extensions and content types to editor types, script content
 * types and MIME types. The first three tests call its functions directly with tables of inputs,
 * where nullopt stands for a missing value; the last two reach the same class and its enum by name
 * through rt's class information. The tests share one piece of state, the _mappings table, which
 * one of them replaces and must put back.
 */
#include <gtest/gtest.h>

#include <map>

#include "rt/ClassInfo.h"
#include "rt/Record.h"
#include "view/ProjectHelper.h"

using rt::Dynamic;
using view::EditorType;
using view::ProjectHelper;
using Text = std::optional<std::string>;

namespace {

TEST(FileKind, EditorTypeByExtensionThenContentType) {
  struct Case {
    Text extension, contentType;
    EditorType type;
  };
  // The content type is compared whole: "text/plain; charset=utf-8" without an extension gives
  // UNKNOWN, as the parameter is not stripped. Nor is a text/ prefix enough, as css with text/css
  // shows.
  std::vector<Case> cases = {
      {"lua", "application/octet-stream", EditorType::LUA_SCRIPT},
      {"LUA", std::nullopt, EditorType::UNKNOWN},
      {"js", "text/plain", EditorType::JAVA_SCRIPT},
      {"xml", "text/plain", EditorType::TEXT},  // the content type is tested before the XML extensions
      {"txt", "text/xml", EditorType::TEXT},    // txt is tested before the XML content types
      {"json", std::nullopt, EditorType::UNKNOWN},
      {"json", "application/json", EditorType::TEXT},
      {"css", "text/css", EditorType::UNKNOWN},
      {std::nullopt, "text/html", EditorType::XML},
      {"svg", std::nullopt, EditorType::XML},
      {"shtm", std::nullopt, EditorType::XML},
      {std::nullopt, "application/x-javascript", EditorType::JAVA_SCRIPT},
      {std::nullopt, "text/plain; charset=utf-8", EditorType::UNKNOWN},
      {std::nullopt, std::nullopt, EditorType::UNKNOWN},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProjectHelper::getEditorType(c.extension, c.contentType), c.type)
        << c.extension.value_or("null") << " / " << c.contentType.value_or("null");
}

TEST(FileKind, ScriptContentTypes) {
  // nullopt can be a key because an empty optional orders before every string. Unlisted
  // extensions, "JS" among them, fall back to text/plain, whereas getMimeType falls back to
  // application/octet-stream.
  std::map<Text, std::string> expected = {
      {"js", "application/javascript"}, {"xml", "text/xml"},  {"htm", "text/html"},    {"shtml", "text/html"},
      {"xhtml", "application/xhtml+xml"}, {"svg", "image/svg+xml"}, {"lua", "text/plain"}, {"txt", "text/plain"},
      {"json", "text/plain"},          {std::nullopt, "text/plain"}, {"JS", "text/plain"},
  };
  for (const auto& [extension, type] : expected)
    EXPECT_EQ(ProjectHelper::getScriptContentTypeByExtension(extension), type) << extension.value_or("null");
  EXPECT_EQ(ProjectHelper::getMimeType("js"), "application/x-javascript") << "the MIME table differs for .js";
}

TEST(FileKind, MimeTypesByExactExtension) {
  // A leading dot is optional, but case must match the table's key: "AAC" is found and "aac" is
  // not. "dll.config" is looked up whole, not by its last part.
  std::map<Text, std::string> expected = {
      {"png", "image/png"},
      {".png", "image/png"},
      {"PNG", "application/octet-stream"},
      {"AAC", "audio/aac"},
      {"aac", "application/octet-stream"},
      {"", "application/octet-stream"},
      {".", "application/octet-stream"},
      {"svg", "application/octet-stream"},
      {std::nullopt, "application/octet-stream"},
      {"txt", "text/plain"},
      {"lua", "text/plain"},
      {"xml", "text/xml"},
      {"dll.config", "text/xml"},
      {"filters", "Application/xml"},
      {"zip", "application/x-zip-compressed"},
      {".323", "text/h323"},
      {"searchConnector-ms", "application/windows-search-connector+xml"},
  };
  for (const auto& [extension, type] : expected) EXPECT_EQ(ProjectHelper::getMimeType(extension), type) << extension.value_or("null");
}

TEST(FileKind, TheTableIsReachableAndReplaceableByName) {
  Dynamic helper = rt::ClassInfo::byName("view.ProjectHelper")->value();
  Dynamic table = helper.get("_mappings");
  rt::Record& r = *table.asRecord();
  // Fatal on a mismatch, so front() and back() below never run on an empty table.
  ASSERT_EQ(r.size(), 561u);
  EXPECT_EQ(r.entries().front().first, ".323");
  EXPECT_EQ(r.entries().back().first, ".zip");
  std::map<std::string, int> byType;
  for (const auto& [key, type] : r.entries()) ++byType[type.asString()];
  EXPECT_EQ(byType["text/plain"], 57);
  EXPECT_EQ(byType["application/octet-stream"], 57);
  EXPECT_EQ(byType["application/xml"], 40);
  EXPECT_EQ(byType["text/xml"], 21);

  // With one entry left, png drops to the default, which shows that lookups read the field's
  // current value. The checks up to the restore are non-fatal, so a failed one still lets the
  // table be put back.
  helper.set("_mappings", rt::makeRecord({{".md", "text/markdown"}}));
  EXPECT_EQ(ProjectHelper::getMimeType("md"), "text/markdown");
  EXPECT_EQ(ProjectHelper::getMimeType("png"), "application/octet-stream");
  // Without this, later tests in the same process would look up types in the one-entry table.
  helper.set("_mappings", table);
  EXPECT_EQ(ProjectHelper::getMimeType("png"), "image/png");

  EXPECT_EQ(helper.get("FILE_EXECUTABLE").asInt(), 1);
  EXPECT_EQ(helper.get("FILE_EXECUTABLE_NO_CONSOLE").asInt(), 3);
}

TEST(FileKind, EditorTypesAreEnumValuesByName) {
  const rt::EnumInfo* e = rt::EnumInfo::byName("view.EditorType");
  ASSERT_NE(e, nullptr);
  std::vector<std::string> names;
  for (const auto& ctor : e->constructors()) names.push_back(ctor.name);
  // Compares the order of the constructors as well as their names.
  EXPECT_EQ(names, (std::vector<std::string>{"LUA_SCRIPT", "JAVA_SCRIPT", "TEXT", "XML", "UNKNOWN"}));
  // Dynamic() passes null as the content type, so the extension alone decides.
  Dynamic type = rt::ClassInfo::byName("view.ProjectHelper")->value().get("getEditorType")("lua", Dynamic());
  EXPECT_TRUE(type.same(e->createByName("LUA_SCRIPT"))) << "values compare by identity";
  EXPECT_EQ(type.toString(), "EditorType.LUA_SCRIPT");
}

}  // namespace
