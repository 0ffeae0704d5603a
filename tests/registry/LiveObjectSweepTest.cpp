// Sequences on objects in use, where a fresh object's sweep does not reach:
// an Http with a connection whose chunked answer is half decoded, a socket
// with a peer, each model parser part-way through its file. Each numeric
// and boolean field a script can write is written with each extreme, on an
// object brought to that point anew, and then the object is used: its own
// next steps, then every method with nil arguments. Each kind runs in a
// child process of its own, as the other sweeps do.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildSweep.h"
#include "nme/Assets.h"
#include "nme/utils/ByteArray.h"
#include "rt/ClassInfo.h"
#include "rt/Dynamic.h"
#include "rt/Object.h"
#include "rt/Reflect.h"
#include "sys/net/Host.h"
#include "sys/net/Socket.h"

namespace {

using childsweep::attempt;
using childsweep::callWith;
using childsweep::EXTREMES;
using childsweep::startSequence;
using rt::ClassInfo;
using rt::Dynamic;
using rt::Member;

const bool ASSETS_FOUND = (nme::Assets::setRoot(QN_SOURCE_DIR), true);

const char* const CHUNKED_ANSWER =
    "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n";

// A peer on loopback, in the child: each connection gets a chunked answer
// once a request head has come, or a line of its own when nothing came
// within a moment; then the peer ends the connection.
class Peer {
 public:
  Peer() {
    listener_.bind(sys::net::Host("127.0.0.1"), 0);
    listener_.listen(64);
    port = listener_.host().port;
    std::thread([this] {
      for (;;) {
        std::shared_ptr<sys::net::Socket> s;
        try {
          s = listener_.accept();
        } catch (...) {
          continue;
        }
        std::thread([s] { answer(*s); }).detach();
      }
    }).detach();
  }
  int port = 0;

 private:
  static void answer(sys::net::Socket& s) {
    try {
      s.setTimeout(0.1);
      std::string head;
      try {
        std::uint8_t buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
          const int n = s.input().readBytes(buf, 0, sizeof buf);
          head.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
        }
      } catch (...) {
      }
      s.write(head.find("\r\n\r\n") != std::string::npos ? CHUNKED_ANSWER : "a line of the peer's\r\n");
      s.close();
    } catch (...) {
    }
  }
  sys::net::Socket listener_;
};

Peer& peer() {
  static Peer* p = new Peer();  // in the child only, for its whole life
  return *p;
}

std::string url() { return "http://127.0.0.1:" + std::to_string(peer().port) + "/"; }

Dynamic call(const Dynamic& o, const char* name, std::vector<Dynamic> args = {}) {
  return rt::Reflect::callMethod(o, rt::Reflect::field(o, name), rt::DynamicArgs(args.data(), args.size()));
}

