// Serialisation stream reader: the first byte picks format and plain mode, the rest is
// read as keyed objects, containers and strings.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "stream/serializer.h"

namespace {

struct Node final : velmora::ISerializable {
  int32_t number = 0;
  std::string text;
  std::vector<std::pair<int32_t, bool>> pairs;
  std::map<std::string, float> table;
  // Fields are tagged with keys 1 to 4; deserialize reads the same keys, so a stream written by
  // serialize maps back field by field.
  void serialize(velmora::CSerializer& s) const override {
    s.write(number, 1);
    s.write(text, 2);
    s.write(pairs, 3);
    s.write(table, 4);
  }
  void deserialize(velmora::CSerializer& s) override {
    s.read(number, 1);
    s.read(text, 2);
    s.read(pairs, 3);
    s.read(table, 4);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Inputs over 1 MiB are skipped, which also keeps size - 1 well inside int32_t for the buffer.
  if (size < 1 || size > (1 << 20)) return 0;
  auto buffer = std::make_shared<velmora::CMemory>(static_cast<int32_t>(size - 1));
  if (size > 1) std::memcpy(buffer->data(), data + 1, size - 1);
  velmora::CSerializer reader;
  // Bit 1 of the first byte sets plain mode, and bit 0 is the format flag passed to beginRead.
  reader.setPlain((data[0] & 2) != 0);
  reader.beginRead(data[0] & 1, buffer);
  Node node;
  std::vector<Node> nodes;
  std::unordered_map<std::string, std::vector<std::string>> lists;
  int32_t tail = 0;
  // The top-level reads use keys 1 to 4, covering a nested Node, a vector of nodes, a map of
  // string lists and a trailing integer, so every container path of the reader is reached.
  reader.read(node, 1);
  reader.read(nodes, 2);
  reader.read(lists, 3);
  reader.read(tail, 4);
  return 0;
}
