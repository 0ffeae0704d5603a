// Files whose other end is a program of its own: named pipes. Their reads
// and writes wait for that end, and a close from another thread or an
// interruption ends such a wait with an error. Each test runs in a child
// process of its own, as a wait that nothing ends would hang the run.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "sys/io/File.h"
#include "sys/io/IoError.h"
#include "sys/thread/Thread.h"

using sys::io::Eof;
using sys::io::File;
using sys::io::FileInput;
using sys::io::FileOutput;
using sys::thread::Thread;

namespace {

// Long enough for a thread to be inside the wait it was started into.
constexpr auto INTO_THE_WAIT = std::chrono::milliseconds(100);

class PipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("qn-sys-pipe-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    fifo_ = (dir_ / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The body in a child process, which a hang or a signal fails.
  void inChild(const std::function<void()>& body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
          ::alarm(20);
          body();
          std::filesystem::remove_all(dir_);
          std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
  }

  std::filesystem::path dir_;
  std::string fifo_;
};

// The pipe's other end, opened as another program would.
int openEnd(const std::string& path, int flags) { return ::open(path.c_str(), flags | O_CLOEXEC); }

void writeAll(int fd, const std::string& text) {
  for (std::size_t off = 0; off < text.size();) {
    ssize_t n = ::write(fd, text.data() + off, text.size() - off);
    ASSERT_GT(n, 0);
    off += static_cast<std::size_t>(n);
  }
}

// What a call on another thread ended with: its value, or its error.
std::future<std::string> onThread(std::function<std::string()> call, Thread::Ptr* thread = nullptr) {
  auto done = std::make_shared<std::promise<std::string>>();
  std::future<std::string> outcome = done->get_future();
  Thread::Ptr t = Thread::create([call = std::move(call), done] {
    try {
      done->set_value(call());
    } catch (const std::exception& e) {
      done->set_value(std::string("error: ") + e.what());
    }
  });
  if (thread) *thread = t;
  return outcome;
}

}  // namespace

