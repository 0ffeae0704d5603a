#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "rt/Dynamic.h"
#include "rt/Object.h"
#include "sys/net/Socket.h"
#include "sys/thread/Deque.h"
#include "sys/thread/Thread.h"

namespace sys::net {

class ThreadSocketServer;
class ClientRecord;
struct PollThread;

// The answers the worker holds back to send a few together; the worker's
// own, lent to a connection's outbox for the job that answers it.
class HeldAnswers {
 public:
  // Sends what every listed connection holds; the list keeps its room.
  void sendAll();
  // Whether the list is long or old enough to go before the next job.
  bool due() const;

 private:
  friend class ThreadSocketServer;
  // Under the connection's outbox lock: lists c once.
  void list(const std::shared_ptr<ClientRecord>& c);
  std::vector<std::shared_ptr<ClientRecord>> records_;
  std::vector<std::shared_ptr<ClientRecord>> sending_;
  std::chrono::steady_clock::time_point since_;
};

// What one connection still has to send: bytes, then possibly the rest of an
// open file. Written by the worker, drained by the connection's polling
// thread once the peer can take more, so a slow reader holds up nobody else.
class Outbox {
 public:
  ~Outbox();
  bool empty() const { return pending_.load() == 0; }

 private:
  friend class ThreadSocketServer;
  friend class HeldAnswers;
  struct Piece {
    std::string bytes;
    std::size_t offset = 0;
    int fd = -1;                // a file to copy after the bytes
    std::int64_t remaining = 0;  // bytes of the file still to send
  };
  std::mutex mutex_;
  std::deque<Piece> pieces_;
  std::atomic<int> pending_{0};  // pieces queued, readable without the lock
  bool closeAfter_ = false;     // end the connection once everything is sent
  // The worker's batch while a job answering this connection runs: what
  // is queued then waits there for a moment (see HeldAnswers).
  HeldAnswers* heldIn_ = nullptr;
  bool listed_ = false;  // in a batch's list, not sent yet
  std::chrono::steady_clock::time_point lastProgress_;
};

// The server's record of one connection, kept in the socket's `custom` slot.
class ClientRecord : public rt::Object {
 public:
  int thread = 0;       // index of the polling thread that owns the connection
  rt::Dynamic client;   // what clientConnected returned
  std::shared_ptr<Socket> sock;
  std::vector<std::uint8_t> buf;
  int bufpos = 0;
  Outbox outbox;
  // Polling thread only.
  std::chrono::steady_clock::time_point lastRead;
  bool lingering = false;  // sending side shut down; waiting for the peer's end
  std::chrono::steady_clock::time_point lingerUntil;
  std::weak_ptr<ThreadSocketServer> server;
  std::weak_ptr<PollThread> owner;
  std::chrono::steady_clock::time_point requestStart;
  bool stopReading = false;  // the last message has been taken; the rest is dropped
  bool refused = false;      // answered that the server is full; only lingers until it closes
  bool peerEnds = false;     // the peer sends nothing more: close once all is sent
  bool readEnded = false;    // the peer's end of stream has been read; its requests are still answered
  std::atomic<bool> writeShut{false};
  // Its polling thread's set: whether the socket is in it, and for what.
  bool inPollSet = false;
  std::uint32_t pollEvents = 0;
  // Messages of this connection posted to the worker and not finished yet:
  // while any are, everything of the connection goes the same way, in order.
  std::atomic<int> atWorker{0};
};

// A multi-threaded TCP server that knows no protocol. start() binds and runs
// the accept loop on the calling thread; nthreads polling threads each watch
// up to maxSockPerThread connections and cut what arrives into messages
// through readClientMessage; one worker thread runs every other hook, one job
// at a time. Behaviour comes from the hook fields, which derived servers fill
// before the base fills the ones still empty.
//
// Beyond the bare framing the server keeps connections healthy: a connection
// idle for idleTimeout seconds, or one that takes longer than requestTimeout
// to complete a message it has begun, is closed; output that the peer cannot
// take at once waits in the connection's outbox instead of being cut.
class ThreadSocketServer : public rt::Object {
  QN_OBJECT(ThreadSocketServer)

 public:
  struct Message {
    rt::Dynamic msg;
    int len = 0;
    bool last = false;  // nothing after this message is read from the connection
    // With last: the peer has said it sends nothing more, so the connection
    // may close as soon as the answer is out, without waiting for its end.
    bool peerEnds = false;
  };
  using Job = std::function<void()>;

