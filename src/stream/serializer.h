#pragma once
// The keyed, versionable serialisation stream: every persistent object writes itself here.
//
// Writers call write(value, key); readers call read(value, key), which returns true when
// the key is missing (the value then keeps what it had). Key 0 means "no key": the value is
// only written or read in sequence. Objects (ISerializable) are entered and left around
// their own serialize/deserialize; readers must enter nested objects in the order the
// writer began them.

#include <algorithm>
#include <any>
#include <bit>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "stream/binary_stream.h"
#include "stream/memory.h"
#include "stream/serializable.h"

namespace velmora {

static_assert(std::endian::native == std::endian::little,
              "the stream stores little-endian values by copying them");

namespace serial_detail {
template <typename T>
struct IsSequence : std::false_type {};
template <typename T, typename A>
struct IsSequence<std::vector<T, A>> : std::true_type {};
template <typename T, typename A>
struct IsSequence<std::list<T, A>> : std::true_type {};
template <typename T, typename A>
struct IsSequence<std::deque<T, A>> : std::true_type {};
template <typename T>
struct IsSet : std::false_type {};
template <typename T, typename C, typename A>
struct IsSet<std::set<T, C, A>> : std::true_type {};
template <typename T, typename C, typename A>
struct IsSet<std::multiset<T, C, A>> : std::true_type {};
template <typename T, typename H, typename E, typename A>
struct IsSet<std::unordered_set<T, H, E, A>> : std::true_type {};
template <typename T>
struct IsMap : std::false_type {};
template <typename K, typename V, typename C, typename A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <typename K, typename V, typename H, typename E, typename A>
struct IsMap<std::unordered_map<K, V, H, E, A>> : std::true_type {};
template <typename T>
struct IsPair : std::false_type {};
template <typename A, typename B>
struct IsPair<std::pair<A, B>> : std::true_type {};
template <typename T>
struct IsSharedObject : std::false_type {};
template <typename T>
struct IsSharedObject<std::shared_ptr<T>> : std::is_base_of<ISerializable, T> {};
}  // namespace serial_detail

// Values stored as their own bytes at natural width.
template <typename T>
concept SerialPrimitive = std::is_arithmetic_v<T> || std::is_enum_v<T>;
// Values that open an object context of their own.
template <typename T>
concept SerialObject = std::is_base_of_v<ISerializable, T> ||
    serial_detail::IsSharedObject<T>::value || std::is_same_v<T, std::any>;

class CSerializer {
 public:
  // One open object while writing: where it starts, where it ends (format 1 only) and
  // key -> position.
  struct CContext {
    int32_t start = 0;
    int32_t end = 0;
    std::map<int32_t, int32_t> fields;
  };

  CSerializer();
  explicit CSerializer(std::shared_ptr<CBinaryStream> stream);
  virtual ~CSerializer() = default;
  CSerializer(const CSerializer&) = delete;
  CSerializer& operator=(const CSerializer&) = delete;

  // Empties the stream and the contexts and opens a new root context for writing.
  void reset();
  int32_t format() const { return format_; }
  bool plain() const { return plain_; }
  // Plain mode skips all key and object bookkeeping: the body is the bare value sequence.
  void setPlain(bool plain) { plain_ = plain; }
  const std::shared_ptr<CBinaryStream>& stream() const { return stream_; }
  int32_t position() const { return stream_->position(); }

  // --- writing ---
  // Records key at the current position in the innermost object; enterObject opens a
  // nested object starting here.
  void beginField(int32_t key, bool enterObject = false);
  // Closes the innermost object (writing) or leaves it (reading).
  void endObject();
  // Appends the context list and trailer and returns the whole stream as one buffer.
  std::shared_ptr<CMemory> finish();
  void writeBytes(const void* data, int32_t n) { stream_->write(data, n); }
  void writeString(const std::string& value, int32_t key = 0);

