#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "hlua/LuaLib.h"
#include "hlua/LuaManager.h"
#include "hlua/LuaSocket.h"
#include "hlua/SessionTestSupport.h"
#include "support/TestUtil.h"
#include "rt/Array.h"
#include "support/TlsServer.h"
#include "sys/io/IoError.h"
#include "sys/net/Socket.h"

using qntest::SessionTest;

namespace {

int openFds() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// The text after "<word> " in the console's line that has it, once it came.
std::string waitForWord(qntest::Console& console, const std::string& word) {
  if (!console.waitFor(word + " ")) return "";
  for (const std::string& line : console.lines()) {
    std::size_t at = line.find(word + " ");
    if (at != std::string::npos) return line.substr(at + word.size() + 1);
  }
  return "";
}

}  // namespace

// A script runs an echo server that a client of another thread talks to:
// the connection it accepts belongs to the session, which closes it at its
// end with the listener and gives every descriptor back.
TEST_F(SessionTest, AScriptServesTcpAndItsConnectionsEndWithTheSession) {
  int fdsBefore = openFds();
  std::shared_ptr<sys::net::Socket> client;
  std::string echoed;
  int clientPort = 0;
  std::thread peer([&] {
    std::string port = waitForWord(console, "listening");
    if (port.empty()) return;
    client = std::make_shared<sys::net::Socket>();
    client->setTimeout(10);
    try {
      client->connect(sys::net::Host("127.0.0.1"), std::stoi(port));
      clientPort = client->host().port;
      client->write("hello\n");
      echoed = client->input().readLine();
    } catch (const std::exception& e) {
      echoed = std::string("failed: ") + e.what();
    }
  });
  auto record = run(R"lua(
    local server = Lib.Sys.Net.Socket.new()
    server.bind("127.0.0.1", 0)
    server.listen(1)
    server.setTimeout(10)
    server.custom = {role = "echo"}
    print("listening " .. server.host().port)
    local c = server.accept()
    c.setFastSend(true)
    c.waitForRead()
    local line = c.input.readLine()
    c.output.writeString("echo:" .. line .. "\n")
    c.output.flush()
    local peer = c.peer()
    print("peer " .. peer.host.toString() .. " " .. peer.port .. " " .. tostring(c._closed) .. " " ..
      tostring(c.host().port == server.host().port) .. " " .. server.custom.role)
  )lua");
  peer.join();
  ASSERT_TRUE(client) << console.all();
  EXPECT_EQ(echoed, "echo:hello");
  EXPECT_EQ(waitForWord(console, "peer"), "127.0.0.1 " + std::to_string(clientPort) + " false true echo")
      << console.all();

  rt::Dynamic sockets = record->get_sockets();
  ASSERT_TRUE(sockets.isArray());
  ASSERT_EQ(sockets.asArray()->items.size(), 2u) << "the listener and its connection";
  auto accepted = sockets.asArray()->items[1].as<hlua::LuaSocket>();
  ASSERT_TRUE(accepted);
  manager->terminateLuaInstance(record);
  EXPECT_TRUE(accepted->__onCloseSocket.isNull());
  EXPECT_THROW(client->input().readByte(), sys::io::Eof);
  // The session's sockets close a moment after its end, beside it.
  EXPECT_TRUE(qntest::waitUntil([&] { return accepted->isClosed(); }));
  client->close();
  EXPECT_TRUE(qntest::waitUntil([&] { return openFds() == fdsBefore; })) << openFds() << " open, " << fdsBefore
                                                                           << " before";
}

// A script trusts a private authority with setCA; without it the same
// server's certificate is refused.
TEST_F(SessionTest, AScriptTrustsTheAuthorityItGives) {
  qntest::TlsServer trusted, refused;
  run(qntest::withValues(R"lua(
    local s = Lib.Sys.SSL.Socket.new()
    s.setCA([==[$ca]==])
    s.setTimeout(10)
    s.connect("localhost", $trusted)
    s.handshake()
    s.verifyCert()
    s.output.writeString("ping\n")
    print(s.input.readLine(), s.peer().port)
    s.close()
    local plain = Lib.Sys.SSL.Socket.new()
    plain.setTimeout(10)
    local ok, err = pcall(plain.connect, "localhost", $refused)
    print(ok, tostring(err):match("not accepted") ~= nil, plain._closed)
  )lua", {{"$ca", qntest::pki().caPem},
          {"$trusted", std::to_string(trusted.port)},
          {"$refused", std::to_string(refused.port)}}));
  std::vector<std::string> lines = console.lines();
  ASSERT_EQ(lines.size(), 2u) << console.all();
  EXPECT_NE(lines[0].find("echo:ping\t" + std::to_string(trusted.port)), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("false\ttrue\ttrue"), std::string::npos) << lines[1];
}

