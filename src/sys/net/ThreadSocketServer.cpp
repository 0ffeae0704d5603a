#include "sys/net/ThreadSocketServer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <execinfo.h>
#include <poll.h>
#include <random>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <thread>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include "rt/Turn.h"
#include "rt/Bind.h"
#include "rt/Bytes.h"
#include "rt/Function.h"
#include "rt/Record.h"
#include "rt/Error.h"
#include "rt/Trace.h"
#include "sys/io/IoError.h"
#include "sys/net/Host.h"
#include "sys/net/ReflectHelpers.h"

namespace sys::net {

using Clock = std::chrono::steady_clock;

namespace {

// How long a closing connection waits for the peer's end after ours, so
// that the peer reads the last answer before the socket goes.
constexpr auto LINGER = std::chrono::seconds(2);
// How long a socket outside any server may keep one write waiting.
constexpr int UNMANAGED_WRITE_WAIT_MS = 30000;
constexpr std::size_t FILE_PIECE = 64 * 1024;
constexpr std::int64_t SENDFILE_PIECE = 1 << 20;
// What one connection may send in one go: the worker, which answers every
// connection, hands the rest of a large answer to the polling thread; a
// polling thread takes turns between its connections.
constexpr std::int64_t WORKER_SEND_BUDGET = 256 * 1024;
constexpr std::int64_t POLLER_SEND_BUDGET = 4 * 1024 * 1024;
// What a connection may hold unsent in the kernel: beyond it a send takes
// no more and the connection is woken again once half of it has gone. The
// window and the bytes in flight are the kernel's as before; only the queue
// behind them is kept short. A large answer is then handed over as the peer
// takes it, rather than megabytes ahead, which the peer's own acknowledgements
// would send on from its side, at a cost to a peer on this machine.
constexpr int UNSENT_LOW_WATER = 128 * 1024;
// The worker sends the answers of a few jobs together: a peer woken by the
// first finds the others waiting instead of being woken again for each,
// and every wake-up of another core costs more than a small send. No
// answer waits for more than this many others, nor longer than this once
// the next job is to begin; whatever a long job still holds back goes out
// on its polling thread's next turn. A connection with more pieces than
// an answer's few waiting is sent to at once, so that a job writing much
// does not gather it all here.
constexpr std::size_t WORKER_HELD_ANSWERS = 32;
constexpr auto WORKER_HELD_FOR = std::chrono::milliseconds(2);
constexpr std::size_t WORKER_HELD_PIECES = 3;

// sendfile takes no MSG_NOSIGNAL: a peer that has gone would raise SIGPIPE,
// which ends the whole program. The signal is held back in this thread for
// the call and the one it caused is taken away, so the failure is EPIPE on
// this connection alone.
//
// The polling threads, which run nothing but the server, hold the signal
// back for good (holdPipeSignal), which spares their calls the three system
// calls of the mask: there a signal left pending is harmless, and the one
// an EPIPE raised is taken.
thread_local bool pipeHeld = false;

void takePendingPipe(const sigset_t& pipe) {
  sigset_t pending;
  if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE)) {
    timespec none{};
    while (sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
}

void holdPipeSignal() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pipeHeld = pthread_sigmask(SIG_BLOCK, &pipe, nullptr) == 0;
}

ssize_t sendFileQuietly(int sock, int fd, std::size_t count) {
  sigset_t pipe, old;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  if (pipeHeld) {
    ssize_t n = ::sendfile(sock, fd, nullptr, count);
    if (n < 0 && errno == EPIPE) {
      takePendingPipe(pipe);
      errno = EPIPE;
    }
    return n;
  }
  pthread_sigmask(SIG_BLOCK, &pipe, &old);
  ssize_t n = ::sendfile(sock, fd, nullptr, count);
  int err = errno;
  if (!sigismember(&old, SIGPIPE)) {
    // The signal may come with a partial count as well as with EPIPE.
    takePendingPipe(pipe);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  errno = err;
  return n;
}

// One send of bytes that more will follow at once.
int sendMore(Socket& s, const char* data, std::size_t len) {
  for (;;) {
    rt::mayBlock();
    ssize_t n = ::send(s.fd(), data, len, MSG_NOSIGNAL | MSG_MORE);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) throw io::IoError::blocked();
    throw io::IoError::os("Can't write to socket", errno);
  }
}

double secondsSince(Clock::time_point t, Clock::time_point now) {
  return std::chrono::duration<double>(now - t).count();
}

std::string callStack() {
  void* frames[32];
  int n = backtrace(frames, 32);
  char** names = backtrace_symbols(frames, n);
  std::string out;
  for (int i = 1; names && i < n; ++i) {
    out += "Called from ";
    out += names[i];
    out += "\n";
  }
  std::free(names);
  return out;
}

bool isQuietDrop(const std::exception& e) {
  return dynamic_cast<const io::Eof*>(&e) || dynamic_cast<const io::IoError*>(&e);
}

void traceAt(const char* text, const char* method) {
  rt::trace(rt::Dynamic(text), rt::PosInfos{"sys.net.ThreadSocketServer", method, 0, "ThreadSocketServer"});
}

// The defaults of the hooks that work may skip while nobody has replaced them.
struct NoDisconnectHook {
  void operator()(const rt::Dynamic&) const {}
};
struct NoAfterEvent {
  void operator()() const {}
};

}  // namespace

struct PollThread {
  int id = 0;
  std::vector<std::shared_ptr<Socket>> socks;
  std::atomic<int> count{0};  // connections assigned, those still in flight included
  std::atomic<int> refused{0};  // turned-away connections waiting for their peer's end
  std::mutex mutex;
  std::deque<std::pair<std::shared_ptr<Socket>, bool>> queue;
  int wakeFd = -1;
  // The thread's poll set, kept from turn to turn: each connection is
  // added once and changed only when what it waits for changes, so that a
  // turn costs the kernel what is ready, not every connection.
  int epollFd = -1;
  std::vector<epoll_event> events;
  // The first thread's watch over the worker (see watchWorker).
  std::uint64_t jobSeen = 0, jobWoken = 0;
  Clock::time_point jobSeenAt;
  // One turn's ready sockets and messages, kept so that turns allocate nothing.
  std::vector<std::shared_ptr<Socket>> ready;
  std::vector<short> revents;
  std::deque<std::pair<std::shared_ptr<Socket>, bool>> messages;
  // Jobs of this turn, handed to the worker together when it ends.
  std::vector<ThreadSocketServer::Task> posts;
  thread::Thread::Ptr t;