  template <typename T>
  void write(const T& value, int32_t key = 0) {
    if constexpr (SerialObject<T>) {
      beginField(key, true);
      writeObjectBody(value);
      endObject();
    } else {
      if (key != 0) beginField(key, false);  // key 0 records nothing
      writeBody(value);
    }
  }

  // --- reading ---
  // Reads format 0 (context trailer) or format 1 (inline object headers) from buffer.
  void beginRead(int32_t format, std::shared_ptr<CMemory> buffer);
  // True when key is missing in the innermost object (the caller keeps its default);
  // otherwise moves to the value and, with enterObject, enters the object there.
  bool seekField(int32_t key, bool enterObject = false);
  // True when the bytes are not all there (nothing is read then).
  bool readBytes(void* data, int32_t n) { return stream_->read(data, n); }
  // True when key is missing. A string whose bytes are cut off reads as that many NULs.
  bool readString(std::string& value, int32_t key = 0);
  // Reads a string without copying it: value views its bytes in the read buffer (valid while
  // that buffer lives). True when key is missing. A string whose bytes are cut off gives an
  // empty view and nulLength = the length readString would fill with NULs (else 0).
  bool readStringView(std::string_view& value, int32_t& nulLength, int32_t key = 0);

  template <typename T>
  bool read(T& value, int32_t key = 0) {
    if constexpr (SerialObject<T>) {
      if (seekField(key, true)) return true;
      readObjectBody(value);
      endObject();
    } else {
      if (key != 0 && seekField(key, false)) return true;  // key 0 never misses
      readBody(value);
    }
    return false;
  }

  // Element count of a container, or -1 when unreadable; never more than the buffer could
  // hold, so damaged counts cannot drive allocation.
  int32_t readCount();
  // What to reserve for count elements: bounded by the bytes left, so a damaged count
  // cannot drive allocation either.
  std::size_t capacityGuess(int32_t count) const {
    return static_cast<std::size_t>(std::max(0, std::min(count, stream_->remaining() / 8)));
  }
  // Runs readOne count times, as the container readers do for their elements, stopping
  // early when an element ran out of bytes or (outside plain mode) consumed nothing.
  template <typename F>
  void readElements(int32_t count, F&& readOne) {
    for (int32_t i = 0; i < count; ++i) {
      const CProgress before = progress();
      readOne();
      if (stalled(before)) break;
    }
  }

 private:
  // Snapshot that tells whether reading one container element consumed anything.
  struct CProgress {
    int32_t position;
    std::size_t contextsTaken;
    uint32_t shortReads;
  };
  CProgress progress() const { return {stream_->position(), nextContext_, stream_->shortReads()}; }
  // True when a container read should stop: an element ran out of bytes, or (outside
  // plain mode, where every element costs bytes or a context) consumed nothing.
  bool stalled(const CProgress& before) const;

  void writeStringBody(const std::string& value);
  void readStringBody(std::string& value);
  // True when not even the length is there (the value is then left alone).
  bool readStringViewBody(std::string_view& value, int32_t& nulLength);
  void writeAnyBody(const std::any& value);
  void readAnyBody(std::any& value);
  void enterObjectForRead();
  void readContextList();
  // Sorts the field table that ends the pool (from first on) by key, a later pair replacing
  // an earlier one with the same key; returns its length.
  uint32_t settleFields(std::size_t first);

  template <typename T>
  void writeObjectBody(const T& value) {
    if constexpr (std::is_same_v<T, std::any>) {
      writeAnyBody(value);
    } else if constexpr (serial_detail::IsSharedObject<T>::value) {
      if (value) value->serialize(*this);
    } else {
      value.serialize(*this);
    }
  }

  template <typename T>
  void readObjectBody(T& value) {
    if constexpr (std::is_same_v<T, std::any>) {
      readAnyBody(value);
    } else if constexpr (serial_detail::IsSharedObject<T>::value) {
      using Element = typename T::element_type;
      if constexpr (std::is_default_constructible_v<Element> && !std::is_abstract_v<Element>) {
        if (!value) value = std::make_shared<Element>();
      }
      if (value) value->deserialize(*this);
    } else {
      value.deserialize(*this);
    }
  }

