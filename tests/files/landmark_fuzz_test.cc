// SPDX-License-Identifier: GPL-3.0-or-later
// The landmark readers on damaged files: a few thousand mutants of valid
// files (bytes flipped, inserted, deleted, pieces of other files spliced in,
// digits and keywords dropped in), each given to every reader. A reader must
// return or throw Error: nothing else, no crash, no hang, no sanitizer report.
// Seeded, so that a failure comes back on every run. For a longer search, set
// MORVANE_FUZZ_SEED and MORVANE_FUZZ_MUTANTS in the environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/morphoj_file.h"
#include "files/nts_file.h"
#include "files/tps_file.h"
#include "platform/error.h"

namespace morvane {
namespace {

constexpr int kMutants = 8000;
constexpr std::uint64_t kSeed = 20240611;
constexpr std::size_t kMaxSize = 4096;

std::string fixtureText(const std::string& name) {
  std::ifstream in(std::string(MORVANE_TEST_DATA_DIR) + "/landmark_files/" + name,
                   std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// splitmix64: the same numbers on every platform, unlike the standard
// distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 .. n - 1; n > 0.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_;
};

const std::vector<std::string> kWords = {
    "LM=",     "LM3=",      "lm = ",      "ID=",
    "IMAGE=",  "SCALE=",    "SCALE=0",    "CURVES=",
    "POINTS=", "COMMENT=",  "DIM=2",      "DIM=3",
    " L ",     "L",         "\"",         ",",
    ";",       "\t",        "\r",         "\n",
    "\r\n",    "-1",        "-999",       "NaN",
    "Inf",     "-Inf",      "1e308",      "1e999",
    "0",       "999999999", "2147483648", "\xEF\xBB\xBF",
    "=",       " ",         "1 ",         ".",
    "e",       "\x00",      "\xFF",       "1 3L 8 1 0 DIM=2\n"};

std::string mutate(const std::vector<std::string>& seeds, Random& random) {
  std::string text = seeds[random.below(seeds.size())];
  // Mostly few changes, so that many mutants get deep into a reader.
  const std::size_t steps = 1 + random.below(random.below(2) == 0 ? 2 : 8);
  for (std::size_t s = 0; s < steps; ++s) {
    const std::size_t at = random.below(text.size() + 1);
    switch (random.below(7)) {
      case 0:  // flip bits of a byte
        if (!text.empty()) text[at % text.size()] ^= static_cast<char>(1 + random.below(255));
        break;
      case 1:  // insert a random byte
        text.insert(at, 1, static_cast<char>(random.below(256)));
        break;
      case 2:  // delete a run
        text.erase(at, 1 + random.below(16));
        break;
      case 3: {  // splice in a piece of another file
        const std::string& other = seeds[random.below(seeds.size())];
        const std::size_t from = random.below(other.size() + 1);
        const std::size_t length = random.below(other.size() - from + 1);
        if (random.below(2) == 0) text.erase(at);  // or cut here and join its tail
        text.insert(std::min(at, text.size()), other.substr(from, length));
        break;
      }
      case 4: {  // random digits, perhaps signed or with a point
        std::string digits = random.below(3) == 0 ? "-" : "";
        const std::size_t n = 1 + random.below(12);
        for (std::size_t i = 0; i < n; ++i) {
          digits += random.below(8) == 0 ? '.' : static_cast<char>('0' + random.below(10));
        }
        text.insert(at, digits);
        break;
      }
      case 5: {  // a keyword or separator
        const std::string& word = kWords[random.below(kWords.size())];
        text.insert(at, word.empty() ? std::string(1, '\0') : word);
        break;
      }
      default: {  // repeat a run
        const std::size_t length = random.below(64);
        text.insert(at, text.substr(at, length));
        break;
      }
    }
    if (text.size() > kMaxSize) text.resize(kMaxSize);
  }
  return text;
}

TEST(LandmarkFuzz, MutantsAreReadOrRefusedWithAnError) {
  std::vector<std::string> seeds;
  for (const char* name : {"quirks.tps", "labels.nts", "columns.nts", "plain.nts",
                           "header_semicolon.txt", "no_header_tab.txt", "quoted_comma.csv"}) {
    seeds.push_back(fixtureText(name));
    ASSERT_FALSE(seeds.back().empty()) << name;
  }
  seeds.push_back("LM=2\r\n1 2\r\n3 4\r\nCURVES=2\r\nPOINTS=1\r\n5 6\r\nPOINTS=2\r\n1 1\r\n2 2\r\n"
                  "ID=a\r\nSCALE=2\r\n");
  seeds.push_back("1 2L 4 1 -999 DIM=2\na b\n1 2 3 4\n5 6 7 8\n");

  using Reader = ImportedLandmarks (*)(std::string_view, const std::string&);
  const Reader readers[] = {readTps, readNts, readMorphoJ};
  const char* names[] = {"tps", "nts", "text"};

  const char* seedText = std::getenv("MORVANE_FUZZ_SEED");
  const char* mutantsText = std::getenv("MORVANE_FUZZ_MUTANTS");
  const std::uint64_t seed = seedText != nullptr ? std::strtoull(seedText, nullptr, 10) : kSeed;
  const int mutants = mutantsText != nullptr ? std::atoi(mutantsText) : kMutants;
  Random random(seed);
  int read = 0;
  int refused = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int m = 0; m < mutants; ++m) {
    const std::string text = mutate(seeds, random);
    for (int r = 0; r < 3; ++r) {
      try {
        readers[r](text, "mutant");
        ++read;
      } catch (const Error&) {
        ++refused;
      } catch (const std::exception& e) {
        ADD_FAILURE() << names[r] << " reader, mutant " << m << ": " << e.what() << "\n"
                      << ::testing::PrintToString(text);
      } catch (...) {
        ADD_FAILURE() << names[r] << " reader, mutant " << m << ": not an exception\n"
                      << ::testing::PrintToString(text);
      }
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d mutants of seed %llu, %d reads: %d read, %d refused, in %.3f s\n", mutants,
              static_cast<unsigned long long>(seed), read + refused, read, refused, seconds);
  RecordProperty("mutants", mutants);
  RecordProperty("seconds", std::to_string(seconds));
  // Some mutants must still read, or the mutations are too coarse to test much.
  EXPECT_GT(read, mutants / 20);
}

}  // namespace
}  // namespace morvane
