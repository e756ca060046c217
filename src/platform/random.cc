// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/random.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include "platform/error.h"

namespace morvane {
namespace {

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// splitmix64 (Steele, Lea and Flood): spreads one 64-bit seed over the four
// words of the generator's state. It is a bijection of its counter, so the four
// words are never all zero.
std::uint64_t splitmix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// Distinguishes sources created within one tick of the clock.
std::atomic<std::uint64_t> instanceCounter{0};

}  // namespace

Random::Random() {
  const auto ticks = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  const std::uint64_t n = instanceCounter.fetch_add(1, std::memory_order_relaxed);
  // The counter is spread by an odd constant so that consecutive instances
  // differ in many bits before splitmix64 mixes them further.
  seed(ticks ^ (n * 0xd1b54a32d192ed03ULL));
}

Random::Random(std::uint64_t seed) { this->seed(seed); }

void Random::seed(std::uint64_t seed) {
  std::uint64_t x = seed;
  for (auto& word : state_) word = splitmix64(x);
  haveSpare_ = false;
  spare_ = 0.0;
}

// The run seed and the stream number are mixed through splitmix64's finaliser
// (a bijection) twice, so that nearby numbers give seeds far apart; seed()
// then spreads the result over the state.
Random Random::stream(std::uint64_t runSeed, std::uint64_t number) {
  std::uint64_t x = number;
  const std::uint64_t n = splitmix64(x);
  x = runSeed ^ n;
  return Random(splitmix64(x));
}

// xoshiro256** 1.0 (Blackman and Vigna).
std::uint64_t Random::next() {
  const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 45);
  return result;
}

double Random::uniform() {
  // k * 2^-53 for a random 53-bit k, k = 0 drawn again: every value is exact,
  // the smallest is 2^-53 and the largest 1 - 2^-53. (Adding one half to k
  // instead would round the top value up to exactly 1.)
  constexpr double kScale = 1.0 / 9007199254740992.0;  // 2^-53
  for (;;) {
    const std::uint64_t k = next() >> 11;
    if (k != 0) return static_cast<double>(k) * kScale;
  }
}

double Random::normal() {
  // Marsaglia's polar method: a point uniform in the unit disc gives two
  // independent standard normal numbers; the second is kept for the next call.
  if (haveSpare_) {
    haveSpare_ = false;
    return spare_;
  }
  for (;;) {
    const double u = 2.0 * uniform() - 1.0;
    const double v = 2.0 * uniform() - 1.0;
    const double s = u * u + v * v;
    if (s >= 1.0 || s == 0.0) continue;
    const double m = std::sqrt(-2.0 * std::log(s) / s);
    spare_ = v * m;
    haveSpare_ = true;
    return u * m;
  }
}

int Random::index(int n) {
  if (n < 1) {
    throw Error("A random index needs a range of at least one value, got " + std::to_string(n));
  }
  // Unbiased: draws below 2^64 mod n are rejected, so the accepted range is a
  // whole multiple of n (at most one draw in two is rejected, and for the small
  // n used here almost none).
  const auto range = static_cast<std::uint64_t>(n);
  const std::uint64_t threshold = (0 - range) % range;
  for (;;) {
    const std::uint64_t r = next();
    if (r >= threshold) return static_cast<int>(r % range);
  }
}

std::vector<int> Random::permutation(int n) {
  if (n < 0) {
    throw Error("A random permutation needs a non-negative length, got " + std::to_string(n));
  }
  std::vector<int> p(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) p[static_cast<std::size_t>(i)] = i;
  // Fisher-Yates: position i takes a uniform pick of the values not yet placed.
  for (int i = n - 1; i > 0; --i) {
    const int j = index(i + 1);
    std::swap(p[static_cast<std::size_t>(i)], p[static_cast<std::size_t>(j)]);
  }
  return p;
}

}  // namespace morvane