  ThreadSocketServer(std::string host, int port);
  ~ThreadSocketServer() override;

  // Hooks, in declaration order.
  std::function<rt::Dynamic(const std::shared_ptr<Socket>&)> clientConnected;
  std::function<void(const rt::Dynamic&)> clientDisconnected;
  std::function<std::optional<Message>(const rt::Dynamic& client, const std::vector<std::uint8_t>& buf, int pos,
                                       int len)>
      readClientMessage;
  std::function<void(const rt::Dynamic& client, const rt::Dynamic& msg)> clientMessage;
  std::function<void()> afterEvent;
  std::function<void(const rt::Dynamic& error, const std::string& stack)> onError;

  // A message the polling thread may answer itself, sparing the hand-off to
  // the worker: called there for a connection with nothing waiting on the
  // worker, while clientMessage and afterEvent are still the ones the
  // server installed; true when it has answered. Unset, every message goes
  // to the worker.
  std::function<bool(const rt::Dynamic& client, const rt::Dynamic& msg)> answerInPlace;

  std::string host;
  int port = 0;
  int numConnections = 10;
  int nthreads = 10;
  double connectLag = 0.5;
  // Where the default onError writes; standard error when unset.
  std::function<void(const std::string&)> errorOutput;
  int initialBufferSize = 1024;
  int maxBufferSize = 65536;
  int messageHeaderSize = 1;
  double updateTime = 1.0;
  int maxSockPerThread = 64;
  double idleTimeout = 30.0;
  double requestTimeout = 10.0;

  // What a connection beyond the threads' room is told before it is closed
  // (a protocol's "busy, come back later"); unset, it is closed without a word.
  std::function<std::string()> busyAnswer;

  // Called on the starting thread once the socket listens: boundPort() is known.
  std::function<void()> onListening;

  // Binds, listens, starts the threads and accepts until shutdown; throws
  // when the bind fails.
  virtual void start();
  // Asks every thread to stop and returns at once; a derived server may
  // first end the work it runs (the web server its pages).
  virtual void shutdown();
  void addSocket(const std::shared_ptr<Socket>& s);
  void addClient(const std::shared_ptr<Socket>& s);
  void refuseClient(const std::shared_ptr<Socket>& s);
  void stopClient(const std::shared_ptr<Socket>& s);
  // Sends all of data, waiting in the connection's outbox for a slow peer;
  // a failed write ends the connection.
  void sendData(const std::shared_ptr<Socket>& s, std::string_view data);
  // Sends size bytes of the open file fd after what is queued; the server
  // closes fd once done (or when the connection ends).
  void sendFile(const std::shared_ptr<Socket>& s, int fd, std::int64_t size);
  // Ends the connection once everything queued has been sent.
  void closeAfterSending(const std::shared_ptr<Socket>& s);
  void work(Job job);
  void logError(const rt::Dynamic& error);

  // Changes what the server's threads read without a lock once they run
  // (a setting, a hook), as a script does by name: refused, naming it,
  // while the server runs.
  void changeWhileStopped(std::string_view name, const std::function<void()>& change);

  bool isTerminating() const { return isTerminating_; }
  bool isRunning() const { return running_; }
  std::shared_ptr<Socket> sock() const;
  // The port actually bound (the one asked for, or the system's pick for 0).
  int boundPort() const { return boundPort_; }
  // True from the moment the socket listens with every thread started until
  // start() ends: from then on shutdown() is heard.
  bool isListening() const { return listening_.load(); }
  // The thread that runs start(), from its first step; a default id before.
  std::thread::id servingThread() const { return servingThread_.load(); }
  // Whether the calling thread is one of this server's own (its start, its
  // polling threads, its worker): such a thread cannot wait for the server
  // to end, as the server waits for it.
  bool ownsCallingThread() const;
  int threadsDestroyed() const { return threadsDestroyed_; }
  // Connections currently held by the polling threads.
  int connectionCount() const;
  // Connections per polling thread; nothing while the server is not running.
  std::optional<std::vector<int>> threadCounts() const;
  thread::Thread::Ptr worker() const { return worker_; }

 protected:
  // The polling-thread records are made by start(); this keeps the hooks of
  // a derived class and fills the empty ones.
  void installDefaultHooks();
  // True while clientConnected is a factory that any thread may call: a new
  // connection then goes from the accept thread straight to its polling
  // thread.
  virtual bool connectsInPlace() const { return false; }
  // True while every job of the worker ends in an answer whose sending may
  // wait for the jobs after it (see runWorker).
  virtual bool holdsAnswers() const { return false; }
  // Whether a hook is still the server's own default.
  bool disconnectIsDefault() const;
  bool afterEventIsDefault() const;