  PollThread() : wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), epollFd(epoll_create1(EPOLL_CLOEXEC)) {
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.ptr = this;
    if (wakeFd < 0 || epollFd < 0 || epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &wake) != 0) {
      int err = errno;
      if (wakeFd >= 0) ::close(wakeFd);
      if (epollFd >= 0) ::close(epollFd);
      throw io::IoError::os("Can't create a poll set", err);
    }
  }
  ~PollThread() {
    ::close(epollFd);
    ::close(wakeFd);
  }
  // What c's socket waits for, in the set from its first turn here.
  void watch(ClientRecord& c) {
    std::uint32_t want = (c.stopReading && !c.writeShut) || c.readEnded ? 0u : static_cast<std::uint32_t>(EPOLLIN);
    if (!c.outbox.empty()) want |= EPOLLOUT;
    if (c.inPollSet && want == c.pollEvents) return;
    epoll_event e{};
    e.events = want;
    e.data.ptr = &c;
    if (epoll_ctl(epollFd, c.inPollSet ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, c.sock->fd(), &e) != 0) return;
    c.inPollSet = true;
    c.pollEvents = want;
  }
  void unwatch(ClientRecord& c) {
    if (!c.inPollSet) return;
    c.inPollSet = false;
    int fd = c.sock->fd();
    if (fd >= 0) epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
  }
  // Set while the thread waits in poll (or is about to): only then does it
  // need a word to look at its queue and outboxes, which it does anyway at
  // the end of every turn.
  std::atomic<bool> asleep{false};
  void wake() {
    if (!asleep.exchange(false)) return;
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd, &one, sizeof(one));
  }
};

namespace {

// The polling thread running on this thread, and its server: what it posts
// to that server's worker waits for the end of its turn.
thread_local PollThread* currentPoll = nullptr;
thread_local const ThreadSocketServer* currentPollServer = nullptr;
// The server whose start or worker runs on this thread.
thread_local const ThreadSocketServer* currentOwnServer = nullptr;

}  // namespace

bool ThreadSocketServer::holdInBatch(const std::shared_ptr<ClientRecord>& c) {
  Outbox& box = c->outbox;
  HeldAnswers* batch = box.heldIn_;
  if (!batch || box.pieces_.size() > WORKER_HELD_PIECES) return false;
  batch->list(c);
  return true;
}

void HeldAnswers::list(const std::shared_ptr<ClientRecord>& c) {
  if (c->outbox.listed_) return;
  c->outbox.listed_ = true;
  if (records_.empty()) since_ = Clock::now();
  records_.push_back(c);
}

bool HeldAnswers::due() const {
  return !records_.empty() && (records_.size() >= WORKER_HELD_ANSWERS || Clock::now() - since_ >= WORKER_HELD_FOR);
}

void HeldAnswers::sendAll() {
  sending_.swap(records_);
  for (const auto& c : sending_) {
    bool pending = false;
    try {
      std::lock_guard lock(c->outbox.mutex_);
      c->outbox.listed_ = false;
      ThreadSocketServer::drain(*c, WORKER_SEND_BUDGET);
      pending = !c->outbox.pieces_.empty();
    } catch (...) {
      if (auto server = c->server.lock()) server->stopClient(c->sock);
      continue;
    }
    if (pending) ThreadSocketServer::wake(*c);
  }
  sending_.clear();
}

Outbox::~Outbox() {
  for (auto& p : pieces_)
    if (p.fd >= 0) ::close(p.fd);
}

ThreadSocketServer::ThreadSocketServer(std::string host_, int port_) : host(std::move(host_)), port(port_) {
  installDefaultHooks();
}

ThreadSocketServer::~ThreadSocketServer() = default;

void ThreadSocketServer::installDefaultHooks() {
  if (!clientConnected) clientConnected = [](const std::shared_ptr<Socket>&) { return rt::Dynamic(); };
  if (!clientDisconnected) clientDisconnected = NoDisconnectHook{};
  if (!readClientMessage)
    readClientMessage = [](const rt::Dynamic&, const std::vector<std::uint8_t>&, int, int len) {
      return std::optional<Message>(Message{rt::Dynamic(), len});
    };
  if (!clientMessage) clientMessage = [](const rt::Dynamic&, const rt::Dynamic&) {};
  if (!afterEvent) afterEvent = NoAfterEvent{};
  if (!onError)
    onError = [this](const rt::Dynamic& e, const std::string& stack) {
      std::string text;
      try {
        text = e.toString();
      } catch (const std::exception& e2) {
        text = "???";
        try {
          text += "[" + std::string(e2.what()) + "]";
        } catch (...) {
        }
      }
      std::string out = text + "\n" + stack;
      if (errorOutput) {
        errorOutput(out);
      } else {
        std::fwrite(out.data(), 1, out.size(), stderr);
        std::fflush(stderr);
      }
    };
}

bool ThreadSocketServer::disconnectIsDefault() const { return clientDisconnected.target<NoDisconnectHook>() != nullptr; }

bool ThreadSocketServer::afterEventIsDefault() const { return afterEvent.target<NoAfterEvent>() != nullptr; }

std::shared_ptr<Socket> ThreadSocketServer::sock() const {
  std::lock_guard lock(stateMutex_);
  return sock_;
}

std::optional<std::vector<int>> ThreadSocketServer::threadCounts() const {
  std::lock_guard lock(stateMutex_);
  if (threads_.empty()) return std::nullopt;
  std::vector<int> out;
  for (const auto& t : threads_) out.push_back(t->count);
  return out;
}

int ThreadSocketServer::connectionCount() const {
  std::lock_guard lock(stateMutex_);
  int n = 0;
  for (const auto& t : threads_) n += t->count;
  return n;
}

