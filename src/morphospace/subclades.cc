// SPDX-License-Identifier: GPL-3.0-or-later
#include "morphospace/subclades.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "disparity/mean_disparity.h"
#include "disparity/resampling.h"
#include "geometry/distance.h"
#include "platform/error.h"
#include "platform/numeric.h"
#include "platform/text.h"

namespace morvane {
namespace {

// The lines of a text, each with its line end; "\r\n" becomes "\n".
std::vector<std::string> linesOf(std::string_view text) {
  // Splits at each '\n' and keeps it on the line, so only a last line without a line end comes
  // back without one; empty text gives no lines. For example "3\r\nA" gives "3\n" and "A".
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::string line(text.substr(pos, next - pos));
    // Only a '\r' directly before the '\n' is removed (the erase at size - 2 takes that single
    // character); a lone '\r' elsewhere, or at the end of a last line without '\n', stays.
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
      line.erase(line.size() - 2, 1);
    }
    lines.push_back(std::move(line));
    pos = next;
  }
  return lines;
}

// Quotes a line for an error message with its trailing '\n' and '\r' characters stripped, so the
// message stays on one line.
std::string shown(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return "\"" + line + "\"";
}

// A subclade number as stored: whole numbers as they are, anything else
// (which names no subclade) as 0.
int storedNumber(double v) {
  // A fraction fails the floor test, and NaN does too, since NaN never equals itself; the negated
  // range test also turns away infinities, so the cast below always fits an int. For example 2.5
  // gives 0 and 3 gives 3, while -1 is kept as -1, which SubcladePartition then places in no
  // subclade.
  if (v != std::floor(v) || !(std::fabs(v) <= static_cast<double>(INT_MAX))) return 0;
  return static_cast<int>(v);
}

}  // namespace

SubcladeFile readSubcladeFile(std::string_view text, const std::string& fileName) {
  SubcladeFile f;
  const std::vector<std::string> lines = linesOf(text);
  auto at = [&fileName](std::size_t i) {
    return fileName + " line " + std::to_string(i + 1) + ": ";
  };
  // An empty text has no first line, so the count cannot be read and headerRead stays false.
  if (lines.empty()) {
    f.error = fileName + " is empty: its first line must hold the number of subclades";
    return f;
  }
  // More subclades than any real study has; it keeps the count an int.
  constexpr double kMostSubclades = 1e6;
  const std::optional<double> count = parseNumber(lines[0]);
  // The negated test `!count` catches unreadable text, and the floor test also catches NaN. The
  // 1e6 limit keeps the count small enough for the int in f.count.
  if (!count || *count < 0 || *count != std::floor(*count) || *count > kMostSubclades) {
    f.error = at(0) + shown(lines[0]) + " is not a number of subclades (a whole number from 0)";
    return f;
  }
  const auto sccount = static_cast<std::size_t>(*count);
  if (lines.size() < 1 + sccount) {
    f.error = fileName + " line " + std::to_string(lines.size() + 1) +
              ": the file ends before the name of subclade " + std::to_string(lines.size()) +
              " of " + std::to_string(sccount);
    return f;
  }
  f.count = static_cast<int>(sccount);
  // The names keep their line ends, as linesOf returns them; callers that show a name trim it
  // themselves (see hierarchicalReplicates).
  f.names.assign(lines.begin() + 1, lines.begin() + 1 + static_cast<std::ptrdiff_t>(sccount));
  // Set before the member lines are read, so a fault in a member line still leaves the header and
  // the members read before it.
  f.headerRead = true;
  for (std::size_t i = 1 + sccount; i < lines.size(); ++i) {
    const std::optional<RowVector> v = parseNumbers(lines[i]);
    if (!v || v->size() < 2) {
      f.error = at(i) + shown(lines[i]) +
                " is not a group's line: two numbers, the second the group's subclade number";
      return f;
    }
    // Only the second number is stored; the first is read but never used.
    f.members.push_back(storedNumber((*v)(1)));
  }
  return f;
}

