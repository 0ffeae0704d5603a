// Objects whose own threads run while a script holds them: a started web
// server (its polling threads and worker, the pages), a sound that plays
// (the mixer), a loader that loads (its transfer's thread, and the loop's
// jobs). A Lua engine on a thread other than theirs (the main one for what
// only the main thread may use) writes every writable member of each, over
// and over, with values of every kind, while those threads go on with their
// work; then the object still does it. A write the running object cannot
// take raises an error the script can catch; nothing ends the program. Each
// class runs in a child process of its own (see ChildSweep.h), so that a
// crash fails the test and names the member.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ChildSweep.h"
#include "hlua/LuaManager.h"
#include "httpd/WebServer.h"
#include "native/lua/LuaEngine.h"
#include "net/LoaderTransport.h"
#include "nme/app/Headless.h"
#include "nme/display/render/Painter.h"
#include "nme/media/Sound.h"
#include "nme/media/SoundChannel.h"
#include "nme/net/URLLoader.h"
#include "nme/net/URLRequest.h"
#include "nme/utils/ByteArray.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Dynamic.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Turn.h"
#include "sys/net/Host.h"
#include "sys/net/Socket.h"

namespace {

namespace fs = std::filesystem;
using rt::Dynamic;

// One object with its threads at work, and how to keep them busy.
struct Running {
  std::vector<Dynamic> objects;   // what the script writes, each member of each
  bool onMain = false;            // the script runs on the main thread (what only it may use)
  std::function<void()> tick;     // on the main thread between the script's rounds: the loop, new loads
  std::function<std::string()> stillWorks;  // empty when the object still does its work
  std::function<void()> stop;
};

// The writable members of an object's class and its supers, by name.
std::vector<Dynamic> writable(const rt::ClassInfo& c) {
  std::vector<Dynamic> names;
  for (const rt::Member* m : childsweep::instanceMembers(c))
    if (m->kind != rt::MemberKind::Method && m->set) names.emplace_back(m->name);
  return names;
}

// Every writable member written with each value, ROUNDS times over,
// announced as it goes; then read.
const char* const WRITE_ALL = R"(
  local values = {false, true, 0, -1, 2147483647, -2147483648, 1e300, 0 / 0, 'text', '', {1, 2}, {a = 1, b = {}},
                  function() return 1 end, o}
  local refused = 0
  for round = 1, ROUNDS do
    for _, name in ipairs(names) do
      if round == 1 then say(name) end
      if not pcall(function() o[name] = nil end) then refused = refused + 1 end
      for _, v in ipairs(values) do
        if not pcall(function() o[name] = v end) then refused = refused + 1 end
      end
      pcall(function() local _ = o[name] end)
    end
    tick()
  end
  return refused
)";