std::shared_ptr<nme::utils::ByteArray> fileBytes(const std::string& path) {
  std::ifstream in(std::string(QN_SOURCE_DIR) + "/" + path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return std::make_shared<nme::utils::ByteArray>(std::move(bytes));
}

// One kind of live object: how it is brought to the point swept, and the
// calls that carry on from there.
struct Live {
  const char* cls;
  std::function<Dynamic()> make;
  std::function<void(const Dynamic&, const std::string&)> carryOn;
};

// A parser given its file and stepped part-way through it: each step does
// one unit of work, the slice having no time.
Live parser(const char* cls, const char* file) {
  return Live{cls,
              [cls, file] {
                Dynamic p = Dynamic::fromObject(ClassInfo::byName(cls)->createInstance({}));
                rt::Reflect::setField(p, "_data", Dynamic::fromObject(fileBytes(file)));
                for (int i = 0; i < 3; ++i) call(p, "proceedParsing");
                return p;
              },
              [](const Dynamic& p, const std::string& written) {
                for (int i = 0; i < 12; ++i)
                  attempt(written + "; proceedParsing #" + std::to_string(i), [&] { call(p, "proceedParsing"); });
              }};
}

const std::vector<Live>& kinds() {
  static const std::vector<Live> all = {
      // The request is out and the answer's first chunk half decoded.
      {"Http",
       [] {
         const Dynamic target(url());
         Dynamic h = Dynamic::fromObject(ClassInfo::byName("Http")->createInstance(rt::DynamicArgs(&target, 1)));
         auto s = std::make_shared<sys::net::Socket>();
         s->connect(sys::net::Host("127.0.0.1"), peer().port);
         s->setTimeout(2);
         s->write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
         rt::Reflect::setField(h, "socket", Dynamic::fromObject(s));
         call(h, "readChunk", {Dynamic("5\r\nhel")});
         return h;
       },
       [](const Dynamic& h, const std::string& written) {
         attempt(written + "; readChunk(rest)", [&] { call(h, "readChunk", {Dynamic("lo\r\n0\r\n\r\n")}); });
         attempt(written + "; readChunk(again)", [&] { call(h, "readChunk", {Dynamic("3\r\nabc\r\n")}); });
         attempt(written + "; readHttpResponse(socket)",
                 [&] { call(h, "readHttpResponse", {rt::Reflect::field(h, "socket")}); });
         attempt(written + "; request(false)", [&] { call(h, "request", {Dynamic(false)}); });
       }},
      // Connected, with a peer that answers and ends the connection.
      {"hlua.LuaSocket",
       [] {
         Dynamic s = Dynamic::fromObject(ClassInfo::byName("hlua.LuaSocket")->createInstance({}));
         call(s, "connect", {Dynamic("127.0.0.1"), Dynamic(peer().port)});
         call(s, "setTimeout", {Dynamic(2.0)});
         return s;
       },
       [](const Dynamic& s, const std::string& written) {
         attempt(written + "; write", [&] { call(s, "write", {Dynamic("ping\r\n")}); });
         attempt(written + "; readLine", [&] { call(s, "readLine"); });
         attempt(written + "; close", [&] { call(s, "close"); });
         attempt(written + "; write after close", [&] { call(s, "write", {Dynamic("x")}); });
       }},
      parser("q3d.loaders.parsers.OBJParser", "tests/fixtures/q3d/concave_polygon.obj"),
      parser("q3d.loaders.parsers.MD2Parser", "tests/fixtures/q3d/faerie.md2"),
      parser("q3d.loaders.parsers.Max3DSParser", "tests/fixtures/q3d/cube_with_diffuse_texture.3DS"),
      parser("q3d.loaders.parsers.MD5MeshParser", "tests/fixtures/q3d/SimpleCube.md5mesh"),
      parser("q3d.loaders.parsers.MD5AnimParser", "samples/3D/Worm.md5anim"),
  };
  return all;
}

const Live& kindOf(const ClassInfo& c) {
  for (const Live& k : kinds())
    if (c.name() == k.cls) return k;
  throw std::runtime_error("no live kind for " + c.name());
}

// The values a member that reads `before` is written with: the extremes
// for a number, both values for a boolean, none for anything else. A part
// (a parser's bytes) takes the small extremes and a million past its
// value instead of the large ones: past the end of any file here, without
// gigabytes of room for a length.
std::vector<std::pair<std::string, Dynamic>> valuesFor(const Dynamic& before, bool part) {
  std::vector<std::pair<std::string, Dynamic>> values;
  if (before.isNumber()) {
    for (const auto& x : EXTREMES)
      if (!part || x.value <= 0 || x.value != x.value) values.emplace_back(x.name, Dynamic::fromNumber(x.value));
    if (part) values.emplace_back("+10^6", Dynamic::fromNumber(before.asFloat() + 1e6));
  } else if (before.isBool()) {
    values = {{"true", Dynamic(true)}, {"false", Dynamic(false)}};
  }
  return values;
}

bool writable(const Member& m) {
  return (m.kind == rt::MemberKind::Field || m.kind == rt::MemberKind::Property) && m.set;
}

// Every numeric and boolean field (or property with a setter) of the live
// object written with each of its values, the object made anew for each;
// and the same for the objects its fields hold (a parser's bytes, whose
// position and length its steps read). Then the object is used.
void sweepLive(const ClassInfo& c) {
  const Live& kind = kindOf(c);
  const auto members = childsweep::instanceMembers(c);
  const auto methods = childsweep::methodsOf(members);
  // The values are read on an object of their own, at the point swept.
  Dynamic probe, first;
  if (attempt(c.name() + " made live", [&] { probe = kind.make(); }) ||
      attempt(c.name() + " made live again", [&] { first = kind.make(); })) {
    ADD_FAILURE() << c.name() << " could not be made live";
    return;
  }
  auto use = [&](const Dynamic& o, const std::string& written) {
    kind.carryOn(o, written);
    for (const Member* m : methods)
      if (m->name != "dispose") callWith(written + "; " + m->name + "(nil...)", *m, o.asObject().get(), Dynamic());
  };
  startSequence(c.name() + " live, as it is");
  use(first, c.name() + " live");
  // A write: the member's owner on a fresh live object (the object, or
  // what its field `via` holds), the member, its shown name.
  struct Write {
    const Member* via;
    const Member* member;
    std::string shown;
  };
  std::vector<Write> writes;
  for (const Member* f : members) {
    if (f->kind != rt::MemberKind::Field && f->kind != rt::MemberKind::Property) continue;
    Dynamic held;
    attempt(c.name() + "." + f->name + " read", [&] { held = f->get(probe.asObject().get()); });
    if (writable(*f)) writes.push_back({nullptr, f, f->name});
    if (f->kind != rt::MemberKind::Field || !held.isObject()) continue;
    const ClassInfo* part = held.isNull() ? nullptr : rt::Type::getClass(held);
    if (!part) continue;
    for (const Member* m : childsweep::instanceMembers(*part))
      if (writable(*m)) writes.push_back({f, m, f->name + "." + m->name});
  }
  for (const Write& w : writes) {
    auto ownerOf = [&](const Dynamic& o) { return w.via ? w.via->get(o.asObject().get()) : o; };
    Dynamic before;
    attempt(c.name() + "." + w.shown + " read", [&] { before = w.member->get(ownerOf(probe).asObject().get()); });
    for (const auto& [shown, value] : valuesFor(before, w.via != nullptr)) {
      const std::string written = c.name() + " live." + w.shown + " = " + shown;
      startSequence(written);
      Dynamic o;
      if (attempt(written + " (made live)", [&] { o = kind.make(); })) continue;
      attempt(written, [&] { w.member->set(ownerOf(o).asObject().get(), value); });
      use(o, written);
    }
  }
}

constexpr int SECONDS_PER_KIND = 30;

// QN_LIVE_CLASS=name runs that kind's sequences alone, in this process.
TEST(RegistrySequences, NoSequenceOnALiveObjectEndsTheProgram) {
  std::vector<const ClassInfo*> classes;
  for (const Live& k : kinds()) {
    const ClassInfo* c = ClassInfo::byName(k.cls);
    ASSERT_NE(c, nullptr) << k.cls;
    classes.push_back(c);
  }
  if (const char* only = std::getenv("QN_LIVE_CLASS")) {
    childsweep::g_progress = 2;
    const ClassInfo* c = ClassInfo::byName(only);
    ASSERT_NE(c, nullptr) << only;
    sweepLive(*c);
    return;
  }
  const childsweep::Count count = childsweep::runEach(classes, sweepLive, SECONDS_PER_KIND);
  std::printf("live sweep: %zu calls in %zu sequences over %zu kinds\n", count.calls, count.sequences,
              classes.size());
}

}  // namespace
