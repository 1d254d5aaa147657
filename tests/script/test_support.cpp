/*
 * Provides helpers for the scenario tests: an in-memory file with a factory that serves the
 * contents of a shared map, a parse helper that returns the dump and the error list, a tag.ini
 * builder, and a scope that sets the program charset and restores it. Each file made by the
 * factory looks up the map when opened, so a test can change the map's entries between loads.
 */
#include "script/test_support.h"

#include <cstring>

#include "file/process_state.h"
#include "script/scenario_dump.h"
#include "script/velmora_parser.h"

namespace velmora::test {

namespace {

// The file holds a reference to the factory's map and copies an entry's contents when it is
// opened; any change made after that is seen only on the next open.
class CMemoryFile final : public CFile {
 public:
  explicit CMemoryFile(const std::map<std::string, std::string>& files) : files_(files) {}
  bool open(const std::string& path) override {
    auto it = files_.find(path);
    // Opening returns true for a path that is not in the map, and false once the contents are
    // loaded.
    if (it == files_.end()) return true;
    data_ = it->second;
    position_ = 0;
    name_ = path;
    return false;
  }
  int32_t read(void* buffer, int32_t length) override {
    const int32_t left = static_cast<int32_t>(data_.size()) - position_;
    const int32_t n = length < left ? length : left;
    // Reading at the end, or asking for zero or a negative length, returns 0 without copying
    // anything.
    if (n <= 0) return 0;
    std::memcpy(buffer, data_.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
  }
  int32_t getSize() override { return static_cast<int32_t>(data_.size()); }
  int32_t tell() override { return position_; }
  int32_t close() override { return 0; }

 private:
  // The map belongs to the factory and must outlive every file made from it.
  const std::map<std::string, std::string>& files_;
  std::string data_;
  int32_t position_ = 0;
};

}  // namespace

std::shared_ptr<CFile> CMemoryFileFactory::create() { return std::make_shared<CMemoryFile>(files); }

ParseResult parseText(const std::string& text, int charset, std::shared_ptr<const CIni> tagIni) {
  CVelmoraParser parser(std::move(tagIni));
  parser.setCharset(charset);
  parser.setText(text.c_str());
  parser.parse();
  // The parser's results are moved out because it is discarded when the function returns.
  CScenario scenario{std::move(parser.tags()), std::move(parser.labels())};
  return {dumpScenario(scenario), std::move(parser.errors())};
}

std::shared_ptr<const CIni> makeIni(const std::string& text, int charset) {
  auto ini = std::make_shared<CIni>(charset);
  ini->parse(text);
  return ini;
}

// The current charset is saved before the new one is set, and the destructor puts the saved one
// back.
CCharsetScope::CCharsetScope(int charset) : saved_(programCharset()) { setProgramCharset(charset); }

CCharsetScope::~CCharsetScope() { setProgramCharset(saved_); }

}  // namespace velmora::test
