#pragma once
// The saved game state as a table of records, each owned by the subsystem whose objects it
// writes. Records take their place by their first key in the order the state file lists
// its keys, so subsystems built later add theirs without touching the others.
//
// Loading is done in two halves so that a damaged file never changes the running game: every
// record first reads its keys into a value of its own (touching nothing else) and hands back
// the step that puts that value in place; the steps run only once the whole file has read.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace velmora {

class CSerializer;

// The keys of the state file's root object, in the order they are written.
const std::vector<int32_t>& stateKeyOrder();

class CStateRecords final {
 public:
  // Writes the record's keys; withBacklog asks for the backlog too.
  using Writer = std::function<void(CSerializer&, bool withBacklog)>;
  // Reads the record's keys and returns what puts them in place (may be empty).
  using Apply = std::function<void()>;
  using Reader = std::function<Apply(CSerializer&)>;
  using Step = std::function<void()>;

  // Adds the record at the place of firstKey in stateKeyOrder(), replacing a record that
  // was there. A key outside the table goes after all of it, in key order.
  void add(int32_t firstKey, Writer writer, Reader reader);
  bool has(int32_t firstKey) const { return records_.count(rank(firstKey)) != 0; }

  void write(CSerializer& serializer, bool withBacklog) const;
  // Reads every record in table order; the steps are returned in the same order.
  std::vector<Apply> read(CSerializer& serializer) const;

  // Replay steps run after the values are in place, by ascending order: message layers,
  // layers, glyphs, sounds. A step set again at the same order replaces the earlier one.
  void setReplayStep(int32_t order, Step step);
  void replay() const;

 private:
  struct TRecord {
    Writer writer;
    Reader reader;
  };
  static int64_t rank(int32_t key);

  std::map<int64_t, TRecord> records_;
  std::map<int32_t, Step> replaySteps_;
};

}  // namespace velmora