std::string subcladeListing(const std::string& fileName, int count,
                            const std::vector<std::string>& names, const std::vector<int>& members,
                            const std::vector<std::string>& fname) {
  std::vector<std::string> pieces = {
      sprintf("SubClade File %s Loaded, %i subclades", {fileName, count})};
  // Subclades are numbered 1..count, and names.at throws std::out_of_range when fewer than count
  // names are given.
  for (int i = 1; i <= count; ++i) {
    pieces.push_back(sprintf("\n\nSubclade %s has members", {names.at(i - 1)}));
    // g is the 1-based group number, the index of its member line. A member whose subclade number
    // is outside 1..count is never listed and never checked against fname.
    for (std::size_t g = 1; g <= members.size(); ++g) {
      if (members[g - 1] != i) continue;
      if (g > fname.size()) {
        throw Error(fileName + " line " + std::to_string(1 + count + static_cast<int>(g)) +
                    ": group " + std::to_string(g) + " is put in subclade " + std::to_string(i) +
                    ", but only " + std::to_string(fname.size()) + " groups are loaded");
      }
      pieces.push_back(sprintf("\n%i %s ", {static_cast<double>(g), fname[g - 1]}));
    }
  }
  return strcat(pieces);
}

// members_ is sized with max(sccount, 0) so that a negative count builds an empty vector before
// the check below throws; counts_ and buffers_ take the same size.
SubcladePartition::SubcladePartition(std::span<const int> sclist, int sccount, Eigen::Index ng)
    : members_(static_cast<std::size_t>(std::max(sccount, 0))),
      counts_(members_.size()),
      ng_(ng),
      buffers_(members_.size()) {
  if (sccount < 1) throw Error("Hierarchical disparity needs at least one subclade");
  checkTwoGroups(ng, "Hierarchical disparity");
  // Extra entries beyond ng are ignored; only too few entries is an error.
  if (static_cast<Eigen::Index>(sclist.size()) < ng) {
    throw Error("The subclade file places " + std::to_string(sclist.size()) + " groups, but " +
                std::to_string(ng) + " are loaded: every group needs a line");
  }
  for (Eigen::Index j = 0; j < ng; ++j) {
    const int i = sclist[static_cast<std::size_t>(j)];
    // Row indices go in ascending order. A group whose number is outside 1..sccount joins no
    // subclade but still counts in the grand mean and in the ng - 1 divisor.
    if (i >= 1 && i <= sccount) members_[static_cast<std::size_t>(i - 1)].push_back(j);
  }
  for (int i = 0; i < sccount; ++i) {
    const std::size_t n = members_[static_cast<std::size_t>(i)].size();
    counts_[static_cast<std::size_t>(i)] = static_cast<int>(n);
    if (n < 2) {
      throw Error("Subclade " + std::to_string(i + 1) + " has " + std::to_string(n) +
                  (n == 1 ? " group" : " groups") + ": a subclade mean needs at least two groups");
    }
  }
}

