// The debug tags and the debug server's routes with a real client; requests that try to
// leave the server's root; the debug skip and its reload.
#include <ifaddrs.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <random>

#include "engine/engine_fixture.h"
#include "engine/net_tags/debug_actor.h"
#include "engine/net_tags/velmora_net.h"
#include "lua/lua_host.h"
#include "net/loopback_server.h"
#include "net/server_socket.h"
#include "support/temp_folder.h"

namespace velmora::test {
namespace {

// A loopback port in the debug server's range nobody listens on.
uint16_t freeServerPort() {
  // Seeding with the process id gives separate test processes different sequences. random() %
  // 25000 yields 0 to 24999, so ports fall between 20000 and 44999.
  std::mt19937 random(static_cast<unsigned>(getpid()));
  for (;;) {
    const uint16_t port = static_cast<uint16_t>(20000 + random() % 25000);
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding fails when something on loopback already holds the port. The probe is closed either
    // way, so the server can take the port afterwards.
    const bool free = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(probe);
    if (free) return port;
  }
}

// root_ holds an index in its top folder and in sub/, plus a file with an upper-case extension.
// outside_ holds a secret that the root reaches only through symlinks, one to the file and one to
// the folder.
class DebugServerTest : public EngineTest {
 protected:
  void SetUp() override {
    port_ = freeServerPort();
    root_.write("index.html", "<p>index</p>");
    root_.write("css/site.css", "p{}");
    root_.write("img/a.PNG", "png bytes");
    root_.write("sub/index.html", "sub index");
    outside_.write("secret.txt", "secret");
    std::filesystem::create_symlink(outside_ / "secret.txt", root_ / "link.txt");
    std::filesystem::create_symlink(outside_.path(), root_ / "out");
  }
  // The script starts the server with the fixture's port and root, runs any extra tags, then
  // stops. Two frames give the server time to come up before the check.
  CVelmora& startServer(const std::string& more = {}) {
    CVelmora& engine =
        start({{"main.iet", "[debug server=" + std::to_string(port_) + " server_root=\"" +
                                root_.str() + "\"]\n" + more + "[stop]\n"}});
    runFrames(2);
    EXPECT_NE(engine.net().server(), nullptr);
    return engine;
  }
  // Sends `request` from another thread while frames run.
  TAnswer exchange(const std::string& request) {
    return whileRunning([this, request] { return rawExchange(port_, request); });
  }
  // The client runs on its own thread while this thread keeps running frames one at a time. The
  // engine lives on this thread, so it only gets the chance to answer while frames keep running.
  template <class Client>
  TAnswer whileRunning(Client client) {
    auto answer = std::async(std::launch::async, client);
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      runFrames(1);
    }
    return answer.get();
  }
  TAnswer get(const std::string& target) {
    return exchange("GET " + target + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
  }

  uint16_t port_ = 0;
  TempFolder root_;
  TempFolder outside_;
};

TEST_F(DebugServerTest, FilesFromTheRootWithTheirTypes) {
  startServer();
  const struct {
    const char* target;
    int status;
    const char* body;
    const char* type;
  } cases[] = {
      {"/", 200, "<p>index</p>", "text/html"},
      {"/sub/", 200, "sub index", "text/html"},
      {"/css/site.css", 200, "p{}", "text/css"},
      {"/img/a.PNG", 200, "png bytes", "image/png"},
      {"/%63ss/site%2Ecss", 200, "p{}", "text/css"},
      {"/missing.html", 404, "404 Not Found", "text/html"},
  };
  for (const auto& c : cases) {
    const TAnswer answer = get(c.target);
    ASSERT_TRUE(answer.parsed) << c.target << ": " << answer.raw;
    EXPECT_EQ(answer.status, c.status) << c.target;
    EXPECT_EQ(answer.body, c.body) << c.target;
    EXPECT_NE(answer.raw.find(std::string("Content-Type: ") + c.type + "\r\n"), std::string::npos)
        << c.target << ": " << answer.raw;
    // A missing file closes the connection.
    EXPECT_EQ(answer.closed, c.status == 404) << c.target;
  }
}

// Every target gets 403, not 404. This holds even for link.txt and out/, which exist inside the
// root but lead outside it through symlinks, and for the encoded slash, the NUL byte, the drive
// letter and the leading colon.
TEST_F(DebugServerTest, NothingOutsideTheRootIsServed) {
  startServer();
  for (const char* target : {"/../secret.txt", "/%2e%2e/secret.txt", "/css/..%2F..%2Fsecret.txt",
                             "/css\\..\\..\\secret.txt",
                             "/%2F"
                             "etc/passwd",
                             "//etc/passwd", "/C:/windows/win.ini", "/:magic/x",
                             "/index.html%00.png", "/link.txt", "/out/secret.txt"}) {
    const TAnswer answer = get(target);
    ASSERT_TRUE(answer.parsed) << target << ": " << answer.raw;
    EXPECT_EQ(answer.status, 403) << target;
    EXPECT_EQ(answer.body.find("secret"), std::string::npos) << target;
  }
}

TEST_F(DebugServerTest, VariablesTraceAndMemory) {
  startServer("[var name=f.text data=\"a\\\\b\"][var name=f.n data=7]\n");
  // Set directly with a real line break, so the JSON below must show it escaped.
  engine_->variables().setString("f.line", "x\ny");
  const std::string all = get("/var").body;
  // /var lists every variable as a tab-indented JSON object, sorted by name. Each value is a
  // string, with the line break and the backslash escaped.
  EXPECT_NE(all.find("{\n\t\"f.line\": \"x\\ny\",\n\t\"f.n\": \"7\",\n\t\"f.text\": \"a\\\\b\""),
            std::string::npos)
      << all;
  EXPECT_EQ(all.substr(all.size() - 3), "\n}\n");
  EXPECT_EQ(get("/var/f.n").body, "7");
  // An unknown variable gives the text "undefined", not an error status.
  EXPECT_EQ(get("/var/missing").body, "undefined");
  // The game waits at the stop on line 3.
  EXPECT_EQ(get("/trace").body, "main.iet(3): \n");
  EXPECT_EQ(get("/memory_layer").status, 200);
  // Any other POST is answered with nothing.
  const TAnswer post = exchange("POST /other HTTP/1.1\r\nContent-Length: 2\r\n\r\nab");
  EXPECT_EQ(post.status, 200);
  EXPECT_EQ(post.body, "");
}

// The POST body runs as a Lua chunk, then the function named after "/lua/" is called. Its
// argument's setHttpResponse sets the reply body. Without Content-Length the reply is "Invalid
// POST body.". A body that is not valid Lua still gets 200, with a message that quotes the body.
TEST_F(DebugServerTest, LuaPostRunsTheBodyAndCallsTheFunction) {
  startServer();
  const std::string chunk = "function f(e) e:setHttpResponse('from lua') end";
  TAnswer answer =
      exchange("POST /lua/f HTTP/1.1\r\nContent-Length: " + std::to_string(chunk.size()) +
               "\r\n\r\n" + chunk);
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "from lua");
  answer = exchange("POST /lua/f HTTP/1.1\r\n\r\n");
  EXPECT_EQ(answer.body, "Invalid POST body.");
  answer = exchange("POST /lua/f HTTP/1.1\r\nContent-Length: 9\r\n\r\nnot lua!!");
  EXPECT_EQ(answer.status, 200);
  EXPECT_NE(answer.body.find("not lua!!"), std::string::npos) << answer.body;
}

// An IPv4 address of this machine other than loopback; empty when it has none.
std::string otherLocalAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::string found;
  for (const ifaddrs* entry = list; entry != nullptr && found.empty(); entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    // A top byte of 127 is the loopback range, so those addresses are skipped.
    if ((ntohl(v4->sin_addr.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text));
    found = text;
  }
  freeifaddrs(list);
  return found;
}

// Sends `request` to `address` and reads until the server closes (two seconds at most).
TAnswer sendTo(const std::string& address, uint16_t port, const std::string& request) {
  {
    TAnswer result;
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    inet_pton(AF_INET, address.c_str(), &target.sin_addr);
    // A failed connect returns a result with an empty raw text and parsed left false.
    if (::connect(socket, reinterpret_cast<sockaddr*>(&target), sizeof(target)) != 0) {
      ::close(socket);
      return result;
    }
    ::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    pollfd entry{socket, POLLIN, 0};
    // The 2000 ms wait starts over before each read. The loop ends on a quiet period, a close or
    // an error.
    while (::poll(&entry, 1, 2000) > 0) {
      const ssize_t got = ::recv(socket, buffer, sizeof(buffer), 0);
      if (got <= 0) break;
      result.raw.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(socket);
    // parseHttpResponse returns true on failure, hence the negation.
    result.parsed = !parseHttpResponse(result.raw, result.status, result.body);
    return result;
  }
}

// The first server, started without the setting, gives the other address nothing that parses.
// After the setting is turned on, a GET from that address works. A Lua POST from it gets 403,
// while the same bytes sent over loopback get 200.
TEST_F(DebugServerTest, OtherMachinesReachTheServerOnlyWhenTheGameSaysSoAndNeverRunLua) {
  const std::string address = otherLocalAddress();
  if (address.empty()) GTEST_SKIP() << "no address but loopback here";
  // Content-Length 13 is the exact length of "x = 1 --lua!!".
  const std::string lua =
      "POST /lua/f HTTP/1.1\r\nConnection: close\r\nContent-Length: 13\r\n\r\n"
      "x = 1 --lua!!";
  startServer();
  EXPECT_FALSE(
      whileRunning([&] { return sendTo(address, port_, "GET /var/x HTTP/1.1\r\n\r\n"); }).parsed);

  CDynamicVariables::instance().setBool("ini.DebugServerAnyAddress", true);
  port_ = freeServerPort();
  startServer();
  const TAnswer get = whileRunning(
      [&] { return sendTo(address, port_, "GET /var/x HTTP/1.1\r\nConnection: close\r\n\r\n"); });
  EXPECT_TRUE(get.parsed) << get.raw;
  EXPECT_EQ(get.body, "undefined");
  const TAnswer post = whileRunning([&] { return sendTo(address, port_, lua); });
  EXPECT_EQ(post.status, 403) << post.raw;
  EXPECT_EQ(exchange(lua).status, 200);
}

TEST_F(DebugServerTest, PortsOutsideTheRangeStartNoServer) {
  // 80 and 1023 lie below the accepted ports, 49152 above them, and "x" is not a number. None of
  // them starts a server.
  for (const char* port : {"80", "1023", "49152", "x"}) {
    start({{"main.iet", std::string("[debug server=") + port + "]\n[stop]\n"}});
    runFrames(2);
    EXPECT_EQ(engine_->net().server(), nullptr) << port;
  }
}

TEST_F(DebugServerTest, DebugTagsChangeTheLogAndPrint) {
  // The first debugprint comes before any debug tag and is not logged. At mode 1 level 2, the
  // level 2 print appears and the level 3 print does not. After mode 2, output goes to the channel
  // instead of the log. The script must still reach f.end after debugreload.
  start({{"main.iet",
          "[debugprint data=unseen]\n[debug mode=1 level=2]\n"
          "[debugprint level=2 data=hello]\n[debugprint level=3 data=quiet]\n"
          "[debug mode=2]\n[debugprint data=to-debugger]\n[debugreload dialog=0]\n"
          "[var name=f.end data=1]\n[stop]\n"}},
        0);
  runFrames(3);
  EXPECT_EQ(var("f.end"), "1");
  EXPECT_EQ(log_, "main.iet(3): hello\n");
  EXPECT_EQ(engine_->engineLog().debugMode(), 2);
  // Without a debugger the channel is invalid; its output is dropped, not kept.
  EXPECT_TRUE(engine_->net().hasChannel());
  EXPECT_EQ(engine_->engineLog().takePendingOutput(), "");
}

// debugServerPath returns true when it refuses. Otherwise it joins the root and the decoded path
// with backslashes. An empty root gives the path without its leading slash, and a root ending in
// "/" gives no doubled separator. "a..b" is accepted as a part name, unlike the module names in
// the native plug-in test.
TEST(DebugServerPathTest, TheRootAndWhatLeavesIt) {
  const struct {
    const char* root;
    const char* decoded;
    bool refused;
    const char* path;
  } cases[] = {
      {"", "/index.html", false, "index.html"},
      {"www/", "/a/b.css", false, "www\\a\\b.css"},
      {"www", "/a..b/c", false, "www\\a..b\\c"},
      {"www", "/../x", true, ""},
      {"www", "/a/../../x", true, ""},
      {"www", "/a\\..\\x", true, ""},
      {"www", "/..", true, ""},
      {"www", "//etc/passwd", true, ""},
      {"www", "/\\server\\share", true, ""},
      {"www", "/c:/x", true, ""},
      {"www", "/:name\\x", true, ""},
  };
  for (const auto& c : cases) {
    std::string path;
    EXPECT_EQ(debugServerPath(c.root, c.decoded, path), c.refused) << c.decoded;
    if (!c.refused) EXPECT_EQ(path, c.path) << c.decoded;
  }
  std::string path;
  // The length-4 constructor keeps the zero byte inside the string, and that byte alone causes the
  // refusal.
  EXPECT_TRUE(debugServerPath("", std::string("/a\0b", 4), path));
}

// The skip to 'nowhere' fails and logs its message. The skip to 'target' then runs the tags in
// between: f.b is set, and the 100000 wait does not hold the game for the three frames. When the
// skip ends, onDebugSkipOut runs exactly once and the game stops.
TEST_F(DebugServerTest, DebugSkipRunsToItsTargetAndReloads) {
  start({{"main.iet",
          "[var name=f.a data=1]\n[calllua function=skip]\n[wait time=100000]\n"
          "[var name=f.b data=2]\n*target\n[var name=f.c data=3]\n[stop]\n"}});
  CLua& lua = engine_->lua();
  ASSERT_EQ(lua.runChunk("reloaded = 0\n"
                         "function out(e) reloaded = reloaded + 1 end\n"
                         "function skip(e) e:setEventHandler({onDebugSkipOut = 'out'})\n"
                         " e:debugSkip({label = 'nowhere'}) e:debugSkip({label = 'target'}) end"),
            "");
  runFrames(3);
  EXPECT_EQ(var("f.b"), "2");
  EXPECT_EQ(var("f.c"), "3");
  EXPECT_FALSE(engine_->debugSkipping());
  EXPECT_EQ(engine_->state(), CVelmora::kStopped);
  EXPECT_EQ(lua.runChunk("assert(reloaded == 1, 'reloaded ' .. reloaded)"), "");
  EXPECT_NE(log_.find("debugSkipのターゲットを見つけられませんでした。"), std::string::npos)
      << log_;
}

TEST_F(DebugServerTest, DebugSkipTargets) {
  start({{"main.iet", "[var name=f.a data=1]\n*here\n[var name=f.b data=2]\n[stop]\n"}});
  CLua& lua = engine_->lua();
  ASSERT_EQ(lua.runChunk("function t(e, what) e:debugSkip(what) end"), "");
  const struct {
    const char* call;
    int32_t index;
    const char* message;
  } cases[] = {
      {"e:debugSkip({index = 5})", 5, nullptr},
      {"e:debugSkip({line = 3})", 1, nullptr},
      {"e:debugSkip({label = '*here'})", 1, nullptr},
      {"e:debugSkip({line = 99})", 0, "debugSkipのターゲットを見つけられませんでした。"},
      {"e:debugSkip({})", 0, "debugSkipのターゲットを見つけられませんでした。"},
      {"e:debugSkip('here')", 0, "debugSkipの引数が不正です"},
  };
  for (const auto& c : cases) {
    // The index is reset before each case, so a case that sets nothing reads 0 rather than the
    // previous case's value.
    engine_->setRunToIndex(0);
    log_.clear();
    ASSERT_EQ(lua.runChunk(std::string("function go(e) ") + c.call + " end"), "");
    lua.callFunction("go", {});
    EXPECT_EQ(engine_->modes().runToIndex, c.index) << c.call;
    if (c.message != nullptr) EXPECT_NE(log_.find(c.message), std::string::npos) << c.call << log_;
  }
  engine_->setRunToIndex(0);
}

}  // namespace
}  // namespace velmora::test
