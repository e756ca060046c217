// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a chain file of many groups allocates in proportion to the number
// of groups: the group list at the end is built once, not once per group.
//
// A program of its own, for it counts every byte operator new hands out.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "app/app_fixture.h"

namespace {

std::atomic<std::size_t> allocatedBytes{0};

}  // namespace

void* operator new(std::size_t size) {
  allocatedBytes.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace morvane::test {
namespace {

using ChainGrowthTest = AppTest;

// 4,000 one-specimen groups. Each group's own work (its file read, its table,
// its line of the list) takes about a kilobyte; a list rebuilt for every group
// copies the whole list twice each time, some 190 kilobytes a group at this
// count.
TEST_F(ChainGrowthTest, BytesAllocatedPerGroupStayBounded) {
  constexpr int kGroups = 4000;
  std::string chain;
  for (int i = 1; i <= kGroups; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "g%05d.txt", i);
    write(name, "0 0 1 0 0 1 1.5\n");
    chain += std::string(name) + "\n";
  }
  write("groups.chain", chain);
  ui_.queueAnswer(FileChoice{dir(), "groups.chain"});
  const std::size_t before = allocatedBytes.load();
  session_.action("LoadFileList");
  const std::size_t perGroup = (allocatedBytes.load() - before) / kGroups;
  ASSERT_EQ(state().count, kGroups);
  EXPECT_EQ(text("ResultsBox").substr(0, 91), "1- File:           g00001.txt    1 Specimens \n"
                                              " 2- File:           g00002.txt    1 Specimens");
  EXPECT_LT(perGroup, std::size_t{16} << 10);
}

}  // namespace
}  // namespace morvane::test
