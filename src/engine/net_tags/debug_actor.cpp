/*
 * Serves the debug server's HTTP routes. A GET dispatches on the first path piece to variables,
 * trace, picture memory or the font cache, and any other target goes to a file below root_. A POST
 * to "lua" runs the body as a Lua chunk for loopback peers and answers with the Lua text. A file
 * path must first pass debugServerPath's textual check, then for loose files a canonical-path
 * check, before it is read through the pack file.
 */
#include "engine/net_tags/debug_actor.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "display/surface.h"
#include "file/file_bytes.h"
#include "engine/velmora.h"
#include "file/host_path.h"
#include "lua/lua_host.h"
#include "pack/velmora_pack_file.h"
#include "script/scenario.h"
#include "stage/screen.h"
#include "stage/surface_manager.h"
#include "text/font/font_renderer.h"
#include "variables/text_codecs.h"

namespace velmora {

namespace {
constexpr const char* kInvalidBody = "Invalid POST body.";

std::vector<std::string> splitTarget(const std::string& target) {
  std::vector<std::string> pieces;
  // Skips the target's first character, the leading '/', then splits on '/'. "/var/a" gives
  // {"var", "a"}, and "" or "/" gives {""}. The result is never empty, which pieces.front() relies
  // on.
  std::size_t start = target.empty() ? 0 : 1;
  for (;;) {
    const std::size_t slash = target.find('/', start);
    pieces.push_back(target.substr(start, slash == std::string::npos ? slash : slash - start));
    if (slash == std::string::npos) return pieces;
    start = slash + 1;
  }
}

std::string quoted(const std::string& value) {
  std::string out = "\"";
  for (const char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string contentType(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of("/\\");
  // Only a dot in the last path component counts, so "x.y/z" has no extension and gets no type.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The extension is lowercased first, so "a/B.PNG" answers image/png. Unknown extensions answer
  // empty and are served without a Content-Type.
  if (extension == "css") return "text/css";
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "png") return "image/png";
  return {};
}

// Whether `inside` is `folder` or below it (both canonical).
bool below(const std::filesystem::path& folder, const std::filesystem::path& inside) {
  const auto mismatch = std::mismatch(folder.begin(), folder.end(), inside.begin(), inside.end());
  // True when every element of folder matches the start of inside, element by element.
  return mismatch.first == folder.end();
}
}  // namespace

bool debugServerPath(const std::string& root, const std::string& decoded, std::string& enginePath) {
  // Rejects any zero byte and any colon, which drive letters and other prefixed paths need.
  if (decoded.find('\0') != std::string::npos || decoded.find(':') != std::string::npos) {
    return true;
  }
  // Removes one leading '/'. A second leading slash or backslash then marks an absolute path, so
  // "//x" is rejected.
  std::string relative = decoded.empty() || decoded.front() != '/' ? decoded : decoded.substr(1);
  if (!relative.empty() && (relative.front() == '/' || relative.front() == '\\')) return true;
  // Uses backslashes throughout, so the ".." scan and the joined path share one separator.
  std::replace(relative.begin(), relative.end(), '/', '\\');
  std::size_t start = 0;
  for (;;) {
    const std::size_t separator = relative.find('\\', start);
    const std::string part =
        relative.substr(start, separator == std::string::npos ? separator : separator - start);
    // A ".." component anywhere rejects the path, so "a/../b" fails while "a..b" passes.
    if (part == "..") return true;
    if (separator == std::string::npos) break;
    start = separator + 1;
  }
  std::string base = root;
  std::replace(base.begin(), base.end(), '/', '\\');
  while (!base.empty() && base.back() == '\\') base.pop_back();
  // An empty root leaves the relative path as it is.
  enginePath = base.empty() ? relative : base + "\\" + relative;
  return false;
}

void CDebugActor::handleGet(const THttpRequest& request) {
  const std::vector<std::string> pieces = splitTarget(request.target);
  const std::string& first = pieces.front();
  if (first == "var" && pieces.size() == 1) {
    respondOk(variablesText());
  } else if (first == "var") {
    // Skips "/var/", so "/var/s.x" looks up the decoded name "s.x".
    const std::string name = urlDecode(request.target.substr(5));
    const std::map<std::string, std::string> all = engine_.variables().listAll();
    const auto found = all.find(name);
    // A name that is not defined answers "undefined".
    respondOk(found == all.end() ? "undefined" : found->second);
  } else if (first == "trace") {
    respondOk(traceText());
  } else if (first == "memory_layer") {
    respondOk(memoryText());
  } else if (first == "font_cache") {
    // Writes the glyph cache into "_font_cache/" and answers with an empty body.
    CFontRenderer::saveFontCache("_font_cache/");
    respondOk({});
  } else {
    // Every other first piece, including an empty one, is treated as a file request.
    serveFile(request.target);
  }
}

void CDebugActor::serveFile(const std::string& target) {
  std::string path = urlDecode(target);
  // An empty path and any path ending in '/' both serve index.html.
  if (path.empty()) path = "/index.html";
  if (path.back() == '/') path += "index.html";
  std::string enginePath;
  if (debugServerPath(root_, path, enginePath)) {
    respondPlain("403 Forbidden", "403 Forbidden", false);
    return;
  }
  // A loose file must really lie inside the root: a symbolic link may not lead out.
  const int charset = engine_.charset();
  std::error_code error;
  const std::filesystem::path host = hostPath(enginePath, charset);
  // Only a path that exists on disk is checked here. A missing one goes straight to the pack file
  // lookup below.
  if (std::filesystem::exists(host, error)) {
    const std::filesystem::path folder =
        std::filesystem::canonical(root_.empty() ? "." : hostPath(root_, charset), error);
    const std::filesystem::path file = std::filesystem::canonical(host, error);
    if (error || !below(folder, file)) {
      respondPlain("403 Forbidden", "403 Forbidden", false);
      return;
    }
  }
  CVelmoraPackFile file;
  // A true answer from open is taken as failure and answered with 404.
  if (file.open(enginePath)) {
    respondPlain("404 Not Found", "404 Not Found", false);
    return;
  }
  const std::string bytes = readWholeFile(file);
  const std::string type = contentType(enginePath);
  if (type.empty()) {
    respondOk(bytes);
  } else {
    respond("200 OK", bytes, true, {{"Content-Type", type}});
  }
}

void CDebugActor::handlePost(const THttpRequest& request) {
  const std::vector<std::string> pieces = splitTarget(request.target);
  // Any POST target other than "lua" answers 200 with an empty body.
  if (pieces.front() != "lua") {
    respondOk({});
    return;
  }
  // Running code is this route's job, so only this machine may ask for it.
  if (!loopbackPeer()) {
    respondPlain("403 Forbidden", "403 Forbidden", false);
    return;
  }
  CLua& lua = engine_.lua();
  if (request.body.empty()) {
    // An empty body is answered with kInvalidBody and runs nothing.
    lua.setText(kInvalidBody);
  } else if (std::string error = lua.runChunk(request.body); !error.empty()) {
    lua.setText(std::move(error));
  } else {
    // Clears the text, then calls the function named by the second piece, so POST /lua/main calls
    // "main". Without a second piece the name is empty.
    lua.setText({});
    lua.callFunction(pieces.size() > 1 ? pieces[1] : std::string(), {});
  }
  // The answer is whatever the Lua text holds after the chunk and the call.
  respondOk(lua.text());
}

std::string CDebugActor::variablesText() const {
  // Builds one object with a tab-indented "name": "value" line for each variable.
  std::string out = "{";
  bool first = true;
  for (const auto& [name, value] : engine_.variables().listAll()) {
    if (!first) out += ",";
    first = false;
    out += "\n\t" + quoted(name) + ": " + quoted(value);
  }
  return out + "\n}\n";
}

std::string CDebugActor::traceText() const {
  // Looks up the tag line at a caret's index, clamped into the file's tags, so index 9 in a file
  // of 5 tags reads tag 4. An unknown file or a file with no tags gives 0.
  auto line = [this](const CVelmora::CCaret& caret) {
    int32_t number = 0;
    if (const CScenario* scenario = engine_.scenarios().find(caret.file)) {
      const auto& tags = scenario->tags;
      if (!tags.empty()) {
        const std::size_t index = static_cast<std::size_t>(
            std::clamp<int32_t>(caret.index, 0, static_cast<int32_t>(tags.size()) - 1));
        number = tags[index].line;
      }
    }
    return caret.file + "(" + std::to_string(number) + "): \n";
  };
  // The current position comes first, then the call stack from its last entry back to its first.
  std::string out = line(engine_.caret());
  const auto& stack = engine_.callStack();
  for (auto entry = stack.rbegin(); entry != stack.rend(); ++entry) out += line(*entry);
  return out;
}

std::string CDebugActor::memoryText() const {
  const std::shared_ptr<CSurfaceManager>& surfaces = engine_.screen().getSurfaceManager();
  // With no surface manager the answer is three zero lines: live total, cache total and grand
  // total.
  if (!surfaces) return "0\n0\n0\n";
  int64_t all = 0;
  // Each line lists name,bytes pairs and ends with that map's total, and every total is also added
  // into all. A null surface counts 0 bytes.
  auto list = [&all](const CSurfaceManager::SurfaceMap& map) {
    std::string out;
    int64_t total = 0;
    for (const auto& [name, surface] : map) {
      const int64_t bytes = surface ? surface->getByteSize() : 0;
      out += name + "," + std::to_string(bytes) + ",";
      total += bytes;
    }
    all += total;
    return out + std::to_string(total) + "\n";
  };
  std::string out = list(surfaces->getLiveMap());
  out += list(surfaces->getCacheMap());
  return out + std::to_string(all) + "\n";
}

}  // namespace velmora