void SubcladePartition::compute(const MatrixRef& data, Eigen::Ref<Matrix> dblock) {
  // The buffers and the divisor were sized for ng_, so data with another row count is refused.
  if (data.rows() != ng_) {
    throw Error("The partition was set up for " + std::to_string(ng_) + " groups, got " +
                std::to_string(data.rows()));
  }
  // The grand consensus of all ng rows comes first. The members' rows are then taken from
  // grand_.xpt, not from data, and grandmean_ is the consensus y passed through pcaalign.
  getconsensuspcafullInto(data, grand_, previous_);
  grandmean_ = pcaalign(grand_.y);
  // The divisor counts every group, including those in no subclade.
  const double divisor = static_cast<double>(ng_ - 1);
  for (std::size_t i = 0; i < members_.size(); ++i) {
    const std::vector<Eigen::Index>& rows = members_[i];
    SubcladeBuffers& b = buffers_[i];
    // Each subclade keeps its own buffers. The resize changes nothing when the member count is the
    // same as on the last call, which is always the case during a bootstrap.
    b.memberRows.resize(static_cast<Eigen::Index>(rows.size()), data.cols());
    for (std::size_t t = 0; t < rows.size(); ++t) {
      b.memberRows.row(static_cast<Eigen::Index>(t)) = grand_.xpt.row(rows[t]);
    }
    getconsensuspcafullInto(b.memberRows, b.mean, previous_);
    // Each member fitted onto the subclade mean.
    fullpdistInto(b.mean.y, b.mean.xpt, b.fitted, b.d);
    double sumdist = 0.0;
    // PDW's numerator is the sum of the squared distances of the members to their subclade mean.
    for (Eigen::Index t = 0; t < b.d.size(); ++t) sumdist += b.d(t) * b.d(t);
    // The subclade mean fitted onto the grand mean.
    fullpdistInto(grandmean_, b.mean.y, meanFitted_, meanD_);
    // Only one row, the subclade mean, is fitted here, so meanD_(0) is its only distance.
    const double gmdist = meanD_(0) * meanD_(0);
    const auto r = static_cast<Eigen::Index>(i);
    // Column 0 is written last because it is the sum of columns 1 and 2. For example, with ng = 5,
    // two members at distances 0.1 and 0.2 and a subclade mean 0.1 from the grand mean: PDW = 0.05
    // / 4 = 0.0125, PDB = 2 * 0.01 / 4 = 0.005, and PD = 0.0175.
    dblock(r, 1) = sumdist / divisor;
    dblock(r, 2) = static_cast<double>(rows.size()) * gmdist / divisor;
    dblock(r, 0) = dblock(r, 1) + dblock(r, 2);
  }
}

// Builds a new partition for each call, so the constructor's checks run each time; the buffers are
// kept only by callers that hold a SubcladePartition of their own.
SubcladeDisparity scdisparity(const MatrixRef& data, std::span<const int> sclist, int sccount) {
  SubcladePartition partition(sclist, sccount, data.rows());
  SubcladeDisparity r;
  r.dblock.resize(sccount, 3);
  partition.compute(data, r.dblock);
  r.dcount = partition.counts();
  return r;
}

namespace {

// More names than subclades is allowed; only too few names throws.
void checkNames(const std::vector<std::string>& names, Eigen::Index sccount) {
  if (static_cast<Eigen::Index>(names.size()) < sccount) {
    throw Error("The subclade file names " + std::to_string(names.size()) + " of " +
                std::to_string(sccount) + " subclades");
  }
}

}  // namespace

// The total is the sum of column 0, that is of every subclade's PD; the total PDW and PDB below
// are the sums of columns 1 and 2.
std::string hierarchicalReport(const MatrixRef& dblock, const std::vector<std::string>& names) {
  checkNames(names, dblock.rows());
  std::vector<std::string> pieces = {
      sprintf("Hierarchial Disparity has been calculated"),
      sprintf("\nTotal Morphological Disparity %1.5g", {dblock.col(0).sum()})};
  for (Eigen::Index i = 0; i < dblock.rows(); ++i) {
    pieces.push_back(sprintf("\n\nSubclade %s", {names[static_cast<std::size_t>(i)]}));
    pieces.push_back(
        sprintf("\nPD=%1.5g PDW=%1.5g  PDB=%1.5g", {dblock(i, 0), dblock(i, 1), dblock(i, 2)}));
  }
  pieces.push_back(
      sprintf("\n\nTotal PDW=%1.5g   PDB=%1.5g", {dblock.col(1).sum(), dblock.col(2).sum()}));
  return strcat(pieces);
}