// A script cannot mark its open socket closed: the write raises, and its
// close still closes, so the peer sees the end.
TEST_F(SessionTest, AScriptCannotMarkItsOpenSocketClosed) {
  sys::net::Socket listener;
  listener.bind(sys::net::Host("127.0.0.1"), 0);
  listener.listen(1);
  run(qntest::withValues(R"lua(
    local s = Lib.Sys.Net.Socket.new()
    s.connect("127.0.0.1", $port)
    local ok = pcall(function() s._closed = true end)
    print("wrote", ok, s._closed)
    s.close()
    print("closed", s._closed)
  )lua", {{"$port", std::to_string(listener.host().port)}}));
  std::vector<std::string> lines = console.lines();
  ASSERT_EQ(lines.size(), 2u) << console.all();
  EXPECT_NE(lines[0].find("wrote\tfalse\tfalse"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("closed\ttrue"), std::string::npos) << lines[1];
  auto peer = listener.accept();
  peer->setTimeout(5);
  EXPECT_THROW(peer->input().readByte(), sys::io::Eof) << "the script's close closed the socket";
}

// A script reaches a server whose certificate its own authority signed for
// an address and a name, by either; a certificate for another address is
// refused by address.
TEST_F(SessionTest, AScriptConnectsByAddressAndByName) {
  const qntest::Pki& p = qntest::pki();
  qntest::TlsServer byAddress(nullptr, 1, p.addressPem), byName(nullptr, 1, p.addressPem),
      other(nullptr, 1, p.otherAddressPem);
  run(qntest::withValues(R"lua(
    local function try(host, port)
      local s = Lib.Sys.SSL.Socket.new()
      s.setCA([==[$ca]==])
      s.setTimeout(10)
      local ok, err = pcall(function()
        s.connect(Lib.Sys.Net.Host.new(host), port)
        s.verifyCert()
        s.output.writeString("ping\n")
        return s.input.readLine()
      end)
      s.close()
      return ok and err or tostring(err)
    end
    print(try("127.0.0.1", $byAddress))
    print(try("localhost", $byName))
    print(try("127.0.0.1", $other))
  )lua", {{"$ca", p.caPem},
          {"$byAddress", std::to_string(byAddress.port)},
          {"$byName", std::to_string(byName.port)},
          {"$other", std::to_string(other.port)}}));
  std::vector<std::string> lines = console.lines();
  ASSERT_EQ(lines.size(), 3u) << console.all();
  EXPECT_NE(lines[0].find("echo:ping"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("echo:ping"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("TLS certificate of 127.0.0.1 not accepted: The certificate does not name the address "
                          "127.0.0.1"),
            std::string::npos)
      << lines[2];
}

// A worker waiting in a socket call (a TLS handshake with a peer that never
// speaks, a read, an accept) does not keep the socket from the main script:
// its close returns at once and the worker's call ends with an error.
TEST_F(SessionTest, AScriptClosesASocketThatAWorkerWaitsOn) {
  struct Case {
    const char* name;
    const char* make;   // the socket, on the main thread
    const char* wait;   // on the worker: says "waiting", then waits
    bool peer;          // the wait needs a peer that accepts and stays silent
    const char* error;  // in what the worker's call raises
  };
  const Case cases[] = {
      {"a TLS handshake", "Lib.Sys.SSL.Socket.new()", "print('waiting') s.connect('127.0.0.1', PORT)", true,
       "the socket was closed"},
      {"a read", "Lib.Sys.Net.Socket.new()", "s.connect('127.0.0.1', PORT) print('waiting') s.input.readLine()", true,
       "Eof"},
      {"an accept",
       "(function() local l = Lib.Sys.Net.Socket.new() l.bind('127.0.0.1', 0) l.listen(1) return l end)()",
       "print('waiting') s.accept()", false, "Socket is closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console.clear();
    sys::net::Socket listener;
    listener.bind(sys::net::Host("127.0.0.1"), 0);
    listener.listen(1);
    listener.setTimeout(10);
    auto record = run(qntest::withValues(R"lua(
      s = MAKE
      local worker = Lib.Sys.VM.Thread.create([==[
        local s = Lib.Sys.VM.Thread._.readMessage(true)
        print('ended', pcall(function() WAIT end))
      ]==])
      worker.sendMessage(s)
    )lua",
                                         {{"MAKE", c.make},
                                          {"WAIT", c.wait},
                                          {"PORT", std::to_string(listener.host().port)}}));
    std::shared_ptr<sys::net::Socket> peer;
    if (c.peer) {
      ASSERT_NO_THROW(peer = listener.accept());
    }
    ASSERT_TRUE(console.waitFor("waiting")) << console.all();
    int port = c.peer ? 0 : record->lua->execute("return s.host().port", "port").asInt();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the worker waits now
    // Should the close wait for the worker, the peer ends the worker's wait,
    // so that a failure cannot hang the run.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::atomic<bool> rescued{false};
    std::thread rescue([&] {
      std::unique_lock lock(m);
      if (cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) return;
      rescued = true;
      if (peer) {
        peer->close();
      } else {
        try {
          sys::net::Socket knock;
          knock.connect(sys::net::Host("127.0.0.1"), port);
        } catch (const std::exception&) {
        }
      }
    });
    auto start = std::chrono::steady_clock::now();
    record->lua->execute("s.close()", "close");
    auto took = std::chrono::steady_clock::now() - start;
    bool ended = console.waitFor("ended");
    {
      std::lock_guard lock(m);
      done = true;
    }
    cv.notify_one();
    rescue.join();
    EXPECT_FALSE(rescued) << "the close or the worker's wait waited for the peer";
    EXPECT_LT(took, std::chrono::seconds(2));
    ASSERT_TRUE(ended) << console.all();
    std::string line;
    for (const auto& l : console.lines())
      if (l.find("ended") != std::string::npos) line = l;
    EXPECT_NE(line.find("ended\tfalse\t"), std::string::npos) << line;
    EXPECT_NE(line.find(c.error), std::string::npos) << line;
    manager->terminateLuaInstance(record);
  }
  EXPECT_TRUE(qntest::waitUntil([&] { return manager->totalThreads == 0; }));
}
