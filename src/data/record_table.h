// The record table: one slot per record of the data file being processed,
// the only in-memory picture of a file. The record index is an array of
// 10 000 references to slots held in up to ten blocks of 1 000; orderings
// permute the references and never move a slot, so a slot reference stays
// valid for the life of the table. Record text stays in the file; a slot
// holds only where its record is and what the scan learnt about it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kivo {

constexpr uint8_t SELECTED = 0x01;  // the record is to be written
constexpr uint8_t TAG_MARK = 0x02;  // tag mode only; cleared before output

constexpr int kKeyBytes = 30;
constexpr int kIndexEntries = 10000;
constexpr int kSlotsPerBlock = 1000;
constexpr int kMaxBlocks = 10;

struct RecordSlot {
  uint8_t flags;
  uint16_t record_number;  // 0-based, in file order
  uint16_t line_number;    // of the record line, from 1; wraps after 65 535
  int64_t offset;          // of the first byte of the record line
  // NUL-terminated, empty when the address was missing; the bytes after the
  // NUL are zero, so that keys compare as four big-endian words.
  char key[kKeyBytes + 2];
  // Set by the scan: the bytes of the record's text (from offset up to the
  // next record line or the end) when all of it is whole lines that each end
  // in CR LF, with no other CR or LF; 0 when not known. Output writes such
  // text unchanged instead of walking it line by line.
  uint32_t clean_length;
};

// Zero-filled allocation of `bytes`, or nullptr. Injectable so that tests can
// exercise the short-memory paths.
using Allocator = void* (*)(size_t bytes);

class RecordTable {
 public:
  // Allocates the index and as many blocks as memory allows (at most ten).
  // Returns nullptr iff the index itself cannot be allocated; the caller
  // reports message 5.
  static std::unique_ptr<RecordTable> allocate(Allocator alloc = nullptr);
  ~RecordTable();
  RecordTable(const RecordTable&) = delete;
  RecordTable& operator=(const RecordTable&) = delete;

  // Slots obtained: 0, 1 000, ... or 10 000.
  int capacity() const { return capacity_; }
  // REQUIRES: 0 <= i < capacity().
  RecordSlot& slot(int i) { return *index_[i]; }
  const RecordSlot& slot(int i) const { return *index_[i]; }
  // The index itself, for the orderings. REQUIRES: n <= capacity().
  RecordSlot** entries() { return index_; }

 private:
  RecordTable() = default;
  static std::unique_ptr<RecordTable> allocate_in_one_piece();

  RecordSlot** index_ = nullptr;
  RecordSlot* blocks_[kMaxBlocks] = {};
  int block_count_ = 0;
  int capacity_ = 0;
  bool one_piece_ = false;  // the blocks are one allocation, blocks_[0]
};

}  // namespace kivo
