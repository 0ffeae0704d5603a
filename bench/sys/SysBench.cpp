/*
 * Times message passing between threads, the deque, line reading, a loopback TCP transfer and the
 * parsing of the system's CA certificates. The benchmarks share no state of their own: threads,
 * files and connections are set up ahead of the timed loop, and only the writer thread of the
 * socket run is started inside it.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include <mbedtls/x509_crt.h>

#include "sys/io/File.h"
#include "sys/io/IoError.h"
#include "sys/net/Socket.h"
#include "sys/ssl/Socket.h"
#include "sys/thread/Deque.h"
#include "sys/thread/Thread.h"

using sys::thread::Thread;

// One message to another thread and its answer back.
static void BM_MessageRoundTrip(benchmark::State& state) {
  auto main = Thread::current();
  // The echo thread sends back what it gets until a null message comes, which is its signal to
  // return.
  auto echo = Thread::create([main] {
    for (;;) {
      rt::Dynamic m = Thread::readMessage(true);
      if (m.isNull()) return;
      main->sendMessage(m);
    }
  });
  for (auto _ : state) {
    echo->sendMessage(1);
    benchmark::DoNotOptimize(Thread::readMessage(true));
  }
  echo->sendMessage(nullptr);
}
BENCHMARK(BM_MessageRoundTrip);

// Sending to and reading from the caller's own queue, no waiting.
static void BM_MessageSendRead(benchmark::State& state) {
  auto self = Thread::current();
  for (auto _ : state) {
    self->sendMessage(42);
    benchmark::DoNotOptimize(Thread::readMessage(false));
  }
}
BENCHMARK(BM_MessageSendRead);

static void BM_DequeAddPop(benchmark::State& state) {
  sys::thread::Deque<rt::Dynamic> d;
  for (auto _ : state) {
    d.add(rt::Dynamic(1));
    benchmark::DoNotOptimize(d.pop(false));
  }
}
BENCHMARK(BM_DequeAddPop);

// Lines of 80 bytes from a 1 MB file.
static void BM_FileReadLines(benchmark::State& state) {
  std::string path = std::filesystem::temp_directory_path() / ("qn-bench-lines-" + std::to_string(getpid()));
  std::string line(79, 'x');
  std::string content;
  // 13,000 lines of 79 characters and a newline make 1,040,000 bytes.
  for (int i = 0; i < 13000; ++i) content += line + "\n";
  sys::io::File::saveContent(path, content);
  for (auto _ : state) {
    auto in = sys::io::File::read(path);
    int n = 0;
    try {
      // The loop has no end test: readLine throws Eof at the end, so a pass includes one throw.
      for (;;) {
        in->readLine();
        ++n;
      }
    } catch (const sys::io::Eof&) {
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(content.size()));
  std::filesystem::remove(path);
}
BENCHMARK(BM_FileReadLines);

// 64 KB written and read back over a loopback TCP connection.
static void BM_SocketLoopback64K(benchmark::State& state) {
  sys::net::Host lo("127.0.0.1");
  sys::net::Socket server;
  // Port 0 lets the system pick a free port, which server.host() then gives to the client.
  server.bind(lo, 0);
  server.listen(1);
  sys::net::Socket client;
  client.connect(lo, server.host().port);
  auto peer = server.accept();
  sys::io::Bytes block(65536, 7), in(65536);
  for (auto _ : state) {
    // The write needs its own thread: 64 KB can fill the socket buffers, and a write blocked on
    // this thread would never reach the read.
    auto writer = std::thread([&] { client.output().write(block); });
    peer->input().readFullBytes(in, 0, static_cast<int>(in.size()));
    writer.join();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 65536);
}
BENCHMARK(BM_SocketLoopback64K);

// What every TLS connect pays to load the trusted roots.
static void BM_ParseSystemCaBundle(benchmark::State& state) {
  for (auto _ : state) {
    mbedtls_x509_crt ca;
    mbedtls_x509_crt_init(&ca);
    // Parsing appends to the chain in ca, so a pass starts from an empty one.
    benchmark::DoNotOptimize(mbedtls_x509_crt_parse_file(&ca, sys::ssl::Socket::SYSTEM_CA_BUNDLE));
    mbedtls_x509_crt_free(&ca);
  }
}
BENCHMARK(BM_ParseSystemCaBundle)->Unit(benchmark::kMillisecond);
