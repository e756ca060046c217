// SPDX-License-Identifier: GPL-3.0-or-later
#include "disparity/mean_disparity.h"

#include <string>

#include "disparity/distance_reports.h"
#include "disparity/resampling.h"
#include "geometry/consensus.h"
#include "geometry/distance.h"
#include "geometry/size_standardisation.h"
#include "geometry/superimposition.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

// How a replicate's group means meet their grand mean.
enum class ReplicateGrandMean {
  // bootstrapGroupMeans picks Fixed only for grandmeantype 2 and Own otherwise;
  // bootstrapSizeCorrectedMeans picks FixedRefit only for grandmeantype 3 and Own otherwise.
  Own,         // the consensus of the replicate's means
  Fixed,       // the observed grand mean, the means as they are
  FixedRefit,  // the observed grand mean, the means first fitted onto it
};

// What every replicate does once its group means are in means: find its grand
// mean, measure each mean's full distance to it and write
// [D, d_1^2, ..., d_count^2] to out. Its buffers are sized by the first
// replicate and reused after.
class ReplicateMeasure {
 public:
  // means is sized count x width once here and overwritten row by row in every replicate.
  // grandmean_ is read only in the Fixed and FixedRefit modes; in Own it is kept but never used.
  ReplicateMeasure(Eigen::Index count, Eigen::Index width, RowVector grandmean,
                   ReplicateGrandMean mode)
      : grandmean_(std::move(grandmean)), mode_(mode), means(count, width) {}

  // out must have count + 1 entries, matching the count + 1 columns that summarise asks
  // runReplicates for. The divisor count - 1 relies on count >= 2, which the callers check through
  // checkGroupsForMeans.
  void measure(Eigen::Ref<RowVector> out) {
    const RowVector* bgrandmean = &grandmean_;
    const Matrix* btjunkmean = &means;
    // Both pointers start at the fixed grand mean and the raw means (the Fixed case). Own replaces
    // both with the replicate's consensus and the means fitted onto it (xpt). FixedRefit keeps the
    // fixed grand mean but swaps in the means first fitted onto it.
    switch (mode_) {
      case ReplicateGrandMean::Own:
        getconsensuspcafullInto(means, grand_, previous_);
        bgrandmean = &grand_.y;
        btjunkmean = &grand_.xpt;
        break;
      case ReplicateGrandMean::FixedRefit:
        getfullpsupInto(means, grandmean_, refit_);
        btjunkmean = &refit_;
        break;
      case ReplicateGrandMean::Fixed: break;
    }
    // fitted_ and d_ are scratch that keep their size across replicates, so one copy of the
    // statistic allocates them only on its first call.
    fullpdistInto(*bgrandmean, *btjunkmean, fitted_, d_);
    double sum = 0.0;
    for (Eigen::Index g = 0; g < d_.size(); ++g) {
      const double sq = d_(g) * d_(g);
      sum += sq;
      out(1 + g) = sq;
    }
    // For example, three groups with d = 0.1, 0.2, 0.2 give squares 0.01, 0.04, 0.04 and a sum of
    // 0.09. D is then 0.09 / 2 = 0.045, and the partial disparities 0.005, 0.02 and 0.02 add up to
    // it.
    out(0) = sum / static_cast<double>(d_.size() - 1);
  }

  // This is the same vector that ResampledMeans passes to every group's consensus and that Own
  // passes to the grand consensus. Whatever those calls leave in it carries over to the next call
  // within this copy of the statistic.
  RowVector& previous() { return previous_; }

 private:
  RowVector grandmean_;
  ReplicateGrandMean mode_;
  Consensus grand_;
  RowVector previous_;
  Matrix refit_;
  Matrix fitted_;
  ColVector d_;

 public:
  // Public so that ResampledMeans and ResidualMeans can write each group's consensus into row g
  // before calling measure.
  Matrix means;  // the replicate's group means, row g for group g
};

// The re-estimation of group g, or null when it has none.
const Reestimate* reestimationOf(std::span<const Reestimate> reestimates, std::size_t g) {
  // An empty or short span means no group is re-estimated. An entry that tests false counts as
  // none, so callers may leave gaps for groups without estimated landmarks.
  return g < reestimates.size() && reestimates[g] ? &reestimates[g] : nullptr;
}

