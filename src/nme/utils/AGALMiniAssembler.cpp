/*
 * Turns AGAL source text into bytecode in a byte array and offers this to scripts. assemble()
 * checks the program kind, parses, encodes, and leaves the result or the error text in the object
 * for the property getters.
 */
#include "nme/utils/AGALMiniAssembler.h"

#include <cctype>

#include "nme/backend/gl/AgalBytecode.h"
#include "nme/backend/gl/AgalParser.h"
#include "nme/display3D/Enums.h"
#include "rt/Error.h"

namespace nme::utils {

std::shared_ptr<ByteArray> AGALMiniAssembler::assemble(const std::string& mode, const std::string& source) {
  using namespace backend::gl::agal;
  // Both results are reset first, so after a failed assembly agalcode is an empty array, not the
  // previous program.
  error_.clear();
  agalcode_ = std::make_shared<ByteArray>();
  std::string m;
  // The mode is matched without regard to case. The cast matters: std::tolower is undefined for a
  // negative char.
  for (char ch : mode) m += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  bool vertex = m == "vertex";
  if (!vertex && m != "fragment") throw rt::Error("Unknown program type \"" + mode + "\": use \"vertex\" or \"fragment\"");
  try {
    agalcode_->data = toBytecode(parse(vertex ? ProgramKind::Vertex : ProgramKind::Fragment, source));
  } catch (const rt::Error& e) {
    // The message is kept for the error property, and the same exception still reaches the caller.
    error_ = e.message();
    throw;
  }
  return agalcode_;
}

QN_REGISTER_CLASS(AGALMiniAssembler, "nme.utils.AGALMiniAssembler", rt::Object) {
  c.ctor<bool>();
  // Only the first two arguments are read here: mode and source.
  c.methodFn("assemble", 4, [](rt::Object* o, rt::DynamicArgs a) -> rt::Dynamic {
    // The mode may also be a Context3DProgramType value.
    std::string mode = a.size() > 0 && a[0].isEnum()
                           ? (rt::Conv<display3D::Context3DProgramType>::from(a[0]) == display3D::Context3DProgramType::VERTEX
                                  ? "vertex"
                                  : "fragment")
                           : rt::argAt<std::string>(a, 0);
    return static_cast<AGALMiniAssembler*>(o)->assemble(mode, rt::argAt<std::string>(a, 1));
  });
  c.prop("agalcode", &AGALMiniAssembler::get_agalcode);
  c.prop("error", &AGALMiniAssembler::get_error);
}

}  // namespace nme::utils
