#include "data/record_table.h"

#include <stdlib.h>
#include <string.h>

namespace kivo {

namespace {
void* zeroed(size_t bytes) { return calloc(1, bytes); }
}  // namespace

std::unique_ptr<RecordTable> RecordTable::allocate(Allocator alloc) {
  if (alloc == nullptr) alloc = zeroed;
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
  for (int i = 0; i < block_count_; ++i) free(blocks_[i]);
  free(index_);
}

}  // namespace kivo
