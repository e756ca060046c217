// SPDX-License-Identifier: GPL-3.0-or-later
// Subclade files and hierarchical disparity.
//
// The disparity of the group means is split into the shares of subclades (sets
// of groups): subclade i's partial disparity PD = PDW + PDB, its spread within
// (PDW: the squared distances of its group means to the subclade mean) and its
// place between subclades (PDB: its member count times the squared distance of
// the subclade mean to the grand mean), both divided by ng - 1, ng the number
// of all groups. Groups in no subclade shape the grand mean and the divisor
// only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "disparity/bootstrap.h"
#include "disparity/replicate_panels.h"
#include "disparity/groups.h"
#include "geometry/consensus.h"
#include "platform/types.h"

namespace morvane {

// A subclade file as read. Line 1: the number of subclades; then one name per
// line; then one line per group in group-list order, at least two numbers
// separated by blanks or commas, the second the group's subclade number (the
// first is not used). Numbers are read as plain numeric text.
struct SubcladeFile {
  int count = 0;                   // SCcount
  std::vector<std::string> names;  // each with its line end ("\n"), as read
  std::vector<int> members;        // per member line: the subclade number
                                   // (0 for a number that names no subclade)
  bool headerRead = false;         // count and every name were read
  std::string error;               // empty, or the first fault, naming the line
};
// Reads the text of a file. A fault in the count or the names leaves
// headerRead false; a fault in a member line keeps the header and the member
// lines before it. A "\r\n" line end is read as "\n".
SubcladeFile readSubcladeFile(std::string_view text, const std::string& fileName);

// The listing shown after loading: each subclade's name and member groups
// (number and file name). fname: the loaded groups' file names. Throws Error,
// naming the file's line, when a member line of a subclade describes a group
// beyond the loaded ones.
std::string subcladeListing(const std::string& fileName, int count,
                            const std::vector<std::string>& names, const std::vector<int>& members,
                            const std::vector<std::string>& fname);

// [PD, PDW, PDB] of each subclade (sccount x 3) and its member count.
struct SubcladeDisparity {
  Matrix dblock;
  std::vector<int> dcount;
};

// The partition of one set of group means, with storage kept between calls so
// that bootstrap sets of one shape allocate little.
class SubcladePartition {
 public:
  // sclist: the subclade number of each of the ng rows (at least ng entries);
  // sccount >= 1. Throws Error for fewer than two rows, too short a sclist or
  // a subclade of fewer than two members.
  SubcladePartition(std::span<const int> sclist, int sccount, Eigen::Index ng);

  // dblock (sccount x 3) of data (ng configuration rows).
  void compute(const MatrixRef& data, Eigen::Ref<Matrix> dblock);
  const std::vector<int>& counts() const { return counts_; }

 private:
  std::vector<std::vector<Eigen::Index>> members_;  // rows of each subclade
  std::vector<int> counts_;
  Eigen::Index ng_;
  Consensus grand_;
  RowVector grandmean_;
  RowVector previous_;
  // Per subclade, so that sets of subclades of different sizes reuse their
  // storage instead of resizing it.
  struct SubcladeBuffers {
    Matrix memberRows;
    Consensus mean;
    Matrix fitted;
    ColVector d;
  };
  std::vector<SubcladeBuffers> buffers_;
  Matrix meanFitted_;  // a subclade mean fitted onto the grand mean
  ColVector meanD_;
};

// scdisparity(data, sclist, sccount).
SubcladeDisparity scdisparity(const MatrixRef& data, std::span<const int> sclist, int sccount);

// The subclade names of a report, checked against the count: Error when a
// name is missing.
std::string hierarchicalReport(const MatrixRef& dblock, const std::vector<std::string>& names);

// The bootstrap of the partition: every group's specimens resampled with
// replacement, the group means recomputed and the partition recomputed.
struct HierarchicalBootstrap {
  Matrix dblock;  // observed
  int nboots = 0;
  Matrix linblock;  // nboots x 3 sccount, every column sorted ascending
  Matrix bmdval;    // nboots x 3 (sums over subclades), every column sorted
  int nlower = 1, nupper = 1;
};
// groups: the loaded groups (at least two specimens each, one width);
// nboots >= 40.
HierarchicalBootstrap bootstrapHierarchical(GroupsRef groups, std::span<const int> sclist,
                                            int sccount, int nboots, std::uint64_t runSeed,
                                            const ReplicateProgress& progress = {});
std::string hierarchicalBootstrapReport(const HierarchicalBootstrap& r,
                                        const std::vector<std::string>& names);
// Its replicates: the total, within- and between-subclade disparities, then
// each subclade's three partial disparities, each with its range.
ReplicatePanels hierarchicalReplicates(const HierarchicalBootstrap& r,
                                       const std::vector<std::string>& names);

}  // namespace morvane
