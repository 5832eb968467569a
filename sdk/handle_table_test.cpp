// The handle table on its own, with few slots so that its limits are near:
// stale and made-up handles are refused, freed slots come back oldest
// first, a full table says so, and generations wrap without ever making a
// stale handle live again within their range.
#include "sdk/handle_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

// Four slot bits: 15 slots.
using SmallTable = ocdata::HandleTable<int, 4>;

TEST(HandleTable, LiveHandlesFindTheirObjectsAndNothingElseDoes) {
  SmallTable table;
  int a = 1, b = 2;
  const uintptr_t ha = table.add(&a);
  const uintptr_t hb = table.add(&b);
  ASSERT_NE(ha, 0u);
  ASSERT_NE(hb, 0u);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(table.find(ha), &a);
  EXPECT_EQ(table.find(hb), &b);

  // Values nobody was given: no slot number, a slot never used, a slot in
  // use with another generation, and addresses such as a caller's stray
  // pointer.
  for (const uintptr_t made : {uintptr_t{0}, uintptr_t{0x10}, hb + 1, ha + 0x10, hb + 0x20,
                               reinterpret_cast<uintptr_t>(&a), ~uintptr_t{0}}) {
    SCOPED_TRACE(made);
    EXPECT_EQ(table.find(made), nullptr);
    EXPECT_EQ(table.remove(made), nullptr);
  }
  EXPECT_EQ(table.find(ha), &a);

  EXPECT_EQ(table.remove(ha), &a);
  EXPECT_EQ(table.find(ha), nullptr);
  EXPECT_EQ(table.remove(ha), nullptr);  // a second close changes nothing
  EXPECT_EQ(table.find(hb), &b);
}

TEST(HandleTable, AReusedSlotRefusesItsEarlierHandle) {
  SmallTable table;
  int a = 1, b = 2;
  const uintptr_t first = table.add(&a);
  table.remove(first);
  const uintptr_t second = table.add(&b);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(second & 0xF, first & 0xF);  // the same slot, taken again
  EXPECT_NE(second, first);
  EXPECT_EQ(table.find(first), nullptr);
  EXPECT_EQ(table.remove(first), nullptr);
  EXPECT_EQ(table.find(second), &b);
}

TEST(HandleTable, AFullTableGivesNoHandleUntilOneCloses) {
  SmallTable table;
  std::vector<int> objects(SmallTable::kCapacity + 1);
  std::vector<uintptr_t> handles;
  for (uint32_t i = 0; i < SmallTable::kCapacity; ++i) {
    handles.push_back(table.add(&objects[i]));
    ASSERT_NE(handles.back(), 0u);
  }
  EXPECT_EQ(std::set<uintptr_t>(handles.begin(), handles.end()).size(), handles.size());
  EXPECT_EQ(table.add(&objects.back()), 0u);

  // Freed slots come back in the order they were freed.
  table.remove(handles[7]);
  table.remove(handles[2]);
  const uintptr_t again7 = table.add(&objects[7]);
  const uintptr_t again2 = table.add(&objects[2]);
  EXPECT_EQ(again7 & 0xF, handles[7] & 0xF);
  EXPECT_EQ(again2 & 0xF, handles[2] & 0xF);
  EXPECT_EQ(table.add(&objects.back()), 0u);
  for (uint32_t i = 0; i < SmallTable::kCapacity; ++i) {
    EXPECT_EQ(table.find(i == 7 ? again7 : i == 2 ? again2 : handles[i]), &objects[i]);
  }
}

TEST(HandleTable, OneSlotReusedManyTimesNeverRevivesAnOldHandle) {
  SmallTable table;
  int object = 0;
  std::set<uintptr_t> given;
  uintptr_t first = 0;
  // Far fewer than the generations a 32-bit handle has room for, so every
  // handle of the run is distinct, and only the newest is live.
  for (int i = 0; i < 5000; ++i) {
    const uintptr_t h = table.add(&object);
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(given.insert(h).second);
    if (i == 0) first = h;
    ASSERT_EQ(table.remove(h), &object);
  }
  const uintptr_t live = table.add(&object);
  EXPECT_EQ(table.find(first), nullptr);
  EXPECT_EQ(table.find(live), &object);
}

}  // namespace
