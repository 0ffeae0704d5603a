/*
 * Runs model files through the parsers one at a time and records what each load produced. File
 * paths are gathered and sorted first; then each file is read into memory, matched to a parser by
 * its extension, loaded under a timer and summed over its meshes. A load that fails becomes text
 * in the report, not a test failure.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "LoaderTestSupport.h"
#include "q3d/core/base/Geometry.h"
#include "q3d/entities/Mesh.h"
#include "q3d/loaders/misc/SingleFileLoader.h"
#include "q3d/loaders/parsers/Max3DSParser.h"

namespace {

// Parses every OBJ, 3DS, MD2 and MD5 mesh file under $QN_REALWORLD_MODELS
// and writes "path<TAB>meshes<TAB>vertices<TAB>faces<TAB>error" lines to
// $QN_REALWORLD_OUT, for comparison with another importer's counts. Skipped
// without the variables.
TEST(RealWorldModels, ParsesEveryFileUnderTheGivenFolder) {
  const char* dir = std::getenv("QN_REALWORLD_MODELS");
  const char* out = std::getenv("QN_REALWORLD_OUT");
  if (!dir || !out) GTEST_SKIP() << "set QN_REALWORLD_MODELS and QN_REALWORLD_OUT";
  nme::app::Headless app(32, 32);
  q3d::loaders::parsers::Parsers::enableAllBundled();
  q3d::loaders::misc::SingleFileLoader::enableParser(&q3d::loaders::parsers::Max3DSParser::staticClass());
  std::ofstream report(out);
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    std::string ext = entry.path().extension().string();
    // tolower needs a value in unsigned char range, so the lambda takes one; a negative char would
    // be undefined behaviour.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".obj" || ext == ".3ds" || ext == ".md2" || ext == ".md5mesh") files.push_back(entry.path());
  }
  // Directory iteration order is unspecified; sorting keeps reports from two runs comparable line
  // by line.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto context = std::make_shared<q3d::loaders::misc::AssetLoaderContext>();
    context->set_includeDependencies(false);
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    q3d::loaders::parsers::ParserBasePtr parser;
    // The test takes the extension without its dot, ".obj" as "obj". The loop does not stop at a
    // match, so the last accepting parser wins.
    for (auto c : q3d::loaders::misc::SingleFileLoader::parsers())
      if (q3d::loaders::parsers::parserClassAccepts(c, "supportsType", rt::Dynamic(ext.substr(1))))
        parser = std::dynamic_pointer_cast<q3d::loaders::parsers::ParserBase>(c->createInstance({}));
    // Printed and flushed before the load, so a crash or hang leaves the file's name on the
    // console.
    std::cerr << path.string() << std::endl;
    // The time covers the load and the byte conversion, but not the disk read above.
    auto start = std::chrono::steady_clock::now();
    qntest::LoadRun run(app, qntest::bytesOf(bytes), parser, context, 200000);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::size_t meshes = 0, vertices = 0, faces = 0;
    for (const auto& mesh : run.all<q3d::entities::Mesh>()) {
      ++meshes;
      // Geometry shared by two meshes counts twice.
      for (const auto& sub : mesh->get_geometry()->get_subGeometries()) {
        vertices += static_cast<std::size_t>(sub->get_numVertices());
        faces += static_cast<std::size_t>(sub->get_numTriangles());
      }
    }
    std::string error = run.complete ? "" : (run.error.empty() ? "unfinished" : run.error);
    // The load time in milliseconds stands between the faces and the error.
    report << path.string() << '\t' << meshes << '\t' << vertices << '\t' << faces << '\t' << ms << '\t' << error
           << std::endl;
  }
}

}  // namespace
