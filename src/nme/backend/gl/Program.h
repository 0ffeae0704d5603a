#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "nme/backend/gl/AgalProgram.h"
#include "nme/backend/gl/Resource.h"
#include "nme/backend/gl/Shader.h"

namespace nme::backend::gl {

// A linked vertex and fragment shader pair, and what the draw needs to know of it.
class Program : public Resource {
 public:
  struct SamplerUse {
    bool used = false;
    bool cube = false;
    agal::Sampler flags;  // used unless the context's sampler state overrides them
  };
  enum Stage { VERTEX = 0, FRAGMENT = 1 };

  explicit Program(GpuContext& ctx);
  ~Program() override;

  // Links the two shaders; throws rt::Error with the reason when they do not fit.
  void upload(const ShaderPtr& vertex, const ShaderPtr& fragment);

  bool linked() const { return linked_; }
  std::uint64_t links() const { return links_; }  // counts uploads
  std::uint32_t id() const { return id_; }
  std::uint32_t attributes() const { return attributes_; }
  const std::array<SamplerUse, 16>& samplers() const { return samplers_; }
  int constants(Stage s) const { return static_cast<int>(locations_[s].size()); }
  int location(Stage s, int reg) const { return locations_[s][static_cast<std::size_t>(reg)]; }
  // The constant data version last uploaded into this program, per stage.
  std::uint64_t seen[2] = {0, 0};

 protected:
  void release() override;

 private:
  void inspect(const Shader& fragment);

  std::uint32_t id_ = 0;
  bool linked_ = false;
  std::uint64_t links_ = 0;
  std::uint32_t attributes_ = 0;
  std::array<SamplerUse, 16> samplers_{};
  std::vector<int> locations_[2];
};

}  // namespace nme::backend::gl