// A file to serve and a page to run.
struct Folder {
  Folder() {
    path = fs::temp_directory_path() / ("qn-ownthreads-" + std::to_string(::getpid()));
    fs::create_directories(path);
    std::ofstream(path / "plain.txt") << "static";
    std::ofstream(path / "page.lua") << "Lib.Web.Response.writeString('page')\n";
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// A complete answer to one request on a connection of its own.
bool answered(int port, const std::string& target) {
  try {
    sys::net::Socket s;
    s.setTimeout(5);
    s.connect(sys::net::Host("127.0.0.1"), port);
    s.write("GET " + target + " HTTP/1.1\r\nConnection: close\r\n\r\n");
    return s.read().rfind("HTTP/1.1 ", 0) == 0;
  } catch (const std::exception&) {
    return false;
  }
}

Running webServer() {
  auto folder = std::make_shared<Folder>();
  auto manager = std::make_shared<hlua::LuaManager>();
  auto server = std::make_shared<httpd::WebServer>("127.0.0.1", 0, folder->path.string(), manager);
  server->nthreads = 2;
  auto serving = std::make_shared<std::thread>([server] { server->start(); });
  while (server->boundPort() == 0 || !server->isListening()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int port = server->boundPort();
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto clients = std::make_shared<std::vector<std::thread>>();
  for (const char* target : {"/plain.txt", "/page.lua", "/missing", "/"})
    clients->emplace_back([done, port, target] {
      while (!*done) answered(port, target);
    });
  Running r;
  r.objects = {Dynamic::fromObject(server)};
  r.stillWorks = [port] { return answered(port, "/plain.txt") ? std::string() : "the server answers no more"; };
  r.stop = [server, serving, done, clients, folder, manager] {
    *done = true;
    for (auto& c : *clients) c.join();
    server->shutdown();
    serving->join();
  };
  return r;
}

// A peer that answers every request with a long body, a little at a time,
// so that a load is always under way.
struct TricklingPeer {
  TricklingPeer() {
    listener->bind(sys::net::Host("127.0.0.1"), 0);
    listener->listen(16);
    port = listener->host().port;
    serving = std::thread([listener = listener, done = done] {
      while (!*done) {
        std::shared_ptr<sys::net::Socket> c;
        try {
          c = listener->accept();
        } catch (const std::exception&) {
          return;
        }
        std::thread([c, done] {
          try {
            c->setTimeout(2);
            c->input().readLine();
            c->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
            for (int i = 0; i < 100000 && !*done; i += 100) {
              c->write(std::string(100, 'x'));
              std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
          } catch (const std::exception&) {
          }
        }).detach();
      }
    });
  }
  ~TricklingPeer() {
    *done = true;
    listener->close();
    serving.join();
  }
  std::shared_ptr<sys::net::Socket> listener = std::make_shared<sys::net::Socket>();
  std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
  int port = 0;
  std::thread serving;
};

Running urlLoader() {
  net::installLoaderTransport();
  nme::display::render::installCairoPainter();
  auto app = std::make_shared<nme::app::Headless>(20, 20);
  auto peer = std::make_shared<TricklingPeer>();
  auto request = std::make_shared<nme::net::URLRequest>("http://127.0.0.1:" + std::to_string(peer->port) + "/");
  auto loader = std::make_shared<nme::net::URLLoader>();
  auto loads = std::make_shared<int>(0);
  auto load = [loader, request] {
    rt::TurnUse turn;  // as a script's call
    loader->load(std::make_shared<nme::net::URLRequest>(request->url));
    loader->load(request);
  };
  load();
  Running r;
  r.objects = {Dynamic::fromObject(loader), Dynamic::fromObject(request)};
  r.onMain = false;
  r.tick = [app, load, loads] {
    app->stepFrames(1);
    if (++*loads % 20 == 0) load();
  };
  r.stillWorks = [] { return std::string(); };
  r.stop = [app, peer, loader] {
    rt::TurnUse turn;
    loader->close();
  };
  return r;
}

Running soundChannel() {
  auto samples = std::make_shared<nme::utils::ByteArray>();
  for (int i = 0; i < 44100; ++i) samples->writeFloat((i % 100) / 100.0);
  samples->set_position(0);
  auto sound = std::make_shared<nme::media::Sound>();
  sound->loadPCMFromByteArray(samples, 44100, "float", false, 44100);
  auto channel = sound->play(0, 1000);
  Running r;
  if (!channel) {
    r.stillWorks = [] { return std::string("the sound did not play"); };
    return r;
  }
  r.objects = {Dynamic::fromObject(channel), Dynamic::fromObject(sound)};
  r.onMain = true;
  r.stillWorks = [channel] { return channel->nmeIsPlaying() ? std::string() : "the sound stopped playing"; };
  r.stop = [sound] { sound->close(); };
  return r;
}

struct Subject {
  const char* cls;
  Running (*start)();
};

const Subject SUBJECTS[] = {
    {"httpd.WebServer", webServer},
    {"nme.net.URLLoader", urlLoader},
    {"nme.media.SoundChannel", soundChannel},
};

constexpr int ROUNDS = 300;

void sweepOwnThreads(const rt::ClassInfo& c) {
  rt::shareObjects();  // as the first Lua thread's start does
  const Subject* subject = nullptr;
  for (const Subject& s : SUBJECTS)
    if (c.name() == s.cls) subject = &s;
  if (!subject) std::_Exit(3);
  Running running = subject->start();
  if (running.objects.empty()) {
    childsweep::announce("#wrong: " + running.stillWorks());
    std::_Exit(1);
  }
  // The script's rounds wait for the main thread's ticks when the script
  // runs elsewhere.
  std::atomic<int> ticks{0};
  std::atomic<bool> writing{true};
  std::string failure;
  auto write = [&] {
    try {
      auto engine = native::lua::Engine::create({});
      engine->openLibraries({"base", "string", "table"});
      for (const Dynamic& o : running.objects) {
        childsweep::startSequence(o.asObject()->classInfo().name());
        int seen = ticks;
        engine->loadContext(rt::makeRecord(
            {{"o", o},
             {"names", rt::makeArray(writable(o.asObject()->classInfo()))},
             {"ROUNDS", Dynamic(ROUNDS)},
             {"say", rt::makeFunction([](rt::DynamicArgs a) {
                childsweep::announce(rt::arg(a, 0).toString());
                return Dynamic();
              })},
             {"tick", rt::makeFunction([&, seen](rt::DynamicArgs) mutable {
                if (running.onMain) {
                  if (running.tick) running.tick();
                } else {
                  rt::TurnReleased waiting;
                  while (ticks == seen && writing) std::this_thread::sleep_for(std::chrono::microseconds(200));
                  seen = ticks;
                }
                return Dynamic();
              })}}));
        engine->execute(WRITE_ALL, Dynamic("writes"));
      }
    } catch (const std::exception& e) {
      failure = std::string("the script: ") + e.what();
    }
    writing = false;
  };
  if (running.onMain) {
    write();
  } else {
    std::thread writer(write);
    while (writing) {
      if (running.tick) running.tick();
      ++ticks;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.join();
  }
  if (failure.empty()) failure = running.stillWorks();
  if (running.stop) running.stop();
  if (!failure.empty()) {
    childsweep::announce("#wrong: " + failure);
    std::_Exit(1);
  }
}

constexpr int SECONDS_PER_CLASS = 60;

// QN_OWN_THREADS_CLASS=name runs that class's sweep alone, in this process.
TEST(RegistryOwnThreadsSweep, AScriptWritesEveryMemberOfWhatRunsThreadsOfItsOwnWhileTheyRun) {
  std::vector<const rt::ClassInfo*> classes;
  for (const Subject& s : SUBJECTS) {
    const rt::ClassInfo* c = rt::ClassInfo::byName(s.cls);
    ASSERT_NE(c, nullptr) << s.cls;
    classes.push_back(c);
  }
  if (const char* only = std::getenv("QN_OWN_THREADS_CLASS")) {
    childsweep::g_progress = 2;
    const rt::ClassInfo* c = rt::ClassInfo::byName(only);
    ASSERT_NE(c, nullptr) << only;
    sweepOwnThreads(*c);
    return;
  }
  const childsweep::Count count = childsweep::runEach(classes, sweepOwnThreads, SECONDS_PER_CLASS);
  std::printf("own-threads sweep: %zu writes announced over %zu classes\n", count.calls, classes.size());
}

}  // namespace
