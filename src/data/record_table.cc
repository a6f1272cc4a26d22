#include "data/record_table.h"

#include <stdlib.h>
#include <string.h>

namespace kivo {

namespace {
void* zeroed(size_t bytes) { return calloc(1, bytes); }
}  // namespace

// The ten blocks in one zero-filled allocation: large enough to come as
// fresh pages that are neither cleared nor touched before the scan writes a
// slot, so that a small file costs only the slots it uses. Null when the
// memory is not there in one piece (then the blocks come one by one).
std::unique_ptr<RecordTable> RecordTable::allocate_in_one_piece() {
  void* index = calloc(kIndexEntries, sizeof(RecordSlot*));
  void* slots = index != nullptr ? calloc(kMaxBlocks * kSlotsPerBlock, sizeof(RecordSlot)) : nullptr;
  if (slots == nullptr) {
    free(index);
    return nullptr;
  }
  std::unique_ptr<RecordTable> table(new RecordTable);
  table->index_ = static_cast<RecordSlot**>(index);
  table->one_piece_ = true;
  RecordSlot* all = static_cast<RecordSlot*>(slots);
  for (int b = 0; b < kMaxBlocks; ++b) table->blocks_[b] = all + b * kSlotsPerBlock;
  table->block_count_ = kMaxBlocks;
  for (int i = 0; i < kMaxBlocks * kSlotsPerBlock; ++i) table->index_[i] = all + i;
  table->capacity_ = kMaxBlocks * kSlotsPerBlock;
  return table;
}

std::unique_ptr<RecordTable> RecordTable::allocate(Allocator alloc) {
  if (alloc == nullptr) {
    std::unique_ptr<RecordTable> table = allocate_in_one_piece();
    if (table) return table;
    alloc = zeroed;
  }
  void* index = alloc(sizeof(RecordSlot*) * kIndexEntries);
  if (index == nullptr) return nullptr;
  std::unique_ptr<RecordTable> table(new RecordTable);
  table->index_ = static_cast<RecordSlot**>(index);
  while (table->block_count_ < kMaxBlocks) {
    auto* block = static_cast<RecordSlot*>(alloc(sizeof(RecordSlot) * kSlotsPerBlock));
    if (block == nullptr) break;
    for (int i = 0; i < kSlotsPerBlock; ++i) {
      block[i].flags = 0;
      memset(block[i].key, 0, sizeof block[i].key);
      block[i].clean_length = 0;
      table->index_[table->capacity_++] = &block[i];
    }
    table->blocks_[table->block_count_++] = block;
  }
  return table;
}

RecordTable::~RecordTable() {
  for (int i = 0; i < (one_piece_ ? 1 : block_count_); ++i) free(blocks_[i]);
  free(index_);
}

}  // namespace kivo
