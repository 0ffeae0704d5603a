/*
 * Compiles Lua source to a binary chunk, driven by command line style options. compile reads the
 * options, loads each source as text inside a protected call and collects the output of lua_dump
 * in a string through appendChunk. With -s, Stripper walks that string once, function by function,
 * and builds a second one. The output file is opened only after Lua has been left, so a syntax
 * error leaves an existing file untouched.
 */
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "native/lua/LuaBridge.h"
#include "rt/Error.h"

// The compiler behind Lib.Tool.luac: a subset of the stand-alone luac
// (-o file, -p, -s, -v), compiling one source file to one output.

namespace native::lua {
namespace {

[[noreturn]] void fail(const std::string& message) { throw rt::Error("luac: " + message); }

// An exception must not pass through the C frames of lua_dump, so a failed append becomes a
// nonzero result, which ends the dump and reaches compile as its return value.
int appendChunk(lua_State*, const void* block, size_t size, void* out) {
  try {
    static_cast<std::string*>(out)->append(static_cast<const char*>(block), size);
    return 0;
  } catch (...) {
    return 1;
  }
}

// Lua 5.2 cannot leave debug information out of lua_dump, so -s rewrites the
// dumped chunk without it: no source name, line numbers, local or upvalue
// names. The layout is the one lua_dump writes on this machine.
class Stripper {
 public:
  explicit Stripper(const std::string& in) : in_(in) {}

  std::string run() {
    // The size test comes first because the reads of bytes 7 to 10 rely on a full header.
    if (in_.size() < HEADER || in_.compare(0, 4, LUA_SIGNATURE) != 0) damaged();
    intSize_ = static_cast<unsigned char>(in_[7]);
    sizeSize_ = static_cast<unsigned char>(in_[8]);
    instructionSize_ = static_cast<unsigned char>(in_[9]);
    numberSize_ = static_cast<unsigned char>(in_[10]);
    copy(HEADER);
    function(0);
    if (pos_ != in_.size()) damaged();
    return out_;
  }

 private:
  static constexpr std::size_t HEADER = 18;
  enum { T_NIL = 0, T_BOOLEAN = 1, T_NUMBER = 3, T_STRING = 4 };

  [[noreturn]] static void damaged() { fail("damaged compiled chunk"); }

  // pos_ never passes in_.size(), so the subtraction cannot wrap, while pos_ + n could for a huge
  // length read from the chunk.
  void need(std::size_t n) const {
    if (n > in_.size() - pos_) damaged();
  }
  std::uint64_t readUnsigned(std::size_t size) {
    need(size);
    std::uint64_t v = 0;
    std::memcpy(&v, in_.data() + pos_, size);  // little-endian host, as the dump
    pos_ += size;
    return v;
  }
  void copy(std::size_t n) {
    need(n);
    out_.append(in_, pos_, n);
    pos_ += n;
  }
  std::uint64_t copyUnsigned(std::size_t size) {
    std::size_t at = pos_;
    std::uint64_t v = readUnsigned(size);
    out_.append(in_, at, size);
    return v;
  }
  void writeZero(std::size_t size) { out_.append(size, '\0'); }
  void skipString() {
    std::uint64_t length = readUnsigned(sizeSize_);
    need(length);
    pos_ += length;
  }
  void copyString() {
    std::uint64_t length = copyUnsigned(sizeSize_);
    copy(length);
  }

  // Handles one function and, by recursion, those nested in it. The fields must be consumed in
  // exactly the order of the dump, because nothing in the chunk marks where a part begins.
  void function(int depth) {
    if (depth > 200) damaged();
    copy(2 * intSize_ + 3);  // line defined, last line defined, parameters, vararg flag, stack size
    std::uint64_t code = copyUnsigned(intSize_);
    // Bounds the count before the multiplication, so the product cannot wrap to a small number
    // that need would accept.
    if (code > in_.size()) damaged();
    copy(code * instructionSize_);
    std::uint64_t constants = copyUnsigned(intSize_);
    for (std::uint64_t i = 0; i < constants; ++i) {
      int type = static_cast<int>(copyUnsigned(1));
      switch (type) {
        case T_NIL: break;
        case T_BOOLEAN: copy(1); break;
        case T_NUMBER: copy(numberSize_); break;
        case T_STRING: copyString(); break;
        default: damaged();
      }
    }
    std::uint64_t protos = copyUnsigned(intSize_);
    for (std::uint64_t i = 0; i < protos; ++i) function(depth + 1);
    std::uint64_t upvalues = copyUnsigned(intSize_);
    // Two bytes per upvalue tell where the closure finds it, which running code needs; only the
    // names further down are debug information.
    copy(upvalues * 2);
    // Debug information: read past it, write it empty.
    skipString();
    std::uint64_t lines = readUnsigned(intSize_);
    need(lines * intSize_);
    pos_ += lines * intSize_;
    std::uint64_t locals = readUnsigned(intSize_);
    for (std::uint64_t i = 0; i < locals; ++i) {
      skipString();
      readUnsigned(intSize_);
      readUnsigned(intSize_);
    }
    std::uint64_t names = readUnsigned(intSize_);
    for (std::uint64_t i = 0; i < names; ++i) skipString();
    // An empty source name is a zero length and the three lists are zero counts: with 8-byte sizes
    // and 4-byte ints, 20 zero bytes replace the whole section.
    writeZero(sizeSize_);
    writeZero(intSize_);
    writeZero(intSize_);
    writeZero(intSize_);
  }

  const std::string& in_;
  std::string out_;
  std::size_t pos_ = 0;
  std::size_t intSize_ = 4, sizeSize_ = 8, instructionSize_ = 4, numberSize_ = 8;
};

}  // namespace

void Engine::compile(const std::vector<std::string>& argv) {
  std::string output = "luac.out";
  bool parseOnly = false, strip = false, version = false;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    // Options end at the first file name: after it even "-s" counts as a file.
    if (!files.empty() || a.empty() || a[0] != '-') {
      files.push_back(a);
    } else if (a == "--") {
      files.insert(files.end(), argv.begin() + static_cast<long>(i) + 1, argv.end());
      break;
    } else if (a == "-o") {
      if (++i == argv.size() || argv[i].empty() || argv[i] == "-") fail("'-o' needs argument");
      output = argv[i];
    } else if (a == "-p") {
      parseOnly = true;
    } else if (a == "-s") {
      strip = true;
    } else if (a == "-v") {
      version = true;
    } else {
      fail("unrecognized option '" + a + "'");
    }
  }
  if (version) std::printf("%s\n", LUA_COPYRIGHT);
  if (files.empty()) {
    if (version) return;
    fail("no input files given");
  }
  if (!parseOnly && files.size() > 1) fail("one input file at a time");

  std::string chunk;
  {
    Entry entry(*this);
    std::optional<std::string> error = protect([&](lua_State* L) {
      for (const std::string& file : files) {
        if (luaL_loadfilex(L, file.c_str(), "t") != LUA_OK) lua_error(L);
        if (!parseOnly && lua_dump(L, &appendChunk, &chunk) != 0) {
          lua_pushliteral(L, "cannot write the compiled chunk");
          lua_error(L);
        }
        // Drops the loaded function, so the stack does not grow with the number of files under -p.
        lua_pop(L, 1);
      }
    });
    if (error) fail(*error);
  }
  if (parseOnly) return;
  if (strip) chunk = Stripper(chunk).run();
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  // Closing flushes the buffer, so a write error that shows only then is still seen by the test
  // below.
  out.close();
  if (!out) fail("cannot write " + output);
}

}  // namespace native::lua
