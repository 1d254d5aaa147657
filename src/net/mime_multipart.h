#pragma once
// A multipart/form-data body: text fields and files between boundary lines.

#include <string>
#include <vector>

namespace velmora {

class CMimeMultiPart final {
 public:
  // The boundary is "--" followed by `stamp` (the time in seconds when the body is made).
  explicit CMimeMultiPart(long long stamp);

  void addText(const std::string& name, const std::string& value);
  // `extraHeader` (with its line break before it) follows the disposition line.
  void addFile(const std::string& name, const std::string& fileName, const std::string& content,
               const std::string& extraHeader = {});
  bool empty() const { return parts_.empty(); }

  // The Content-Type header's value.
  std::string contentType() const;
  std::string body() const;

 private:
  struct Part {
    std::string header;
    std::string content;
  };
  std::string boundary_;
  std::vector<Part> parts_;
};

}  // namespace velmora
