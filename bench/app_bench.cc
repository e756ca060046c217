// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a chain file ("LoadFileList") of many small groups: N group files of
// one specimen of three landmarks each, named in one chain file, loaded
// through the action as the window or the runner does, the group list
// written at the end. The time should grow in proportion to N: a group list
// rebuilt for every group makes it grow with N squared (40,000 groups took
// 6 s that way).
//
// Build in Release with -DMORVANE_BUILD_BENCHMARKS=ON and run app_bench.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/headless_ui.h"
#include "app/session.h"
#include "platform/random.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

// A folder of count group files and the chain file "groups.chain" naming
// them, removed with the program.
class ChainFolder {
 public:
  explicit ChainFolder(int count)
      : path_(fs::temp_directory_path() /
              ("morvane_app_bench_" + std::to_string(::getpid()) + "_" + std::to_string(count))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
    std::ofstream chain(path_ / "groups.chain", std::ios::binary);
    for (int i = 1; i <= count; ++i) {
      // A thousand files a folder: the system's lookup of a name in a folder of
      // tens of thousands would otherwise take most of the time.
      char name[32];
      std::snprintf(name, sizeof name, "d%03d/g%06d.txt", i / 1000, i);
      if (i % 1000 == 0 || i == 1) fs::create_directories(path_ / fs::path(name).parent_path());
      std::ofstream(path_ / name, std::ios::binary) << "0 0 1 0 0 " << i % 7 + 1 << " 1.5\n";
      chain << name << '\n';
    }
  }
  ~ChainFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ChainFolder(const ChainFolder&) = delete;
  ChainFolder& operator=(const ChainFolder&) = delete;

  std::string folder() const { return path_.string() + "/"; }

 private:
  fs::path path_;
};

const ChainFolder& chainOf(int count) {
  static std::map<int, std::unique_ptr<ChainFolder>> folders;
  std::unique_ptr<ChainFolder>& f = folders[count];
  if (!f) f = std::make_unique<ChainFolder>(count);
  return *f;
}

void BM_LoadChainOfGroups(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const ChainFolder& chain = chainOf(count);
  const fs::path start = fs::current_path();
  for (auto _ : state) {
    HeadlessUi ui;
    Random random(1);
    Session session(ui, random);
    session.start();
    ui.queueAnswer(FileChoice{chain.folder(), "groups.chain"});
    session.action("LoadFileList");
    if (session.switchyard().state().count != count) state.SkipWithError("groups not loaded");
    benchmark::DoNotOptimize(ui.getString("ResultsBox").first().size());
    fs::current_path(start);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_LoadChainOfGroups)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane
