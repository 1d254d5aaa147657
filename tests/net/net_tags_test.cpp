// httpget and httppost on an engine against a server on 127.0.0.1: the variables, the
// handler, the network state, failures and cancellation; the save-file synchronisation.
#include <filesystem>
#include <fstream>
#include <thread>

#include "config/dynamic_variables.h"
#include "engine/engine_fixture.h"
#include "engine/net_tags/save_sync.h"
#include "net/loopback_server.h"
#include "support/temp_folder.h"

namespace velmora::test {
namespace {

class NetTagsTest : public EngineTest {
 protected:
  // Runs frames (with the server's thread given time) until `done` or two seconds passed.
  template <class Done>
  bool runUntil(Done done) {
    // done is checked before each frame, so a condition that already holds returns true without
    // running one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      runFrames(1);
      // The 1 ms pause gives the server thread time to answer between frames.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

TEST_F(NetTagsTest, GetStoresStatusAndBodyThenRunsTheHandler) {
  LoopbackServer server([](const TReceived& request) {
    return LoopbackServer::response("404 Not Found", "nothing at " + request.target);
  });
  // header_key1 has no header_value1, so no X-Lone header is expected; label=*done makes the
  // script jump, skipping the next line.
  start({{"main.iet", "[httpget url=\"" + server.url("/page?x=1") +
                          "\" header_key0=X-Game header_value0=demo header_key1=X-Lone"
                          " varname_code=f.code varname_data=f.data label=*done]\n"
                          "[var name=f.skipped data=1]\n"
                          "*done\n[var name=f.after data=$f.code]\n[stop]\n"}});
  runFrames(1);
  // After one frame the engine waits on the network, with s.http.cancel reset to 0.
  EXPECT_EQ(engine_->state(), CVelmora::kNetwork);
  EXPECT_EQ(var("s.http.cancel"), "0");
  ASSERT_TRUE(runUntil([&] { return hasVar("f.after"); })) << log_;
  // An error status is an answer like any other.
  EXPECT_EQ(var("f.code"), "404");
  EXPECT_EQ(var("f.data"), "nothing at /page?x=1");
  EXPECT_FALSE(hasVar("f.skipped"));
  // f.after copies f.code after the jump, so the code variable is set before the script at the
  // label runs.
  EXPECT_EQ(var("f.after"), "404");
  const std::string head = server.received().at(0).head;
  // Searching with the CRLFs on both sides checks the whole header line, not a prefix.
  EXPECT_NE(head.find("\r\nX-Game: demo\r\n"), std::string::npos) << head;
  EXPECT_EQ(head.find("X-Lone"), std::string::npos) << head;
}

TEST_F(NetTagsTest, PostSendsFormFieldsOrAMultipartBody) {
  TempFolder folder;
  // write returns the file's path, which the second tag passes as file1.
  const std::string file = folder.write("upload.txt", "file body");
  LoopbackServer server([](const TReceived&) { return LoopbackServer::response("200 OK", "ok"); });
  start(
      {{"main.iet", "[httppost url=\"" + server.url("/form") +
                        "\" key0=a value0=1 key1=b value1=x&y varname_code=f.c1]\n"
                        "[httppost url=\"" +
                        server.url("/multi") + "\" key0=name value0=text key1=up file1=\"" + file +
                        "\" key2=lonely key3=three value3=3 key5=unreached value5=5 "
                        "varname_code=f.c2]\n[stop]\n"}});
  ASSERT_TRUE(runUntil([&] { return hasVar("f.c2"); })) << log_;
  const std::vector<TReceived> received = server.received();
  // One request per httppost, in script order, since the server serves them one after another.
  ASSERT_EQ(received.size(), 2u);
  // Values go as written, without escapes.
  EXPECT_EQ(received[0].body, "a=1&b=x&y");
  EXPECT_NE(received[0].head.find("Content-Type: application/x-www-form-urlencoded\r\n"),
            std::string::npos);
  const std::string& body = received[1].body;
  const std::size_t typeAt = received[1].head.find("Content-Type: multipart/form-data; boundary=");
  ASSERT_NE(typeAt, std::string::npos) << received[1].head;
  // 44 is the length of "Content-Type: multipart/form-data; boundary=", so the boundary runs from
  // there to the end of that header line.
  const std::string boundary =
      received[1].head.substr(typeAt + 44, received[1].head.find("\r\n", typeAt) - typeAt - 44);
  // The file part carries only the base name of the path and no Content-Type line; the closing
  // delimiter adds "--" after the last boundary.
  EXPECT_EQ(body,
            "--" + boundary + "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\ntext\r\n" +
                "--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"up\"; filename=\"upload.txt\"\r\n"
                "\r\nfile body\r\n--" +
                boundary + "\r\nContent-Disposition: form-data; name=\"three\"\r\n\r\n3\r\n--" +
                boundary + "--\r\n");
  // key2 has neither value2 nor file2: reported, and the walk goes on to key3; it ends at
  // the first missing key, so key5 is never reached.
  EXPECT_NE(
      log_.find("key2パラメータに対応する value2パラメータまたは file2パラメータがありません。"),
      std::string::npos)
      << log_;
}

TEST_F(NetTagsTest, FailuresDeliverNegativeCodesWithTheirText) {
  LoopbackServer server([](const TReceived&) {
    // No Content-Length and no chunking; the server closes after sending because of Connection:
    // close, and the test expects code -3 for this.
    return std::string("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nno framing");
  });
  uint16_t closedPort = 0;
  {
    // The temporary server is created and destroyed in one statement, leaving a port that was just
    // bound and is now closed, so connecting to it should be refused.
    closedPort = LoopbackServer([](const TReceived&) { return std::string(); }).port();
  }
  start({{"main.iet",
          "[httpget url=\"http:///nohost\" varname_code=f.c1 varname_data=f.d1]\n"
          "[httpget url=\"" +
              server.url("/") +
              "\" varname_code=f.c2 varname_data=f.d2]\n"
              "[httpget url=\"http://127.0.0.1:" +
              std::to_string(closedPort) + "/\" varname_code=f.c3 varname_data=f.d3]\n[stop]\n"}});
  // The tags run in order, so f.c3 being set means all three finished.
  ASSERT_TRUE(runUntil([&] { return hasVar("f.c3"); })) << log_;
  EXPECT_EQ(var("f.c1"), "-1");
  EXPECT_EQ(var("f.d1"), "ドメインが見つからないか、不正なURLです (0,0)");
  EXPECT_EQ(var("f.c2"), "-3");
  EXPECT_EQ(var("f.d2").rfind("サーバからの受信に失敗しました (", 0), 0u) << var("f.d2");
  // A refused connection fails when connecting starts or when it completes.
  const std::string code = var("f.c3");
  EXPECT_TRUE(code == "-1" || code == "-2") << code;
  EXPECT_NE(var("f.d3").find(",111)"), std::string::npos) << var("f.d3");  // ECONNREFUSED
  // After the three tags the script reaches [stop].
  runFrames(2);
  EXPECT_EQ(engine_->state(), CVelmora::kStopped);
}

TEST_F(NetTagsTest, CancelLeavesTheVariablesAlone) {
  // The server never answers.
  LoopbackServer server([](const TReceived&) { return std::nullopt; });
  start({{"main.iet", "[httpget url=\"" + server.url("/") +
                          "\" varname_code=f.code varname_data=f.data]\n"
                          "[var name=f.after data=1]\n[stop]\n"}});
  // Waits until the request reached the server, so the engine is really blocked on the answer.
  ASSERT_TRUE(runUntil([&] { return !server.received().empty(); }));
  runFrames(5);
  // Five more frames pass without an answer and the engine stays in the network state.
  EXPECT_EQ(engine_->state(), CVelmora::kNetwork);
  // Setting s.http.cancel from outside ends the wait; the script then goes on past the tag.
  engine_->variables().setInt("s.http.cancel", 1);
  runFrames(2);
  EXPECT_EQ(var("f.after"), "1");
  EXPECT_FALSE(hasVar("f.code"));
  EXPECT_FALSE(hasVar("f.data"));
}

TEST_F(NetTagsTest, ARestartedGameStartsWithoutARequest) {
  LoopbackServer silent([](const TReceived&) { return std::nullopt; });
  LoopbackServer server([](const TReceived&) { return LoopbackServer::response("200 OK", "ok"); });
  // On the first run g.again is 0, so it becomes 1 and the request to the silent server hangs;
  // after init(true) the test expects g.again to still be 1, so only the second httpget runs.
  start({{"main.iet", "[if estimate=$g.again==0]\n[var name=g.again data=1]\n[httpget url=\"" +
                          silent.url("/") + "\" varname_code=f.lost]\n[/if]\n[httpget url=\"" +
                          server.url("/") + "\" varname_code=f.code]\n[stop]\n"}});
  ASSERT_TRUE(runUntil([&] { return !silent.received().empty(); }));
  EXPECT_EQ(engine_->state(), CVelmora::kNetwork);
  // Restarts while the silent request is pending; the test requires that request never to deliver
  // f.lost afterwards.
  engine_->init(true);
  ASSERT_TRUE(runUntil([&] { return hasVar("f.code"); })) << log_;
  EXPECT_EQ(var("f.code"), "200");
  EXPECT_FALSE(hasVar("f.lost"));
}

class SaveSyncTest : public ::testing::Test {
 protected:
  TSaveSyncRequest request(const LoopbackServer& server) {
    // The space and the ampersand in these values check percent-encoding in the query: "my app"
    // becomes my%20app and "id&1" becomes id%261.
    return {"slot.dat", server.url("/sync"), "my app", "id&1", "p w"};
  }
  // A fresh folder per test holds the save files.
  TempFolder saves_;
};

TEST_F(SaveSyncTest, NewerServerCopyIsDownloaded) {
  saves_.write("slot.dat", "old");
  // Backdates the local file by about 30 years so that the server's copy counts as newer.
  std::filesystem::last_write_time(
      saves_ / "slot.dat",
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 30));
  LoopbackServer server([](const TReceived& request) {
    if (request.target.find("mode=info") != std::string::npos) {
      // The info answer is OK followed by a large value, which the test treats as newer than the
      // backdated file.
      return LoopbackServer::response("200 OK", "OK,99999999999");
    }
    return LoopbackServer::response("200 OK", "new bytes");
  });
  // An empty string means the synchronisation succeeded.
  EXPECT_EQ(syncSaveFile(request(server), saves_.str(), kCharsetUtf8), "");
  const auto received = server.received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].target,
            "/sync?mode=info&appname=my%20app&id=id%261&pass=p%20w&filename=slot.dat");
  // The second request is the download, with the same encoded parameters after mode.
  EXPECT_EQ(received[1].target.rfind("/sync?mode=down&appname=my%20app", 0), 0u);
  std::ifstream in(saves_ / "slot.dat");
  std::string content;
  // Only the first line is read; the saved content is a single line.
  std::getline(in, content);
  EXPECT_EQ(content, "new bytes");
}

TEST_F(SaveSyncTest, NewerLocalCopyIsUploaded) {
  // The file is written now, so its time is later than the server's.
  saves_.write("slot.dat", "local");
  LoopbackServer server([](const TReceived& request) {
    if (request.target.find("mode=info") != std::string::npos) {
      // OK,0 makes the server copy older than any current file.
      return LoopbackServer::response("200 OK", "OK,0");
    }
    return LoopbackServer::response("200 OK", "OK");
  });
  EXPECT_EQ(syncSaveFile(request(server), saves_.str(), kCharsetUtf8), "");
  const auto received = server.received();
  ASSERT_EQ(received.size(), 2u);
  // The upload is a POST to the bare path; its fields travel in the multipart body, not the query.
  EXPECT_EQ(received[1].head.rfind("POST /sync HTTP/1.1\r\n", 0), 0u);
  const std::string& body = received[1].body;
  EXPECT_NE(body.find("name=\"mode\"\r\n\r\nup\r\n"), std::string::npos) << body;
  // Inside the body the application name goes unescaped.
  EXPECT_NE(body.find("name=\"appname\"\r\n\r\nmy app\r\n"), std::string::npos) << body;
  EXPECT_NE(body.find("name=\"file\"; filename=\"slot.dat\"\r\n"
                      "Content-Type: application/octet-stream\r\n\r\nlocal\r\n"),
            std::string::npos)
      << body;
}

TEST_F(SaveSyncTest, RefusalsAndBrokenAnswersKeepTheSave) {
  saves_.write("slot.dat", "kept");
  std::filesystem::last_write_time(
      saves_ / "slot.dat",
      std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 30));
  // Each case gives the info body, the raw download answer and the expected return text.
  const struct {
    const char* info;
    const char* down;
    const char* result;
  } cases[] = {
      {"NG,wrong password", "", "wrong password"},
      {"what", "", "情報取得中にサーバが不正な応答を返しました"},
      {"OK,99999999999", "HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\nfail",
       "サーバとの通信中に問題が発生しました"},
      {"OK,99999999999",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nab",
       "サーバとの通信中に問題が発生しました"},
  };
  for (const auto& c : cases) {
    // c is captured by reference; it outlives the server, which is destroyed at the end of each
    // pass.
    LoopbackServer server([&c](const TReceived& request) {
      if (request.target.find("mode=info") != std::string::npos) {
        return LoopbackServer::response("200 OK", c.info);
      }
      // Sent raw with no framing added; the first two cases never reach a download.
      return std::string(c.down);
    });
    EXPECT_EQ(syncSaveFile(request(server), saves_.str(), kCharsetUtf8), c.result) << c.info;
    std::ifstream in(saves_ / "slot.dat");
    std::string content;
    std::getline(in, content);
    // In every case the save keeps its old content.
    EXPECT_EQ(content, "kept") << c.info;
  }
}

TEST_F(SaveSyncTest, AServerThatNeverAnswersTimesOut) {
  LoopbackServer server([](const TReceived&) { return std::nullopt; });
  const auto started = std::chrono::steady_clock::now();
  // The fourth argument sets a 100 ms timeout; a silent server during the info step yields the
  // invalid-response message.
  EXPECT_EQ(
      syncSaveFile(request(server), saves_.str(), kCharsetUtf8, std::chrono::milliseconds(100)),
      "情報取得中にサーバが不正な応答を返しました");
  // Five seconds bounds the call far above its 100 ms timeout.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

}  // namespace
}  // namespace velmora::test
