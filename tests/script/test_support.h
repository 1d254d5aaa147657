#pragma once
// Helpers shared by the scenario tests: in-memory files and a one-call parse.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/ini.h"
#include "file/file.h"

namespace velmora::test {

// Files held in memory under their engine names.
class CMemoryFileFactory final : public CFileFactory {
 public:
  std::map<std::string, std::string> files;
  std::shared_ptr<CFile> create() override;
};

struct ParseResult {
  std::string dump;  // dumpScenario form
  std::vector<std::string> errors;
};

// Parses text with the given charset (2 UTF-8, 0 Shift_JIS) and line-tag definitions.
ParseResult parseText(const std::string& text, int charset = 2,
                      std::shared_ptr<const CIni> tagIni = nullptr);
std::shared_ptr<const CIni> makeIni(const std::string& text, int charset = 2);

// Sets the program charset for one test and puts the previous one back.
class CCharsetScope {
 public:
  explicit CCharsetScope(int charset);
  ~CCharsetScope();

 private:
  int saved_;
};

}  // namespace velmora::test