 private:

  void init();
  void runThread(const std::shared_ptr<PollThread>& t);
  void loopThread(PollThread& t);
  void readClientData(ClientRecord& c);
  void serveReady(PollThread& t, std::chrono::steady_clock::time_point now);
  void dropFromThread(PollThread& t, std::size_t index, bool viaWorker);
  void closeAll(PollThread& t);
  void endUntaken(const std::shared_ptr<Socket>& s);
  void doClientDisconnected(const std::shared_ptr<Socket>& s, const rt::Dynamic& client);
  void runWorker();
  void threadFinished();
  void post(PollThread& t, std::shared_ptr<Socket> s, bool cnx);
  // A polling thread's jobs go to the worker together at the end of its turn.
  void postFromPoll(PollThread& t, Job job);
  void flushPosts(PollThread& t);
  // Polling thread: sends what waits; false when the connection failed.
  bool flushOutbox(ClientRecord& c);
  // Any thread, under the outbox lock: sends pieces until the peer blocks
  // or budget bytes have gone. Raises on a failed write.
  static void drain(ClientRecord& c, std::int64_t budget);
  static void wake(ClientRecord& c);
  static std::shared_ptr<ClientRecord> recordOf(const std::shared_ptr<Socket>& s);
  void threadEnded();

 public:
  // Sending on a connection from any thread. A connection of a running
  // server queues what the peer cannot take yet in its outbox; any other
  // socket is written in full, waiting up to 30 seconds for each piece to
  // go. These raise when the write fails.
  static void queueBytes(const std::shared_ptr<Socket>& s, std::string_view data);
  // The same, taking the bytes over instead of copying them.
  static void queueBytes(const std::shared_ptr<Socket>& s, std::string&& data);
  // before: bytes that go out first, together with the file's start.
  static void queueFile(const std::shared_ptr<Socket>& s, int fd, std::int64_t size, std::string before = {});
  static void queueClose(const std::shared_ptr<Socket>& s);

 private:
  friend class HeldAnswers;
  friend struct PollThread;
  static void enqueue(const std::shared_ptr<Socket>& s, Outbox::Piece piece);
  // Under c's outbox lock: holds what c queued in the batch lent to it, if
  // any; true when it is held.
  static bool holdInBatch(const std::shared_ptr<ClientRecord>& c);
  // A job of the worker; answers: the connection whose answer it makes,
  // which the worker's batch holds for the job.
  struct Task {
    Job job;
    std::shared_ptr<ClientRecord> answers;
  };
  void workFor(const std::shared_ptr<ClientRecord>& c, Job job);
  // The peer of c has ended its stream: c closes once the answers of what
  // it read are out.
  bool endOnceAnswered(ClientRecord& c);

  mutable std::mutex stateMutex_;  // guards threads_ and sock_ against shutdown from any thread
  std::vector<std::shared_ptr<PollThread>> threads_;
  std::shared_ptr<Socket> sock_;
  thread::Thread::Ptr worker_;
  // The worker's queue. The worker takes everything queued at once, and a
  // polling thread adds a whole turn's jobs at once: one wake-up each way.
  std::mutex jobsMutex_;
  std::condition_variable_any jobsReady_;
  std::deque<Task> jobs_;
  bool workerWaiting_ = false;  // guarded by jobsMutex_
  std::atomic<int> jobsPending_{0};  // handed to the worker and not yet run
  std::atomic<std::uint64_t> jobsStarted_{0};
  // The first polling thread, while the worker holds answers: wakes the
  // others once one job has kept the worker for the time an answer is held.
  void watchWorker(PollThread& t, std::chrono::steady_clock::time_point now);
  // Jobs have come to an idle worker: the first thread's watch begins.
  void wakeWatch();
  void addJobs(std::vector<Task>& jobs);
  std::atomic<bool> isTerminating_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> workerDone_{false};
  std::atomic<int> threadsDestroyed_{0};
  std::atomic<int> boundPort_{0};
  std::atomic<std::thread::id> servingThread_{};
  std::atomic<bool> listening_{false};
  std::mutex startMutex_;
  std::condition_variable startCv_;
  int liveThreads_ = 0;  // guarded by startMutex_
};

}  // namespace sys::net