// A replicate of the raw group means: every group resampled with replacement,
// in group order, the drawn specimens' missing landmarks estimated again from
// the complete ones drawn.
class ResampledMeans {
 public:
  ResampledMeans(GroupsRef groups, RowVector grandmean, ReplicateGrandMean mode,
                 std::span<const Reestimate> reestimates)
      : groups_(groups),
        reestimates_(reestimates),
        measure_(static_cast<Eigen::Index>(groups.size()), groups[0].cols(), std::move(grandmean),
                 mode),
        resampled_(groups.size()),
        consensus_(groups.size()) {}

  // All groups draw from the one Random in group order. Reordering or skipping a group shifts
  // every later draw and changes the replicate for the same seed.
  void operator()(Random& random, Eigen::Ref<RowVector> out) {
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      if (const Reestimate* again = reestimationOf(reestimates_, g)) {
        // drawn_ keeps the indices of the rows drawn, so the re-estimation can work from exactly
        // those specimens.
        resampleRows(groups_[g], random, resampled_[g], drawn_);
        (*again)(drawn_, drawn_, resampled_[g]);
      } else {
        resampleRows(groups_[g], random, resampled_[g]);
      }
      // The group consensus gets measure_.previous(), the same vector the Own grand consensus
      // later receives.
      getconsensuspcafullInto(resampled_[g], consensus_[g], measure_.previous());
      measure_.means.row(static_cast<Eigen::Index>(g)) = consensus_[g].y;
    }
    measure_.measure(out);
  }

 private:
  GroupsRef groups_;
  std::span<const Reestimate> reestimates_;
  ReplicateMeasure measure_;
  std::vector<Matrix> resampled_;
  std::vector<Consensus> consensus_;
  std::vector<Eigen::Index> drawn_;
};

// A replicate of the size-corrected group means: every group drawn by the
// residual bootstrap at its target size, in group order. A group with
// estimated landmarks is first completed afresh (completeAgain) and its
// residual bootstrap prepared from that.
class ResidualMeans {
 public:
  ResidualMeans(GroupsRef groups, std::span<const double> targets, RowVector grandmean,
                ReplicateGrandMean mode, std::span<const Reestimate> reestimates)
      : groups_(groups),
        targets_(targets),
        reestimates_(reestimates),
        measure_(static_cast<Eigen::Index>(groups.size()), groups[0].cols(), std::move(grandmean),
                 mode),
        consensus_(groups.size()) {
    // Each group's residual bootstrap is prepared once here from its observed rows and targets[g].
    // targets must cover every group; bootstrapSizeCorrectedMeans checks this with checkTargets
    // before building the statistic.
    prepared_.reserve(groups.size());
    for (std::size_t g = 0; g < groups.size(); ++g) {
      prepared_.emplace_back(groups[g], targets[g], SizeColumn::Own);
    }
  }

  void operator()(Random& random, Eigen::Ref<RowVector> out) {
    for (std::size_t g = 0; g < prepared_.size(); ++g) {
      if (const Reestimate* again = reestimationOf(reestimates_, g)) {
        // A re-estimated group's completed rows differ in every replicate. Its residual bootstrap
        // is therefore rebuilt from work_.completed each time, and prepared_[g] goes unused for
        // that group.
        completeAgain(groups_[g], *again, random, work_);
        ResidualBootstrap(work_.completed, targets_[g], SizeColumn::Own).draw(random, consensus_[g]);
      } else {
        prepared_[g].draw(random, consensus_[g]);
      }
      measure_.means.row(static_cast<Eigen::Index>(g)) = consensus_[g].y;
    }
    measure_.measure(out);
  }

 private:
  GroupsRef groups_;
  std::span<const double> targets_;
  std::span<const Reestimate> reestimates_;
  ReplicateMeasure measure_;
  std::vector<ResidualBootstrap> prepared_;
  std::vector<Consensus> consensus_;
  CompletionBuffers work_;
};