// The whole content and a line reader wait for a writer, and read what it
// writes, in as many writes as it likes, up to its close.
TEST_F(PipeTest, AReaderWaitsForAWriterAndReadsWhatItWritesUpToItsClose) {
  inChild([&] {
    std::future<std::string> content = onThread([&] { return File::getContent(fifo_); });
    std::this_thread::sleep_for(INTO_THE_WAIT);
    EXPECT_NE(content.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "it did not wait for a writer";
    int w = openEnd(fifo_, O_WRONLY);
    writeAll(w, "part one, ");
    std::this_thread::sleep_for(INTO_THE_WAIT);
    writeAll(w, "part two");
    ::close(w);
    EXPECT_EQ(content.get(), "part one, part two");

    FileInput in(fifo_);  // opened at once: the read waits instead
    std::thread writer([&] {
      int fd = openEnd(fifo_, O_WRONLY);
      writeAll(fd, "one\r\ntwo\n");
      writeAll(fd, "three");
      ::close(fd);
    });
    EXPECT_EQ(in.readLine(), "one");
    EXPECT_EQ(in.readByte(), 't');
    EXPECT_EQ(in.readLine(), "wo");
    EXPECT_EQ(in.readLine(), "three");
    writer.join();
    EXPECT_THROW(in.readLine(), Eof);
    EXPECT_TRUE(in.eof());
  });
}

// A wait on the pipe's other end (a read with no writer, a write to a full
// pipe, an open for writing with no reader) ends with an error when another
// thread closes the file or interrupts the waiting thread.
TEST_F(PipeTest, ACloseFromAnotherThreadOrAnInterruptionEndsAWaitWithAnError) {
  enum Side { READS, WRITES, OPENS };  // writes to a reader that reads nothing; opens for writing with no reader
  struct Case {
    const char* name;
    Side side;
    bool interrupt;  // else the file is closed from this thread
    std::function<std::string(const std::string& fifo, std::shared_ptr<FileInput>&, std::shared_ptr<FileOutput>&)> wait;
    std::string error;  // "$PATH" for the pipe's
  };
  const std::string big(1 << 20, 'x');
  const Case cases[] = {
      {"a line read, closed", READS, false,
       [](const std::string&, std::shared_ptr<FileInput>& in, std::shared_ptr<FileOutput>&) { return in->readLine(); },
       "File closed: $PATH"},
      {"a byte read, closed", READS, false,
       [](const std::string&, std::shared_ptr<FileInput>& in, std::shared_ptr<FileOutput>&) {
         return std::to_string(in->readByte());
       },
       "File closed: $PATH"},
      {"a line read, interrupted", READS, true,
       [](const std::string&, std::shared_ptr<FileInput>& in, std::shared_ptr<FileOutput>&) { return in->readLine(); },
       "Interrupted"},
      {"the whole content, interrupted", READS, true,
       [](const std::string& fifo, std::shared_ptr<FileInput>&, std::shared_ptr<FileOutput>&) {
         return File::getContent(fifo);
       },
       "Interrupted"},
      {"a write to a full pipe, closed", WRITES, false,
       [&big](const std::string&, std::shared_ptr<FileInput>&, std::shared_ptr<FileOutput>& out) {
         out->writeString(big);
         return std::string("written");
       },
       "File closed: $PATH"},
      {"a write to a full pipe, interrupted", WRITES, true,
       [&big](const std::string&, std::shared_ptr<FileInput>&, std::shared_ptr<FileOutput>& out) {
         out->writeString(big);
         return std::string("written");
       },
       "Interrupted"},
      {"an open for writing, interrupted", OPENS, true,
       [](const std::string& fifo, std::shared_ptr<FileInput>&, std::shared_ptr<FileOutput>&) {
         FileOutput out(fifo, FileOutput::Mode::Write);
         return std::string("opened");
       },
       "Interrupted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    inChild([&] {
      int reader = -1;
      std::shared_ptr<FileInput> in;
      std::shared_ptr<FileOutput> out;
      if (c.side == READS) {
        in = std::make_shared<FileInput>(fifo_);
      } else if (c.side == WRITES) {
        reader = openEnd(fifo_, O_RDONLY | O_NONBLOCK);
        out = std::make_shared<FileOutput>(fifo_, FileOutput::Mode::Write);
      }
      Thread::Ptr thread;
      std::future<std::string> outcome = onThread([&] { return c.wait(fifo_, in, out); }, &thread);
      std::this_thread::sleep_for(INTO_THE_WAIT);
      if (c.interrupt)
        thread->interrupt();
      else if (in)
        in->close();
      else
        out->close();
      std::string error = c.error;
      if (auto at = error.find("$PATH"); at != std::string::npos) error.replace(at, 5, fifo_);
      EXPECT_EQ(outcome.get(), "error: " + error);
      if (reader >= 0) ::close(reader);
    });
  }
}

// A writer waits for a reader to come; what it writes reaches the reader as
// it writes it, and its close is the reader's end of the file.
TEST_F(PipeTest, AWriterWaitsForAReaderAndWhatItWritesReachesItAtOnce) {
  inChild([&] {
    std::promise<void> firstWritten, goOn;
    std::future<std::string> written = onThread([&] {
      FileOutput out(fifo_, FileOutput::Mode::Write);
      out.writeString("first\n");
      firstWritten.set_value();
      goOn.get_future().wait();
      out.writeString("second");
      out.close();
      return std::string("written");
    });
    std::this_thread::sleep_for(INTO_THE_WAIT);
    EXPECT_NE(written.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "it did not wait for a reader";
    int reader = openEnd(fifo_, O_RDONLY);
    firstWritten.get_future().wait();
    char buf[64] = {};
    EXPECT_EQ(::read(reader, buf, sizeof buf), 6);
    EXPECT_EQ(std::string(buf, 6), "first\n");
    goOn.set_value();
    EXPECT_EQ(written.get(), "written");
    std::string rest;
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) rest.append(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(rest, "second");
    ::close(reader);
  });
}

// A pipe whose reader has gone takes no more: the write fails with an error
// (the signal the system raises for it would end the whole program).
TEST_F(PipeTest, AWriteToAPipeWhoseReaderHasGoneIsAnError) {
  inChild([&] {
    int reader = openEnd(fifo_, O_RDONLY | O_NONBLOCK);
    FileOutput out(fifo_, FileOutput::Mode::Write);
    out.writeString("read\n");
    ::close(reader);
    try {
      out.writeString("not read");
      out.close();
      ADD_FAILURE() << "the write succeeded";
    } catch (const sys::io::IoError& e) {
      EXPECT_EQ(std::string(e.what()), "Can't write " + fifo_ + ": Broken pipe");
    }
  });
}
