// The debugger channel against a fake debugger listening on a local socket: one message at
// a time, each answered before the next goes; nothing at all without a debugger.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine_fixture.h"
#include "net/debug_channel.h"
#include "support/temp_folder.h"

namespace velmora::test {
namespace {

// Listens on a Unix socket at the given path and accepts its one client on the first receive.
// Messages go both ways as a 32-bit length in host byte order followed by that many bytes.
class FakeDebugger final {
 public:
  explicit FakeDebugger(const std::string& path) {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most size-1 bytes into the zeroed address leaves its last byte as the terminator,
    // so a path that is too long is cut short rather than left unterminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener_, 1);
  }
  ~FakeDebugger() {
    if (client_ >= 0) ::close(client_);
    ::close(listener_);
  }
  // The next message, or nullopt when none arrives in time.
  std::optional<std::string> receive() {
    // A connection made before the first receive waits in the listen backlog of one until this
    // call accepts it.
    if (client_ < 0) {
      pollfd entry{listener_, POLLIN, 0};
      // Waits up to 500 ms for a connection. No connection counts the same as no message.
      if (::poll(&entry, 1, 500) <= 0) return std::nullopt;
      client_ = ::accept(listener_, nullptr, nullptr);
    }
    uint32_t count = 0;
    if (!read(&count, sizeof(count))) return std::nullopt;
    std::string message(count, '\0');
    if (!read(message.data(), count)) return std::nullopt;
    return message;
  }
  void reply(const std::string& text) {
    const uint32_t count = static_cast<uint32_t>(text.size());
    ::send(client_, &count, sizeof(count), MSG_NOSIGNAL);
    ::send(client_, text.data(), text.size(), MSG_NOSIGNAL);
  }

 private:
  // Loops because recv may return fewer bytes than asked for. Each wait lasts at most 500 ms, and
  // a timeout, an error or a closed peer gives false.
  bool read(void* into, std::size_t length) {
    auto* bytes = static_cast<char*>(into);
    while (length > 0) {
      pollfd entry{client_, POLLIN, 0};
      if (::poll(&entry, 1, 500) <= 0) return false;
      const ssize_t got = ::recv(client_, bytes, length, 0);
      if (got <= 0) return false;
      bytes += got;
      length -= static_cast<std::size_t>(got);
    }
    return true;
  }
  int listener_ = -1;
  int client_ = -1;
};

TEST(DebugChannelTest, OneMessageAtATimeEachAnswered) {
  TempFolder folder;
  const std::string path = (folder / "debug.sock").string();
  FakeDebugger debugger(path);
  CProcessCommunication channel(path);
  ASSERT_TRUE(channel.valid());
  channel.send("first");
  channel.send("second");
  EXPECT_EQ(debugger.receive(), "first");
  // The second waits for the answer to the first.
  channel.poll();
  // Nothing arrives within 500 ms, because no reply has come yet.
  EXPECT_EQ(debugger.receive(), std::nullopt);
  debugger.reply("ok");
  // About a hundred polls with 1 ms sleeps give the channel time to read "ok" and send the message
  // it was holding.
  for (int turn = 0; turn < 100; ++turn) {
    channel.poll();
    usleep(1000);
  }
  EXPECT_EQ(debugger.receive(), "second");
}

// With nobody listening at the path, the channel is invalid, and send and poll must simply return.
TEST(DebugChannelTest, WithoutADebuggerEverythingIsDropped) {
  TempFolder folder;
  CProcessCommunication channel((folder / "nobody.sock").string());
  EXPECT_FALSE(channel.valid());
  channel.send("lost");
  channel.poll();
}

class DebugChannelEngineTest : public EngineTest {};

TEST_F(DebugChannelEngineTest, ModeTwoSendsTheLogToTheDebugger) {
  TempFolder folder;
  // The fake listens under the channel's fixed socket name inside the temporary folder, and
  // XDG_RUNTIME_DIR is pointed there so the engine's channel finds it.
  FakeDebugger debugger((folder / CProcessCommunication::kSocketName).string());
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::string previous = saved != nullptr ? saved : "";
  setenv("XDG_RUNTIME_DIR", folder.str().c_str(), 1);
  start({{"main.iet", "[debug mode=2 level=1]\n[debugprint data=hello]\n[stop]\n"}}, 0);
  runFrames(2);
  // The variable is restored before any check, or removed again if it was unset before.
  if (saved != nullptr) {
    setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
  // The text with its terminating zero; nothing went to the ordinary log.
  EXPECT_EQ(debugger.receive(), std::string("main.iet(2): hello\n", 19) + '\0');
  EXPECT_EQ(log_, "");
}

}  // namespace
}  // namespace velmora::test