// Every thread of the run works on its own copy of the prepared statistic.
template <class Statistic>
MeanDisparity summarise(MeansAboutGrandMean observed, const Statistic& prototype, int count,
                        int nboots, std::uint64_t runSeed, const ReplicateProgress& progress) {
  // Each thread's factory copies the prototype, so the scratch buffers in ResampledMeans and
  // ResidualMeans are never shared between threads. Column 0 of values holds D and columns
  // 1..count hold each group's squared distance, as written by measure.
  const Matrix values = runReplicates(
      nboots, count + 1, runSeed, [&prototype] { return ReplicateStatistic(prototype); }, progress);
  MeanDisparity r;
  r.observed = std::move(observed);
  r.summary = summariseReplicates(values.col(0));
  r.groupStdev.resize(count);
  // groupStdev(g) is the spread of column 1 + g. The last count columns form groupReplicates,
  // nboots x count.
  for (int g = 0; g < count; ++g) r.groupStdev(g) = replicateStdev(values.col(1 + g));
  r.groupReplicates = values.rightCols(count);
  return r;
}

}  // namespace

Matrix groupMeans(GroupsRef groups) {
  checkTwoSpecimens(groups, "A group mean");
  checkSameLandmarks(groups);
  // The empty() guard keeps groups[0] from being indexed when the span has no group; the result is
  // then 0 x 0.
  Matrix means(static_cast<Eigen::Index>(groups.size()), groups.empty() ? 0 : groups[0].cols());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    means.row(static_cast<Eigen::Index>(g)) = getconsensuspcafull(groups[g]).y;
  }
  return means;
}

Matrix sizeCorrectedGroupMeans(GroupsRef groups, std::span<const double> targets) {
  checkTwoSpecimens(groups, "A size-corrected group mean");
  checkSameLandmarks(groups);
  checkTargets(groups, targets);
  Matrix means(static_cast<Eigen::Index>(groups.size()), groups.empty() ? 0 : groups[0].cols());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // The group's specimens are moved along its regression on their own log sizes to targets[g]
    // before its consensus is taken.
    const Matrix x = standardsize(groups[g], logSizes(groups[g]), targets[g]).y;
    means.row(static_cast<Eigen::Index>(g)) = getconsensuspcafull(x).y;
  }
  return means;
}

MeansAboutGrandMean meansAboutGrandMean(const MatrixRef& tjunkmean, const RowRef& grandmean,
                                        int grandmeantype, FitOrder order, DistanceKind kind) {
  checkTwoGroups(tjunkmean.rows(), "The disparity among group means");
  RowVector gm;
  Matrix means;
  // Grand mean types 0, 1 and 2 are all handled here: the consensus of the means becomes the grand
  // mean, and xpt holds the means already fitted onto it.
  if (grandmeantype != 3) {
    // The stored grand mean is replaced unread, whatever its width.
    Consensus c = getconsensuspcafull(tjunkmean);
    gm = std::move(c.y);
    means = std::move(c.xpt);
  } else {
    // Only a kept reference has its width checked, since only this branch reads it.
    checkGrandMeanWidth(grandmean, tjunkmean.cols());
    gm = grandmean;
    means = getfullpsup(tjunkmean, gm);
  }
  // In either order the means end up fitted onto the grand mean after its last turn. The stored
  // grand mean is therefore always the turned one.
  if (order == FitOrder::FitThenAlign) {
    means = getfullpsup(means, gm);
    gm = pcaalign(gm);
  } else {
    gm = pcaalign(gm);
    means = getfullpsup(means, gm);
  }
  MeansAboutGrandMean out;
  // Only the distance measure differs by kind: Full for raw means, Partial (pdisthds) for
  // size-corrected ones. col(0) gives one d_g per group.
  out.distances = (kind == DistanceKind::Full ? fullpdist(gm, means) : pdisthds(gm, means)).col(0);
  out.disparity = footeDisparity(out.distances);
  out.grandmean = std::move(gm);
  return out;
}