  template <typename T>
  void writeBody(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
      writeStringBody(value);
    } else if constexpr (std::is_same_v<T, bool>) {
      const uint8_t byte = value ? 1 : 0;
      stream_->write(&byte, 1);
    } else if constexpr (SerialPrimitive<T>) {
      stream_->write(&value, static_cast<int32_t>(sizeof(T)));
    } else if constexpr (serial_detail::IsPair<T>::value) {
      write(value.first);
      write(value.second);
    } else if constexpr (serial_detail::IsMap<T>::value) {
      writeCount(value.size());
      for (const auto& [k, v] : value) {
        write(k);
        write(v);
      }
    } else if constexpr (serial_detail::IsSequence<T>::value || serial_detail::IsSet<T>::value) {
      writeCount(value.size());
      for (const auto& element : value) write(element);
    } else {
      static_assert(sizeof(T) == 0, "type has no stream encoding");
    }
  }

  template <typename T>
  void readBody(T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
      readStringBody(value);
    } else if constexpr (std::is_same_v<T, bool>) {
      // Any non-zero byte is true; copying a raw byte into a bool would be undefined.
      uint8_t byte = 0;
      if (!stream_->read(&byte, 1)) value = byte != 0;
    } else if constexpr (std::is_enum_v<T>) {
      std::underlying_type_t<T> raw{};
      if (!stream_->read(&raw, static_cast<int32_t>(sizeof(raw)))) value = static_cast<T>(raw);
    } else if constexpr (SerialPrimitive<T>) {
      T raw{};
      if (!stream_->read(&raw, static_cast<int32_t>(sizeof(T)))) value = raw;
    } else if constexpr (serial_detail::IsPair<T>::value) {
      read(value.first);
      read(value.second);
    } else if constexpr (serial_detail::IsMap<T>::value) {
      const int32_t count = readCount();
      if (count < 0) return;
      value.clear();
      if constexpr (requires { value.reserve(std::size_t{}); }) {
        value.reserve(capacityGuess(count));
      }
      readElements(count, [&] {
        typename T::key_type k{};
        typename T::mapped_type v{};
        read(k);
        read(v);
        value.insert_or_assign(std::move(k), std::move(v));
      });
    } else if constexpr (serial_detail::IsSequence<T>::value || serial_detail::IsSet<T>::value) {
      const int32_t count = readCount();
      if (count < 0) return;
      value.clear();
      readElements(count, [&] {
        typename T::value_type element{};
        read(element);
        if constexpr (serial_detail::IsSet<T>::value) {
          value.insert(std::move(element));
        } else {
          value.push_back(std::move(element));
        }
      });
    } else {
      static_assert(sizeof(T) == 0, "type has no stream encoding");
    }
  }

  void writeCount(std::size_t count) {
    const int32_t n = static_cast<int32_t>(count);
    stream_->write(&n, 4);
  }

  // One key -> position pair of a field table being read.
  struct CField {
    int32_t key;
    int32_t position;
  };
  // One object while reading: its field table is readFields_[first, first + count), sorted
  // by key. Flat, because an index holds one object per entry and most have no keys.
  struct CReadContext {
    int32_t start = 0;
    int32_t end = 0;
    uint32_t first = 0;
    uint32_t count = 0;
  };

  int32_t format_ = 0;
  std::shared_ptr<CBinaryStream> stream_;
  bool plain_ = false;
  bool reading_ = false;
  // Writing: open contexts, and closed ones in closing order.
  std::vector<CContext> open_;
  std::vector<CContext> queue_;
  // Reading: open contexts; format 0 also holds every context in ascending start order,
  // nextContext_ being the next one to enter. Format 1 tables are pushed and popped with
  // their objects at the end of readFields_.
  std::vector<CReadContext> readOpen_;
  std::vector<CReadContext> readQueue_;
  std::vector<CField> readFields_;
  std::size_t nextContext_ = 0;
};

}  // namespace velmora
