// A wait on the outside world holds up no other thread. One Lua engine on a
// worker thread makes a blocking call of each kind through the classes
// scripts use (a socket against a silent peer or one whose buffer is full, a
// TLS socket, a named pipe without its other end, a database another
// connection holds, a slow name server, a message, a sleep, a lock, a queue,
// a process), while a second engine on another thread counts its own calls
// that take the turn (on a list made by the program, so shared). The count
// never stands still for more than 50 ms while the call waits; then the other
// side ends the wait and the call returns what that side did. Each case runs
// in a child process of its own: a call that hangs or crashes fails its case
// by name.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "SilentPeer.h"
#include "db/SqliteConnection.h"
#include "native/lua/LuaEngine.h"
#include "rt/ClassInfo.h"
#include "rt/Dynamic.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/List.h"
#include "rt/Record.h"
#include "rt/Turn.h"
#include "support/TlsServer.h"
#include "sys/Sys.h"
#include "sys/net/Host.h"
#include "sys/net/Poll.h"
#include "sys/net/Socket.h"
#include "sys/thread/Deque.h"
#include "sys/thread/Lock.h"
#include "sys/thread/Thread.h"

namespace {

// A gate that one side waits at until the other opens it.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return open_; });
  }
  void open() {
    {
      std::lock_guard lock(m_);
      open_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// The names this binary's resolver owns: one answered at once (to see that
// the program's lookups reach it), one that waits until the test lets it go.
constexpr const char* INTERPOSED_NAME = "interposed.quarnel.test";
constexpr const char* INTERPOSED_ADDRESS = "127.0.0.97";
constexpr const char* SLOW_NAME = "slow.quarnel.test";
constexpr const char* SLOW_ADDRESS = "127.0.0.98";

Gate& slowResolver() {
  static Gate g;
  return g;
}

bool isAddress(const sockaddr* sa, const char* address) {
  if (!sa || sa->sa_family != AF_INET) return false;
  in_addr want{};
  ::inet_pton(AF_INET, address, &want);
  return reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr == want.s_addr;
}

}  // namespace

// The program's libraries are shared ones: their calls of the resolver reach
// these first.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
  using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getaddrinfo"));
  if (node && std::strcmp(node, INTERPOSED_NAME) == 0) node = INTERPOSED_ADDRESS;
  if (node && std::strcmp(node, SLOW_NAME) == 0) {
    slowResolver().wait();
    node = SLOW_ADDRESS;
  }
  return real(node, service, hints, res);
}

extern "C" int getnameinfo(const sockaddr* sa, socklen_t salen, char* host, socklen_t hostlen, char* serv,
                           socklen_t servlen, int flags) {
  using Real = int (*)(const sockaddr*, socklen_t, char*, socklen_t, char*, socklen_t, int);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getnameinfo"));
  const char* name = isAddress(sa, INTERPOSED_ADDRESS) ? INTERPOSED_NAME : isAddress(sa, SLOW_ADDRESS) ? SLOW_NAME : nullptr;
  if (!name) return real(sa, salen, host, hostlen, serv, servlen, flags);
  if (name == SLOW_NAME) slowResolver().wait();
  if (!host || hostlen <= std::strlen(name)) return EAI_OVERFLOW;
  std::strcpy(host, name);
  if (serv && servlen > 0) serv[0] = '\0';
  return 0;
}