MeanDisparity bootstrapGroupMeans(GroupsRef groups, const RowRef& grandmean, int grandmeantype,
                                  int nboots, std::uint64_t runSeed,
                                  const ReplicateProgress& progress,
                                  std::span<const Reestimate> reestimates) {
  checkGroupsForMeans(groups, "The bootstrapped disparity of group means");
  checkSameLandmarks(groups);
  MeansAboutGrandMean observed = meansAboutGrandMean(groupMeans(groups), grandmean, grandmeantype,
                                                     FitOrder::AlignThenFit, DistanceKind::Full);
  // observed.grandmean is already turned by pcaalign, so with grandmeantype 2 every replicate
  // measures against that turned consensus. A loaded reference (type 3) gets Own here, unlike in
  // the size-corrected bootstrap.
  ResampledMeans statistic(groups, observed.grandmean,
                           grandmeantype == 2 ? ReplicateGrandMean::Fixed : ReplicateGrandMean::Own,
                           reestimates);
  return summarise(std::move(observed), statistic, static_cast<int>(groups.size()), nboots, runSeed,
                   progress);
}

MeanDisparity bootstrapSizeCorrectedMeans(GroupsRef groups, std::span<const double> targets,
                                          const RowRef& grandmean, int grandmeantype, int nboots,
                                          std::uint64_t runSeed, const ReplicateProgress& progress,
                                          std::span<const Reestimate> reestimates) {
  checkGroupsForMeans(groups, "The bootstrapped size-corrected disparity");
  checkSameLandmarks(groups);
  checkTargets(groups, targets);
  // The observed distances are partial, while each replicate measures full distances in
  // ReplicateMeasure. The observed D and the replicates therefore differ in kind.
  MeansAboutGrandMean observed = meansAboutGrandMean(sizeCorrectedGroupMeans(groups, targets),
                                                     grandmean, grandmeantype,
                                                     FitOrder::AlignThenFit, DistanceKind::Partial);
  ResidualMeans statistic(
      groups, targets, observed.grandmean,
      grandmeantype == 3 ? ReplicateGrandMean::FixedRefit : ReplicateGrandMean::Own, reestimates);
  return summarise(std::move(observed), statistic, static_cast<int>(groups.size()), nboots, runSeed,
                   progress);
}

// ---- reports ---------------------------------------------------------------

namespace {

const char* const kContributions = "Contributions to the disparity for each species, stdev";

// The group lines of the partial reports, appended without trimming: each
// group's partial disparity d_g^2 / (count - 1) and its standard error
// bmstd_g / (count - 1).
std::string withContributions(std::string text, const MeanDisparity& r,
                              const std::vector<std::string>& names) {
  const Eigen::Index count = r.observed.distances.size();
  // names must cover every group but may be longer; extra names are ignored.
  if (static_cast<Eigen::Index>(names.size()) < count) {
    throw Error("A group of the report has no file name");
  }
  // For example, with three groups and d_2 = 0.2, group 2's pd is 0.04 / 2 = 0.02, and a bmstd of
  // 0.01 gives SE = 0.005.
  const double divisor = static_cast<double>(count - 1);
  for (Eigen::Index g = 0; g < count; ++g) {
    const double d = r.observed.distances(g);
    // Only the first group line has a blank line between it and the heading. g + 1 prints 1-based
    // group numbers.
    const char* format = g == 0 ? "%s \n\n%2.0i- File: %20s \t  pd=%2.5g \tSE=%2.5g "
                                : "%s \n %2.0i- File: %20s \t  pd=%2.5g \tSE=%2.5g ";
    text = sprintf(format, {text, g + 1, names[static_cast<std::size_t>(g)], d * d / divisor,
                            r.groupStdev(g) / divisor});
  }
  return text;
}

// A bootstrap report of the group means under the head (a format without
// conversions).
std::string summaryReport(const char* head, const BootstrapReportFormats& f,
                          const MeanDisparity& r) {
  // head passes through sprintf with no arguments, so a literal percent sign in it must be written
  // as %%.
  return bootstrapReport(sprintf(head), f, r.observed.disparity, r.summary);
}

// A bootstrap report followed by every group's contribution.
std::string partialReport(const char* head, const BootstrapReportFormats& f, const MeanDisparity& r,
                          const std::vector<std::string>& names) {
  // The heading for the contributions follows the summary on its own line, and withContributions
  // appends the group lines after it.
  return withContributions(strcat({summaryReport(head, f, r), sprintf("\n%s", {kContributions})}),
                           r, names);
}

constexpr const char* kGroupMeansHead = "Working with all Loaded Groups  \n------------------- \n ";
constexpr const char* kSizeCorrectedHead =
    "Working with all Loaded Groups-Bootstrapped Size Correction  \n------------------- \n ";
constexpr const char* kSizeCorrectedDisparity =
    "\n \n The Foote Distance-based Disparity was \n : %2.4g ";

}  // namespace

