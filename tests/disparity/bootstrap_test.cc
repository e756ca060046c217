// SPDX-License-Identifier: GPL-3.0-or-later
// The bootstrap engine and the summary of replicates.
#include "disparity/bootstrap.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "test_support.h"

namespace morvane {
namespace {

using testing::expectError;

// The values 1..n in a shuffled order, so the summary must sort them.
ColVector shuffledRanks(int n) {
  Random random(7);
  const std::vector<int> p = random.permutation(n);
  ColVector v(n);
  for (int i = 0; i < n; ++i) v(i) = p[static_cast<std::size_t>(i)] + 1.0;
  return v;
}

TEST(BootstrapSummary, RangeEndsAtTheRoundedPositions) {
  struct Case {
    int n, lower, upper;
  };
  // floor(0.025 n) and ceil(0.975 n), worked out by hand.
  for (const Case& c : std::vector<Case>{{100, 2, 98},
                                         {200, 5, 195},
                                         {300, 7, 293},
                                         {1000, 25, 975},
                                         {40, 1, 39},
                                         {2000, 50, 1950}}) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(lowerRangePosition(c.n), c.lower);
    EXPECT_EQ(upperRangePosition(c.n), c.upper);
    const BootstrapSummary s = summariseReplicates(shuffledRanks(c.n));
    EXPECT_EQ(s.replicates, c.n);
    EXPECT_EQ(s.lower, c.lower);  // the value at a position of 1..n is the position
    EXPECT_EQ(s.upper, c.upper);
  }
}

TEST(BootstrapSummary, StandardErrorIsTheStandardDeviationWithDivisorNMinusOne) {
  // 1..n: variance n (n + 1) / 12 with divisor n - 1.
  const BootstrapSummary s = summariseReplicates(shuffledRanks(100));
  EXPECT_NEAR(s.standard, std::sqrt(100.0 * 101.0 / 12.0), 1e-12);
}

TEST(BootstrapSummary, IdenticalReplicatesHaveNoSpread) {
  // 0.1 added 100 times is not 10 in binary; the spread must still be 0.
  for (const double v : {0.1, 0.004147, 1.0 / 3.0, 12345.678}) {
    SCOPED_TRACE(v);
    const BootstrapSummary s = summariseReplicates(ColVector::Constant(100, v));
    EXPECT_EQ(s.standard, 0.0);
    EXPECT_EQ(s.lower, v);
    EXPECT_EQ(s.upper, v);
  }
}

TEST(BootstrapSummary, TooFewReplicatesForARangeAreRefused) {
  expectError([&] { summariseReplicates(ColVector::Constant(39, 1.0)); },
              "A 95 percent range needs at least 40 replicates, got 39");
  EXPECT_EQ(replicateStdev(ColVector::Constant(1, 5.0)), 0.0);
  expectError([&] { replicateStdev(ColVector()); }, "The standard deviation of no replicates");
}

TEST(BootstrapReport, FourPiecesWithTheirTrailingBlanksDropped) {
  const BootstrapSummary s{200, 0.25, 1.5, 0.125, {}};
  struct Case {
    const char* label;
    std::string head;
    BootstrapReportFormats formats;
    std::string expected;  // worked out by hand from the formats
  };
  const std::vector<Case> cases = {
      {"plain",
       "Head \n ",
       {"\n D: %2.4g \n", "\n %2.4g to %2.4g \n \n", "\n SE: %2.4g \n"},
       "Head\n D: 0.75\n 0.25 to 1.5\n SE: 0.125"},
      {"with the replicate count",
       "",
       {"\n D: %3.5g ", "\n over %4i: %2.4g to %2.4g ", "\n over %4i: %2.4g", true},
       "\n D: 0.75\n over  200: 0.25 to 1.5\n over  200: 0.125"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(bootstrapReport(c.head, c.formats, 0.75, s), c.expected);
  }
}

// A statistic that records its first draws, so each replicate shows its
// stream.
StatisticFactory firstDraws() {
  return [] {
    return ReplicateStatistic([](Random& random, Eigen::Ref<RowVector> out) {
      out(0) = random.uniform();
      out(1) = random.uniform();
    });
  };
}

// A statistic of one value, its first draw.
StatisticFactory firstDraw() {
  return [] {
    return ReplicateStatistic(
        [](Random& random, Eigen::Ref<RowVector> out) { out(0) = random.uniform(); });
  };
}

// Runs the body with the engine on the given number of threads, then puts
// the setting back to every core.
template <class Body>
void onThreads(int n, Body body) {
  setReplicateThreads(n);
  body();
  setReplicateThreads(0);
}

TEST(BootstrapEngine, EachReplicateHasItsOwnStream) {
  const Matrix a = runReplicates(200, 2, 42, firstDraws());
  const Matrix b = runReplicates(200, 2, 42, firstDraws());
  EXPECT_EQ(a, b);  // the same run seed repeats
  // Replicate b's draws depend on the run seed and b only, not on how many
  // replicates the run has.
  const Matrix c = runReplicates(100, 2, 42, firstDraws());
  EXPECT_EQ(c, a.topRows(100));
  // Another seed, other draws; within a run, no two replicates alike.
  EXPECT_NE(runReplicates(200, 2, 43, firstDraws()), a);
  std::vector<double> firsts;
  for (Eigen::Index i = 0; i < a.rows(); ++i) firsts.push_back(a(i, 0));
  std::sort(firsts.begin(), firsts.end());
  EXPECT_EQ(std::adjacent_find(firsts.begin(), firsts.end()), firsts.end());
}

TEST(BootstrapEngine, ProgressCountsEveryReplicateAndCanStopTheRun) {
  onThreads(1, [] {
    std::vector<int> seen;
    runReplicates(100, 2, 1, firstDraws(), [&](int done, int total) {
      EXPECT_EQ(total, 100);
      seen.push_back(done);
      return true;
    });
    std::vector<int> expected(100);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(seen, expected);

    int calls = 0;
    EXPECT_THROW(runReplicates(100, 2, 1, firstDraws(),
                               [&](int done, int) {
                                 ++calls;
                                 return done < 30;
                               }),
                 Cancelled);
    EXPECT_EQ(calls, 30);
  });
}

// On several threads: the same values, progress from the calling thread only,
// growing, with the total exactly once; a cancel or an error stops every
// thread.
TEST(BootstrapEngine, ThreadsGiveTheSameValuesAndOneProgress) {
  Matrix one;
  onThreads(1, [&] { one = runReplicates(500, 2, 9, firstDraws()); });
  for (const int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    onThreads(threads, [&] {
      const std::thread::id caller = std::this_thread::get_id();
      std::vector<int> seen;
      const Matrix many = runReplicates(500, 2, 9, firstDraws(), [&](int done, int total) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        EXPECT_EQ(total, 500);
        seen.push_back(done);
        return true;
      });
      EXPECT_EQ(many, one);
      ASSERT_FALSE(seen.empty());
      EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
      EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
      EXPECT_EQ(std::count(seen.begin(), seen.end(), 500), 1);
      EXPECT_EQ(seen.back(), 500);

      for (const int stopAt : {1, 7, 250, 499}) {
        SCOPED_TRACE(stopAt);
        EXPECT_THROW(
            runReplicates(500, 2, 9, firstDraws(), [&](int done, int) { return done < stopAt; }),
            Cancelled);
      }
      // A statistic that fails on one replicate: its error, whichever thread.
      const StatisticFactory failing = [] {
        return ReplicateStatistic([](Random& random, Eigen::Ref<RowVector> out) {
          out(0) = random.uniform();
          if (out(0) > 0.99) throw Error("replicate failed");
        });
      };
      expectError([&] { runReplicates(2000, 1, 9, failing); }, "replicate failed");
    });
  }
}

TEST(BootstrapEngine, RefusesAnEmptyRun) {
  expectError([&] { runReplicates(0, 2, 1, firstDraws()); },
              "A bootstrap needs at least one replicate, got 0");
  expectError([&] { runReplicates(10, 0, 1, firstDraws()); },
              "A bootstrap replicate must give at least one value");
}

// A run's store is bounded by the values it keeps: the message names the
// most replicates of the run's width, before any replicate is drawn.
TEST(BootstrapEngine, RefusesARunBeyondItsStore) {
  EXPECT_EQ(kMostReplicateValues * 8, 256LL << 20);  // 256 MiB of doubles
  struct Case {
    int nboots, width;
    long long most;  // 2^25 / width, worked out by hand
    const char* message;
  };
  const Case cases[] = {
      {1'000'000'000, 1, 33'554'432,
       "A run of 1000000000 replicates of 1 value each is too large: at most 33554432 "
       "replicates of 1 value each fit the 256 MiB a run keeps its values in"},
      {1'000'000'000, 4, 8'388'608,
       "A run of 1000000000 replicates of 4 values each is too large: at most 8388608 "
       "replicates of 4 values each fit the 256 MiB a run keeps its values in"},
      {11'184'811, 3, 11'184'810,
       "A run of 11184811 replicates of 3 values each is too large: at most 11184810 "
       "replicates of 3 values each fit the 256 MiB a run keeps its values in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(mostReplicates(c.width), c.most);
    int made = 0;
    const StatisticFactory counting = [&made] {
      ++made;
      return ReplicateStatistic([](Random&, Eigen::Ref<RowVector>) {});
    };
    expectError([&] { runReplicates(c.nboots, c.width, 1, counting); }, c.message);
    EXPECT_EQ(made, 0);
  }
}

// The address space the process has mapped, in bytes.
long long mappedBytes() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmSize:") {
      long long kb = 0;
      status >> kb;
      return kb * 1024;
    }
  }
  return -1;
}

// In a child whose address space may grow by 128 MiB only: a legal run of
// 2^25 replicates (a 256 MiB store) cancelled after its first replicates.
// A store allocated up front fails at once; one that grows holds 4096 rows.
[[maybe_unused]] void cancelLargeRunUnderCap() {
  const long long mapped = mappedBytes();
  if (mapped < 0) _exit(3);
  const rlimit cap{static_cast<rlim_t>(mapped + (128LL << 20)),
                   static_cast<rlim_t>(mapped + (128LL << 20))};
  if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(3);
  setReplicateThreads(1);  // no other thread's stack or heap arena
  try {
    runReplicates(static_cast<int>(mostReplicates(1)), 1, 5, firstDraw(),
                  [](int done, int) { return done < 10; });
  } catch (const Cancelled&) {
    _exit(0);
  } catch (const std::bad_alloc&) {
    _exit(1);
  } catch (...) {
    _exit(2);
  }
  _exit(4);
}

TEST(BootstrapEngineDeathTest, TheStoreGrowsAsReplicatesAreDone) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers map far more address space than a cap allows";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(cancelLargeRunUnderCap(), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
}  // namespace morvane