namespace {

using rt::Dynamic;
using Clock = std::chrono::steady_clock;

constexpr auto STALL_BOUND = std::chrono::milliseconds(50);
constexpr auto INTO_THE_WAIT = std::chrono::milliseconds(100);  // from the worker's word to the measure
constexpr auto MEASURED = std::chrono::milliseconds(400);

Dynamic make(const char* cls, std::vector<Dynamic> args = {}) {
  return Dynamic::fromObject(rt::ClassInfo::byName(cls)->createInstance(args));
}

std::string makeFifo(const std::string& dir, const char* name) {
  std::string path = dir + "/" + name;
  if (::mkfifo(path.c_str(), 0600) != 0) throw rt::Error("mkfifo " + path + ": " + std::strerror(errno));
  return path;
}

// Opens the pipe's writing end (once its reader is there), writes and closes.
void writeToFifo(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  for (std::size_t off = 0; off < text.size();) {
    ssize_t n = ::write(fd, text.data() + off, text.size() - off);
    if (n <= 0) break;
    off += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// What a case's other side holds, made before the worker starts; the ender
// the case returns ends the worker's wait from there.
struct Scene {
  std::string dir;
  int port = 0;
  Dynamic socket;                // the worker's socket, made here: the ender may close it
  std::unique_ptr<qntest::SilentPeer> silent;
  std::unique_ptr<Gate> answerGate;
  std::unique_ptr<qntest::TlsServer> tls;
  std::string fifo;
  int fifoReader = -1;           // a reader of the pipe that reads nothing until told
  std::shared_ptr<db::SqliteConnection> holder;
  std::shared_ptr<sys::thread::Lock> lock = std::make_shared<sys::thread::Lock>();
  std::shared_ptr<sys::thread::Deque<Dynamic>> deque = std::make_shared<sys::thread::Deque<Dynamic>>();
  sys::thread::Thread::Ptr worker;  // the worker's thread, once it runs
  ~Scene() {
    if (fifoReader >= 0) ::close(fifoReader);
  }
  void silentPeer() {
    silent = std::make_unique<qntest::SilentPeer>();
    port = silent->port;
  }
  // A TLS server that takes a request's head and then reads nothing more
  // until the gate opens: it answers, says goodbye and closes.
  void stalledTlsPeer() {
    answerGate = std::make_unique<Gate>();
    tls = std::make_unique<qntest::TlsServer>([gate = answerGate.get()](const std::string&) {
      gate->wait();
      return std::string("HTTP/1.0 200 OK\r\n\r\n");
    });
    port = tls->port;
  }
};

using Ender = std::function<void(Scene&)>;

// A database with a table, which another connection holds from the given
// beginning of a transaction (with a row of its own) until the ender commits.
Ender busyDatabase(Scene& s, const char* begin) {
  const std::string db = s.dir + "/busy.db";
  std::make_shared<db::SqliteConnection>(db)->request("CREATE TABLE t (v INTEGER)");
  s.holder = std::make_shared<db::SqliteConnection>(db);
  s.holder->request(begin);
  s.holder->request("INSERT INTO t VALUES (1)");
  return [](Scene& s) { s.holder->request("COMMIT"); };
}

struct Case {
  const char* name;
  // Makes what the worker calls against; the wait's end from the other side.
  std::function<Ender(Scene&)> setUp;
  // The worker's script: it says waiting() just before the call that waits,
  // and returns what the call gave.
  const char* script;
  // The start of what the worker's script ends with ("true: " and the
  // value, or "false: " and the error).
  const char* outcome;
  bool waits = true;  // else the call may end at once (and should)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

Ender answerWith(const std::string& text) {
  return [text](Scene& s) { s.silent->answer(text); };
}

const Case CASES[] = {
    {"SocketConnect",
     [](Scene& s) {
       // A backlog that is full drops the next connection's handshake: its
       // connect waits.
       auto full = std::make_shared<sys::net::Socket>();
       full->bind(sys::net::Host("127.0.0.1"), 0);
       full->listen(0);
       s.port = full->host().port;
       auto queued = std::make_shared<std::vector<std::shared_ptr<sys::net::Socket>>>();
       for (int i = 0; i < 16; ++i) {
         auto c = std::make_shared<sys::net::Socket>();
         c->setTimeout(0.2);
         queued->push_back(c);
         try {
           c->connect(sys::net::Host("127.0.0.1"), s.port);
         } catch (const std::exception&) {
           break;  // this one waits: the queue is full
         }
       }
       return Ender([full, queued](Scene& s) { s.socket.as<sys::net::Socket>()->close(); });
     },
     "waiting() s.connect('127.0.0.1', $PORT)", "false: "},
    {"SocketAccept",
     [](Scene&) {
       return Ender([](Scene& s) {
         sys::net::Socket c;
         c.connect(sys::net::Host("127.0.0.1"), s.socket.as<sys::net::Socket>()->host().port);
         c.write("hello\n");
         c.close();
       });
     },
     "s.bind('127.0.0.1', 0) s.listen(1) waiting() return s.accept().readLine()", "true: hello"},
    {"SocketRead",
     [](Scene& s) {
       s.silentPeer();
       return answerWith("the answer");
     },
     "s.connect('127.0.0.1', $PORT) waiting() return s.read()", "true: the answer"},
    {"SocketReadLine",
     [](Scene& s) {
       s.silentPeer();
       return answerWith("a line\nmore");
     },
     "s.connect('127.0.0.1', $PORT) waiting() return s.readLine()", "true: a line"},
    {"SocketInputReadBytes",
     [](Scene& s) {
       s.silentPeer();
       return answerWith("bytes");
     },
     "s.connect('127.0.0.1', $PORT) local b = Bytes.alloc(16) local input = s.input waiting() "
     "local n = input.readBytes(b, 0, 16) return b.getString(0, n)",
     "true: bytes"},
    {"SocketWaitForRead",
     [](Scene& s) {
       s.silentPeer();
       return answerWith("x");
     },
     "s.connect('127.0.0.1', $PORT) waiting() s.waitForRead() return s.readLine()", "true: x"},
    {"SocketWriteToAFullBuffer",
     [](Scene& s) {
       s.silentPeer();
       return answerWith("");
     },
     "s.connect('127.0.0.1', $PORT) waiting() local big = string.rep('x', 1048576) while true do s.write(big) end",
     "false: "},
    {"SocketPoll",
     [](Scene& s) {
       s.silentPeer();
       return answerWith("x");
     },
     "s.connect('127.0.0.1', $PORT) waiting() return poll(s)", "true: 1"},
    {"TlsHandshakeWithASilentPeer",
     [](Scene& s) {
       s.silentPeer();
       return answerWith("");
     },
     "waiting() s.connect('127.0.0.1', $PORT)", "false: "},
    {"TlsRead",
     [](Scene& s) {
       s.stalledTlsPeer();
       return Ender([](Scene& s) { s.answerGate->open(); });
     },
     "s.setCA($CA) s.connect('localhost', $PORT) s.write('GET / HTTP/1.0\\r\\n\\r\\n') waiting() return s.readLine()",
     "true: HTTP/1.0 200 OK"},
    {"TlsWriteToAFullBuffer",
     [](Scene& s) {
       s.stalledTlsPeer();
       return Ender([](Scene& s) { s.answerGate->open(); });
     },
     "s.setCA($CA) s.connect('localhost', $PORT) s.write('GET / HTTP/1.0\\r\\n\\r\\n') waiting() "
     "local big = string.rep('x', 1048576) while true do s.write(big) end",
     "false: "},
    // The goodbye goes out only where the kernel takes it at once.
    {"TlsCloseWithAFullBuffer",
     [](Scene& s) {
       s.stalledTlsPeer();
       return Ender([](Scene& s) { s.answerGate->open(); });
     },
     "s.setCA($CA) s.connect('localhost', $PORT) s.write('GET / HTTP/1.0\\r\\n\\r\\n') s.setTimeout(0.2) "
     "local big = string.rep('x', 1048576) while pcall(s.write, big) do end s.setTimeout(0) "
     "waiting() s.close() return 'closed'",
     "true: closed", false},
    {"FileGetContentOfAPipe",
     [](Scene& s) {
       s.fifo = makeFifo(s.dir, "pipe");
       return Ender([](Scene& s) { writeToFifo(s.fifo, "from the writer"); });
     },
     "waiting() return File.getContent($FIFO)", "true: from the writer"},
    {"FileInputReadLineOfAPipe",
     [](Scene& s) {
       s.fifo = makeFifo(s.dir, "pipe");
       return Ender([](Scene& s) { writeToFifo(s.fifo, "first\nsecond"); });
     },
     "waiting() local f = File.read($FIFO) return f.readLine()", "true: first"},
    {"FileOutputOpenOfAPipeWithoutAReader",
     [](Scene& s) {
       s.fifo = makeFifo(s.dir, "pipe");
       return Ender([](Scene& s) {
         s.fifoReader = ::open(s.fifo.c_str(), O_RDONLY | O_CLOEXEC);
         char buf[64];
         ssize_t n = ::read(s.fifoReader, buf, sizeof buf);
         (void)n;
       });
     },
     "waiting() local o = File.write($FIFO) o.writeString('x') o.close() return 'written'", "true: written"},
    {"FileOutputWriteToAFullPipe",
     [](Scene& s) {
       s.fifo = makeFifo(s.dir, "pipe");
       s.fifoReader = ::open(s.fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
       return Ender([](Scene& s) {
         // Reads all the worker writes: its write goes on and it returns.
         ::fcntl(s.fifoReader, F_SETFL, 0);
         char buf[65536];
         std::size_t total = 0;
         for (ssize_t n; total < (1u << 20) && (n = ::read(s.fifoReader, buf, sizeof buf)) > 0;)
           total += static_cast<std::size_t>(n);
       });
     },
     "local o = File.write($FIFO) local big = string.rep('x', 1048576) waiting() o.writeString(big) return 'written'",
     "true: written"},
    // A connection that holds the database whole: the other's statement
    // waits while it reads the tables' layout (its preparation).
    {"SqlitePrepareOnALockedDatabase", [](Scene& s) { return busyDatabase(s, "BEGIN EXCLUSIVE"); },
     "local c = new('SqliteConnection', $DB) waiting() c.request('INSERT INTO t VALUES (2)') "
     "return c.request('SELECT COUNT(*) FROM t').getIntResult(0)",
     "true: 2"},
    // One that is writing: the other's write waits in its step.
    {"SqliteStepOnABusyDatabase", [](Scene& s) { return busyDatabase(s, "BEGIN IMMEDIATE"); },
     "local c = new('SqliteConnection', $DB) local n = c.request('SELECT COUNT(*) FROM t').getIntResult(0) "
     "waiting() c.request('INSERT INTO t VALUES (2)') return c.request('SELECT COUNT(*) FROM t').getIntResult(0)",
     "true: 2"},
    {"HostLookupOnASlowResolver", [](Scene&) { return Ender([](Scene&) { slowResolver().open(); }); },
     "waiting() return new('sys.net.Host', 'slow.quarnel.test').toString()", "true: 127.0.0.98"},
    {"HostReverseOnASlowResolver", [](Scene&) { return Ender([](Scene&) { slowResolver().open(); }); },
     "local h = new('sys.net.Host', '127.0.0.98') waiting() return h.reverse()", "true: slow.quarnel.test"},
    {"ThreadReadMessage",
     [](Scene&) { return Ender([](Scene& s) { s.worker->sendMessage(Dynamic("a message")); }); },
     "waiting() return Thread.readMessage(true)", "true: a message"},
    {"Sleep", [](Scene&) { return Ender([](Scene& s) { s.worker->interrupt(); }); },
     "waiting() sleep(30)", "false: "},
    {"LockWait", [](Scene&) { return Ender([](Scene& s) { s.lock->release(); }); },
     "waiting() return lockWait()", "true: true"},
    {"DequePop", [](Scene&) { return Ender([](Scene& s) { s.deque->add(Dynamic("an item")); }); },
     "waiting() return dequePop()", "true: an item"},
    {"ProcessWait",
     [](Scene& s) {
       s.fifo = makeFifo(s.dir, "pipe");
       return Ender([](Scene& s) { writeToFifo(s.fifo, "a line\n"); });
     },
     "waiting() return command('sh', '-c', 'read line < \"$0\"', $FIFO)", "true: 0"},
};

// The worker's socket, of the kind its script uses.
const char* socketClass(const Case& c) {
  return std::string_view(c.name).rfind("Tls", 0) == 0 ? "hlua.LuaSSLSocket" : "hlua.LuaSocket";
}

std::string replaced(std::string text, const Scene& s) {
  for (auto [name, value] : {std::pair<std::string, std::string>{"$PORT", std::to_string(s.port)},
                             {"$FIFO", "'" + s.fifo + "'"},
                             {"$DB", "'" + s.dir + "/busy.db'"},
                             {"$CA", "[==[" + qntest::pki().caPem + "]==]"}})
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
      text.replace(at, name.size(), value);
  return text;
}

std::string runScript(const Dynamic& globals, const std::string& text, const char* name) {
  try {
    auto engine = native::lua::Engine::create({});
    engine->openLibraries({"base", "string", "table", "math"});
    engine->loadContext(globals);
    return engine->execute(text, Dynamic(name)).toString();
  } catch (const std::exception& e) {
    return std::string("engine: ") + e.what();
  }
}

// The program functions of the worker for waits that scripts reach through
// the program's own code.
void addWaits(rt::Record& g, Scene& s) {
  g.set("sleep", rt::makeFunction([](rt::DynamicArgs a) {
          sys::thread::Thread::sleep(rt::arg(a, 0).asFloat());
          return Dynamic();
        }));
  g.set("lockWait", rt::makeFunction([lock = s.lock](rt::DynamicArgs) { return Dynamic(lock->wait()); }));
  g.set("dequePop", rt::makeFunction([q = s.deque](rt::DynamicArgs) { return q->pop(true).value_or(Dynamic()); }));
  g.set("poll", rt::makeFunction([](rt::DynamicArgs a) {
          sys::net::Poll poll(1);
          auto sock = std::dynamic_pointer_cast<sys::net::Socket>(rt::arg(a, 0).asObject());
          return Dynamic(static_cast<int>(poll.poll({sock}, -1).size()));
        }));
  g.set("command", rt::makeFunction([](rt::DynamicArgs a) {
          std::vector<std::string> args;
          for (std::size_t i = 1; i < a.size(); ++i) args.push_back(a[i].toString());
          return Dynamic(sys::Sys::command(rt::arg(a, 0).toString(), args));
        }));
}

long long ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// In the child: 0 when the count went on while the worker waited and the
// wait ended with what the other side did; else what went wrong, on stderr.
int countWhileWaiting(const Case& c) {
  ::alarm(30);  // a wait that nothing ends fails the case
  rt::shareObjects();  // as the first Lua thread's start does
  Scene scene;
  scene.dir = "/tmp/qn-stall-" + std::to_string(::getpid());
  std::filesystem::remove_all(scene.dir);
  std::filesystem::create_directories(scene.dir);
  auto fail = [&](const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::fflush(stderr);
    std::filesystem::remove_all(scene.dir);
    std::_Exit(1);  // the worker may be blocked still
  };
  Ender end;
  try {
    scene.socket = make(socketClass(c));
    end = c.setUp(scene);
  } catch (const std::exception& e) {
    fail(std::string("the set-up failed: ") + e.what());
  }

  // The counting thread: every call of its loop takes the turn (the list
  // was made by the program, outside any script, so it is shared, and
  // tick is a program function); tick notes the longest time between two.
  std::atomic<long long> lastTick{0}, longestGap{0}, ticks{0};
  std::atomic<bool> stop{false};
  auto now = [] { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); };
  const Dynamic counting = rt::makeRecord(
      {{"l", Dynamic::fromObject(std::make_shared<rt::List>())},
       {"tick", rt::makeFunction([&](rt::DynamicArgs) {
          const long long t = now(), previous = lastTick.exchange(t);
          if (previous && t - previous > longestGap.load()) longestGap.store(t - previous);
          ++ticks;
          return Dynamic(!stop.load());
        })}});
  std::future<std::string> counter = std::async(std::launch::async, [&] {
    return runScript(counting, "while tick() do l.add(1) l.pop() end return 'counted'", "counter");
  });
  while (ticks.load() < 100)
    if (counter.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready)
      fail("the counter failed: " + counter.get());

  std::atomic<bool> waiting{false};
  auto globals = std::make_shared<rt::Record>();
  globals->set("s", scene.socket);
  globals->set("waiting", rt::makeFunction([&](rt::DynamicArgs) {
                 waiting = true;
                 return Dynamic();
               }));
  globals->set("new", rt::makeFunction([](rt::DynamicArgs a) {
                 return Dynamic::fromObject(rt::ClassInfo::byName(rt::arg(a, 0).toString())->createInstance(a.subspan(1)));
               }));
  for (auto [global, cls] : {std::pair{"File", "sys.io.File"}, {"Thread", "hlua.declare.LuaThread"}, {"Bytes", "Bytes"}})
    globals->set(global, rt::ClassInfo::byName(cls)->value());
  addWaits(*globals, scene);
  const std::string script =
      "local ok, r = pcall(function() " + replaced(c.script, scene) + " end) return tostring(ok) .. ': ' .. tostring(r)";
  std::promise<sys::thread::Thread::Ptr> workerThread;
  std::future<std::string> worker = std::async(std::launch::async, [&] {
    workerThread.set_value(sys::thread::Thread::current());
    return runScript(Dynamic::fromObject(globals), script, "worker");
  });
  scene.worker = workerThread.get_future().get();
  while (!waiting)
    if (worker.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready && !waiting)
      fail("the worker ended before its wait: " + worker.get());

  std::this_thread::sleep_for(INTO_THE_WAIT);
  longestGap = 0;
  const auto from = Clock::now();
  const long long countedBefore = ticks.load();
  std::this_thread::sleep_for(MEASURED);
  const long long stillSince = now() - lastTick.load();
  const auto stall = std::chrono::nanoseconds(std::max(longestGap.load(), stillSince));
  const bool ended = worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  const long long counted = ticks.load() - countedBefore;
  const auto measuredFor = Clock::now() - from;

  try {
    end(scene);
  } catch (const std::exception& e) {
    fail(std::string("the other side failed: ") + e.what());
  }
  const std::string outcome = worker.get();
  stop = true;
  const std::string counterEnd = counter.get();
  std::filesystem::remove_all(scene.dir);

  // QN_STALL_LOG=file: each case's figures are added to the file.
  if (const char* log = std::getenv("QN_STALL_LOG"))
    if (std::FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%s: the longest stall %lld us, %lld calls counted in %lld ms\n", c.name,
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(stall).count()),
                   counted, ms(measuredFor));
      std::fclose(f);
    }
  std::string problem;
  if (stall >= STALL_BOUND)
    problem = "the count stood still for " + std::to_string(ms(stall)) + " ms while the worker waited";
  else if (c.waits && ended)
    problem = "the call did not wait for the other side: " + outcome;
  else if (outcome.rfind(c.outcome, 0) != 0)
    problem = "the call ended with \"" + outcome + "\", not \"" + c.outcome + "...\"";
  else if (counterEnd != "counted")
    problem = "the counter failed: " + counterEnd;
  if (!problem.empty()) {
    std::fprintf(stderr, "%s (%lld calls counted in %lld ms)\n", problem.c_str(), counted, ms(measuredFor));
    std::fflush(stderr);
    return 1;
  }
  return 0;
}

class RegistryThreadStall : public ::testing::TestWithParam<Case> {};

TEST_P(RegistryThreadStall, AWaitOfAWorkerHoldsUpNoOtherThreadsCalls) {
  // The slow resolver stands in for the system's: the program's lookups
  // reach it.
  ASSERT_EQ(sys::net::Host(INTERPOSED_NAME).toString(), INTERPOSED_ADDRESS);
  ASSERT_EQ(sys::net::Host(INTERPOSED_ADDRESS).reverse(), INTERPOSED_NAME);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(countWhileWaiting(GetParam())), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(RegistryThreadSweep, RegistryThreadStall, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
