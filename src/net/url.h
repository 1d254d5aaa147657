#pragma once
// An address split into scheme, host, port, path, query and fragment. The path is the
// file-name part, so its folder and extension read as for any other path.

#include <string>

#include "file/file_name.h"

namespace velmora {

class CUrl final : public CFileName {
 public:
  explicit CUrl(const std::string& url = {});

  // With its "://" ("http://"), empty when the address has none.
  const std::string& scheme() const { return scheme_; }
  // An IPv6 literal without its brackets.
  const std::string& host() const { return host_; }
  // As written; empty when absent.
  const std::string& port() const { return port_; }
  // From its "?", and from its "#".
  const std::string& query() const { return query_; }
  const std::string& fragment() const { return fragment_; }
  // The path followed by the query, as requests name what they ask for.
  std::string target() const { return path() + query_; }
  // The port as a number: 0 when absent, out of range or not a number.
  int portNumber() const;
  bool isHttps() const;

 private:
  std::string scheme_;
  std::string host_;
  std::string port_;
  std::string query_;
  std::string fragment_;
};

}  // namespace velmora
