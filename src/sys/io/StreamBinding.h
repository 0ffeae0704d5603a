#pragma once

// The members that scripts reach on every input and output stream; used
// by the registrations of the stream classes.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "rt/Error.h"
#include "rt/Turn.h"
#include "sys/io/IoError.h"
#include "sys/io/Input.h"
#include "sys/io/Output.h"

namespace sys::io {

inline rt::Bytes& bytesArg(rt::DynamicArgs a, std::size_t i) {
  return rt::deref(rt::argAt<std::shared_ptr<rt::Bytes>>(a, i));
}

// A read or write that may wait lets go of the turn meanwhile, when
// another thread may change the script's bytes (resize them, free their
// block): it reads into a buffer of its own and copies into the bytes as
// they are once it has the turn back, and writes a copy it took before.
inline bool waitsAside(bool waits) { return waits && rt::objectsShared.load(std::memory_order_acquire); }

inline constexpr int ASIDE_CHUNK = 64 << 10;  // what one read takes at most through its own buffer

// Reads up to len bytes into b at pos through a buffer of its own; a
// full read reads all of them, a chunk at a time.
inline int readAside(Input& in, rt::Bytes& b, int pos, int len, bool full) {
  checkBounds(b.data.size(), pos, len);
  std::vector<std::uint8_t> mine(static_cast<std::size_t>(std::clamp(len, 0, ASIDE_CHUNK)));
  int done = 0;
  do {
    int want = std::min(len - done, ASIDE_CHUNK);
    if (want <= 0) break;
    int n = in.readBytes(mine, 0, want);
    checkBounds(b.data.size(), pos + done, n);  // the bytes as they are now
    std::memcpy(b.data.data() + pos + done, mine.data(), static_cast<std::size_t>(n));
    done += n;
  } while (full && done < len);
  return done;
}

template <class T>
void describeInput(rt::ClassBuilder<T>& c) {
  auto in = [](rt::Object* o) -> Input& { return *static_cast<T*>(o); };
  c.methodFn("readByte", 0, [in](rt::Object* o, rt::DynamicArgs) { return rt::Dynamic(in(o).readByte()); });
  c.methodFn("readBytes", 3, [in](rt::Object* o, rt::DynamicArgs a) {
    rt::Bytes& b = bytesArg(a, 0);
    Input& i = in(o);
    if (waitsAside(i.waits())) return rt::Dynamic(readAside(i, b, rt::argAt<int>(a, 1), rt::argAt<int>(a, 2), false));
    return rt::Dynamic(i.readBytes(b.data, rt::argAt<int>(a, 1), rt::argAt<int>(a, 2)));
  });
  c.methodFn("readFullBytes", 3, [in](rt::Object* o, rt::DynamicArgs a) {
    rt::Bytes& b = bytesArg(a, 0);
    Input& i = in(o);
    if (waitsAside(i.waits()))
      readAside(i, b, rt::argAt<int>(a, 1), rt::argAt<int>(a, 2), true);
    else
      i.readFullBytes(b.data, rt::argAt<int>(a, 1), rt::argAt<int>(a, 2));
    return rt::Dynamic();
  });
  c.methodFn("readAll", 1, [in](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic::fromObject(std::make_shared<rt::Bytes>(in(o).readAll(rt::argAt<int>(a, 0))));
  });
  c.methodFn("readString", 1, [in](rt::Object* o, rt::DynamicArgs a) {
    return rt::Dynamic(in(o).readString(rt::argAt<int>(a, 0)));
  });
  c.methodFn("readLine", 0, [in](rt::Object* o, rt::DynamicArgs) { return rt::Dynamic(in(o).readLine()); });
  c.methodFn("close", 0, [in](rt::Object* o, rt::DynamicArgs) {
    in(o).close();
    return rt::Dynamic();
  });
}

template <class T>
void describeOutput(rt::ClassBuilder<T>& c) {
  auto out = [](rt::Object* o) -> Output& { return *static_cast<T*>(o); };
  c.methodFn("writeByte", 1, [out](rt::Object* o, rt::DynamicArgs a) {
    out(o).writeByte(rt::argAt<int>(a, 0));
    return rt::Dynamic();
  });
  c.methodFn("writeBytes", 3, [out](rt::Object* o, rt::DynamicArgs a) {
    rt::Bytes& b = bytesArg(a, 0);
    Output& w = out(o);
    int pos = rt::argAt<int>(a, 1), len = rt::argAt<int>(a, 2);
    if (!waitsAside(w.waits())) return rt::Dynamic(w.writeBytes(b.data, pos, len));
    checkBounds(b.data.size(), pos, len);
    std::vector<std::uint8_t> mine(b.data.begin() + pos, b.data.begin() + pos + len);
    return rt::Dynamic(w.writeBytes(mine, 0, len));
  });
  c.methodFn("write", 1, [out](rt::Object* o, rt::DynamicArgs a) {
    rt::Bytes& b = bytesArg(a, 0);
    Output& w = out(o);
    if (!waitsAside(w.waits())) {
      w.write(b.data);
    } else {
      std::vector<std::uint8_t> mine(b.data);
      w.write(mine);
    }
    return rt::Dynamic();
  });
  c.methodFn("writeString", 1, [out](rt::Object* o, rt::DynamicArgs a) {
    out(o).writeString(rt::argAt<std::string>(a, 0));
    return rt::Dynamic();
  });
  c.methodFn("flush", 0, [out](rt::Object* o, rt::DynamicArgs) {
    out(o).flush();
    return rt::Dynamic();
  });
  c.methodFn("close", 0, [out](rt::Object* o, rt::DynamicArgs) {
    out(o).close();
    return rt::Dynamic();
  });
}

// The input or output stream a value holds, or null.
inline Input* inputOf(const rt::Dynamic& v) { return v.isObject() ? dynamic_cast<Input*>(v.asObject().get()) : nullptr; }
inline Output* outputOf(const rt::Dynamic& v) {
  return v.isObject() ? dynamic_cast<Output*>(v.asObject().get()) : nullptr;
}

}  // namespace sys::io
