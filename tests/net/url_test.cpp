// Splitting addresses and building multipart bodies.
#include <gtest/gtest.h>

#include "net/mime_multipart.h"
#include "net/nat64.h"
#include "net/url.h"

namespace velmora {
namespace {

// Each row gives the expected split of one address. Port "0", the out-of-range "99999" and the
// non-numeric "80x" all give portNumber 0 while port() keeps the text as written. Bracketed IPv6
// hosts lose their brackets, and target is path plus query without the fragment.
TEST(UrlTest, SplitsEveryPart) {
  const struct {
    const char* url;
    const char* scheme;
    const char* host;
    const char* port;
    int portNumber;
    const char* path;
    const char* query;
    const char* fragment;
    const char* target;
  } cases[] = {
      {"http://example.com/a/b.php?x=1#top", "http://", "example.com", "", 0, "/a/b.php", "?x=1",
       "#top", "/a/b.php?x=1"},
      {"http://example.com:0/", "http://", "example.com", "0", 0, "/", "", "", "/"},
      {"http://[::1]:8080/p?q", "http://", "::1", "8080", 8080, "/p", "?q", "", "/p?q"},
      {"https://[2001:db8::2]/", "https://", "2001:db8::2", "", 0, "/", "", "", "/"},
      {"http://host", "http://", "host", "", 0, "", "", "", ""},
      {"http://host?only=query", "http://", "host", "", 0, "", "?only=query", "", "?only=query"},
      {"http://host:99999/", "http://", "host", "99999", 0, "/", "", "", "/"},
      {"http://host:80x/", "http://", "host", "80x", 0, "/", "", "", "/"},
      {"/relative/path?q=1", "", "", "", 0, "/relative/path", "?q=1", "", "/relative/path?q=1"},
  };
  for (const auto& c : cases) {
    const CUrl url(c.url);
    EXPECT_EQ(url.scheme(), c.scheme) << c.url;
    EXPECT_EQ(url.host(), c.host) << c.url;
    EXPECT_EQ(url.port(), c.port) << c.url;
    EXPECT_EQ(url.portNumber(), c.portNumber) << c.url;
    EXPECT_EQ(url.path(), c.path) << c.url;
    EXPECT_EQ(url.query(), c.query) << c.url;
    EXPECT_EQ(url.fragment(), c.fragment) << c.url;
    EXPECT_EQ(url.target(), c.target) << c.url;
  }
  EXPECT_TRUE(CUrl("HTTPS://x/").isHttps());
  EXPECT_FALSE(CUrl("http://x/").isHttps());
  EXPECT_EQ(CUrl("http://x/dir/file.txt").getExtension(), "txt");
}

TEST(UrlTest, Nat64WritesIpv4LiteralsIntoTheWellKnownPrefix) {
  // Each octet becomes two hex digits and the pairs form groups: 192,0 gives c000 and 2,1 gives
  // 0201, after the 64:ff9b:: prefix.
  EXPECT_EQ(nat64Host("192.0.2.1"), "64:ff9b::c000:0201");
  EXPECT_EQ(nat64Host("10.1.255.3"), "64:ff9b::0a01:ff03");
  // Names, IPv6 literals and loopback stay.
  EXPECT_EQ(nat64Host("example.com"), "example.com");
  EXPECT_EQ(nat64Host("::1"), "::1");
  EXPECT_EQ(nat64Host("127.0.0.1"), "127.0.0.1");
}

TEST(MimeMultiPartTest, TextAndFilePartsBetweenBoundaryLines) {
  CMimeMultiPart body(1700000000);
  body.addText("name", "value");
  // The explicit length keeps the embedded NUL, which the constructor from a bare pointer would
  // stop at.
  body.addFile("upload", "a.dat", std::string("x\0y", 3));
  EXPECT_EQ(body.contentType(), "multipart/form-data; boundary=1700000000");
  // The boundary is the number given to the constructor. The 170 counts every byte, the NUL
  // included: 14+47+7+14+47+20+5+16.
  EXPECT_EQ(body.body(), std::string("--1700000000\r\n"
                                     "Content-Disposition: form-data; name=\"name\"\r\n\r\n"
                                     "value\r\n"
                                     "--1700000000\r\n"
                                     "Content-Disposition: form-data; name=\"upload\"; "
                                     "filename=\"a.dat\"\r\n\r\n"
                                     "x\0y\r\n"
                                     "--1700000000--\r\n",
                                     170));
}

}  // namespace
}  // namespace velmora
