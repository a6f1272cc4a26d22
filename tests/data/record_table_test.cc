// The record table: allocation piece by piece with an injected allocator,
// the capacity that short memory leaves, and a fresh table's state.
#include "data/record_table.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

namespace kivo {
namespace {

// The allocator under test: grants the first `granted` requests with memory
// full of 0xFF bytes (so that the table's own initialisation shows) and
// refuses the rest. Remembers every request.
struct Budget {
  int granted = 0;
  std::vector<size_t> requests;
  std::vector<void*> pieces;
};
Budget* budget = nullptr;

void* budgeted(size_t bytes) {
  budget->requests.push_back(bytes);
  if (static_cast<int>(budget->pieces.size()) >= budget->granted) return nullptr;
  void* p = malloc(bytes);
  memset(p, 0xFF, bytes);
  budget->pieces.push_back(p);
  return p;
}

class RecordTableTest : public testing::Test {
 protected:
  void SetUp() override { budget = &budget_; }
  void TearDown() override { budget = nullptr; }
  std::unique_ptr<RecordTable> allocate(int granted) {
    budget_.granted = granted;
    return RecordTable::allocate(budgeted);
  }
  Budget budget_;
};

TEST_F(RecordTableTest, NoIndexGivesNoTable) {
  EXPECT_EQ(allocate(0), nullptr);
  ASSERT_EQ(budget_.requests.size(), 1u);
  EXPECT_EQ(budget_.requests[0], sizeof(RecordSlot*) * 10000);
}

TEST_F(RecordTableTest, IndexWithoutBlocksHasNoCapacity) {
  std::unique_ptr<RecordTable> t = allocate(1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->capacity(), 0);
  EXPECT_EQ(budget_.requests.size(), 2u);  // the index, then one refused block
}

TEST_F(RecordTableTest, ThreeBlocksHoldThreeThousandSlots) {
  std::unique_ptr<RecordTable> t = allocate(4);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->capacity(), 3000);
  ASSERT_EQ(budget_.pieces.size(), 4u);
  EXPECT_EQ(budget_.requests[1], sizeof(RecordSlot) * 1000);
  // Entry i is slot i mod 1000 of block i div 1000, in allocation order.
  for (int i : {0, 999, 1000, 1999, 2500, 2999}) {
    SCOPED_TRACE(i);
    auto* block = static_cast<RecordSlot*>(budget_.pieces[1 + i / 1000]);
    EXPECT_EQ(&t->slot(i), &block[i % 1000]);
    EXPECT_EQ(t->entries()[i], &block[i % 1000]);
  }
}

TEST_F(RecordTableTest, TenBlocksAtMost) {
  std::unique_ptr<RecordTable> t = allocate(100);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->capacity(), 10000);
  EXPECT_EQ(budget_.requests.size(), 11u);
}

TEST_F(RecordTableTest, FreshSlotsAreUnselectedWithEmptyKeys) {
  std::unique_ptr<RecordTable> t = allocate(11);
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < t->capacity(); ++i) {
    ASSERT_EQ(t->slot(i).flags, 0) << i;
    ASSERT_EQ(t->slot(i).key[0], '\0') << i;
  }
}

TEST(RecordTable, ANewTableStartsCleanWhateverThePreviousLeft) {
  for (int round = 0; round < 2; ++round) {
    std::unique_ptr<RecordTable> t = RecordTable::allocate();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->capacity(), 10000);
    for (int i = 0; i < t->capacity(); ++i) {
      RecordSlot& s = t->slot(i);
      ASSERT_EQ(s.flags, 0);
      ASSERT_EQ(s.key[0], '\0');
      ASSERT_EQ(s.offset, 0);
      s.flags = SELECTED | TAG_MARK;
      memcpy(s.key, "dirty", 6);
      s.offset = 77;
    }
  }
}

}  // namespace
}  // namespace kivo