namespace {

// One bootstrap set: every group resampled, its mean recomputed, and the
// partition of the means as [PD PDW PDB of each subclade, then their sums].
class HierarchicalReplicate {
 public:
  // The partition is built once, with ng set to the number of groups, so each replicate reuses its
  // buffers. means_ takes its width from groups[0].
  HierarchicalReplicate(GroupsRef groups, std::span<const int> sclist, int sccount)
      : groups_(groups),
        partition_(sclist, sccount, static_cast<Eigen::Index>(groups.size())),
        resampled_(groups.size()),
        consensus_(groups.size()),
        means_(static_cast<Eigen::Index>(groups.size()), groups[0].cols()),
        tdblock_(sccount, 3) {}

  // out has 3 * sccount + 3 entries: PD, PDW and PDB of subclade i at 3i..3i + 2, then the three
  // sums. For example, with two subclades, entries 0-2 are subclade 1, 3-5 subclade 2 and 6-8 the
  // totals.
  void operator()(Random& random, Eigen::Ref<RowVector> out) {
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      // Groups are resampled in order from one Random, so the draws each group gets depend on its
      // place in the list.
      resampleRows(groups_[g], random, resampled_[g]);
      getconsensuspcafullInto(resampled_[g], consensus_[g], previous_);
      means_.row(static_cast<Eigen::Index>(g)) = consensus_[g].y;
    }
    partition_.compute(means_, tdblock_);
    const Eigen::Index sccount = tdblock_.rows();
    for (Eigen::Index i = 0; i < sccount; ++i) {
      for (Eigen::Index c = 0; c < 3; ++c) out(3 * i + c) = tdblock_(i, c);
    }
    for (Eigen::Index c = 0; c < 3; ++c) out(3 * sccount + c) = tdblock_.col(c).sum();
  }

 private:
  GroupsRef groups_;
  SubcladePartition partition_;
  std::vector<Matrix> resampled_;  // per group, so no set reallocates them
  std::vector<Consensus> consensus_;
  RowVector previous_;
  Matrix means_;
  Matrix tdblock_;
};

}  // namespace

HierarchicalBootstrap bootstrapHierarchical(GroupsRef groups, std::span<const int> sclist,
                                            int sccount, int nboots, std::uint64_t runSeed,
                                            const ReplicateProgress& progress) {
  HierarchicalBootstrap r;
  // The observed partition is computed from groupMeans(groups), before and apart from the
  // resampled sets.
  r.dblock = scdisparity(groupMeans(groups), sclist, sccount).dblock;
  HierarchicalReplicate replicate(groups, sclist, sccount);
  // Each row of values is one replicate's out vector (3 * sccount + 3 columns); every
  // ReplicateStatistic made by the factory wraps the same replicate object.
  const Matrix values = runReplicates(
      nboots, 3 * sccount + 3, runSeed, [&replicate] { return ReplicateStatistic(replicate); },
      progress);
  r.nboots = nboots;
  // Each column is sorted on its own, so after this a row no longer belongs to a single bootstrap
  // set; only the quantiles by position are kept.
  const Matrix sorted = sortColumns(values);
  r.linblock = sorted.leftCols(3 * sccount);
  r.bmdval = sorted.rightCols(3);
  r.nupper = upperRangePosition(nboots);
  // nlower is at least 1, so that lo = nlower - 1 in the reports never falls below 0.
  r.nlower = std::max(1, lowerRangePosition(nboots));
  return r;
}

