#pragma once
// Keeps one save file in step with a copy on a server (the unison tag): the newer of the
// two wins. The server answers "OK,<seconds>" or "NG,<message>" to an info request, sends
// the file for a download and takes a multipart upload.

#include <chrono>
#include <string>

namespace velmora {

struct TSaveSyncRequest {
  std::string file;
  std::string server;
  std::string appName;
  std::string id;
  std::string pass;
};

// Runs the synchronisation to its end (the game waits); the empty text on success, else
// the message to report (in the engine charset). `saveFolder` is where the file lives.
// A server that stops answering for `timeout` fails the step it is in.
std::string syncSaveFile(const TSaveSyncRequest& request, const std::string& saveFolder,
                         int charset, std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace velmora
