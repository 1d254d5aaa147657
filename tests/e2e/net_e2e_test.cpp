// A headless game asks a server on 127.0.0.1 for a page with httpget and one with
// httppost, and keeps what came back.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "net/loopback_server.h"
#include "support/file_text.h"
#include "support/temp_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::LoopbackServer;
using test::TempFolder;
using test::TReceived;

using test::slurp;

// rfind from position 0 only checks whether the line starts with "f.", so only game variables are
// kept, each with its "\n".
std::string gameLines(const std::string& dump) {
  std::istringstream in(dump);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    if (line.rfind("f.", 0) == 0) out += line + "\n";
  }
  return out;
}

TEST(NetE2eTest, HttpGetAndPostFromAHeadlessGame) {
  // /hello answers 200 with a body holding a newline; any other target answers 201 and echoes the
  // request body back after "stored ".
  LoopbackServer server([](const TReceived& request) {
    if (request.target == "/hello") {
      return LoopbackServer::response("200 OK", "hello\nworld");
    }
    return LoopbackServer::response("201 Created", "stored " + request.body);
  });
  TempFolder game;
  TempFolder out;
  game.write("system.ini", "[WINDOWS]\nWIDTH=320\nHEIGHT=240\nCHARSET=UTF-8\n");
  // f.skipped is absent from the expected dump, so the script goes on at *posted. key0/value0
  // reach the server as the body score=10, as the echoed f.posttext shows.
  game.write("main.iet", "[httpget url=\"" + server.url("/hello") +
                             "\" varname_code=f.code varname_data=f.text label=*posted]\n"
                             "[var name=f.skipped data=1]\n*posted\n"
                             "[httppost url=\"" +
                             server.url("/store") +
                             "\" key0=score value0=10 varname_code=f.postcode"
                             " varname_data=f.posttext]\n[exit]\n");
  const fs::path vars = out.path() / "vars.txt";
  const fs::path err = out.path() / "err.txt";
  // The game ends once both answers are in; the frame limit only guards against a hang.
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" + out.str() +
                              "' '" VELMORA_EXE "' '" + game.str() +
                              "' -headless -frames 2000000 -dumpvars '" + vars.string() + "' 2>'" +
                              err.string() + "'";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << slurp(err);
  // The newline in the GET answer is dumped as a backslash followed by n, so each variable stays
  // on one line.
  EXPECT_EQ(gameLines(slurp(vars)),
            "f.code=200\n"
            "f.postcode=201\n"
            "f.posttext=stored score=10\n"
            "f.text=hello\\nworld\n");
  // Exactly two requests reached the server: one GET and one POST.
  EXPECT_EQ(server.received().size(), 2u);
}

}  // namespace
}  // namespace velmora
