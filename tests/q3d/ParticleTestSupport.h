#pragma once

// What the particle tests share: particle geometries of small squares made
// by hand, and initialisation functions written as C++ lambdas.

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "q3d/animators/data/ParticleProperties.h"
#include "q3d/core/base/CompactSubGeometry.h"
#include "q3d/core/base/ParticleGeometry.h"
#include "rt/Function.h"

namespace particletest {

using q3d::animators::data::ParticleProperties;
using q3d::core::base::CompactSubGeometry;
using q3d::core::base::ParticleGeometry;

// One square of a particle geometry: its centre and half side.
struct Square {
  double x = 0, y = 0, half = 0.1;
};

// The squares at depth 0, each a particle of 4 vertices, at most `perSub`
// of them in one sub-geometry.
inline std::shared_ptr<ParticleGeometry> squares(const std::vector<Square>& each, int perSub = INT_MAX) {
  auto geometry = std::make_shared<ParticleGeometry>();
  geometry->particles = std::make_shared<std::vector<q3d::core::base::data::ParticleDataPtr>>();
  const int count = static_cast<int>(each.size());
  for (int first = 0; first < count; first += perSub) {
    const int n = std::min(perSub, count - first);
    std::vector<double> xyz, uv, normals, tangents;
    std::vector<std::uint32_t> triangles;
    for (int p = 0; p < n; ++p) {
      const Square& s = each[static_cast<std::size_t>(first + p)];
      const double x0 = s.x - s.half, x1 = s.x + s.half, y0 = s.y - s.half, y1 = s.y + s.half;
      const auto v = static_cast<std::uint32_t>(p * 4);
      xyz.insert(xyz.end(), {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0});
      uv.insert(uv.end(), {0, 1, 1, 1, 1, 0, 0, 0});
      for (int k = 0; k < 4; ++k) {
        normals.insert(normals.end(), {0, 0, -1});
        tangents.insert(tangents.end(), {1, 0, 0});
      }
      triangles.insert(triangles.end(), {v, v + 2, v + 1, v, v + 3, v + 2});
    }
    auto sub = std::make_shared<CompactSubGeometry>();
    const auto list = [](std::vector<double> values) { return std::make_shared<std::vector<double>>(std::move(values)); };
    sub->fromVectors(list(xyz), list(uv), list(normals), list(tangents));
    sub->updateIndexData(std::make_shared<std::vector<std::uint32_t>>(std::move(triangles)));
    geometry->addSubGeometry(sub);
    for (int p = 0; p < n; ++p) {
      auto particle = std::make_shared<q3d::core::base::data::ParticleData>();
      particle->particleIndex = first + p;
      particle->numVertices = 4;
      particle->startVertexIndex = p * 4;
      particle->subGeometry = sub;
      geometry->particles->push_back(particle);
    }
  }
  geometry->numParticles = count;
  return geometry;
}

// `count` squares about the origin.
inline std::shared_ptr<ParticleGeometry> squares(int count, double half = 0.1, int perSub = INT_MAX) {
  return squares(std::vector<Square>(static_cast<std::size_t>(count), Square{0, 0, half}), perSub);
}

// An initialisation function that runs `f` on each particle's record.
inline rt::Dynamic initWith(std::function<void(ParticleProperties&)> f) {
  return rt::makeFunction([f = std::move(f)](rt::DynamicArgs args) {
    f(*rt::arg(args, 0).as<ParticleProperties>());
    return rt::Dynamic();
  });
}

}  // namespace particletest
