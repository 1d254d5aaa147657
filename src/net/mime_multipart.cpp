/*
 * Builds a multipart/form-data body in memory. addText and addFile each record one part with its
 * disposition header, in call order. body writes the parts between boundary lines, and contentType
 * names that boundary without its leading dashes.
 */
#include "net/mime_multipart.h"

namespace velmora {

CMimeMultiPart::CMimeMultiPart(long long stamp) : boundary_("--" + std::to_string(stamp)) {}

void CMimeMultiPart::addText(const std::string& name, const std::string& value) {
  parts_.push_back({"Content-Disposition: form-data; name=\"" + name + "\"", value});
}

void CMimeMultiPart::addFile(const std::string& name, const std::string& fileName,
                             const std::string& content, const std::string& extraHeader) {
  parts_.push_back({"Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
                        fileName + "\"" + extraHeader,
                    content});
}

std::string CMimeMultiPart::contentType() const {
  // With stamp 42, boundary_ is "--42" and the header says boundary=42. Each part opens with
  // "--42", and the body ends with "--42--".
  return "multipart/form-data; boundary=" + boundary_.substr(2);
}

std::string CMimeMultiPart::body() const {
  std::string out;
  for (const Part& part : parts_) {
    out += boundary_;
    out += "\r\n";
    out += part.header;
    out += "\r\n\r\n";
    out += part.content;
    out += "\r\n";
  }
  out += boundary_;
  out += "--\r\n";
  return out;
}

}  // namespace velmora
