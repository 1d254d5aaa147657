#include "stream/serializer.h"

#include <algorithm>
#include <limits>

namespace velmora {

namespace {

// Stream positions are int32; anything computed outside that range cannot be read.
int32_t clampPosition(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

CSerializer::CSerializer() : CSerializer(std::make_shared<CBinaryStream>()) {}

CSerializer::CSerializer(std::shared_ptr<CBinaryStream> stream) : stream_(std::move(stream)) {
  if (!stream_) stream_ = std::make_shared<CBinaryStream>();
  open_.emplace_back();
}

void CSerializer::reset() {
  stream_->clear();
  format_ = 0;
  reading_ = false;
  open_.clear();
  open_.emplace_back();
  queue_.clear();
  readOpen_.clear();
  readQueue_.clear();
  readFields_.clear();
  nextContext_ = 0;
}

void CSerializer::beginField(int32_t key, bool enterObject) {
  if (plain_ || reading_ || open_.empty()) return;
  const int32_t at = stream_->position();
  if (key != 0) open_.back().fields.insert_or_assign(key, at);
  if (enterObject) {
    CContext context;
    context.start = at;
    open_.push_back(std::move(context));
  }
}

void CSerializer::endObject() {
  if (plain_) return;
  if (reading_) {
    if (readOpen_.empty()) return;
    if (format_ == 1) {
      // The innermost format 1 table is always the last one in the pool.
      stream_->setPosition(readOpen_.back().end);
      readFields_.resize(readOpen_.back().first);
    }
    readOpen_.pop_back();
    return;
  }
  if (open_.empty()) return;
  queue_.push_back(std::move(open_.back()));
  open_.pop_back();
}

std::shared_ptr<CMemory> CSerializer::finish() {
  if (!reading_ && !open_.empty()) {
    const int32_t listAt = stream_->position();
    // Closes the root even in plain mode, which still ends with a root-only list.
    queue_.push_back(std::move(open_.back()));
    open_.pop_back();
    writeCount(queue_.size());
    for (const CContext& context : queue_) {
      stream_->write(&context.start, 4);
      writeCount(context.fields.size());
      for (const auto& [key, at] : context.fields) {
        stream_->write(&key, 4);
        stream_->write(&at, 4);
      }
    }
    stream_->write(&listAt, 4);
    queue_.clear();
  }
  return stream_->flatten();
}

void CSerializer::writeString(const std::string& value, int32_t key) {
  if (key != 0) beginField(key, false);
  writeStringBody(value);
}

void CSerializer::writeStringBody(const std::string& value) {
  writeCount(value.size());
  stream_->write(value.data(), static_cast<int32_t>(value.size()));
}

void CSerializer::writeAnyBody(const std::any& value) {
  for (const auto& extension : serializerExtensions()) {
    if (extension->writeValue(*this, value)) return;
  }
}

void CSerializer::beginRead(int32_t format, std::shared_ptr<CMemory> buffer) {
  reading_ = true;
  format_ = format == 1 ? 1 : 0;
  stream_->beginRead(std::move(buffer));
  open_.clear();
  queue_.clear();
  readOpen_.clear();
  readQueue_.clear();
  readFields_.clear();
  nextContext_ = 0;
  if (format_ == 0) {
    readContextList();
    if (readQueue_.empty()) {
      readOpen_.emplace_back();
    } else {
      readOpen_.push_back(readQueue_.front());
      nextContext_ = 1;
    }
    stream_->setPosition(0);
    return;
  }
  CReadContext root;
  root.end = stream_->size();
  int32_t n = 0;
  if (!stream_->read(&n, 4)) {
    for (int32_t i = 0; i < n; ++i) {
      int32_t pair[2];
      if (stream_->read(pair, 8)) break;
      readFields_.push_back({pair[0], pair[1]});
    }
  }
  root.count = settleFields(0);
  readOpen_.push_back(root);
}

uint32_t CSerializer::settleFields(std::size_t first) {
  const auto begin = readFields_.begin() + static_cast<std::ptrdiff_t>(first);
  const auto byKey = [](const CField& a, const CField& b) { return a.key < b.key; };
  // Writers list each table once, in ascending key order: nothing to do then.
  if (std::adjacent_find(begin, readFields_.end(), [](const CField& a, const CField& b) {
        return a.key >= b.key;
      }) != readFields_.end()) {
    std::stable_sort(begin, readFields_.end(), byKey);
    auto out = begin;
    for (auto it = begin; it != readFields_.end(); ++it) {
      const auto next = it + 1;
      if (next != readFields_.end() && next->key == it->key) continue;  // the later one wins
      *out++ = *it;
    }
    readFields_.erase(out, readFields_.end());
  }
  return static_cast<uint32_t>(readFields_.size() - first);
}

void CSerializer::readContextList() {
  const int32_t size = stream_->size();
  if (size < 4) return;
  int32_t listAt = 0;
  stream_->setPosition(size - 4);
  if (stream_->read(&listAt, 4)) return;
  stream_->setPosition(listAt);
  int32_t k = 0;
  if (stream_->read(&k, 4)) return;
  // Every count below is checked by the reads themselves: a record that is not all there
  // ends the list, so damaged counts never run past the buffer.
  std::vector<CReadContext> listed;
  listed.reserve(capacityGuess(k));
  for (int32_t i = 0; i < k; ++i) {
    int32_t head[2];
    if (stream_->read(head, 8)) break;
    CReadContext context;
    context.start = head[0];
    context.first = static_cast<uint32_t>(readFields_.size());
    if (head[1] > 0) {
      if (head[1] > stream_->remaining() / 8) {
        stream_->read(nullptr, stream_->remaining() + 1);  // the record is cut off
        break;
      }
      readFields_.resize(readFields_.size() + static_cast<std::size_t>(head[1]));
      stream_->read(readFields_.data() + context.first, head[1] * 8);
    }
    context.count = settleFields(context.first);
    listed.push_back(context);
  }
  // Entering order is ascending start. Objects that begin at the same position are nested
  // (or empty): the writer closes the inner one first, so the one listed later is entered
  // first. Keeping only one of them would lose the root or the outer object's fields.
  // Sort keys: start (as unsigned, order kept), then listing position descending.
  std::vector<uint64_t> order(listed.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const uint32_t start = static_cast<uint32_t>(listed[i].start) ^ 0x80000000u;
    order[i] = static_cast<uint64_t>(start) << 32 | (0xFFFFFFFFu - static_cast<uint32_t>(i));
  }
  if (!std::is_sorted(order.begin(), order.end())) {
    // A flat list (objects in stream order, the root last) needs only the root moved first.
    if (std::is_sorted(order.begin(), order.end() - 1) && order.back() < order.front()) {
      std::rotate(order.begin(), order.end() - 1, order.end());
    } else {
      std::sort(order.begin(), order.end());
    }
  }
  readQueue_.reserve(order.size());
  for (const uint64_t key : order) {
    readQueue_.push_back(listed[0xFFFFFFFFu - static_cast<uint32_t>(key)]);
  }
}

bool CSerializer::seekField(int32_t key, bool enterObject) {
  if (plain_ || !reading_) return false;
  if (key != 0) {
    if (readOpen_.empty()) return true;
    const CReadContext& top = readOpen_.back();
    const auto begin = readFields_.begin() + top.first;
    const auto end = begin + top.count;
    const auto found = std::lower_bound(
        begin, end, key, [](const CField& field, int32_t wanted) { return field.key < wanted; });
    if (found == end || found->key != key) return true;
    stream_->setPosition(found->position);
  }
  if (enterObject) enterObjectForRead();
  return false;
}

void CSerializer::enterObjectForRead() {
  if (format_ == 0) {
    if (nextContext_ < readQueue_.size()) {
      const CReadContext& next = readQueue_[nextContext_++];
      stream_->setPosition(next.start);
      readOpen_.push_back(next);
    } else {
      // More objects entered than written: an empty object, so keyed reads miss.
      CReadContext context;
      context.start = stream_->position();
      readOpen_.push_back(context);
    }
    return;
  }
  const int64_t at = stream_->position();
  CReadContext context;
  context.start = clampPosition(at + 4);
  int32_t size = 0;
  stream_->read(&size, 4);
  // A negative size would let the reader move backwards and loop over the same bytes.
  context.end = clampPosition(static_cast<int64_t>(context.start) + std::max(size, 0));
  context.first = static_cast<uint32_t>(readFields_.size());
  int32_t n = 0;
  if (!stream_->read(&n, 4)) {
    for (int32_t i = 0; i < n; ++i) {
      int32_t pair[2];
      if (stream_->read(pair, 8)) break;
      readFields_.push_back(
          {pair[0], clampPosition(static_cast<int64_t>(pair[1]) + context.start)});
    }
  }
  context.count = settleFields(context.first);
  readOpen_.push_back(context);
}

bool CSerializer::readString(std::string& value, int32_t key) {
  if (key != 0 && seekField(key, false)) return true;
  readStringBody(value);
  return false;
}

bool CSerializer::readStringView(std::string_view& value, int32_t& nulLength, int32_t key) {
  if (key != 0 && seekField(key, false)) return true;
  if (readStringViewBody(value, nulLength)) {
    value = {};
    nulLength = 0;
  }
  return false;
}

void CSerializer::readStringBody(std::string& value) {
  std::string_view bytes;
  int32_t nulLength = 0;
  if (readStringViewBody(bytes, nulLength)) return;
  if (nulLength > 0) {
    value.assign(static_cast<std::size_t>(nulLength), '\0');
  } else {
    value.assign(bytes);
  }
}

bool CSerializer::readStringViewBody(std::string_view& value, int32_t& nulLength) {
  value = {};
  nulLength = 0;
  int32_t length = 0;
  if (stream_->read(&length, 4)) return true;
  if (length <= 0) return false;
  if (length <= stream_->remaining()) {
    value = {reinterpret_cast<const char*>(stream_->buffer()->data() + stream_->position()),
             static_cast<std::size_t>(length)};
    stream_->setPosition(stream_->position() + length);
    return false;
  }
  stream_->read(nullptr, length);  // counts the short read; moves nothing
  // Cut-off strings read as NULs of their length, but never longer than the whole buffer:
  // a damaged length must not drive a huge allocation.
  if (length <= stream_->size()) nulLength = length;
  return false;
}

void CSerializer::readAnyBody(std::any& value) {
  for (const auto& extension : serializerExtensions()) {
    if (extension->readValue(*this, value)) return;
  }
}

int32_t CSerializer::readCount() {
  int32_t count = 0;
  if (stream_->read(&count, 4)) return -1;
  return std::clamp(count, 0, stream_->size());
}

bool CSerializer::stalled(const CProgress& before) const {
  if (stream_->shortReads() != before.shortReads) return true;
  if (plain_) return false;
  return stream_->position() == before.position && nextContext_ == before.contextsTaken;
}

}  // namespace velmora
