/*
 * Orders the save records by a rank: a key listed in stateKeyOrder ranks by its position there,
 * and any other key ranks after the whole table, in key order. records_ is a map keyed by that
 * rank, so write and read visit the records in it; replaySteps_ is a separate map that replay runs
 * in ascending order.
 */
#include "save/state_records.h"

#include <unordered_map>

namespace velmora {

const std::vector<int32_t>& stateKeyOrder() {
  static const std::vector<int32_t> order = {
      1,  72, 19, 2,  73, 74, 36, 71, 3,  4,  6,  51, 7,  8,  5,  9,  39, 57, 58,
      35, 68, 81, 82, 11, 12, 63, 13, 14, 59, 60, 15, 16, 62, 52, 61, 17, 37, 20,
      18, 79, 56, 78, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 83, 77, 33, 34, 38,
      50, 69, 70, 80, 24, 25, 66, 67, 75, 76, 26, 53, 28, 29, 65, 30, 64, 31};
  return order;
}

int64_t CStateRecords::rank(int32_t key) {
  static const std::unordered_map<int32_t, int64_t> ranks = [] {
    std::unordered_map<int32_t, int64_t> table;
    const auto& order = stateKeyOrder();
    // Built once, on first use, from the 75 listed keys, giving ranks 0 to 74.
    for (std::size_t i = 0; i < order.size(); ++i) table.emplace(order[i], i);
    return table;
  }();
  const auto found = ranks.find(key);
  if (found != ranks.end()) return found->second;
  // An unlisted key k ranks 75 + (k - INT32_MIN): INT32_MIN gets 75, and every unlisted key lands
  // above all listed ones; 64 bits keep the sum from overflowing.
  return static_cast<int64_t>(stateKeyOrder().size()) + (int64_t{key} - INT32_MIN);
}

void CStateRecords::add(int32_t firstKey, Writer writer, Reader reader) {
  // Assigning through the rank replaces a record already added under the same first key.
  records_[rank(firstKey)] = TRecord{std::move(writer), std::move(reader)};
}

void CStateRecords::write(CSerializer& serializer, bool withBacklog) const {
  for (const auto& [rank, record] : records_) {
    // Records added without a writer are skipped.
    if (record.writer) record.writer(serializer, withBacklog);
  }
}

std::vector<CStateRecords::Apply> CStateRecords::read(CSerializer& serializer) const {
  std::vector<Apply> steps;
  steps.reserve(records_.size());
  for (const auto& [rank, record] : records_) {
    if (!record.reader) continue;
    // Each reader fills only its own value; empty steps are dropped so the caller can run every
    // step it receives.
    Apply apply = record.reader(serializer);
    if (apply) steps.push_back(std::move(apply));
  }
  return steps;
}

void CStateRecords::setReplayStep(int32_t order, Step step) {
  replaySteps_[order] = std::move(step);
}

void CStateRecords::replay() const {
  for (const auto& [order, step] : replaySteps_) {
    if (step) step();
  }
}

}  // namespace velmora