std::string hierarchicalBootstrapReport(const HierarchicalBootstrap& r,
                                        const std::vector<std::string>& names) {
  const Eigen::Index sccount = r.dblock.rows();
  checkNames(names, sccount);
  // nlower and nupper are 1-based positions in the sorted columns; lo and up are the matching
  // 0-based rows.
  const auto lo = r.nlower - 1;
  const auto up = r.nupper - 1;
  std::vector<std::string> pieces = {
      sprintf("Hierarchial Disparity has been calculated"),
      sprintf("\nA total of %i bootstrap sets were used", {r.nboots})};
  // For each of total, within and between: entry 0 formats the observed value with its 95 percent
  // range, entry 1 with the standard deviation of its replicates.
  const char* const totals[3][2] = {
      {"\n\nTotal Morphological Disparity %1.5g 95p Range %1.5g to %1.5g",
       "\n\nTotal Morphological Disparity %1.5g Standard Error %1.5g"},
      {"\nWithin Subclade  Morphological Disparity %1.5g 95p Range %1.5g to %1.5g",
       "\nWithin Subclade  Morphological Disparity %1.5g Standard Error %1.5g"},
      {"\nBetween Subclade Morphological Disparity %1.5g 95p Range %1.5g to %1.5g",
       "\nBetween Subclade Morphological Disparity %1.5g Standard Error %1.5g"}};
  for (Eigen::Index c = 0; c < 3; ++c) {
    const double observed = r.dblock.col(c).sum();
    pieces.push_back(sprintf(totals[c][0], {observed, r.bmdval(lo, c), r.bmdval(up, c)}));
    pieces.push_back(sprintf(totals[c][1], {observed, replicateStdev(r.bmdval.col(c))}));
  }
  // In the subclade lines the upper end comes first.
  const char* const parts[3][2] = {{"\nPartial Disparity= %1.5g 95p Range %1.5g to %1.5g",
                                    "\nPartial Disparity= %1.5g Standard Error %1.5g"},
                                   {"\nWithin SC P Disparity  = %1.5g 95p Range %1.5g to %1.5f",
                                    "\nWithin SC P Disparity  = %1.5g Standard Error %1.5g"},
                                   {"\nBetween SC P Disparity = %1.5g 95p Range %1.5g to %1.5f",
                                    "\nBetween SC P Disparity = %1.5g Standard Error %1.5g"}};
  for (Eigen::Index i = 0; i < sccount; ++i) {
    pieces.push_back(sprintf("\n\nSubclade %s", {names[static_cast<std::size_t>(i)]}));
    for (Eigen::Index c = 0; c < 3; ++c) {
      const auto column = r.linblock.col(3 * i + c);
      const double observed = r.dblock(i, c);
      // Upper then lower, following the existing comment.
      pieces.push_back(sprintf(parts[c][0], {observed, column(up), column(lo)}));
      pieces.push_back(sprintf(parts[c][1], {observed, replicateStdev(column)}));
    }
  }
  return strcat(pieces);
}

ReplicatePanels hierarchicalReplicates(const HierarchicalBootstrap& r,
                                       const std::vector<std::string>& names) {
  const Eigen::Index sccount = r.dblock.rows();
  checkNames(names, sccount);
  ReplicatePanels out;
  out.run = "Hierarchical disparity, " + std::to_string(r.nboots) + " bootstrap sets";
  const auto lo = r.nlower - 1;
  const auto up = r.nupper - 1;
  // Each panel gets its replicate column, the observed value and the range ends at rows lo and up,
  // appended to out in the order of the calls.
  auto panel = [&](std::string quantity, const auto& column, double observed) {
    out.panels.push_back(
        replicatePanel(std::move(quantity), column, observed, column(lo), column(up)));
  };
  const char* const totals[3] = {"Total disparity", "Within-subclade disparity",
                                 "Between-subclade disparity"};
  // The three totals come first, each observed value being the sum of its column of dblock.
  for (Eigen::Index c = 0; c < 3; ++c) panel(totals[c], r.bmdval.col(c), r.dblock.col(c).sum());
  const char* const parts[3] = {"partial disparity", "within, partial", "between, partial"};
  for (Eigen::Index i = 0; i < sccount; ++i) {
    // A name as read keeps its line's end.
    std::string name = names[static_cast<std::size_t>(i)];
    // A name that is all blanks gives npos from find_last_not_of; npos + 1 wraps to 0, so the
    // whole name is erased and the label starts with ": ".
    name.erase(name.find_last_not_of(" \t\r\n") + 1);
    for (Eigen::Index c = 0; c < 3; ++c) {
      panel(name + ": " + parts[c], r.linblock.col(3 * i + c), r.dblock(i, c));
    }
  }
  return out;
}

}  // namespace morvane
