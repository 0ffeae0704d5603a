// The clients of bench/hlua/echo-soak.sh: threads that talk to an echo
// server on loopback, each connecting, sending lines one at a time and
// checking every echo, closing, and connecting again, until the time is up
// or they made their connections. Every interval it prints the server
// process's threads and resident memory (from /proc) and the lines so far.
//
//   echo_soak_clients PORT SERVER_PID CLIENTS LINES_PER_CONNECTION
//                     SECONDS [CONNECTIONS_EACH] [INTERVAL_SECONDS] [LONG VANISHING]
//
// CONNECTIONS_EACH 0 (the default): connect again until SECONDS are over.
// LONG and VANISHING (0 by default) of the CLIENTS are other kinds: a long
// one keeps one connection for the whole run and sends line after line; a
// vanishing one connects, sends half a line and goes without a word (an
// abortive close), again and again. Their lines are not counted as lost.
// A line is lost when it was sent and its echo did not come back whole; a
// connection refused or broken counts as failed. Exit status 0 when nothing
// was lost and nothing failed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<long> connections{0}, sent{0}, received{0}, lost{0}, failures{0}, vanished{0};
std::atomic<bool> over{false};

int connectTo(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  timeval patience{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Half a line, then an abortive close: the server's reader meets a reset.
void vanish(int port) {
  int fd = connectTo(port);
  if (fd < 0) return;
  static const char half[] = "a line that never ends";
  [[maybe_unused]] ssize_t n = ::send(fd, half, sizeof half - 1, MSG_NOSIGNAL);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  linger hard{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  ::close(fd);
  ++vanished;
}

// One connection: false when it failed.
bool converse(int port, int client, long serial, int lines) {
  int fd = connectTo(port);
  if (fd < 0) return false;
  ++connections;
  std::string pending;  // what arrived past the last line
  long mine = 0, back = 0;  // lines this connection sent, and echoes that came back whole
  bool ok = true;
  for (int l = 0; l < lines && ok && !over; ++l) {
    std::string line = "client " + std::to_string(client) + " connection " + std::to_string(serial) + " line " +
                       std::to_string(l) + " " + std::string(static_cast<std::size_t>(l % 40), 'x');
    std::string out = line + "\n";
    if (::send(fd, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size())) {
      ok = false;
      break;
    }
    ++mine;
    ++sent;
    std::size_t end;
    while (ok && (end = pending.find('\n')) == std::string::npos) {
      char buf[4096];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0)
        ok = false;
      else
        pending.append(buf, static_cast<std::size_t>(n));
    }
    if (!ok) break;
    if (end == line.size() && pending.compare(0, end, line) == 0) {
      ++back;
      ++received;
    }
    pending.erase(0, end + 1);
  }
  lost += mine - back;
  ::close(fd);
  return ok;
}

void status(int pid, long& threads, long& rssKb) {
  threads = rssKb = -1;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Threads:", 0) == 0) threads = std::atol(line.c_str() + 8);
    if (line.rfind("VmRSS:", 0) == 0) rssKb = std::atol(line.c_str() + 6);
  }
}

void report(double seconds, int pid) {
  long threads, rss;
  status(pid, threads, rss);
  std::printf(
      "t=%.0fs threads=%ld rss=%.1fMB connections=%ld sent=%ld received=%ld lost=%ld failed=%ld vanished=%ld "
      "lines/s=%.0f\n",
      seconds, threads, rss / 1024.0, connections.load(), sent.load(), received.load(), lost.load(), failures.load(),
      vanished.load(), seconds > 0 ? received.load() / seconds : 0.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr,
                 "usage: echo_soak_clients PORT SERVER_PID CLIENTS LINES SECONDS [CONNECTIONS_EACH] [INTERVAL]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]), pid = std::atoi(argv[2]), clients = std::atoi(argv[3]),
            lines = std::atoi(argv[4]);
  const double seconds = std::atof(argv[5]);
  const long each = argc > 6 ? std::atol(argv[6]) : 0;
  const double interval = argc > 7 ? std::atof(argv[7]) : 60;
  const int longOnes = argc > 8 ? std::atoi(argv[8]) : 0, vanishing = argc > 9 ? std::atoi(argv[9]) : 0;
  const auto start = Clock::now();
  const auto until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  report(0, pid);
  std::vector<std::thread> threads;
  std::atomic<int> running{clients};
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      if (c < longOnes) {
        // One connection for the whole run, as many lines as it takes.
        if (!converse(port, c, 0, static_cast<int>(seconds * 1e5))) ++failures;
      } else if (c < longOnes + vanishing) {
        while (!over && Clock::now() < until) vanish(port);
      } else {
        for (long k = 0; !over && (each == 0 || k < each) && Clock::now() < until; ++k)
          if (!converse(port, c, k, lines)) ++failures;
      }
      --running;
    });
  auto next = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
  while (running > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (Clock::now() >= until) over = true;
    if (Clock::now() >= next) {
      report(std::chrono::duration<double>(Clock::now() - start).count(), pid);
      next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(interval));
    }
  }
  for (auto& t : threads) t.join();
  report(std::chrono::duration<double>(Clock::now() - start).count(), pid);
  return lost == 0 && failures == 0 ? 0 : 1;
}