void ThreadSocketServer::start() {
  {
    rt::Waiting waiting;  // for an earlier run of this server to end
    std::unique_lock lock(startMutex_);
    rt::mayBlock();
    startCv_.wait(lock, [&] { return !isTerminating_ && !running_; });
    running_ = true;
  }
  auto finish = [this] {
    listening_ = false;
    {
      std::lock_guard lock(stateMutex_);
      threads_.clear();
      sock_.reset();
    }
    std::lock_guard lock(startMutex_);
    isTerminating_ = false;
    running_ = false;
    startCv_.notify_all();
  };
  servingThread_ = std::this_thread::get_id();
  struct OwnThread {
    explicit OwnThread(const ThreadSocketServer* s) { currentOwnServer = s; }
    ~OwnThread() { currentOwnServer = nullptr; }
  } ownThread(this);
  std::shared_ptr<Socket> listener;
  try {
    std::lock_guard lock(stateMutex_);
    threadsDestroyed_ = 0;
    workerDone_ = false;
    threads_.clear();
    sock_ = std::make_shared<Socket>();
    try {
      Host h(host);
      sock_->bind(h, port);
    } catch (const std::exception& e) {
      sock_.reset();
      throw rt::Error("Can't bind socket with host: [" + host + "] port: [" + std::to_string(port) +
                      "] message: [" + e.what() + "]");
    }
    boundPort_ = sock_->host().port;
    try {
      // Connections take the listener's fast send and its low-water mark of
      // unsent bytes as they are accepted.
      sock_->setFastSend(true);
      int lowWater = UNSENT_LOW_WATER;
      ::setsockopt(sock_->fd(), IPPROTO_TCP, TCP_NOTSENT_LOWAT, &lowWater, sizeof(lowWater));
      sock_->listen(numConnections);
      init();
    } catch (...) {
      sock_->close();
      sock_.reset();
      throw;
    }
    listener = sock_;
  } catch (...) {
    finish();
    throw;
  }
  listening_ = true;
  if (onListening) onListening();
  while (!isTerminating_) {
    try {
      addSocket(listener->acceptAs(false));
    } catch (const std::exception& e) {
      if (!isTerminating_) {
        logError(rt::errorValue(e));
        // Out of descriptors, say: give the others time to let some go.
        rt::mayBlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  // The accept fails once the worker has closed the listening socket; wait
  // for every thread to end so that none outlives start.
  {
    rt::Waiting waiting;
    std::unique_lock lock(startMutex_);
    rt::mayBlock();
    startCv_.wait(lock, [&] { return liveThreads_ == 0; });
  }
  finish();
  traceAt("Done!", "start");
}

void ThreadSocketServer::changeWhileStopped(std::string_view name, const std::function<void()>& change) {
  // start marks the server running under the same lock before its threads
  // read anything.
  std::lock_guard lock(startMutex_);
  if (running_)
    throw rt::Error("A running server keeps its " + std::string(name) + ": it can be changed once the server has stopped");
  change();
}

bool ThreadSocketServer::ownsCallingThread() const {
  return currentOwnServer == this || currentPollServer == this;
}

void ThreadSocketServer::init() {
  auto self = std::static_pointer_cast<ThreadSocketServer>(shared_from_this());
  {
    std::lock_guard lock(startMutex_);
    liveThreads_ += 1 + std::max(nthreads, 0);
  }
  worker_ = thread::Thread::create([self] {
    self->runWorker();
    self->threadEnded();
  });
  for (int i = 0; i < nthreads; ++i) {
    auto t = std::make_shared<PollThread>();
    t->id = i;
    t->events.resize(static_cast<std::size_t>(std::max(maxSockPerThread, 1)) + 1);
    threads_.push_back(t);
    t->t = thread::Thread::create([self, t] {
      self->runThread(t);
      self->threadEnded();
    });
  }
}

void ThreadSocketServer::threadEnded() {
  std::lock_guard lock(startMutex_);
  --liveThreads_;
  startCv_.notify_all();
}

void ThreadSocketServer::shutdown() {
  {
    std::lock_guard lock(stateMutex_);
    if (!sock_ || isTerminating_) return;
    isTerminating_ = true;
    traceAt("Worker termination process started ...", "shutdown");
    if (!threads_.empty()) {
      for (auto& t : threads_) post(*t, nullptr, false);
      return;
    }
    // Nobody would report back: close the listener here.
    sock_->close();
  }
  // Outside the lock, which handing a job to the worker may take.
  work([this] { workerDone_ = true; });
}

void ThreadSocketServer::post(PollThread& t, std::shared_ptr<Socket> s, bool cnx) {
  {
    std::lock_guard lock(t.mutex);
    if (t.id >= 0 || !s) {
      t.queue.emplace_back(std::move(s), cnx);
      s = nullptr;
    }
  }
  // A thread that has stopped takes nothing in: a connection handed to it
  // ends here, or its socket and record would hold each other for good.
  if (s && cnx) endUntaken(s);
  else t.wake();
}

void ThreadSocketServer::endUntaken(const std::shared_ptr<Socket>& s) {
  auto c = recordOf(s);
  if (c && !c->refused) {
    doClientDisconnected(s, c->client);
    return;
  }
  try {
    s->close();
  } catch (...) {
  }
  s->custom = rt::Dynamic();
}

void ThreadSocketServer::addSocket(const std::shared_ptr<Socket>& s) {
  s->setBlocking(false);
  s->setFastSend(true);
  if (connectsInPlace()) {
    addClient(s);
    return;
  }
  work([this, s] { addClient(s); });
}

void ThreadSocketServer::addClient(const std::shared_ptr<Socket>& s) {
  std::vector<std::shared_ptr<PollThread>> threads;
  {
    std::lock_guard lock(stateMutex_);
    threads = threads_;
  }
  if (threads.empty() || isTerminating_) {
    refuseClient(s);
    return;
  }
  static thread_local std::minstd_rand random(std::random_device{}());
  std::size_t n = threads.size();
  // Where the polling threads answer what they read, they fill up in
  // turn: a few connections then share one thread's poll instead of each
  // waking a thread of its own.
  std::size_t first = connectsInPlace() ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  for (std::size_t i = 0; i < n; ++i) {
    auto& t = threads[(first + i) % n];
    // The count takes the connection at once, so a burst cannot overfill a
    // thread before it has taken the earlier ones in.
    int held = t->count.load();
    while (held < maxSockPerThread && !t->count.compare_exchange_weak(held, held + 1)) {
    }
    if (held >= maxSockPerThread) continue;
    rt::Dynamic client;
    try {
      client = clientConnected(s);
    } catch (...) {
      --t->count;
      throw;
    }
    auto c = std::make_shared<ClientRecord>();
    c->thread = t->id;
    c->client = client;
    c->sock = s;
    c->buf.assign(static_cast<std::size_t>(std::max(initialBufferSize, 1)), 0);
    c->server = std::static_pointer_cast<ThreadSocketServer>(shared_from_this());
    c->owner = t;
    c->lastRead = c->requestStart = Clock::now();
    c->outbox.lastProgress_ = c->lastRead;
    s->custom = rt::Dynamic::fromObject(c);
    post(*t, s, true);
    return;
  }
  refuseClient(s);
}

void ThreadSocketServer::refuseClient(const std::shared_ptr<Socket>& s) {
  if (!busyAnswer || isTerminating_) {
    s->close();
    return;
  }
  // The peer is told that the server is full. The answer goes out at once
  // (it is small, the socket's buffer is empty); then the connection waits,
  // outside the served room, for the peer to end it, so that what the peer
  // still sends cannot reset the answer away.
  std::vector<std::shared_ptr<PollThread>> threads;
  {
    std::lock_guard lock(stateMutex_);
    threads = threads_;
  }
  std::shared_ptr<PollThread> room;
  for (auto& t : threads) {
    int held = t->refused.load();
    while (held < maxSockPerThread && !t->refused.compare_exchange_weak(held, held + 1)) {
    }
    if (held < maxSockPerThread) {
      room = t;
      break;
    }
  }
  try {
    std::string answer = busyAnswer();
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size());
    std::size_t sent = 0;
    while (sent < answer.size())
      sent += static_cast<std::size_t>(
          s->output().writeBytes(bytes, static_cast<int>(sent), static_cast<int>(answer.size() - sent)));
    s->shutdown(false, true);
  } catch (const std::exception&) {
    if (room) --room->refused;
    s->close();
    return;
  }
  if (!room) {
    s->close();
    return;
  }
  auto c = std::make_shared<ClientRecord>();
  c->thread = room->id;
  c->sock = s;
  c->refused = true;
  c->stopReading = true;
  c->writeShut = true;
  c->server = std::static_pointer_cast<ThreadSocketServer>(shared_from_this());
  c->owner = room;
  c->lastRead = c->requestStart = Clock::now();
  c->outbox.lastProgress_ = c->lastRead;
  s->custom = rt::Dynamic::fromObject(c);
  post(*room, s, true);
}

std::shared_ptr<ClientRecord> ThreadSocketServer::recordOf(const std::shared_ptr<Socket>& s) {
  if (!s || !s->custom.isObject()) return nullptr;
  return std::dynamic_pointer_cast<ClientRecord>(s->custom.asObject());
}

void ThreadSocketServer::stopClient(const std::shared_ptr<Socket>& s) {
  auto c = recordOf(s);
  // What the connection's answers hold back goes out before the end.
  if (c) flushOutbox(*c);
  try {
    s->shutdown(true, true);
  } catch (...) {
  }
  if (!c) return;
  if (auto t = c->owner.lock()) post(*t, s, false);
}

void ThreadSocketServer::sendData(const std::shared_ptr<Socket>& s, std::string_view data) {
  try {
    queueBytes(s, data);
  } catch (...) {
    stopClient(s);
  }
}

void ThreadSocketServer::sendFile(const std::shared_ptr<Socket>& s, int fd, std::int64_t size) {
  try {
    queueFile(s, fd, size);
  } catch (...) {
    stopClient(s);
  }
}

void ThreadSocketServer::closeAfterSending(const std::shared_ptr<Socket>& s) {
  try {
    queueClose(s);
  } catch (...) {
    stopClient(s);
  }
}

void ThreadSocketServer::queueBytes(const std::shared_ptr<Socket>& s, std::string_view data) {
  if (data.empty()) return;
  Outbox::Piece p;
  p.bytes.assign(data);
  enqueue(s, std::move(p));
}

void ThreadSocketServer::queueBytes(const std::shared_ptr<Socket>& s, std::string&& data) {
  if (data.empty()) return;
  Outbox::Piece p;
  p.bytes = std::move(data);
  enqueue(s, std::move(p));
}

void ThreadSocketServer::queueFile(const std::shared_ptr<Socket>& s, int fd, std::int64_t size, std::string before) {
  Outbox::Piece p;
  p.bytes = std::move(before);
  p.fd = fd;
  p.remaining = size;
  enqueue(s, std::move(p));
}

void ThreadSocketServer::queueClose(const std::shared_ptr<Socket>& s) {
  auto c = recordOf(s);
  if (!c) {
    rt::deref(s).shutdown(false, true);
    return;
  }
  bool pending = false;
  {
    std::lock_guard lock(c->outbox.mutex_);
    c->outbox.closeAfter_ = true;
    if (holdInBatch(c)) return;
    drain(*c, WORKER_SEND_BUDGET);
    pending = !c->outbox.pieces_.empty();
  }
  // Once all is sent the polling thread needs no word: the peer's end of
  // a connection shut on our side wakes its poll as a hang-up.
  if (pending) wake(*c);
}

void ThreadSocketServer::enqueue(const std::shared_ptr<Socket>& s, Outbox::Piece piece) {
  auto c = recordOf(s);
  if (!c) {
    // Not a server's connection: write it all here, waiting while the peer
    // is slow, but never for ever.
    Socket& sock = rt::deref(s);
    auto writeAll = [&](const std::uint8_t* data, std::size_t n) {
      std::size_t off = 0;
      while (off < n) {
        try {
          off += static_cast<std::size_t>(sock.output().writeBytes(
              std::span<const std::uint8_t>(data, n), static_cast<int>(off), static_cast<int>(n - off)));
        } catch (const io::IoError& e) {
          if (e.kind() != io::IoErrorKind::Blocked) throw;
          pollfd p{sock.fd(), POLLOUT, 0};
          int r;
          {
            rt::Waiting waiting;
            rt::mayBlock();
            r = ::poll(&p, 1, UNMANAGED_WRITE_WAIT_MS);
          }
          if (r == 0) throw io::IoError(io::IoErrorKind::Custom, "Write timed out");
        }
      }
    };
    struct Closer {
      int fd;
      ~Closer() {
        if (fd >= 0) ::close(fd);
      }
    } closer{piece.fd};
    writeAll(reinterpret_cast<const std::uint8_t*>(piece.bytes.data()), piece.bytes.size());
    if (piece.fd >= 0) {
      std::vector<std::uint8_t> buf(FILE_PIECE);
      while (piece.remaining > 0) {
        rt::mayBlock();
        ssize_t got = ::read(piece.fd, buf.data(), std::min<std::int64_t>(piece.remaining, FILE_PIECE));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) throw io::IoError(io::IoErrorKind::Custom, "Can't read the file being sent");
        writeAll(buf.data(), static_cast<std::size_t>(got));
        piece.remaining -= got;
      }
    }
    return;
  }
  bool pending = false;
  {
    std::lock_guard lock(c->outbox.mutex_);
    // A peer that takes no output is timed from when output waits for it,
    // not from the last answer before: this one may have waited long for
    // the worker.
    if (c->outbox.pieces_.empty()) c->outbox.lastProgress_ = Clock::now();
    c->outbox.pieces_.push_back(std::move(piece));
    ++c->outbox.pending_;
    if (holdInBatch(c)) return;
    // More than the held few: everything goes, the held ones first.
    if (c->outbox.pieces_.size() == 1 || c->outbox.pieces_.size() == WORKER_HELD_PIECES + 1)
      drain(*c, WORKER_SEND_BUDGET);
    pending = !c->outbox.pieces_.empty();
  }
  if (pending) wake(*c);
}

void ThreadSocketServer::wake(ClientRecord& c) {
  auto t = c.owner.lock();
  // The owner itself looks at its outboxes before it polls again.
  if (t && t.get() != currentPoll) t->wake();
}

void ThreadSocketServer::drain(ClientRecord& c, std::int64_t budget) {
  Outbox& box = c.outbox;
  Socket& s = *c.sock;
  bool progressed = false;
  std::int64_t sent = 0;
  auto sendSome = [&](Outbox::Piece& p) {
    // A head before its file, or bytes before more of them, goes out with
    // what follows: the kernel holds a small tail back for the next send.
    bool more = (p.fd >= 0 && p.remaining > 0) ||
                (box.pieces_.size() > 1 && (box.pieces_[1].bytes.size() > box.pieces_[1].offset ||
                                            (box.pieces_[1].fd >= 0 && box.pieces_[1].remaining > 0)));
    // False when the peer can take no more for now, or this turn is over.
    while (p.offset < p.bytes.size()) {
      if (sent >= budget) return false;
      try {
        int n = more ? sendMore(s, p.bytes.data() + p.offset, p.bytes.size() - p.offset)
                     : s.output().writeBytes(std::span<const std::uint8_t>(
                                                 reinterpret_cast<const std::uint8_t*>(p.bytes.data()), p.bytes.size()),
                                             static_cast<int>(p.offset), static_cast<int>(p.bytes.size() - p.offset));
        p.offset += static_cast<std::size_t>(n);
        sent += n;
        progressed = true;
      } catch (const io::IoError& e) {
        if (e.kind() == io::IoErrorKind::Blocked) return false;
        throw;
      }
    }
    return true;
  };
  while (!box.pieces_.empty()) {
    Outbox::Piece& p = box.pieces_.front();
    if (!sendSome(p)) break;
    if (p.fd >= 0 && p.remaining > 0) {
      if (sent >= budget) break;
      // The file goes from the page cache to the socket without a copy here.
      p.bytes.clear();
      p.offset = 0;
      ssize_t n = sendFileQuietly(s.fd(), p.fd, static_cast<std::size_t>(std::min<std::int64_t>(p.remaining, SENDFILE_PIECE)));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n < 0) throw io::IoError::os("Can't send the file", errno);
      if (n == 0) throw io::IoError(io::IoErrorKind::Custom, "The file being sent ended early");
      p.remaining -= n;
      sent += n;
      progressed = true;
      continue;
    }
    if (p.fd >= 0) ::close(p.fd);
    box.pieces_.pop_front();
    --box.pending_;
  }
  if (progressed) box.lastProgress_ = Clock::now();
  if (box.pieces_.empty() && box.closeAfter_ && !c.writeShut) {
    c.writeShut = true;
    // On its own thread, a connection whose peer sends nothing more is
    // closed at the end of this turn, which ends our side anyway.
    auto owner = c.owner.lock();
    if (owner && owner.get() == currentPoll && c.peerEnds) return;
    try {
      s.shutdown(false, true);
    } catch (...) {
    }
  }
}