std::string groupMeansReport(const MeanDisparity& r) {
  return summaryReport(
      kGroupMeansHead,
      {"\n \n The Distance-based Disparity based on the Group Means was \n : %2.4g ",
       "\n The 95 percent confidence interval for the distance-based disparity over the "
       "bootstraps was \n :  %2.4g to %2.4g \n \n",
       "\n The Standard Error for the distance-based disparity over the bootstraps was \n :  "
       "%2.4g \n \n"},
      r);
}

std::string groupMeansPartialReport(const MeanDisparity& r, const std::vector<std::string>& names) {
  return partialReport(
      kGroupMeansHead,
      {"\n \n The Distance-based Disparity based on the Group Means was \n : %2.5g ",
       "\n The 95 percent confidence interval for the distance-based disparity over the "
       "bootstraps was \n :  %2.5g to %2.5g \n \n",
       "\n The Stanard Error for the distance-based disparity over the bootstraps was \n :   "
       "%2.5g \n \n"},
      r, names);
}

std::string sizeCorrectedMeansReport(const MeanDisparity& r) {
  return summaryReport(
      kSizeCorrectedHead,
      {kSizeCorrectedDisparity,
       "\n\n The 95 percent confidence interval for this disparity over the bootstraps was \n "
       ":  %2.4g to %2.4g \n \n",
       "\n\n The Standard Error for this disparity over the bootstraps was \n :  %2.4g \n \n"},
      r);
}

// The upper end with %2.4f, and three blanks before the standard error.
std::string sizeCorrectedPartialReport(const MeanDisparity& r,
                                       const std::vector<std::string>& names) {
  return partialReport(
      kSizeCorrectedHead,
      {kSizeCorrectedDisparity,
       "\n\n The 95 percent confidence interval for this disparity over the bootstraps was \n "
       ":  %2.4g to %2.4f \n \n",
       "\n\n The Standard Error for this disparity over the bootstraps was \n :   %2.4g \n \n"},
      r, names);
}

std::string sizeCorrectedDisparityReport(double disparity) {
  return strcat({
      sprintf("Working with all Loaded Groups-Size Corrected  \n------------------- \n "),
      sprintf("\n \n The Distance-based Disparity was \n : %2.4g ", {disparity}),
  });
}

ReplicatePanels meanDisparityReplicates(const MeanDisparity& r,
                                        const std::vector<std::string>& names, bool partial,
                                        bool sizeCorrected) {
  ReplicatePanels out;
  out.run = sprintf("%s disparity of the group means, %i bootstraps",
                    {sizeCorrected ? "Size-corrected" : "Distance-based", r.summary.replicates});
  out.panels.push_back(replicatePanel("Disparity", r.summary.values, r.observed.disparity,
                                      r.summary.lower, r.summary.upper));
  // Without partial only the disparity panel is returned, so names is not read.
  if (!partial) return out;
  const Eigen::Index count = r.observed.distances.size();
  const double divisor = static_cast<double>(count - 1);
  // The bound on groupReplicates.cols() keeps a summary without per-group columns from being
  // indexed past its end. A group beyond names is labelled by its 1-based number.
  for (Eigen::Index g = 0; g < count && g < r.groupReplicates.cols(); ++g) {
    const auto i = static_cast<std::size_t>(g);
    const std::string name = i < names.size() ? names[i] : "group " + std::to_string(g + 1);
    const double d = r.observed.distances(g);
    // The panel holds each group's squared distances; it is given d_g^2 / (count - 1) as the
    // observed value and 1 / (count - 1), the same divisor, as its last argument. It has no
    // interval bounds.
    out.panels.push_back(replicatePanel("Partial disparity of " + name, r.groupReplicates.col(g),
                                        d * d / divisor, ReplicatePanel::kNone,
                                        ReplicatePanel::kNone, 1.0 / divisor));
  }
  return out;
}

}  // namespace morvane
