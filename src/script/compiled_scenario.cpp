#include "script/compiled_scenario.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace velmora {

namespace {

constexpr std::size_t kHeaderSize = 5;
constexpr int32_t kKindTag = 0;
constexpr int32_t kKindLabel = 1;

// Little-endian reader in which every byte past the end reads as zero.
class CCompiledReader {
 public:
  CCompiledReader(const char* data, std::size_t size) : data_(data), size_(size) {}

  bool atEnd() const { return position_ >= size_; }

  uint32_t readU32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const std::size_t at = position_ + static_cast<std::size_t>(i);
      const uint32_t byte = at < size_ ? static_cast<unsigned char>(data_[at]) : 0;
      value |= byte << (8 * i);
    }
    position_ += 4;
    return value;
  }

  int32_t readI32() { return static_cast<int32_t>(readU32()); }

  // Length L, then L + 1 bytes; the value ends at the first zero byte.
  std::string readString() {
    const uint64_t length = readU32();
    std::string value;
    if (position_ < size_) {
      const std::size_t available = std::min<uint64_t>(length, size_ - position_);
      const char* start = data_ + position_;
      const void* zero = std::memchr(start, 0, available);
      value.assign(start, zero ? static_cast<const char*>(zero) - start : available);
    }
    position_ = static_cast<std::size_t>(
        std::min<uint64_t>(static_cast<uint64_t>(position_) + length + 1, size_ + 1));
    return value;
  }

  void skip(std::size_t bytes) { position_ += bytes; }

 private:
  const char* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

void putU32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void putString(std::string& out, const std::string& text) {
  // The reader stops at the first zero byte, so nothing after one would survive anyway.
  const std::size_t length = std::min(text.size(), std::strlen(text.c_str()));
  putU32(out, static_cast<uint32_t>(length));
  out.append(text.data(), length);
  out.push_back('\0');
}

}  // namespace

bool isCompiledScenario(const char* data, std::size_t size) {
  return size >= 3 && std::memcmp(data, "VSB", 3) == 0 && (size < kHeaderSize || data[4] == 0);
}

void readCompiledScenario(const char* data, std::size_t size, CScenario& out) {
  out.tags.clear();
  out.labels.clear();
  CCompiledReader reader(data, size);
  reader.skip(kHeaderSize);
  const uint32_t count = reader.readU32();
  // The smallest tag record takes 17 bytes, which bounds what a damaged count can reserve.
  out.tags.reserve(std::min<std::size_t>(count, size / 17 + 1));
  // Damaged counts cannot make records out of nothing: reading stops at the end.
  for (uint32_t i = 0; i < count && !reader.atEnd(); ++i) {
    const int32_t kind = reader.readI32();
    std::string text = reader.readString();
    if (kind == kKindTag) {
      CScriptBlock tag;
      tag.name = std::move(text);
      tag.line = reader.readI32();
      const uint32_t params = reader.readU32();
      for (uint32_t p = 0; p < params && !reader.atEnd(); ++p) {
        std::string key = reader.readString();
        std::string value = reader.readString();
        tag.params.emplace(std::move(key), std::move(value));  // the first value wins
      }
      out.tags.push_back(std::move(tag));
    } else if (kind == kKindLabel) {
      out.labels.insert_or_assign(std::move(text), static_cast<int32_t>(out.tags.size()));
    }
  }
}

std::string writeCompiledScenario(const CScenario& scenario) {
  std::vector<std::pair<int32_t, const std::string*>> labels;
  labels.reserve(scenario.labels.size());
  for (const auto& [name, index] : scenario.labels) labels.emplace_back(index, &name);
  std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : *a.second < *b.second;
  });

  std::string out("VSB\x01", 4);
  out.push_back('\0');
  const std::size_t countAt = out.size();
  putU32(out, 0);
  uint32_t count = 0;
  auto label = labels.begin();
  auto putLabelsUpTo = [&](int32_t index) {
    for (; label != labels.end() && label->first <= index; ++label, ++count) {
      putU32(out, static_cast<uint32_t>(kKindLabel));
      putString(out, *label->second);
    }
  };
  for (std::size_t i = 0; i < scenario.tags.size(); ++i) {
    putLabelsUpTo(static_cast<int32_t>(i));
    const CScriptBlock& tag = scenario.tags[i];
    putU32(out, static_cast<uint32_t>(kKindTag));
    putString(out, tag.name);
    putU32(out, static_cast<uint32_t>(tag.line));
    putU32(out, static_cast<uint32_t>(tag.params.size()));
    for (const auto& [key, value] : tag.params) {
      putString(out, key);
      putString(out, value);
    }
    ++count;
  }
  // Labels at the end of the list, and any beyond it, follow the last tag.
  putLabelsUpTo(INT32_MAX);
  for (int i = 0; i < 4; ++i) out[countAt + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  return out;
}

}  // namespace velmora
