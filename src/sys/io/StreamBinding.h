#pragma once

// The members that scripts reach on every input and output stream; used
// by the registrations of the stream classes.

#include <memory>
#include <string>

#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "rt/Error.h"
#include "sys/io/Input.h"
#include "sys/io/Output.h"

namespace sys::io {

inline rt::Bytes& bytesArg(rt::DynamicArgs a, std::size_t i) {
  return rt::deref(rt::argAt<std::shared_ptr<rt::Bytes>>(a, i));
}

template <class T>
void describeInput(rt::ClassBuilder<T>& c) {
  auto in = [](rt::Object* o) -> Input& { return *static_cast<T*>(o); };
  c.methodFn("readByte", 0, [in](rt::Object* o, rt::DynamicArgs) { return rt::Dynamic(in(o).readByte()); });
  c.methodFn("readBytes", 3, [in](rt::Object* o, rt::DynamicArgs a) {
    rt::Bytes& b = bytesArg(a, 0);
    return rt::Dynamic(in(o).readBytes(b.data, rt::argAt<int>(a, 1), rt::argAt<int>(a, 2)));
  });
  c.methodFn("readFullBytes", 3, [in](rt::Object* o, rt::DynamicArgs a) {
    rt::Bytes& b = bytesArg(a, 0);
    in(o).readFullBytes(b.data, rt::argAt<int>(a, 1), rt::argAt<int>(a, 2));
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
    return rt::Dynamic(out(o).writeBytes(b.data, rt::argAt<int>(a, 1), rt::argAt<int>(a, 2)));
  });
  c.methodFn("write", 1, [out](rt::Object* o, rt::DynamicArgs a) {
    out(o).write(bytesArg(a, 0).data);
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
