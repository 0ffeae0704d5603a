#pragma once

#include <memory>
#include <string>

#include "nme/utils/ByteArray.h"
#include "rt/Object.h"

namespace nme::utils {

// AGAL text to AGAL bytecode (version 1), for Program3D.upload.
class AGALMiniAssembler : public rt::Object {
  QN_OBJECT(AGALMiniAssembler)
 public:
  explicit AGALMiniAssembler(bool debugging = false) : debugging_(debugging) {}

  // mode: "vertex" or "fragment". Throws rt::Error naming the line and the
  // reason; `error` keeps that text until the next assembly.
  std::shared_ptr<ByteArray> assemble(const std::string& mode, const std::string& source);
  std::shared_ptr<ByteArray> get_agalcode() const { return agalcode_; }
  const std::string& get_error() const { return error_; }

 private:
  bool debugging_;
  std::shared_ptr<ByteArray> agalcode_;
  std::string error_;
};

}  // namespace nme::utils