bool ThreadSocketServer::flushOutbox(ClientRecord& c) {
  try {
    std::lock_guard lock(c.outbox.mutex_);
    drain(c, POLLER_SEND_BUDGET);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void ThreadSocketServer::work(Job job) { workFor(nullptr, std::move(job)); }

void ThreadSocketServer::workFor(const std::shared_ptr<ClientRecord>& c, Job job) {
  if (currentPollServer == this && currentPoll) {
    currentPoll->posts.push_back(Task{std::move(job), c});
    return;
  }
  bool waiting;
  int before;
  {
    std::lock_guard lock(jobsMutex_);
    jobs_.push_back(Task{std::move(job), c});
    before = jobsPending_++;
    waiting = workerWaiting_;
  }
  if (waiting) jobsReady_.notify_one();
  if (before == 0) wakeWatch();
}

void ThreadSocketServer::wakeWatch() {
  if (!holdsAnswers()) return;
  std::shared_ptr<PollThread> first;
  {
    std::lock_guard lock(stateMutex_);
    if (!threads_.empty()) first = threads_.front();
  }
  if (first) first->wake();
}

void ThreadSocketServer::addJobs(std::vector<Task>& jobs) {
  if (jobs.empty()) return;
  bool waiting;
  int before;
  {
    std::lock_guard lock(jobsMutex_);
    for (auto& j : jobs) jobs_.push_back(std::move(j));
    before = jobsPending_.fetch_add(static_cast<int>(jobs.size()));
    waiting = workerWaiting_;
  }
  jobs.clear();
  if (waiting) jobsReady_.notify_one();
  // The first thread watches the worker from now on.
  if (before == 0) wakeWatch();
}

void ThreadSocketServer::flushPosts(PollThread& t) { addJobs(t.posts); }

void ThreadSocketServer::runThread(const std::shared_ptr<PollThread>& t) {
  holdPipeSignal();
  currentPoll = t.get();
  currentPollServer = this;
  bool running = true;
  while (running) {
    try {
      loopThread(*t);
    } catch (const std::exception& e) {
      logError(rt::errorValue(e));
    }
    flushPosts(*t);
    std::lock_guard lock(t->mutex);
    running = t->id >= 0;
  }
}

void ThreadSocketServer::dropFromThread(PollThread& t, std::size_t index, bool viaWorker) {
  std::shared_ptr<Socket> s = t.socks[index];
  t.socks.erase(t.socks.begin() + static_cast<std::ptrdiff_t>(index));
  auto c = recordOf(s);
  if (c) t.unwatch(*c);
  if (c && c->refused) {
    // Never a client of the server: no hook hears of it.
    --t.refused;
    try {
      s->close();
    } catch (...) {
    }
    s->custom = rt::Dynamic();
    return;
  }
  --t.count;
  rt::Dynamic client = c ? c->client : rt::Dynamic();
  // With nothing of the connection left on the worker and no hook to hear
  // of it, the end needs no hand-off.
  if (viaWorker && (!c || c->atWorker == 0) && disconnectIsDefault()) {
    doClientDisconnected(s, client);
    return;
  }
  // A connection whose messages are still on the worker ends there after
  // them, also when the server stops: until then the worker reads and
  // answers through the record that the end clears.
  if (viaWorker || (c && c->atWorker > 0)) {
    work([this, s, client] { doClientDisconnected(s, client); });
  } else {
    try {
      s->shutdown(true, true);
    } catch (...) {
    }
    doClientDisconnected(s, client);
  }
}

void ThreadSocketServer::closeAll(PollThread& t) {
  // What is queued (and what the worker holds back) goes out first, as far
  // as the peers take it now: a job stopping its own server still answers.
  for (const auto& s : t.socks)
    if (auto c = recordOf(s)) flushOutbox(*c);
  while (!t.socks.empty()) dropFromThread(t, t.socks.size() - 1, false);
}

bool ThreadSocketServer::endOnceAnswered(ClientRecord& c) {
  if (c.refused || (c.atWorker == 0 && c.outbox.empty())) return false;
  c.readEnded = true;
  c.peerEnds = true;
  if (c.stopReading) return true;  // the last request's answer ends it
  c.stopReading = true;
  // Behind the answers still to come, the connection is ended the way a
  // last request's answer ends it.
  auto rec = std::static_pointer_cast<ClientRecord>(c.shared_from_this());
  if (c.atWorker == 0) {
    queueClose(rec->sock);
    return true;
  }
  ++c.atWorker;
  workFor(rec, [rec] {
    struct Done {
      ClientRecord& r;
      ~Done() { --r.atWorker; }
    } done{*rec};
    queueClose(rec->sock);
  });
  return true;
}

// The sockets of this turn that poll found ready, or that have just been
// taken in: output goes on, input is read and answered.
void ThreadSocketServer::serveReady(PollThread& t, Clock::time_point now) {
  auto& ready = t.ready;
  auto& revents = t.revents;
  auto indexOf = [&](const std::shared_ptr<Socket>& s) {
    return static_cast<std::size_t>(std::find(t.socks.begin(), t.socks.end(), s) - t.socks.begin());
  };
  for (std::size_t k = 0; k < ready.size(); ++k) {
    auto& s = ready[k];
    auto c = recordOf(s);
    if (!c) continue;
    bool ok = true;
    if (revents[k] & POLLOUT) ok = flushOutbox(*c);
    if (ok && (revents[k] & (POLLIN | POLLHUP | POLLERR))) {
      try {
        if (c->stopReading || c->writeShut) {
          // Closing: what still arrives is read and dropped until the peer
          // ends, which is the usual end of a connection, not an error.
          std::uint8_t scratch[4096];
          ssize_t n;
          while ((n = ::recv(s->fd(), scratch, sizeof(scratch), MSG_DONTWAIT)) > 0) {
          }
          if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) c->lastRead = now;
          else ok = n == 0 && endOnceAnswered(*c);
        } else {
          readClientData(*c);
          c->lastRead = now;
        }
      } catch (const std::exception& e) {
        const auto* io = dynamic_cast<const io::IoError*>(&e);
        if (io && io->kind() == io::IoErrorKind::Blocked) {
          c->lastRead = now;
        } else if (dynamic_cast<const io::Eof*>(&e) && endOnceAnswered(*c)) {
          // A peer may end its side after its last request (a half-close):
          // what it asked for is still answered.
        } else {
          if (!isQuietDrop(e)) logError(rt::errorValue(e));
          ok = false;
        }
      }
    }
    if (!ok) {
      std::size_t i = indexOf(s);
      if (i < t.socks.size()) dropFromThread(t, i, true);
    }
  }
  ready.clear();
  revents.clear();
}

void ThreadSocketServer::watchWorker(PollThread& t, Clock::time_point now) {
  std::uint64_t seq = jobsStarted_.load(std::memory_order_relaxed);
  if (seq != t.jobSeen) {
    t.jobSeen = seq;
    t.jobSeenAt = now;
    return;
  }
  if (seq == t.jobWoken || now - t.jobSeenAt < WORKER_HELD_FOR) return;
  // One job has kept the worker: each thread's next turn sends what its
  // connections hold (its set asks for their output again).
  t.jobWoken = seq;
  std::lock_guard lock(stateMutex_);
  for (const auto& other : threads_)
    if (other.get() != &t) other->wake();
}

void ThreadSocketServer::loopThread(PollThread& t) {
  // From here a post or a pending output wakes the poll below.
  t.asleep = true;
  for (const auto& s : t.socks)
    if (auto c = recordOf(s)) t.watch(*c);
  int timeoutMs = t.socks.empty() ? -1 : std::max(1, static_cast<int>(connectLag * 1000));
  // While the worker has jobs to run it may hold answers back, also behind
  // a long job: the first thread then turns often enough to see a job that
  // keeps the worker, and has every thread send what is held itself, so
  // that no finished answer waits much longer than the worker would hold it.
  bool watching = t.id == 0 && holdsAnswers() && jobsPending_.load(std::memory_order_relaxed) > 0;
  if (watching)
    timeoutMs = timeoutMs < 0 ? static_cast<int>(WORKER_HELD_FOR.count())
                              : std::min(timeoutMs, static_cast<int>(WORKER_HELD_FOR.count()));
  {
    // What was posted before the mark was set woke nobody: it waits here.
    std::lock_guard lock(t.mutex);
    if (!t.queue.empty()) timeoutMs = 0;
  }
  if (t.events.size() < t.socks.size() + 1) t.events.resize(t.socks.size() + 1);
  int n = ::epoll_wait(t.epollFd, t.events.data(), static_cast<int>(t.events.size()), timeoutMs);
  t.asleep = false;
  if (n < 0 && errno != EINTR) {
    closeAll(t);
    return;
  }
  auto now = Clock::now();
  if (watching) watchWorker(t, now);
  // Ready sockets, in the order reported (epoll's bits are poll's).
  auto& ready = t.ready;
  auto& revents = t.revents;
  ready.clear();
  revents.clear();
  for (int i = 0; i < n; ++i) {
    const epoll_event& e = t.events[static_cast<std::size_t>(i)];
    if (e.data.ptr == &t) {
      std::uint64_t v;
        [[maybe_unused]] ssize_t r = ::read(t.wakeFd, &v, sizeof(v));
      continue;
    }
    // A record in the set is one of this thread's connections, kept by its socket.
    auto* c = static_cast<ClientRecord*>(e.data.ptr);
    ready.push_back(c->sock);
    revents.push_back(static_cast<short>(e.events));
  }
  serveReady(t, now);
  auto indexOf = [&](const std::shared_ptr<Socket>& s) {
    return static_cast<std::size_t>(std::find(t.socks.begin(), t.socks.end(), s) - t.socks.begin());
  };
  // Messages: take-ins, drops and the stop request.
  auto& messages = t.messages;
  {
    std::lock_guard lock(t.mutex);
    messages.swap(t.queue);
  }
  for (auto m = messages.begin(); m != messages.end(); ++m) {
    auto& [s, cnx] = *m;
    if (!s) {
      // From here on nothing more is posted to this thread; what came with
      // or after the stop is taken in so that it ends with the rest.
      std::deque<std::pair<std::shared_ptr<Socket>, bool>> late;
      {
        std::lock_guard lock(t.mutex);
        t.id = -1;
        late.swap(t.queue);
      }
      for (auto it = std::next(m); it != messages.end(); ++it)
        if (it->first && it->second) t.socks.push_back(it->first);
      for (auto& [ls, lcnx] : late)
        if (ls && lcnx) t.socks.push_back(ls);
      closeAll(t);
      t.ready.clear();
      t.revents.clear();
      flushPosts(t);
      currentPoll = nullptr;
      work([this] { threadFinished(); });
      messages.clear();
      return;
    }
    if (cnx) {
      t.socks.push_back(s);
      auto c = recordOf(s);
      if (!c) continue;
      c->lastRead = c->requestStart = Clock::now();
      // A fresh connection's request has most often arrived with it: read
      // it now rather than after another poll.
      if (!c->refused) {
        ready.push_back(s);
        revents.push_back(POLLIN);
      }
    } else {
      std::size_t i = indexOf(s);
      if (i < t.socks.size()) dropFromThread(t, i, true);
    }
  }
  messages.clear();
  serveReady(t, now);
  // Time-outs: idle connections, requests that never complete, peers that
  // take no output, and closing connections whose peer never ends.
  for (std::size_t i = t.socks.size(); i-- > 0;) {
    auto c = recordOf(t.socks[i]);
    if (!c) continue;
    bool expired = false;
    if ((c->writeShut || c->readEnded) && c->peerEnds && c->atWorker == 0 && c->outbox.empty()) {
      // All is sent and the peer sends nothing more: no need to wait for its end.
      dropFromThread(t, i, true);
      continue;
    }
    if (c->writeShut && !c->lingering) {
      c->lingering = true;
      c->lingerUntil = now + LINGER;
    }
    if (c->lingering) {
      expired = now > c->lingerUntil;
    } else if (!c->outbox.empty()) {
      std::lock_guard lock(c->outbox.mutex_);
      expired = secondsSince(c->outbox.lastProgress_, now) > idleTimeout;
    } else if (c->bufpos > 0) {
      expired = secondsSince(c->requestStart, now) > requestTimeout;
    } else if (c->atWorker > 0) {
      // A request waiting for the worker is not idleness: the idle time
      // counts from its answer.
      c->lastRead = now;
    } else {
      expired = secondsSince(c->lastRead, now) > idleTimeout;
    }
    if (expired) dropFromThread(t, i, true);
  }
}

void ThreadSocketServer::readClientData(ClientRecord& c) {
  std::size_t size = c.buf.size();
  std::size_t available = size - static_cast<std::size_t>(c.bufpos);
  if (available == 0) {
    std::size_t grown = size * 2;
    if (grown > static_cast<std::size_t>(maxBufferSize)) {
      if (size >= static_cast<std::size_t>(maxBufferSize)) throw rt::Error("Max buffer size reached");
      grown = static_cast<std::size_t>(maxBufferSize);
    }
    c.buf.resize(grown);
    available = grown - static_cast<std::size_t>(c.bufpos);
  }
  int n = c.sock->input().readBytes(c.buf, c.bufpos, static_cast<int>(available));
  if (c.bufpos == 0) c.requestStart = Clock::now();
  int pos = 0;
  int len = c.bufpos + n;
  while (len >= messageHeaderSize && !c.stopReading) {
    std::optional<Message> m = readClientMessage(c.client, c.buf, pos, len);
    if (!m) break;
    if (m->len < 1 || m->len > len) throw io::IoError::outsideBounds();
    pos += m->len;
    len -= m->len;
    if (m->last) {
      c.stopReading = true;
      c.peerEnds = m->peerEnds;
      len = 0;
    }
    if (c.atWorker == 0 && answerInPlace && afterEventIsDefault() && answerInPlace(c.client, m->msg)) continue;
    ++c.atWorker;
    auto rec = std::static_pointer_cast<ClientRecord>(c.shared_from_this());
    workFor(rec, [this, rec, msg = std::move(m->msg)] {
      struct Done {
        ClientRecord& r;
        ~Done() { --r.atWorker; }
      } done{*rec};
      clientMessage(rec->client, msg);
    });
  }
  if (pos > 0 && len > 0) {
    std::memmove(c.buf.data(), c.buf.data() + pos, static_cast<std::size_t>(len));
    c.requestStart = Clock::now();
  }
  c.bufpos = len;
}

void ThreadSocketServer::doClientDisconnected(const std::shared_ptr<Socket>& s, const rt::Dynamic& client) {
  try {
    s->close();
  } catch (...) {
  }
  // The record and the socket hold each other.
  s->custom = rt::Dynamic();
  clientDisconnected(client);
}

void ThreadSocketServer::runWorker() {
  // The worker keeps the signal: the pages it runs may start programs,
  // which would inherit a held one.
  currentOwnServer = this;
  HeldAnswers held;
  struct Release {
    HeldAnswers& held;
    ~Release() { held.sendAll(); }
  } release{held};
  std::deque<Task> batch;
  while (!workerDone_) {
    {
      // Taken afresh for every wait: a page's end interrupts this thread
      // and then clears the mark, which makes a new token.
      std::stop_token interrupted = thread::Thread::interruptToken();
      std::unique_lock lock(jobsMutex_);
      if (jobs_.empty()) {
        workerWaiting_ = true;
        rt::mayBlock();
        jobsReady_.wait(lock, interrupted, [&] { return !jobs_.empty(); });
        workerWaiting_ = false;
        if (jobs_.empty()) break;
      }
      batch.swap(jobs_);
    }
    // Only a server whose jobs are known to end in their answers holds
    // them back (the last batch sent all it held): hooks of a script's own
    // may send and then close the socket themselves.
    bool holding = holdsAnswers();
    while (!batch.empty() && !workerDone_) {
      if (held.due()) held.sendAll();
      Task task = std::move(batch.front());
      batch.pop_front();
      jobsStarted_.fetch_add(1, std::memory_order_relaxed);
      // The batch is lent to the connection this job answers, for the job only.
      Outbox* box = holding && task.answers ? &task.answers->outbox : nullptr;
      if (box) {
        std::lock_guard lock(box->mutex_);
        box->heldIn_ = &held;
      }
      try {
        task.job();
      } catch (const std::exception& e) {
        logError(rt::errorValue(e));
      }
      if (box) {
        std::lock_guard lock(box->mutex_);
        box->heldIn_ = nullptr;
      }
      --jobsPending_;
      try {
        afterEvent();
      } catch (const std::exception& e) {
        logError(rt::errorValue(e));
      }
    }
    // Nothing more to do for now: what is held goes out before the wait.
    held.sendAll();
  }
}

void ThreadSocketServer::threadFinished() {
  std::shared_ptr<Socket> listener;
  {
    std::lock_guard lock(stateMutex_);
    if (++threadsDestroyed_ != static_cast<int>(threads_.size())) return;
    traceAt("All socket threads terminated ...", "loopThread");
    threads_.clear();
    listener = std::move(sock_);
  }
  if (listener) {
    try {
      listener->shutdown(true, true);
    } catch (...) {
    }
    listener->close();
  }
  workerDone_ = true;
}

void ThreadSocketServer::logError(const rt::Dynamic& error) {
  std::string stack = callStack();
  if (worker_ && thread::Thread::current() == worker_) {
    onError(error, stack);
  } else {
    work([hook = onError, error, stack] { hook(error, stack); });
  }
}

QN_REGISTER_CLASS(ThreadSocketServer, "sys.net.ThreadSocketServer", rt::Object) {
  using S = ThreadSocketServer;
  auto self = [](rt::Object* o) { return static_cast<S*>(o); };
  c.ctor<std::string, int>();
  reflect::setting(c, "host", &S::host);
  reflect::setting(c, "port", &S::port);
  reflect::setting(c, "numConnections", &S::numConnections);
  reflect::setting(c, "nthreads", &S::nthreads);
  reflect::setting(c, "connectLag", &S::connectLag);
  reflect::dataField(c.info(), "errorOutput", [](rt::Object*) { return rt::Dynamic(); });
  reflect::setting(c, "initialBufferSize", &S::initialBufferSize);
  reflect::setting(c, "maxBufferSize", &S::maxBufferSize);
  reflect::setting(c, "messageHeaderSize", &S::messageHeaderSize);
  reflect::setting(c, "updateTime", &S::updateTime);
  reflect::setting(c, "maxSockPerThread", &S::maxSockPerThread);
  reflect::dataField(c.info(), "threads", [self](rt::Object* o) {
    auto counts = self(o)->threadCounts();
    if (!counts) return rt::Dynamic();
    auto list = std::make_shared<rt::Array>();
    for (std::size_t i = 0; i < counts->size(); ++i) {
      auto r = std::make_shared<rt::Record>();
      r->set("id", rt::Dynamic(static_cast<int>(i)));
      r->set("count", rt::Dynamic((*counts)[i]));
      list->items.push_back(rt::Dynamic::fromObject(r));
    }
    return rt::Dynamic::fromObject(list);
  });
  reflect::dataField(c.info(), "sock", [self](rt::Object* o) { return rt::Dynamic::fromObject(self(o)->sock()); });
  reflect::dataField(c.info(), "worker", [self](rt::Object* o) { return rt::Dynamic::fromObject(self(o)->worker()); });
  reflect::dataField(c.info(), "isTerminating", [self](rt::Object* o) { return rt::Dynamic(self(o)->isTerminating()); });
  reflect::dataField(c.info(), "threadsDestroyed",
                     [self](rt::Object* o) { return rt::Dynamic(self(o)->threadsDestroyed()); });
  reflect::hook(c, "clientConnected", &S::clientConnected);
  // By name the framing hook sees the offered bytes as a byte buffer and
  // answers with a record {msg, len}, or null for "not complete yet".
  c.propFn(
      "readClientMessage",
      [self](rt::Object* o) {
        auto hook = self(o)->readClientMessage;
        return rt::makeFunction(
            [hook](rt::DynamicArgs a) -> rt::Dynamic {
              auto bytes = rt::Conv<std::shared_ptr<rt::Bytes>>::from(a.size() > 1 ? a[1] : rt::Dynamic());
              if (!bytes || !hook) rt::throwNullReference();
              auto m = hook(a.empty() ? rt::Dynamic() : a[0], bytes->data, rt::argOr(a, 2, 0), rt::argOr(a, 3, 0));
              if (!m) return rt::Dynamic();
              return rt::makeRecord({{"msg", m->msg}, {"len", rt::Dynamic(m->len)}});
            },
            4);
      },
      [self](rt::Object* o, const rt::Dynamic& v) {
        if (!v.isFunction()) return v;
        auto framing = [v](const rt::Dynamic& client, const std::vector<std::uint8_t>& buf, int pos,
                           int len) -> std::optional<S::Message> {
          auto bytes = std::make_shared<rt::Bytes>(std::vector<std::uint8_t>(buf.begin(), buf.begin() + pos + len));
          rt::Dynamic r = v(client, rt::Dynamic::fromObject(bytes), rt::Dynamic(pos), rt::Dynamic(len));
          if (!r.asRecord()) return std::nullopt;
          return S::Message{r.get("msg"), r.get("len").asInt()};
        };
        self(o)->changeWhileStopped("readClientMessage", [&] { self(o)->readClientMessage = std::move(framing); });
        return v;
      });
  reflect::hook(c, "clientDisconnected", &S::clientDisconnected);
  reflect::hook(c, "clientMessage", &S::clientMessage);
  reflect::hook(c, "afterEvent", &S::afterEvent);
  reflect::hook(c, "onError", &S::onError);
  c.method("start", &S::start);
  c.method("shutdown", &S::shutdown);
  c.method("stopClient", &S::stopClient);
  c.method("refuseClient", &S::refuseClient);
  c.method("work", &S::work);
  c.methodFn("sendData", 2, [self](rt::Object* o, rt::DynamicArgs a) {
    auto s = rt::Conv<std::shared_ptr<Socket>>::from(a.size() > 0 ? a[0] : rt::Dynamic());
    self(o)->sendData(s, a.size() > 1 ? a[1].toString() : std::string());
    return rt::Dynamic();
  });
  c.method("addClient", &ThreadSocketServer::addClient);
  c.method("addSocket", &ThreadSocketServer::addSocket);
  c.method("logError", &ThreadSocketServer::logError);
}

}  // namespace sys::net
